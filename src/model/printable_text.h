#pragma once
// Texts from circuit files (description, component and device names) on their
// way to a listing, a table, a banner, the printer or the output window.
#include <string>
#include <string_view>

namespace nodlux {

// The text with every control character written as "?": the C0 controls
// below 0x20, DEL (0x7F) and the C1 controls 0x80 to 0x9F, none of which the
// screen shows as a character, while a terminal reading the output would act
// on them (ESC retitles or clears it, CR LF forges a line of its own). Bytes
// 0xA0 to 0xFF are characters as the screen shows them (Latin-1) and stay, and
// so does a well-formed UTF-8 character from U+00A0 on (a directory name's
// "Ä" keeps its second byte); U+0080 to U+009F, the C1 controls, do not.
// The circuit keeps its bytes; only what is written is changed.
std::string PrintableText(std::string_view text);

} // namespace nodlux
