// The pull-down menu bar on row 1 with a drop-down box of items under the
// highlighted heading.
#include "ui/keys.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cctype>

namespace nodlux {

namespace {

struct Heading {
    std::string text;
    std::vector<std::string> items;
    int col = 0; // where the heading's text starts on the bar
};

std::vector<Heading> ParseMenu(const MenuBarDefinition& menu) {
    std::vector<Heading> headings;
    for (int i = 1; i <= kMenuEntries; ++i) {
        const std::string entry = menu[static_cast<std::size_t>(i)].substr(0, kMenuEntryLength);
        if (entry == "\\\\") break;
        if (!entry.empty() && entry[0] == '\\') {
            headings.push_back({entry.substr(1), {}, 0});
        } else if (!headings.empty() && !entry.empty()) {
            headings.back().items.push_back(entry);
        }
    }
    int col = 2;
    for (auto& h : headings) {
        h.col = col;
        col += static_cast<int>(h.text.size()) + 2;
    }
    return headings;
}

// The key letter of a text: its first capital letter, else its first letter.
int KeyLetterIndex(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::isupper(static_cast<unsigned char>(text[i]))) return static_cast<int>(i);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(text[i]))) return static_cast<int>(i);
    return -1;
}

bool MatchesKeyLetter(const std::string& text, int key) {
    const int i = KeyLetterIndex(text);
    return i >= 0 && key < 128 &&
           std::toupper(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])) ==
               std::toupper(key);
}

} // namespace

void Toolkit::PullDownMenu(const MenuBarDefinition& menu, int& main, int& sub) {
    const std::vector<Heading> headings = ParseMenu(menu);
    if (headings.empty()) {
        main = 0;
        sub = 0;
        return;
    }
    const int count = static_cast<int>(headings.size());
    int h = std::clamp(main, 1, count) - 1;
    int item = 0; // index into the open heading's items
    // The bar alone at first, so that what the last command wrote stays visible.
    bool open = false;
    const MenuColours& c = menuColours_;
    const bool cursorWasVisible = terminal_.cursorVisible();
    HideCursor();

    auto drawBar = [&] {
        ClearArea(1, 1, 67, 1, c.fg, c.bg);
        for (int i = 0; i < count; ++i) {
            const Heading& hd = headings[static_cast<std::size_t>(i)];
            const bool picked = i == h;
            const std::uint8_t fg = picked ? c.pickedFg : c.fg, bg = picked ? c.pickedBg : c.bg;
            PutText(hd.col - 1, 1, fg, bg, " " + hd.text + " ");
            const int k = KeyLetterIndex(hd.text);
            if (k >= 0 && !picked)
                PutText(hd.col + k, 1, c.keyLetterFg, bg,
                        std::string(1, hd.text[static_cast<std::size_t>(k)]));
        }
    };
    bool boxShown = false;
    auto closeBox = [&] {
        if (boxShown) CloseWindow();
        boxShown = false;
    };
    auto drawBox = [&] {
        closeBox();
        const Heading& hd = headings[static_cast<std::size_t>(h)];
        if (!open || hd.items.empty()) return;
        std::size_t width = 0;
        for (const auto& it : hd.items) width = std::max(width, it.size());
        const int x1 = std::min(hd.col - 1, 80 - static_cast<int>(width) - 3);
        const int x2 = x1 + static_cast<int>(width) + 3;
        const int y2 = 2 + static_cast<int>(hd.items.size()) + 1;
        OpenWindow(x1, 2, x2, y2, c.fg, c.bg, 1);
        boxShown = true;
        for (int i = 0; i < static_cast<int>(hd.items.size()); ++i) {
            const std::string& text = hd.items[static_cast<std::size_t>(i)];
            const bool picked = i == item;
            const std::uint8_t fg = picked ? c.pickedFg : c.fg, bg = picked ? c.pickedBg : c.bg;
            std::string line = " " + text;
            line.resize(width + 2, ' ');
            PutText(x1 + 1, 3 + i, fg, bg, line);
            const int k = KeyLetterIndex(text);
            if (k >= 0 && !picked)
                PutText(x1 + 2 + k, 3 + i, c.keyLetterFg, bg,
                        std::string(1, text[static_cast<std::size_t>(k)]));
        }
    };
    auto finish = [&](int m, int s) {
        closeBox();
        drawBar();
        terminal_.showCursor(cursorWasVisible);
        main = m;
        sub = s;
    };

    for (;;) {
        drawBar();
        drawBox();
        const Heading& hd = headings[static_cast<std::size_t>(h)];
        const int itemCount = static_cast<int>(hd.items.size());
        const int key = ReadKeyCode();
        if (key == keys::kEsc) {
            if (open && itemCount > 0) {
                open = false;
                continue;
            }
            finish(0, 0);
            return;
        }
        if (key == keys::kLeft || key == keys::kRight) {
            h = (h + (key == keys::kRight ? 1 : count - 1)) % count;
            item = 0;
            continue;
        }
        if (key == keys::kDown || key == keys::kUp) {
            if (!open) {
                open = true;
                item = 0;
            } else if (itemCount > 0) {
                item = (item + (key == keys::kDown ? 1 : itemCount - 1)) % itemCount;
            }
            continue;
        }
        if (key == keys::kHome && open) {
            item = 0;
            continue;
        }
        if (key == keys::kEnd && open && itemCount > 0) {
            item = itemCount - 1;
            continue;
        }
        if (key == keys::kEnter) {
            if (itemCount == 0) {
                finish(h + 1, 0);
                return;
            }
            if (!open) {
                open = true;
                item = 0;
                continue;
            }
            finish(h + 1, item + 1);
            return;
        }
        // A letter picks an item of the open box, else a heading of the bar.
        if (open)
            for (int i = 0; i < itemCount; ++i)
                if (MatchesKeyLetter(hd.items[static_cast<std::size_t>(i)], key)) {
                    finish(h + 1, i + 1);
                    return;
                }
        for (int i = 0; i < count; ++i)
            if (MatchesKeyLetter(headings[static_cast<std::size_t>(i)].text, key)) {
                h = i;
                item = 0;
                open = true;
                if (headings[static_cast<std::size_t>(i)].items.empty()) {
                    finish(h + 1, 0);
                    return;
                }
                break;
            }
    }
}

} // namespace nodlux
