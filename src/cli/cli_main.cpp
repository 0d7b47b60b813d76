#include "cli/cli_main.h"

#include "shell/interactive.h"

#include <csignal>
#include <iostream>

namespace nodlux {

namespace {
void PrintUsage(std::ostream& out) {
    out << "usage: nodlux [--printer PATH]             the interactive analyser\n"
           "       nodlux analyse CIRCUIT --start F --end F --steps N [--passes P] "
           "[--output FILE]\n"
           "       nodlux list CIRCUIT [--output FILE]\n"
           "       nodlux graph CIRCUIT --start F --end F --steps N [--passes P] --png PREFIX\n"
           "       nodlux --help | --version\n";
}
} // namespace

int CliMain(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) a write that reaches it fails and
    // is reported, rather than ending the program half-way through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--printer") return RunInteractive(args[1]);
    if (!args.empty()) {
        const std::string word = args.front();
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (word == "analyse") return AnalyseBatchCommand(rest);
        if (word == "list") return ListBatchCommand(rest);
        if (word == "graph") return GraphBatchCommand(rest);
        if (word == "--help" || word == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
        if (word == "--version") {
            std::cout << "nodlux 3.0\n";
            return 0;
        }
    }
    if (args.empty()) return RunInteractive(std::nullopt);
    std::cerr << "nodlux: unknown argument " << args.front() << "\n";
    PrintUsage(std::cerr);
    return 2;
}

} // namespace nodlux
