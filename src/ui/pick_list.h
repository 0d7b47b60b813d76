#pragma once
// The pick list: a framed, scrolling column of numbered entries to choose one
// from with the arrows, PgUp, PgDn, Home, End and Enter (Esc leaves). Typing a
// letter or digit jumps to the next entry whose text starts with it.
#include "ui/toolkit.h"

#include <cstdint>
#include <span>
#include <string>

namespace nodlux {

struct ListColours {
    std::uint8_t fg = colour::kBlack, bg = colour::kLightGrey;
    std::uint8_t highlightFg = colour::kWhite, highlightBg = colour::kBlack;
    std::uint8_t frameFg = colour::kBlack; // on bg
};

struct PickListOptions {
    int start = 1;        // the entry highlighted first
    int visibleRows = 15; // the most entries the window shows at once
    std::string title;    // on the window's top frame line
    ListColours colours;
};

struct PickListResult {
    int key = 0;   // the key that ended the list: keys::kEnter or keys::kEsc
    int entry = 0; // the entry highlighted at that moment (1-based), 0 for an empty list
};

// Entries 1 to count are texts[0] to texts[count - 1], each shown cut to
// slotLength characters after its number. count is not limited to a byte; a
// count beyond texts is cut to it. An empty list returns at once with Esc.
// The window is centred on the screen and closed afterwards.
PickListResult PickFromList(Toolkit& toolkit, std::span<const std::string> texts, int slotLength,
                            int count, const PickListOptions& options = {});

} // namespace nodlux
