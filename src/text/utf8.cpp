/*
 * Converts between characters and their UTF-8 bytes. Decoding a text repeats the reading of one
 * sequence at its start, which reports what it found without changing the text, and cuts off the
 * bytes used. Appending does not check that the character is one Unicode allows.
 */
#include "text/utf8.h"

namespace nodlux {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Utf8Sequence ReadUtf8Sequence(std::string_view text) {
    Utf8Sequence sequence;
    if (text.empty()) return sequence;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    char32_t c = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07u;
    } else {
        return sequence;
    }
    if (text.size() < length) return sequence;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        // length is still 0 here, which tells the caller that no whole sequence was found.
        if ((next & 0xC0u) != 0x80u) return sequence;
        c = (c << 6) | (next & 0x3Fu);
    }
    // Indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes need, so it is not well
    // formed.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    sequence.c = c;
    sequence.length = length;
    sequence.wellFormed = c >= kSmallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
    return sequence;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    while (!text.empty()) {
        const Utf8Sequence sequence = ReadUtf8Sequence(text);
        if (sequence.length == 0) {
            out += U'\uFFFD';
            // Dropping a single byte lets a sequence that starts at the next one still be read.
            text.remove_prefix(1);
            continue;
        }
        out += sequence.c;
        text.remove_prefix(sequence.length);
    }
    return out;
}

} // namespace nodlux
