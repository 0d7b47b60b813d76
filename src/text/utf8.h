#pragma once
// Characters and their UTF-8 bytes: the screen and the graphs' cells hold
// characters, texts on their way out and names read in are bytes.
#include <string>
#include <string_view>

namespace nodlux {

// Appends the UTF-8 bytes of character c.
void AppendUtf8(std::string& out, char32_t c);

// One char32_t per character; bytes that are not valid UTF-8 become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

} // namespace nodlux
