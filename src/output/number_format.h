#pragma once
// The number forms of all text output.
#include <string>

namespace nodlux {

// Exactly 10 characters: sign position, d.ddd, E, exponent sign, two digits.
std::string Scientific10(double value);

// Rounded to decimals, right-aligned in width (a longer text widens it).
std::string Fixed(double value, int width, int decimals);

// A whole number right-aligned in width.
std::string Whole(long value, int width = 0);

} // namespace nodlux
