/*
 * Tests the pull-down menu from its parts up to the whole loop. A menu definition becomes headings
 * with columns, PullDownKey changes a PullDownState one key at a time without drawing, and
 * DrawMenuBar and OpenMenuBox paint that state. The last test runs Toolkit::PullDownMenu, which
 * joins these steps with reading keys and restoring the screen. The drawing tests compare small
 * regions as text and as colour digits.
 */
#include "ui/pull_down_menu.h"

#include "ui/keys.h"
#include "ui/memory_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using namespace keys;

// " File  Edit  Quit": File with two items, Edit with two, Quit with none.
MenuBarDefinition SmallMenu() {
    // Entries are numbered from 1, so slot 0 stays unused. A leading backslash makes an entry a
    // heading, the entries after it are its items, and one of two backslashes ends the menu.
    MenuBarDefinition menu;
    const std::string entries[] = {"\\File", "New",   "Load",   "\\Edit",
                                   "cut",    "Paste", "\\Quit", "\\\\"};
    int i = 1;
    for (const std::string& entry : entries) menu[static_cast<std::size_t>(i++)] = entry;
    return menu;
}

// One letter per step: S stay, M moved, C chosen, X cancelled.
char OutcomeLetter(MenuStep::Outcome outcome) {
    switch (outcome) {
    case MenuStep::Outcome::Stay:
        return 'S';
    case MenuStep::Outcome::Moved:
        return 'M';
    case MenuStep::Outcome::Chosen:
        return 'C';
    case MenuStep::Outcome::Cancelled:
        return 'X';
    }
    // Reached only by a value that no case names. No expected string contains '?', so it would
    // show up as a mismatch.
    return '?';
}

TEST(PullDownMenu, ParsesHeadingsAndPlacesThemAlongTheBar) {
    const std::vector<MenuHeading> headings = ParseMenuBar(SmallMenu());
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings[0].text, "File");
    EXPECT_EQ(headings[0].items, (std::vector<std::string>{"New", "Load"}));
    EXPECT_EQ(headings[1].items, (std::vector<std::string>{"cut", "Paste"}));
    EXPECT_TRUE(headings[2].items.empty());
    // The first heading starts at column 2 and two blanks separate the headings: 2 + 4 + 2 = 8,
    // then 8 + 4 + 2 = 14.
    EXPECT_EQ(headings[0].col, 2);
    EXPECT_EQ(headings[1].col, 8);
    EXPECT_EQ(headings[2].col, 14);
    // Entries after the end mark do not count.
    MenuBarDefinition menu = SmallMenu();
    menu[9] = "\\After";
    EXPECT_EQ(ParseMenuBar(menu).size(), 3u);
}

