// The pull-down menu bar on row 1 with a drop-down box of items under the
// highlighted heading.
#include "ui/pull_down_menu.h"

#include "text/letter_case.h"
#include "ui/keys.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace nodlux {

namespace {

// The key letter of a text: its first capital letter, else its first letter.
int KeyLetterIndex(const std::string& text) {
    // Two passes, so that a capital anywhere beats an earlier small letter: "save As" gives 5,
    // "quit" gives 0.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::isupper(static_cast<unsigned char>(text[i]))) return static_cast<int>(i);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(text[i]))) return static_cast<int>(i);
    // A text without letters has no key letter; callers must test for -1 before indexing.
    return -1;
}

// Compares without regard to case. The limit of 128 comes before the cast, because a code such as
// 321 would otherwise shrink to 65 and pass for an A.
bool MatchesKeyLetter(const std::string& text, int key) {
    const int i = KeyLetterIndex(text);
    return i >= 0 && key < 128 &&
           UpperAscii(text[static_cast<std::size_t>(i)]) == UpperAscii(static_cast<char>(key));
}

// One text of the bar or the box: in the picked colours when picked, else
// with its key letter, at keyLetterCol plus its index, in the key letter colour.
void PutMenuText(Toolkit& toolkit, int col, int row, const std::string& shown,
                 const std::string& text, int keyLetterCol, bool picked,
                 const MenuColours& colours) {
    const std::uint8_t fg = picked ? colours.pickedFg : colours.fg;
    const std::uint8_t bg = picked ? colours.pickedBg : colours.bg;
    toolkit.PutText(col, row, fg, bg, shown);
    const int keyLetter = KeyLetterIndex(text);
    // The letter is drawn over the text just put there. keyLetterCol is the column of the first
    // character of text, not of shown, which begins with a blank. A picked text keeps one colour
    // throughout.
    if (keyLetter >= 0 && !picked)
        toolkit.PutText(keyLetterCol + keyLetter, row, colours.keyLetterFg, bg,
                        std::string(1, text[static_cast<std::size_t>(keyLetter)]));
}

// Takes 1-based numbers, while the state counts from 0; item 0 stands for a heading that has no
// items.
MenuStep Chosen(int heading, int item) {
    return {MenuStep::Outcome::Chosen, MenuPick{heading, item}};
}

// The key's effect on the state; Stay or Moved is told apart by the caller.
MenuStep ApplyKey(PullDownState& state, int key) {
    // Needs at least one heading: state.heading is used as an index right away, and count divides
    // below.
    const int count = static_cast<int>(state.headings.size());
    const MenuHeading& heading = state.headings[static_cast<std::size_t>(state.heading)];
    const int itemCount = static_cast<int>(heading.items.size());
    switch (key) {
    case keys::kEsc:
        // The first Esc only closes the box and the next one cancels. A heading without items
        // shows no box even when open is set, so there a single Esc cancels.
        if (state.open && itemCount > 0) {
            state.open = false;
            return {};
        }
        return {MenuStep::Outcome::Cancelled, {}};
    case keys::kLeft:
    case keys::kRight:
        // Wraps round both ends: with 5 headings, Left from 0 gives (0 + 4) % 5 = 4. open is kept,
        // so an open box moves along to the new heading.
        state.heading = (state.heading + (key == keys::kRight ? 1 : count - 1)) % count;
        state.item = 0;
        return {};
    case keys::kDown:
    case keys::kUp:
        // On a closed menu both keys open the box at its first item; Up does not start at the
        // last. open is also set for a heading without items, so a box appears once Left or Right
        // reaches a heading that has some.
        if (!state.open) {
            state.open = true;
            state.item = 0;
        } else if (itemCount > 0) {
            state.item = (state.item + (key == keys::kDown ? 1 : itemCount - 1)) % itemCount;
        }
        return {};
    case keys::kHome:
        if (state.open) state.item = 0;
        return {};
    case keys::kEnd:
        if (state.open && itemCount > 0) state.item = itemCount - 1;
        return {};
    case keys::kEnter:
        // A heading without items is itself the choice, whether open is set or not.
        if (itemCount == 0) return Chosen(state.heading + 1, 0);
        if (state.open) return Chosen(state.heading + 1, state.item + 1);
        state.open = true;
        state.item = 0;
        return {};
    default:
        break;
    }
    // A letter picks an item of the open box, else a heading of the bar.
    if (state.open)
        for (int i = 0; i < itemCount; ++i)
            if (MatchesKeyLetter(heading.items[static_cast<std::size_t>(i)], key))
                return Chosen(state.heading + 1, i + 1);
    // Reached with a closed box, or when no item of the open one matched, so items take precedence
    // over headings. The first heading that matches is used: it opens at its first item, or is
    // chosen at once if it has none.
    for (int i = 0; i < count; ++i) {
        const MenuHeading& other = state.headings[static_cast<std::size_t>(i)];
        if (!MatchesKeyLetter(other.text, key)) continue;
        state.heading = i;
        state.item = 0;
        state.open = true;
        if (other.items.empty()) return Chosen(i + 1, 0);
        break;
    }
    return {};
}

} // namespace

