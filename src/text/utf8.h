#pragma once
// Characters and their UTF-8 bytes: the screen and the graphs' cells hold
// characters, texts on their way out and names read in are bytes.
#include <string>
#include <string_view>

namespace nodlux {

// Appends the UTF-8 bytes of character c.
void AppendUtf8(std::string& out, char32_t c);

// The UTF-8 sequence at the start of text: a lead byte and as many
// continuation bytes as it announces (length 0 when text does not start with
// one), the character it encodes, and whether it is well formed: the shortest
// form of a character up to U+10FFFF that is not a surrogate.
struct Utf8Sequence {
    char32_t c = 0;
    std::size_t length = 0;
    bool wellFormed = false;
};
Utf8Sequence ReadUtf8Sequence(std::string_view text);

// One char32_t per sequence, well formed or not; bytes that are not such a
// sequence become U+FFFD each.
std::u32string DecodeUtf8(std::string_view text);

} // namespace nodlux
