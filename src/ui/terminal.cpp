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

std::string Terminal::regionText(int x1, int y1, int x2, int y2) const {
    std::string out;
    for (int row = y1; row <= y2; ++row) {
        for (int col = x1; col <= x2; ++col) AppendUtf8(out, cell(col, row).ch);
        out += '\n';
    }
    return out;
}

namespace {
template <class Colour>
std::string ColourDigits(const Terminal& terminal, int x1, int y1, int x2, int y2, Colour colour) {
    std::string out;
    for (int row = y1; row <= y2; ++row) {
        for (int col = x1; col <= x2; ++col)
            out += "0123456789ABCDEF"[colour(terminal.cell(col, row)) & 15];
        out += '\n';
    }
    return out;
}
} // namespace

std::string Terminal::regionBackgrounds(int x1, int y1, int x2, int y2) const {
    return ColourDigits(*this, x1, y1, x2, y2, [](const Cell& c) { return c.bg; });
}

std::string Terminal::regionForegrounds(int x1, int y1, int x2, int y2) const {
    return ColourDigits(*this, x1, y1, x2, y2, [](const Cell& c) { return c.fg; });
}

} // namespace nodlux
