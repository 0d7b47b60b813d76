/*
 * Passes the command line to CliMain and returns its result as the exit status.
 */
#include "cli/cli_main.h"

int main(int argc, char** argv) {
    return nodlux::CliMain(argc, argv);
}
