#include "output/number_format.h"

#include "text/letter_case.h"

#include <charconv>
#include <cstdio>

namespace nodlux {

// std::to_chars with a precision gives the digits printf gives in the C
// locale (both exact), several times faster than printf, which works them
// out in multiple precision.

std::string Scientific10(double value) {
    char buffer[64];
    // As "%.3E": the letters upper case (E, INF, NAN).
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 3);
    std::string text(buffer, error == std::errc() ? end : buffer);
    for (char& c : text) c = UpperAscii(c);
    // The sign position is blank for zero and positive values.
    if (text[0] == '-' && value != 0) return text;
    return " " + text.substr(text[0] == '-' ? 1 : 0);
}

std::string Scientific(double value, int digits) {
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string Fixed(double value, int width, int decimals) {
    char buffer[400];
    // A zero has no sign (stored reals have no negative zero); a small negative
    // value keeps its sign ("-0.000"), as stored results show.
    if (value == 0) value = 0;
    // As "%*.*f": right-aligned in width.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const std::size_t length = error == std::errc() ? static_cast<std::size_t>(end - buffer) : 0;
    const std::size_t padding = width > 0 && static_cast<std::size_t>(width) > length
                                    ? static_cast<std::size_t>(width) - length
                                    : 0;
    std::string text(padding, ' ');
    text.append(buffer, length);
    return text;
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
