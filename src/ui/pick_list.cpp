/*
 * Shows a numbered list in a centred window and reads keys until Enter or Esc ends it. The names
 * are decoded and fitted once at the start; each turn then redraws the rows and passes the key,
 * the highlight and the window's top to a helper that returns their new values. Drawing settles
 * the scrolling: it moves the top whenever the highlight would lie outside the window, so a key
 * may move the highlight alone. Indexes are 0-based inside and 1-based in the options and the
 * result.
 */
#include "ui/pick_list.h"

#include "ui/keys.h"
#include "ui/screen_cells.h"

#include <algorithm>
#include <vector>

namespace nodlux {

namespace {

// The highlighted entry and the entry at the top of the window, from 0.
struct ListPlace {
    int current, top;
};

// Where a key other than Enter and Esc moves the highlight: the arrows a row,
// PgUp and PgDn a window (the window with it), Home and End to the ends, and a
// character to the next entry that starts with it.
ListPlace Moved(ListPlace place, int key, const std::vector<std::u32string>& names, int rows) {
    const int count = static_cast<int>(names.size());
    int& current = place.current;
    int& top = place.top;
    switch (key) {
    case keys::kUp:
        current = std::max(0, current - 1);
        return place;
    case keys::kDown:
        current = std::min(count - 1, current + 1);
        return place;
    case keys::kPgUp:
        current = std::max(0, current - rows);
        top = std::max(0, top - rows);
        return place;
    case keys::kPgDn:
        current = std::min(count - 1, current + rows);
        // The top stops where the last window is full: with 40 entries and 15 rows it goes no
        // further than 25, which shows entries 26 to 40.
        top = std::min(std::max(0, count - rows), top + rows);
        return place;
    case keys::kHome:
        current = 0;
        return place;
    case keys::kEnd:
        current = count - 1;
        return place;
    default:
        // Any key not handled above lands here; top stays as it was, and the next draw brings the
        // new highlight into view.
        current = NextStartingWith(names, current, key);
        return place;
    }
}

} // namespace

PickListResult PickFromList(Toolkit& toolkit, std::span<const std::string> texts, int slotLength,
                            int count, const PickListOptions& options) {
    count = std::clamp(count, 0, static_cast<int>(texts.size()));
    // Returning before the window opens leaves nothing to close or restore.
    if (count == 0) return {keys::kEsc, 0};
    const ListColours& colours = options.colours;
    const int length = std::max(1, slotLength);
    // The number column is as wide as the largest number, so 120 entries give 3.
    const int digits = static_cast<int>(IntToText(count).size());

    std::vector<std::u32string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(FitToWidth(DecodeUtf8(texts[static_cast<std::size_t>(i)]), length));

    // " nnn name " inside the frame.
    const int title = static_cast<int>(DecodeUtf8(options.title).size());
    // The 3 are the blanks before the number, between number and name, and after the name: 12
    // entries of length 20 need 2 + 20 + 3 = 25 cells.
    const int inner = std::min(kScreenColumns - 2, std::max(digits + length + 3, title + 2));
    const int rows = std::clamp(std::min(count, options.visibleRows), 1, kScreenRows - 2);
    // Screen positions count from 1. With inner 25 on 80 columns, x1 is 27 and x2 is 53, frame
    // included.
    const int x1 = (kScreenColumns - inner - 2) / 2 + 1, x2 = x1 + inner + 1;
    const int y1 = (kScreenRows - rows - 2) / 2 + 1, y2 = y1 + rows + 1;

    // Must be read before HideCursor, or the state to restore at the end is lost.
    const bool cursorWasVisible = toolkit.terminal().cursorVisible();
    toolkit.OpenWindow(x1, y1, x2, y2, colours.frameFg, colours.bg, FrameStyle::Single);
    toolkit.HideCursor();
    if (title > 0)
        PutCells(toolkit, x1 + 1 + (inner - title) / 2, y1, colours.frameFg, colours.bg,
                 FitToWidth(DecodeUtf8(options.title), inner));

    int current = std::clamp(options.start, 1, count) - 1;
    int top = 0;
    const auto draw = [&] {
        // Scrolls just far enough: with 15 rows and current 20, a top of 0 becomes 6 and the
        // highlight sits on the bottom row.
        top = std::clamp(top, std::max(0, current - rows + 1), current);
        for (int r = 0; r < rows; ++r) {
            const int i = top + r;
            std::u32string line(static_cast<std::size_t>(inner), U' ');
            if (i < count) {
                const std::u32string number = DecodeUtf8(IntToText(i + 1));
                // Aligns the number to the right: with 3 digits, "7" goes to offset 3 and "120" to
                // offsets 1 to 3.
                std::copy(number.begin(), number.end(),
                          line.begin() + 1 + digits - static_cast<int>(number.size()));
                const std::u32string& name = names[static_cast<std::size_t>(i)];
                std::copy(name.begin(), name.end(), line.begin() + 2 + digits);
            }
            const bool highlighted = i == current;
            PutCells(toolkit, x1 + 1, y1 + 1 + r, highlighted ? colours.highlightFg : colours.fg,
                     highlighted ? colours.highlightBg : colours.bg, line);
        }
        // The frame is drawn again to wipe the old place text, which may be longer than the new
        // one (" 10/40 " before " 9/40 "). That also covers the title, so it is put back
        // afterwards.
        if (count > rows) {
            // Where the highlight is in a list longer than the window.
            toolkit.DrawFrame(x1, y1, x2, y2, colours.frameFg, colours.bg, FrameStyle::Single);
            if (title > 0)
                PutCells(toolkit, x1 + 1 + (inner - title) / 2, y1, colours.frameFg, colours.bg,
                         FitToWidth(DecodeUtf8(options.title), inner));
            const std::string place = " " + IntToText(current + 1) + "/" + IntToText(count) + " ";
            toolkit.PutTextBetween(x1 + 1, x2 - 1, y2, colours.frameFg, colours.bg, place);
        }
    };
    for (;;) {
        draw();
        const int key = toolkit.ReadKeyCode();
        switch (key) {
        case keys::kEnter:
        case keys::kEsc:
            toolkit.CloseWindow();
            toolkit.terminal().showCursor(cursorWasVisible);
            return {key, current + 1};
        default: {
            const ListPlace moved = Moved({current, top}, key, names, rows);
            current = moved.current;
            top = moved.top;
            break;
        }
        }
    }
}

} // namespace nodlux