std::vector<MenuHeading> ParseMenuBar(const MenuBarDefinition& menu) {
    std::vector<MenuHeading> headings;
    // Entries are read from index 1; index 0 is not looked at.
    for (int i = 1; i <= kMenuEntries; ++i) {
        const std::string entry = menu[static_cast<std::size_t>(i)].substr(0, kMenuEntryLength);
        // Two backslashes end the menu. This test must come before the next one, which would take
        // the entry for a heading because it also starts with a backslash.
        if (entry == "\\\\") break;
        if (!entry.empty() && entry[0] == '\\') {
            headings.push_back({entry.substr(1), {}, 0});
        } else if (!headings.empty() && !entry.empty()) {
            // An item belongs to the last heading before it; items ahead of the first heading and
            // empty entries are dropped.
            headings.back().items.push_back(entry);
        }
    }
    // Each heading is drawn with a blank on both sides, so the first text starts in column 2 and
    // the next one two columns after its end: "File" at 2 puts the following heading at 8.
    int col = 2;
    for (MenuHeading& heading : headings) {
        heading.col = col;
        col += static_cast<int>(heading.text.size()) + 2;
    }
    return headings;
}

PullDownState StartPullDown(const MenuBarDefinition& menu, int highlighted) {
    PullDownState state;
    state.headings = ParseMenuBar(menu);
    // Without headings the clamp would have an upper bound below its lower one, which std::clamp
    // does not permit.
    if (!state.headings.empty())
        state.heading = std::clamp(highlighted, 1, static_cast<int>(state.headings.size())) - 1;
    return state;
}

MenuStep PullDownKey(PullDownState& state, int key) {
    // The copy lets Moved be told from Stay by comparing heading, item and open. A key that wraps
    // back to the same place, as Down does in a box of one item, therefore remains Stay.
    const PullDownState before = state;
    MenuStep step = ApplyKey(state, key);
    if (step.outcome == MenuStep::Outcome::Stay &&
        (state.heading != before.heading || state.item != before.item || state.open != before.open))
        step.outcome = MenuStep::Outcome::Moved;
    return step;
}

void DrawMenuBar(Toolkit& toolkit, const PullDownState& state, const MenuColours& colours) {
    // Clears only columns 1 to 67; the rest of row 1 is left as it was.
    toolkit.ClearArea(1, 1, 67, 1, colours.fg, colours.bg);
    for (int i = 0; i < static_cast<int>(state.headings.size()); ++i) {
        const MenuHeading& heading = state.headings[static_cast<std::size_t>(i)];
        PutMenuText(toolkit, heading.col - 1, 1, " " + heading.text + " ", heading.text,
                    heading.col, i == state.heading, colours);
    }
}

// Returns whether a window was opened, which the caller needs to know, since each opened box must
// be closed once.
bool OpenMenuBox(Toolkit& toolkit, const PullDownState& state, const MenuColours& colours) {
    if (state.headings.empty()) return false;
    const MenuHeading& heading = state.headings[static_cast<std::size_t>(state.heading)];
    if (!state.open || heading.items.empty()) return false;
    std::size_t width = 0;
    for (const std::string& item : heading.items) width = std::max(width, item.size());
    // A box that would run off the right edge is shifted left: with width 20 and a heading at
    // column 70, x1 becomes 57 and x2 is 80.
    const int x1 = std::min(heading.col - 1, kScreenColumns - static_cast<int>(width) - 3);
    const int x2 = x1 + static_cast<int>(width) + 3;
    // The top frame is on row 2 and the items start on row 3, so 4 items put the bottom frame on
    // row 7.
    const int y2 = 2 + static_cast<int>(heading.items.size()) + 1;
    toolkit.OpenWindow(x1, 2, x2, y2, colours.fg, colours.bg, FrameStyle::Single);
    for (int i = 0; i < static_cast<int>(heading.items.size()); ++i) {
        const std::string& text = heading.items[static_cast<std::size_t>(i)];
        std::string line = " " + text;
        // Fills the row between the frame lines, with a blank on each side of the widest item, so
        // the picked colours cover it whole.
        line.resize(width + 2, ' ');
        PutMenuText(toolkit, x1 + 1, 3 + i, line, text, x1 + 2, i == state.item, colours);
    }
    return true;
}

MenuPick Toolkit::PullDownMenu(const MenuBarDefinition& menu, int highlighted) {
    PullDownState state = StartPullDown(menu, highlighted);
    if (state.headings.empty()) return {};
    const bool cursorWasVisible = terminal_.cursorVisible();
    HideCursor();
    bool boxShown = false;
    for (;;) {
        DrawMenuBar(*this, state, menuColours_);
        // The old box must go before the next one opens; otherwise windows would pile up and the
        // box of the previous heading would stay on the screen.
        if (boxShown) CloseWindow();
        boxShown = OpenMenuBox(*this, state, menuColours_);
        const MenuStep step = PullDownKey(state, ReadKeyCode());
        if (!step.ended()) continue;
        if (boxShown) CloseWindow();
        // The last key may have changed the heading after the bar was drawn, as a letter does, so
        // the bar is drawn once more to show the final one.
        DrawMenuBar(*this, state, menuColours_);
        terminal_.showCursor(cursorWasVisible);
        return step.pick;
    }
}

} // namespace nodlux
