#include "model/printable_text.h"

#include "text/utf8.h"

namespace nodlux {

std::string PrintableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        // A UTF-8 character (a path's, say) stays whole, though its
        // continuation bytes alone would read as C1 controls.
        if (const Utf8Sequence sequence = ReadUtf8Sequence(text);
            sequence.length > 1 && sequence.wellFormed && sequence.c >= 0xA0) {
            shown.append(text.substr(0, sequence.length));
            text.remove_prefix(sequence.length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[0]);
        shown.push_back(byte < 0x20 || (byte >= 0x7F && byte < 0xA0) ? '?' : text[0]);
        text.remove_prefix(1);
    }
    return shown;
}

} // namespace nodlux
