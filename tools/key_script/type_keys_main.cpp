// nodlux_type_keys SCRIPT [DIRECTORY]: types a key script at the program on an
// in-memory terminal in DIRECTORY (the current one when left out). Ends with
// the program's exit code; a script that runs out before the program ends
// shows the screen it stopped at and ends with 1.
#include "key_script.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: nodlux_type_keys SCRIPT [DIRECTORY]\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const auto keys = nodlux::ReadKeyScript(text.str());
    if (const auto* reason = std::get_if<std::string>(&keys)) {
        std::cerr << argv[1] << ": " << *reason << "\n";
        return 2;
    }
    std::error_code error;
    const std::filesystem::path directory = argc == 3 ? std::filesystem::absolute(argv[2], error)
                                                      : std::filesystem::current_path(error);
    const nodlux::TypedRun run = nodlux::TypeKeys(std::get<std::vector<int>>(keys), directory);
    if (!run.ended) {
        std::cerr << argv[1] << ": the keys ran out before the program ended, at:\n";
        for (const std::string& row : run.screen) std::cerr << row << "\n";
        return 1;
    }
    return run.exitCode;
}
