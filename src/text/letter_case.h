#pragma once
// Letter case of ASCII text: names, file extensions, option words and typed
// fields. Bytes outside A-Z and a-z are left as they are, whatever the locale.
#include <string>
#include <string_view>

namespace nodlux {

// c as a capital when it is a to z, else c.
char UpperAscii(char c);
// c as a small letter when it is A to Z, else c.
char LowerAscii(char c);

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

// Whether a and b are the same text when case is not regarded.
bool SameIgnoringCase(std::string_view a, std::string_view b);

} // namespace nodlux
