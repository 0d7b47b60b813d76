#pragma once
// Small helpers the list and form pieces share: text as screen cells (UTF-8
// names become one cell per character, cut with a mark instead of wrapping),
// a screen row saved and given back, and the jump to an entry by its first
// letter.
#include "text/utf8.h"
#include "ui/toolkit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

inline constexpr char32_t kCutMark = U'…';

// The text cut to width cells; a text that does not fit ends in the cut mark.
std::u32string FitToWidth(std::u32string_view text, int width);

void PutCells(Toolkit& toolkit, int col, int row, std::uint8_t fg, std::uint8_t bg,
              std::u32string_view text);

// The cells of one screen row, put back by restore() or at the end of scope.
class SavedRow {
  public:
    SavedRow(Terminal& terminal, int row);
    SavedRow(const SavedRow&) = delete;
    SavedRow& operator=(const SavedRow&) = delete;
    ~SavedRow() { restore(); }
    void restore();

  private:
    Terminal& terminal_;
    int row_;
    std::vector<Cell> cells_;
    bool restored_ = false;
};

// The first entry after `from` (0-based, wrapping round) whose text starts with
// key, ignoring the case of ASCII letters; `from` itself when none does.
int NextStartingWith(const std::vector<std::u32string>& texts, int from, int key);

} // namespace nodlux