// A pick counts heading and item from 1, with {0, 0} for no choice, while the state counts both
// from 0. Down, Down, Enter opens File, moves to Load and picks {1, 2} with state.item 1. Choosing
// an item by its letter leaves state.item alone: 'e', 'p' picks {2, 2} with item still 0. A
// starting heading outside the bar is brought to the nearest end, 9 to Quit and 0 to File.
TEST(PullDownMenu, KeysMoveChooseAndCancel) {
    const struct {
        int highlighted;
        std::vector<int> keys;
        const char* outcomes;
        MenuPick pick; // of the last step
        int heading, item;
        bool open; // the state after the last key
    } cases[] = {
        {1, {kEsc}, "X", {0, 0}, 0, 0, false},
        {1, {kEnter, kEnter}, "MC", {1, 1}, 0, 0, true},
        {1, {kDown, kDown, kEnter}, "MMC", {1, 2}, 0, 1, true},
        {1, {kDown, kUp, kEnter}, "MMC", {1, 2}, 0, 1, true}, // up wraps round
        {1, {kDown, kEnd, kHome, kEnd, kEnter}, "MMMMC", {1, 2}, 0, 1, true},
        {1, {kHome, kEnd}, "SS", {0, 0}, 0, 0, false}, // nothing to move in a closed box
        {1, {kRight, kEnter, kEnter}, "MMC", {2, 1}, 1, 0, true},
        {1, {kDown, kDown, kRight, kEnter}, "MMMC", {2, 1}, 1, 0, true}, // the box follows
        {1, {kLeft, kEnter}, "MC", {3, 0}, 2, 0, false},                 // a heading without items
        {1, {kDown, kEsc, kEsc}, "MMX", {0, 0}, 0, 0, false},
        {1, {'q'}, "C", {3, 0}, 2, 0, true},
        {1, {'e', 'p'}, "MC", {2, 2}, 1, 0, true},
        {1, {'E', 'C'}, "MC", {2, 1}, 1, 0, true},               // key letters in either case
        {1, {'l', 'z', kDown, 'l'}, "SSMC", {1, 2}, 0, 0, true}, // items only in an open box
        {2, {kEnter, kDown, 'f'}, "MMM", {0, 0}, 0, 0, true},    // else a heading
        {9, {kEnter}, "C", {3, 0}, 2, 0, false},                 // kept inside the bar
        {0, {kEnter}, "M", {0, 0}, 0, 0, true},
    };
    for (const auto& c : cases) {
        PullDownState state = StartPullDown(SmallMenu(), c.highlighted);
        std::string outcomes;
        // Lives outside the key loop so that the pick of the last step can be checked after it.
        MenuStep step;
        for (const int key : c.keys) {
            step = PullDownKey(state, key);
            outcomes += OutcomeLetter(step.outcome);
        }
        const std::string label = std::to_string(c.highlighted) + " " + c.outcomes;
        EXPECT_EQ(outcomes, c.outcomes) << label;
        EXPECT_EQ(step.pick, c.pick) << label;
        EXPECT_EQ(state.heading, c.heading) << label;
        EXPECT_EQ(state.item, c.item) << label;
        EXPECT_EQ(state.open, c.open) << label;
    }
}

TEST(PullDownMenu, DrawsTheBarAndTheOpenBoxOnASmallScreen) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    toolkit.ClearArea(1, 1, 20, 6, colour::kWhite, colour::kBlue);
    toolkit.PutText(1, 3, colour::kWhite, colour::kBlue, "under the menu bar..");
    const std::string under = terminal.regionText(1, 2, 20, 6);
    const MenuColours colours; // black on grey, picked white on black, key letters red

    PullDownState state = StartPullDown(SmallMenu(), 2);
    DrawMenuBar(toolkit, state, colours);
    EXPECT_FALSE(OpenMenuBox(toolkit, state, colours)) << "the box is up at first";
    EXPECT_EQ(terminal.regionText(1, 1, 20, 1), " File  Edit  Quit   \n");
    // One hexadecimal digit stands for the colour of each cell: 0 black, 4 red, 7 grey, F white.
    // The picked heading includes a blank on each side, so Edit at columns 8 to 11 is marked from
    // 7 to 12. It loses its red key letter, while F and Q keep theirs.
    EXPECT_EQ(terminal.regionBackgrounds(1, 1, 20, 1), "77777700000077777777\n");
    EXPECT_EQ(terminal.regionForegrounds(1, 1, 20, 1), "040000FFFFFF04000000\n");

    // Left goes from Edit to File, the first Down opens the box on New and the second moves to
    // Load.
    PullDownKey(state, kLeft);
    PullDownKey(state, kDown);
    PullDownKey(state, kDown);
    DrawMenuBar(toolkit, state, colours);
    ASSERT_TRUE(OpenMenuBox(toolkit, state, colours));
    EXPECT_EQ(terminal.regionText(1, 1, 20, 6), " File  Edit  Quit   \n"
                                                "┌──────┐            \n"
                                                "│ New  │e menu bar..\n"
                                                "│ Load │            \n"
                                                "└──────┘            \n"
                                                "                    \n");
    // The bar of the picked item fills the inside of the frame, columns 2 to 7; the frame itself
    // stays grey.
    EXPECT_EQ(terminal.regionBackgrounds(1, 1, 20, 6), "00000077777777777777\n"
                                                       "77777777111111111111\n"
                                                       "77777777111111111111\n"
                                                       "70000007111111111111\n"
                                                       "77777777111111111111\n"
                                                       "11111111111111111111\n");
    // The key letter of the item not picked is red; the picked one has none.
    EXPECT_EQ(terminal.regionForegrounds(2, 3, 7, 4), "040000\n"
                                                      "FFFFFF\n");
    // The box is a window: closing it gives back what was under it.
    toolkit.CloseWindow();
    EXPECT_EQ(terminal.regionText(1, 2, 20, 6), under);
}

