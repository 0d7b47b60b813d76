/*
 * Draws a box of titles and items and runs its key loop until an item is chosen or Esc is
 * accepted. The whole geometry is computed once, before the window opens, and the item drawing
 * relies on it from then on. The loop keeps a single 0-based index and repaints only the two items
 * that a move affects. Once the box is open, every way out goes through one closure, which settles
 * the highlight, closes the box if asked, restores the cursor and sets both output parameters.
 */
#include "ui/popup_menu.h"

#include "text/letter_case.h"
#include "ui/keys.h"
#include "ui/screen_cells.h"

#include <algorithm>
#include <cctype>

namespace nodlux {

namespace {

// The hot key of an item: its first capital letter, 0 when it has none.
int HotKey(const std::string& item) {
    // The cast matters: isupper is undefined for negative values, which bytes of UTF-8 text can be
    // where char is signed. "eXit" gives X.
    for (const char c : item)
        if (std::isupper(static_cast<unsigned char>(c))) return static_cast<unsigned char>(c);
    // 0 matches no key, since HotKeyChoice turns away codes up to 32.
    return 0;
}

// The corners include the frame, and positions count from 1. rowsPerColumn turns an item's index
// into its column and row.
struct Layout {
    int x1, y1, x2, y2;
    int firstItemRow, rowsPerColumn, cellWidth;
};

Layout Measure(const PopUpMenuRecord& menu) {
    const int columns = std::max(1, menu.columns);
    const int count = static_cast<int>(menu.items.size());
    // Rounds up, so 5 items in 2 columns make 3 rows: three items in the first column and two in
    // the second.
    const int rows = (count + columns - 1) / columns;
    std::size_t widestItem = 0, widestTitle = 0;
    for (const auto& item : menu.items) widestItem = std::max(widestItem, item.size());
    for (const auto& title : menu.titles) widestTitle = std::max(widestTitle, title.size());
    const int margin = std::max(0, menu.innerMargin);
    const int cellWidth = static_cast<int>(widestItem) + 2 * margin;
    // A long title widens the box but not the cells, so the items stay at the left.
    const int inner = std::max(columns * cellWidth, static_cast<int>(widestTitle) + 2);
    const int width = inner + 2;
    // The extra row is a blank line between the titles and the items.
    const int titleRows = menu.titles.empty() ? 0 : static_cast<int>(menu.titles.size()) + 1;
    const int height = rows + titleRows + 2;
    const int x1 =
        menu.centred ? std::max(1, (kScreenColumns - width) / 2 + 1) : std::max(1, menu.leftColumn);
    const int y1 = std::max(1, menu.topRow);
    // With topRow 2, one title and 3 rows of items, the title is on row 3, the items on rows 5 to
    // 7 and the bottom frame on row 8.
    return {x1, y1, x1 + width - 1, y1 + height - 1, y1 + 1 + titleRows, rows, cellWidth};
}

// Where a key moves the highlight from current: up and down round the items,
// left and right a column, Home and End to the ends; other keys leave it.
int MovedTo(int key, int current, int count, int rowsPerColumn) {
    switch (key) {
    case keys::kUp:
        // Adding count - 1 rather than subtracting 1 keeps the remainder from going negative: from
        // 0 of 5 it gives 4.
        return (current + count - 1) % count;
    case keys::kDown:
        return (current + 1) % count;
    case keys::kLeft:
        // In the first column this goes to the first item instead of staying put; likewise Right
        // in the last column goes to the last item.
        return std::max(0, current - rowsPerColumn);
    case keys::kRight:
        return std::min(count - 1, current + rowsPerColumn);
    case keys::kHome:
        return 0;
    case keys::kEnd:
        return count - 1;
    default:
        return current;
    }
}

// The item whose hot key was typed, in a menu that chooses by hot key, or -1.
int HotKeyChoice(const PopUpMenuRecord& menu, int key) {
    // Only printable ASCII except the space passes, so the cast to char below cannot turn a larger
    // key code into a letter.
    if (menu.hotKeyMode != kHotKeysChoose || key <= 32 || key >= 127) return -1;
    // When items share a hot key, the first one wins.
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (HotKey(menu.items[i]) == UpperAscii(static_cast<char>(key))) return static_cast<int>(i);
    return -1;
}

} // namespace

void PopUpMenu(Toolkit& toolkit, const PopUpMenuRecord& menu, bool closeWhenDone, int& pick,
               bool& escaped) {
    const int count = static_cast<int>(menu.items.size());
    // The code below needs at least one item: the clamp of pick and the remainders in MovedTo have
    // no meaning with a count of 0.
    if (count == 0) {
        pick = 0;
        escaped = true;
        return;
    }
    const Layout layout = Measure(menu);
    const int margin = std::max(0, menu.innerMargin);
    const bool cursorWasVisible = toolkit.terminal().cursorVisible();
    toolkit.OpenWindow(layout.x1, layout.y1, layout.x2, layout.y2, menu.frameFg, menu.itemBg,
                       menu.frameStyle);
    toolkit.HideCursor();
    for (std::size_t i = 0; i < menu.titles.size(); ++i)
        toolkit.PutTextBetween(layout.x1 + 1, layout.x2 - 1, layout.y1 + 1 + static_cast<int>(i),
                               menu.highlightFg, menu.itemBg, menu.titles[i]);

    int current = std::clamp(pick, 1, count) - 1;
    const auto drawItem = [&](int i, bool highlighted) {
        // Items run down the columns: with 3 rows per column, index 4 is in the second column,
        // second row.
        const int col = layout.x1 + 1 + (i / layout.rowsPerColumn) * layout.cellWidth;
        const int row = layout.firstItemRow + i % layout.rowsPerColumn;
        std::string text = std::string(static_cast<std::size_t>(margin), ' ') +
                           menu.items[static_cast<std::size_t>(i)];
        // Padding to the full cell adds the right margin and makes the highlight bar equally wide
        // on all items.
        text.resize(static_cast<std::size_t>(layout.cellWidth), ' ');
        toolkit.PutText(col, row, highlighted ? menu.highlightFg : menu.itemFg,
                        highlighted ? menu.highlightBg : menu.itemBg, text);
    };
    for (int i = 0; i < count; ++i) drawItem(i, i == current);

    // A hot key can choose an item other than the highlighted one, so the old highlight is cleared
    // first. The order matters when both are the same item: it must end up highlighted.
    const auto finish = [&](int chosen, bool esc) {
        drawItem(current, false);
        drawItem(chosen, true);
        if (closeWhenDone) toolkit.CloseWindow();
        toolkit.terminal().showCursor(cursorWasVisible);
        pick = chosen + 1;
        escaped = esc;
    };
    for (;;) {
        const int key = toolkit.ReadKeyCode();
        int moved = current;
        switch (key) {
        case keys::kEnter:
            finish(current, false);
            return;
        case keys::kEsc:
            if (menu.escapeAllowed) {
                finish(current, true);
                return;
            }
            // Esc that is not allowed leaves moved equal to current, so nothing is repainted.
            break;
        default:
            if (const int chosen = HotKeyChoice(menu, key); chosen >= 0) {
                finish(chosen, false);
                return;
            }
            moved = MovedTo(key, current, count, layout.rowsPerColumn);
            break;
        }
        if (moved != current) {
            drawItem(current, false);
            current = moved;
            drawItem(current, true);
        }
    }
}

} // namespace nodlux
