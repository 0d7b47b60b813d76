#include "output/number_format.h"

#include <charconv>
#include <cstdio>

namespace nodlux {

std::string Scientific10(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3E", value);
    // The sign position is blank for zero and positive values.
    return buffer[0] == '-' && value != 0 ? std::string(buffer)
                                          : " " + std::string(buffer + (buffer[0] == '-'));
}

std::string Fixed(double value, int width, int decimals) {
    char buffer[400];
    // A zero has no sign (stored reals have no negative zero); a small negative
    // value keeps its sign ("-0.000"), as stored results show.
    if (value == 0) value = 0;
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return buffer;
}

std::string Whole(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%*ld", width, value);
    return buffer;
}

std::string ShortestText(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace nodlux
