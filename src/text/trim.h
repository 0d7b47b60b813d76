#pragma once
// Texts without the spaces that pad them in a field or a drawn label.
#include <string_view>

namespace nodlux {

// The text without its leading and trailing spaces; empty when it is all spaces.
std::string_view Trimmed(std::string_view text);

} // namespace nodlux
