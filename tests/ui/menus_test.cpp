/*
 * Drives the pop-up menu and the pick list with scripted keys on an in-memory terminal. Keys are
 * queued before the call, because the call returns only after it has read the key that ends it.
 * What is on screen meanwhile is seen through the toolkit's idle hook, which runs when the widget
 * waits for a key. Full-screen copies taken before and after show whether a closed window gave
 * back what it covered.
 */
#include "ui/keys.h"
#include "ui/memory_terminal.h"
#include "ui/pick_list.h"
#include "ui/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using namespace keys;

// Copies cells with their colours, not just text, so comparing two copies also catches a colour
// that was not restored. Rows and columns count from 1.
std::vector<Cell> Screen(const Terminal& terminal) {
    std::vector<Cell> cells;
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col) cells.push_back(terminal.cell(col, row));
    return cells;
}

// The tests refer to items by position (5 is Opamp) and by the first letter after the two blanks.
// Those nine letters are all different, so a hot key names exactly one item; keep that and the
// order when changing the list.
PopUpMenuRecord ComponentMenu() {
    PopUpMenuRecord menu;
    menu.titles = {"Select", "Component"};
    menu.items = {"  Resistor", "  Capacitor", "  Inductor", "  Transistor", "  Opamp",
                  "  Fet",      "  Line",      "  Xformer",  "  Source"};
    menu.hotKeyMode = kHotKeysChoose;
    menu.centred = true;
    // The frame's top edge takes row 7, the titles rows 8 and 9, a blank row 10, and the items
    // rows 11 to 19. The layout test relies on these rows.
    menu.topRow = 7;
    menu.frameStyle = FrameStyle::Heavy;
    menu.innerMargin = 5;
    menu.escapeAllowed = true;
    menu.highlightFg = colour::kWhite;
    menu.highlightBg = colour::kBlue;
    menu.itemFg = colour::kLightGrey;
    menu.itemBg = colour::kRed;
    menu.frameFg = colour::kCyan;
    return menu;
}

// Picks count from 1 and wrap: Up from 1 gives 9, Down from 9 gives 1. A starting pick of 0
// becomes 1. A hot key chooses at once without Enter, and keys that match nothing are ignored. An
// allowed Esc still returns the highlighted item in pick, so callers must look at escaped to tell
// the two apart.
TEST(PopUpMenu, KeysChooseAndTheScreenComesBack) {
    const struct {
        int pickIn;
        std::vector<int> keys;
        bool escapeAllowed;
        int pick;
        bool escaped;
    } cases[] = {
        {1, {'o'}, true, 5, false},
        {1, {'O'}, true, 5, false},
        {1, {'x'}, true, 8, false},
        {3, {'S'}, true, 9, false},
        {1, {'i'}, true, 3, false},
        {1, {kDown, kDown, kEnter}, true, 3, false},
        {1, {kUp, kEnter}, true, 9, false},
        {9, {kDown, kEnter}, true, 1, false},
        {2, {kEnd, kUp, kHome, kEnter}, true, 1, false},
        {4, {kEnter}, true, 4, false},
        {1, {'z', '?', ' ', kEnter}, true, 1, false},
        {1, {kDown, kEsc}, true, 2, true},
        {1, {kEsc, kDown, kEnter}, false, 2, false},
        {0, {kEnter}, true, 1, false},
    };
    for (const auto& c : cases) {
        MemoryTerminal terminal;
        Toolkit toolkit(terminal);
        // The coloured backdrop and its text make the screen differ from a blank one, so a menu
        // that merely cleared its box on closing would fail the comparison.
        toolkit.ClearArea(1, 2, 80, 24, colour::kWhite, colour::kBlue);
        toolkit.PutText(30, 12, colour::kWhite, colour::kBlue, "under the menu");
        const std::vector<Cell> before = Screen(terminal);
        PopUpMenuRecord menu = ComponentMenu();
        menu.escapeAllowed = c.escapeAllowed;
        for (const int k : c.keys) terminal.pushKey(k);
        int pick = c.pickIn;
        // Starts as the opposite of the expected result, so the check passes only if PopUpMenu
        // sets the flag in both cases.
        bool escaped = !c.escaped;
        PopUpMenu(toolkit, menu, true, pick, escaped);
        EXPECT_EQ(pick, c.pick) << c.pickIn << " " << c.keys.size();
        EXPECT_EQ(escaped, c.escaped);
        // A menu that ended too early would leave keys behind, as when a disallowed Esc closed it
        // before the Down and Enter that follow.
        EXPECT_EQ(terminal.pendingKeys(), 0u);
        EXPECT_TRUE(Screen(terminal) == before);
        EXPECT_EQ(toolkit.openWindowCount(), 0);
    }
}

