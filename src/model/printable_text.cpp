#include "model/printable_text.h"

namespace nodlux {

namespace {

// The length of the well-formed UTF-8 sequence at the start of text that
// encodes a character from U+00A0 on, or 0 when there is none there.
std::size_t Utf8CharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    const bool shortest = (length == 2 && code >= 0x80) || (length == 3 && code >= 0x800) ||
                          (length == 4 && code >= 0x10000);
    const bool character = code >= 0xA0 && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000);
    return shortest && character ? length : 0;
}

} // namespace

std::string PrintableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        // A UTF-8 character (a path's, say) stays whole, though its
        // continuation bytes alone would read as C1 controls.
        if (const std::size_t length = Utf8CharacterLength(text); length > 0) {
            shown.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[0]);
        shown.push_back(byte < 0x20 || (byte >= 0x7F && byte < 0xA0) ? '?' : text[0]);
        text.remove_prefix(1);
    }
    return shown;
}

} // namespace nodlux
