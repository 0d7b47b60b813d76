#pragma once
// The number forms of all text output.
#include <string>

namespace nodlux {

// Exactly 10 characters: sign position, d.ddd, E, exponent sign, two digits.
std::string Scientific10(double value);

// As printf's "%.{digits}e": d.dddde+XX, or inf, -inf, nan, -nan.
std::string Scientific(double value, int digits);

// Rounded to decimals, right-aligned in width (a longer text widens it).
std::string Fixed(double value, int width, int decimals);

// A whole number right-aligned in width.
std::string Whole(long value, int width = 0);

// The shortest text that reads back as the same double ("0.1", "1e+08",
// "-2.5e-07"), with "." whatever the locale: what exports write.
std::string ShortestText(double value);

} // namespace nodlux