TEST(PopUpMenu, LayoutAndColours) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    std::vector<Cell> shown;
    toolkit.SetIdleHook([&] { shown = Screen(terminal); });
    terminal.pushKeys({kDown, kEnter});
    int pick = 1;
    bool escaped = true;
    PopUpMenu(toolkit, ComponentMenu(), false, pick, escaped);
    EXPECT_EQ(pick, 2);
    // Not closed: the box stays with the choice highlighted until the caller closes it.
    ASSERT_EQ(toolkit.openWindowCount(), 1);
    const auto at = [&](int col, int row) { return terminal.cell(col, row); };
    // Centred: the frame's corners have as many columns outside them on each side.
    int left = 1;
    while (at(left, 7).ch == U' ') ++left;
    int right = 80;
    while (at(right, 7).ch == U' ') --right;
    // Equal gaps on an 80-column screen are possible only if the box is an even number of columns
    // wide.
    EXPECT_EQ(left - 1, 80 - right);
    EXPECT_EQ(at(left, 7), (Cell{U'┏', colour::kCyan, colour::kRed}));
    // "Select" is three letters shorter than "Component"; centring would shift it by one and a
    // half columns, which rounds here to two.
    EXPECT_EQ(terminal.columnOf(8, "Select"), terminal.columnOf(9, "Component") + 2);
    // Items from row 11, after the titles and a blank row, with a margin of 5.
    const int itemCol = terminal.columnOf(11, "  Resistor");
    EXPECT_EQ(itemCol, left + 1 + 5);
    EXPECT_EQ(terminal.columnOf(19, "  Source"), itemCol);
    // The offset of 2 skips the item's leading blanks. Row 12 is the second item, highlighted
    // after Down, and row 11 must be back in the ordinary colours.
    EXPECT_EQ(at(itemCol + 2, 12), (Cell{U'C', colour::kWhite, colour::kBlue}));
    EXPECT_EQ(at(itemCol + 2, 11), (Cell{U'R', colour::kLightGrey, colour::kRed}));
    EXPECT_EQ(at(left + 1, 12).bg, colour::kBlue); // the bar spans the margin
    toolkit.CloseWindow();
    // columnOf gives 0 when the text is not in the row, since real columns start at 1.
    EXPECT_EQ(terminal.columnOf(11, "Resistor"), 0);
}

// Every third name starts with C and the others with R: R1, R2, C3, R4, R5, C6. The letter-key
// cases and the expected screen texts depend on this pattern.
std::vector<std::string> ComponentNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back((i % 3 == 0 ? "C" : "R") + std::to_string(i));
    return names;
}

// A page is 15 entries: PgDn goes from 1 to 16 and PgUp from 300 to 285. Movement keys stop at the
// ends, unlike in the menu, so twenty pages from 1 would reach 301 and stay at 300. A letter moves
// to the next entry starting with it, in either case and wrapping past the end, but Enter is still
// needed to choose.
TEST(PickFromList, ScrollsThroughMoreThan255Entries) {
    const std::vector<std::string> names = ComponentNames(300);
    const struct {
        std::vector<int> keys;
        int start;
        // The key is the one that ended the list; the entry is the highlighted one, even after
        // Esc.
        int key, entry;
    } cases[] = {
        {{kEnter}, 1, kEnter, 1},
        {{kEnd, kEnter}, 1, kEnter, 300},
        {{kDown, kDown, kDown, kEnter}, 1, kEnter, 4},
        {{kUp, kEnter}, 1, kEnter, 1},
        {{kPgDn, kEnter}, 1, kEnter, 16},
        {{kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn,
          kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kEnter},
         1,
         kEnter,
         300},
        {{kEnd, kPgUp, kEnter}, 1, kEnter, 285},
        {{kEnd, kDown, kEnter}, 1, kEnter, 300},
        {{kEnd, kUp, kHome, kEnter}, 1, kEnter, 1},
        {{kEnter}, 290, kEnter, 290},
        {{'c', kEnter}, 1, kEnter, 3},
        {{'c', 'C', kEnter}, 1, kEnter, 6},
        {{kEnd, 'r', kEnter}, 1, kEnter, 1},
        {{kEsc}, 1, kEsc, 1},
        {{kDown, kEsc}, 1, kEsc, 2},
    };
    for (const auto& c : cases) {
        MemoryTerminal terminal;
        Toolkit toolkit(terminal);
        const std::vector<Cell> before = Screen(terminal);
        for (const int k : c.keys) terminal.pushKey(k);
        PickListOptions options;
        options.start = c.start;
        const PickListResult result = PickFromList(toolkit, names, 5, 300, options);
        EXPECT_EQ(result.key, c.key) << c.keys.size() << " keys from " << c.start;
        EXPECT_EQ(result.entry, c.entry) << c.keys.size() << " keys from " << c.start;
        EXPECT_EQ(terminal.pendingKeys(), 0u);
        EXPECT_TRUE(Screen(terminal) == before);
    }
}

