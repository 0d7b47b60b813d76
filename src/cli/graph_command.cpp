#include "cli/cli_main.h"

#include <iostream>

namespace nodlux {

int GraphBatchCommand(const std::vector<std::string>&) {
    std::cerr << "nodlux: the graph command is not available yet\n";
    return 2;
}

} // namespace nodlux
