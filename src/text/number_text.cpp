/*
 * Writes a double as message text with std::to_chars; a failed conversion gives an empty text.
 */
#include "text/number_text.h"

#include <charconv>

namespace nodlux {

std::string MessageNumber(double value) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace nodlux
