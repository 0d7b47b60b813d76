/*
 * Holds the cells in one vector, row after row, and checks positions before touching it. put()
 * keeps to the 80 x 25 screen and hands on to putOnTerminal(), which checks against the terminal's
 * own size; cell() makes the same check and gives a blank cell outside. The text and colour
 * readers go through cell(), so a region may reach past the edge.
 */
#include "ui/terminal.h"

#include "text/utf8.h"

#include <algorithm>

namespace nodlux {

namespace {
bool OnScreen(int col, int row) {
    return col >= 1 && col <= kScreenColumns && row >= 1 && row <= kScreenRows;
}
} // namespace

void Terminal::put(int col, int row, char32_t ch, std::uint8_t fg, std::uint8_t bg) {
    if (OnScreen(col, row)) putOnTerminal(col, row, ch, fg, bg);
}

void Terminal::putOnTerminal(int col, int row, char32_t ch, std::uint8_t fg, std::uint8_t bg) {
    if (col < 1 || row < 1 || col > size_.columns || row > size_.rows) return;
    // Positions count from 1 and the vector from 0: on 80 columns, column 3 of row 2 is index 1 *
    // 80 + 2 = 82.
    cells_[static_cast<std::size_t>((row - 1) * size_.columns + (col - 1))] = Cell{ch, fg, bg};
}

Cell Terminal::cell(int col, int row) const {
    if (col < 1 || row < 1 || col > size_.columns || row > size_.rows) return Cell{};
    return cells_[static_cast<std::size_t>((row - 1) * size_.columns + (col - 1))];
}

void Terminal::clearOutsideScreen() {
    for (int row = 1; row <= size_.rows; ++row)
        for (int col = 1; col <= size_.columns; ++col)
            if (!OnScreen(col, row))
                cells_[static_cast<std::size_t>((row - 1) * size_.columns + (col - 1))] = Cell{};
}

void Terminal::setSize(TerminalSize size) {
    size.columns = std::max(size.columns, kScreenColumns);
    size.rows = std::max(size.rows, kScreenRows);
    if (size == size_) return;
    std::vector<Cell> cells(static_cast<std::size_t>(size.columns * size.rows));
    // A new width moves the start of each row, so the cells are copied by position. cell() still
    // indexes with the old size_ here, which is why cells_ and size_ change after the loop.
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col)
            cells[static_cast<std::size_t>((row - 1) * size.columns + (col - 1))] = cell(col, row);
    cells_ = std::move(cells);
    size_ = size;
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
        // The mask keeps the index within the sixteen digits: colour 18 reads as 2.
        for (int col = x1; col <= x2; ++col)
            out += "0123456789ABCDEF"[colour(terminal.cell(col, row)) & 15];
        out += '\n';
    }
    return out;
}
} // namespace

std::string Terminal::regionBackgrounds(int x1, int y1, int x2, int y2) const {
    return ColourDigits(*this, x1, y1, x2, y2, [](const Cell& cell) { return cell.bg; });
}

std::string Terminal::regionForegrounds(int x1, int y1, int x2, int y2) const {
    return ColourDigits(*this, x1, y1, x2, y2, [](const Cell& cell) { return cell.fg; });
}

} // namespace nodlux
