#include "cli/cli_main.h"

#include <iostream>

namespace nodlux {

int AnalyseBatchCommand(const std::vector<std::string>&) {
    std::cerr << "nodlux: the analyse command is not available yet\n";
    return 2;
}

} // namespace nodlux
