#pragma once
#include <optional>
#include <string>

namespace nodlux {

// The interactive program on the real terminal; printerPath names a file or
// device that takes the printer's output instead of the spooler.
int RunInteractive(const std::optional<std::string>& printerPath);

} // namespace nodlux
