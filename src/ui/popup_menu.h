#pragma once
// The pop-up menu: a framed box of title lines and items in one or more
// columns, chosen with the arrows and Enter or, in hot-key mode 4, at once by
// the first capital letter of an item typed in either case.
#include "ui/toolkit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nodlux {

// Hot-key modes: none, or the first capital letter of an item chooses it.
inline constexpr int kHotKeysNone = 0;
inline constexpr int kHotKeysChoose = 4;

struct PopUpMenuRecord {
    std::vector<std::string> titles; // centred above the items
    std::vector<std::string> items;
    int columns = 1; // items run down the first column, then the next
    int hotKeyMode = kHotKeysNone;
    bool centred = true; // horizontally; otherwise the box starts at leftColumn
    int leftColumn = 1;
    int topRow = 2; // the row of the box's top frame line
    FrameStyle frameStyle = FrameStyle::Single;
    int innerMargin = 1; // blank columns on both sides of an item
    bool escapeAllowed = true;
    std::uint8_t highlightFg = colour::kWhite, highlightBg = colour::kBlack;
    std::uint8_t itemFg = colour::kBlack, itemBg = colour::kLightGrey;
    std::uint8_t frameFg = colour::kBlack; // on itemBg; the titles use highlightFg on itemBg
};

// pick comes in as the highlighted item (1-based) and goes out as the item
// chosen, or the one highlighted when Esc was pressed (escaped true; Esc does
// nothing unless the record allows it). With closeWhenDone the screen under
// the box is given back; otherwise the box stays open with the choice
// highlighted and the caller closes it with Toolkit::CloseWindow. A menu
// without items returns at once with pick 0 and escaped true.
void PopUpMenu(Toolkit& toolkit, const PopUpMenuRecord& menu, bool closeWhenDone, int& pick,
               bool& escaped);

} // namespace nodlux
