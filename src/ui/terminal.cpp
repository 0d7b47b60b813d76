#include "ui/terminal.h"

namespace nodlux {

namespace {
bool OnScreen(int col, int row) {
    return col >= 1 && col <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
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
} // namespace

void Terminal::put(int col, int row, char32_t ch, std::uint8_t fg, std::uint8_t bg) {
    if (!OnScreen(col, row)) return;
    cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (col - 1))] = Cell{ch, fg, bg};
}

Cell Terminal::cell(int col, int row) const {
    if (!OnScreen(col, row)) return Cell{};
    return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (col - 1))];
}

std::string Terminal::rowText(int row) const {
    std::string out;
    for (int col = 1; col <= kScreenColumns; ++col) AppendUtf8(out, cell(col, row).ch);
    return out;
}

} // namespace nodlux
