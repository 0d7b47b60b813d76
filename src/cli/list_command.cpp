#include "cli/cli_main.h"

#include <iostream>

namespace nodlux {

int ListBatchCommand(const std::vector<std::string>&) {
    std::cerr << "nodlux: the list command is not available yet\n";
    return 2;
}

} // namespace nodlux