// The headings stand at 2, 2 + 29 + 2 = 33 and 33 + 29 + 2 = 64. A box normally starts one column
// left of its heading, here 63. With 19 letters, two blanks and two frame columns it is 23 wide
// and would end at 85, so it is moved left to columns 58 to 80.
TEST(PullDownMenu, ABoxAtTheRightEdgeStaysOnTheScreen) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    MenuBarDefinition menu;
    menu[1] = "\\" + std::string(29, 'A');
    menu[2] = "\\" + std::string(29, 'B');
    menu[3] = "\\Zed";
    menu[4] = "Nineteen characters";
    menu[5] = "\\\\";
    PullDownState state = StartPullDown(menu, 3);
    PullDownKey(state, kDown);
    ASSERT_EQ(state.headings[2].col, 64);
    ASSERT_TRUE(OpenMenuBox(toolkit, state, MenuColours{}));
    EXPECT_EQ(terminal.regionText(57, 2, 80, 4), " ┌─────────────────────┐\n"
                                                 " │ Nineteen characters │\n"
                                                 " └─────────────────────┘\n");
}

TEST(PullDownMenu, TheLoopShowsEachStepAndGivesTheScreenBack) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    toolkit.ClearArea(1, 1, 80, 25, colour::kWhite, colour::kBlue);
    toolkit.PutText(2, 3, colour::kWhite, colour::kBlue, "what the last command wrote");
    toolkit.ShowCursor();
    // Leaves out row 1, because the bar stays on the screen after the call.
    const std::string before = terminal.regionText(1, 2, 80, 25);
    std::vector<std::string> shown;
    // The hook runs before each key is read. The third picture therefore shows Down and Right at
    // work, with the Edit box open, but not yet 'p', which ends the loop.
    toolkit.SetIdleHook([&] { shown.push_back(terminal.regionText(1, 1, 20, 5)); });
    terminal.pushKeys({kDown, kRight, 'p'});
    EXPECT_EQ(toolkit.PullDownMenu(SmallMenu(), 1), (MenuPick{2, 2}));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], " File  Edit  Quit   \n"
                        "                    \n"
                        " what the last comma\n"
                        "                    \n"
                        "                    \n");
    EXPECT_EQ(shown[2], " File  Edit  Quit   \n"
                        "      ┌───────┐     \n"
                        " what │ cut   │comma\n"
                        "      │ Paste │     \n"
                        "      └───────┘     \n");
    EXPECT_EQ(terminal.regionText(1, 2, 80, 25), before);
    EXPECT_EQ(terminal.regionBackgrounds(1, 1, 20, 1), "77777700000077777777\n")
        << "the bar shows the heading picked";
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(toolkit.openWindowCount(), 0);

    // Esc gives heading 0; a menu without headings returns at once.
    terminal.pushKey(kEsc);
    EXPECT_EQ(toolkit.PullDownMenu(SmallMenu(), 2), (MenuPick{0, 0}));
    MenuBarDefinition empty;
    empty[1] = "\\\\";
    // No key is queued for this call, so it must not wait for one.
    EXPECT_EQ(toolkit.PullDownMenu(empty, 1), (MenuPick{0, 0}));
    EXPECT_EQ(terminal.pendingKeys(), 0u);
}

} // namespace
} // namespace nodlux
