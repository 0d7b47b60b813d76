#include "output/number_format.h"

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
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    // A small negative value keeps its sign ("-0.000"), as stored results show.
    return buffer;
}

std::string Whole(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%*ld", width, value);
    return buffer;
}

} // namespace nodlux
