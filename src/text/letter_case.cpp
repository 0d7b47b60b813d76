/*
 * Folds the case of ASCII letters by arithmetic on the character code. The string functions and
 * the comparison go through the two character functions, so they agree on which bytes are letters.
 */
#include "text/letter_case.h"

#include <algorithm>

namespace nodlux {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // With both ends given, std::equal finds texts of different length unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

} // namespace nodlux