TEST(PickFromList, ShowsNumberedEntriesInAWindowOfItsOwnSize) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    const std::vector<std::string> names = ComponentNames(300);
    std::vector<std::vector<std::string>> screens;
    std::vector<int> highlights; // the row drawn in the highlight colours
    // Runs once for each key waited for, so screens[0] is the list as opened and screens[1] the
    // list after End. The highlight is looked for in column 40, which lies inside the centred
    // window; 0 records that no row had those colours.
    toolkit.SetIdleHook([&] {
        screens.push_back(terminal.snapshot());
        int row = 0;
        for (int r = 1; r <= kScreenRows; ++r)
            if (terminal.cell(40, r).bg == colour::kBlack &&
                terminal.cell(40, r).fg == colour::kWhite)
                row = r;
        highlights.push_back(row);
    });
    terminal.pushKeys({kEnd, kEnter});
    PickFromList(toolkit, names, 5, 300);
    ASSERT_EQ(screens.size(), 2u);
    // Gives the screen row, counted from 1, that holds the text, or 0 if none does. The blanks in
    // the searched texts matter: they keep " 1/300 " from matching within a longer number.
    const auto shows = [&](const std::vector<std::string>& screen, const std::string& text) {
        int found = 0;
        for (int row = 0; row < kScreenRows; ++row)
            if (screen[static_cast<std::size_t>(row)].find(text) != std::string::npos)
                found = row + 1;
        return found;
    };
    // Fifteen entries at a time: the 16th appears only after scrolling.
    EXPECT_NE(shows(screens[0], "  1 R1 "), 0);
    EXPECT_NE(shows(screens[0], " 15 C15 "), 0);
    EXPECT_EQ(shows(screens[0], " 16 R16 "), 0);
    EXPECT_NE(shows(screens[0], " 1/300 "), 0);
    EXPECT_EQ(highlights[0], shows(screens[0], "  1 R1 "));
    const int last = shows(screens[1], "300 C300 ");
    ASSERT_NE(last, 0);
    // With 15 entries on view and 300 at the bottom, the top one is 300 - 14 = 286.
    EXPECT_EQ(shows(screens[1], "286 R286 "), last - 14);
    EXPECT_EQ(shows(screens[1], "  1 R1 "), 0);
    EXPECT_NE(shows(screens[1], " 300/300 "), 0);
    // Entry 300 is the highlighted one; the list is closed afterwards.
    const std::size_t at = screens[1][static_cast<std::size_t>(last - 1)].find("C300");
    EXPECT_EQ(highlights[1], last);
    EXPECT_NE(at, std::string::npos);
    EXPECT_FALSE(terminal.rowContains(last, "C300"));

    // Names are cut to the slot length; a short list makes a short window.
    screens.clear();
    const std::vector<std::string> longNames = {"ABCDEFGH", "XY"};
    terminal.pushKeys({kDown, kEnter});
    const PickListResult result = PickFromList(toolkit, longNames, 5, 2);
    EXPECT_EQ(result.entry, 2);
    // The cut mark counts towards the slot of 5: four letters and the mark. With only two entries
    // the number column is one digit wide.
    EXPECT_NE(shows(screens[0], " 1 ABCD… "), 0);
    EXPECT_EQ(shows(screens[0], "ABCDE"), 0);
}

TEST(PickFromList, EmptyOrShortTextsNeedNoKey) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    const std::vector<std::string> none;
    // No key is queued here: an empty list must return without reading one. It reports Esc and
    // entry 0, which is no valid position, so a caller can treat it as cancelled.
    const PickListResult result = PickFromList(toolkit, none, 5, 0);
    EXPECT_EQ(result.key, kEsc);
    EXPECT_EQ(result.entry, 0);
    // A count beyond the texts is cut to them.
    const std::vector<std::string> two = {"R1", "R2"};
    terminal.pushKeys({kEnd, kEnter});
    EXPECT_EQ(PickFromList(toolkit, two, 5, 9).entry, 2);
}

} // namespace
} // namespace nodlux
