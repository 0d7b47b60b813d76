/*
 * Fits UTF-32 text to a width and writes it to the terminal, one cell per character. SavedRow
 * copies a row when constructed and writes it back once, from restore() or its destructor.
 * NextStartingWith searches a list in a circle.
 */
#include "ui/screen_cells.h"

namespace nodlux {

std::u32string FitToWidth(std::u32string_view text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) <= width) return std::u32string(text);
    // One cell is kept for the mark: width 5 turns "abcdefg" into "abcd…".
    std::u32string cut(text.substr(0, static_cast<std::size_t>(width - 1)));
    cut += kCutMark;
    return cut;
}

void PutCells(Toolkit& toolkit, int col, int row, std::uint8_t fg, std::uint8_t bg,
              std::u32string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        toolkit.terminal().put(col + static_cast<int>(i), row, text[i], fg, bg);
}

SavedRow::SavedRow(Terminal& terminal, int row) : terminal_(terminal), row_(row) {
    for (int col = 1; col <= kScreenColumns; ++col) cells_.push_back(terminal_.cell(col, row_));
}

void SavedRow::restore() {
    // Without the flag, the destructor would overwrite what was drawn after an explicit restore().
    if (restored_) return;
    restored_ = true;
    for (int col = 1; col <= kScreenColumns; ++col) {
        const Cell& cell = cells_[static_cast<std::size_t>(col - 1)];
        terminal_.put(col, row_, cell.ch, cell.fg, cell.bg);
    }
}

namespace {
char32_t FoldAscii(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}
} // namespace

int NextStartingWith(const std::vector<std::u32string>& texts, int from, int key) {
    const int count = static_cast<int>(texts.size());
    if (count == 0 || key <= 32 || key >= 127) return from;
    const char32_t wanted = FoldAscii(static_cast<char32_t>(key));
    for (int step = 1; step <= count; ++step) {
        // The second modulo handles a negative from: -5 + 1 with 3 texts gives -1, then 2.
        const int i = ((from + step) % count + count) % count;
        const std::u32string& text = texts[static_cast<std::size_t>(i)];
        if (!text.empty() && FoldAscii(text[0]) == wanted) return i;
    }
    return from;
}

} // namespace nodlux
