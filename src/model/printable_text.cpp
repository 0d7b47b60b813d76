#include "model/printable_text.h"

namespace nodlux {

std::string PrintableText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) c = '?';
    }
    return shown;
}

} // namespace nodlux
