/*
 * Tests the file picker at two levels. The fixture's tests run the whole PickFile loop on a
 * temporary directory: keys are queued on a MemoryTerminal beforehand, and in several tests an
 * idle hook copies the screen at each wait for a key, so that states which are gone once PickFile
 * returns can still be checked. The FilePickerSteps tests need no disk: they hand FilePickerKey
 * and DrawFilePicker a state built by SmallPicker and check the outcome, the highlight and the
 * drawn cells. The last test covers the matching of names to masks.
 */
#include "ui/file_picker.h"

#include "ui/keys.h"
#include "ui/memory_terminal.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using namespace keys;

const std::string kLongName = "a_very_long_circuit_file_name_that_cannot_fit_the_window.cir";

// A directory of mixed-case names:
//   Sub/ (deep.cir), alpha/ (empty), .hidden.cir, FILTER.CIR, filter.cir,
//   amp.Cir, notes.txt, zz.cirx and a name too long for the window.
class FilePickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.path().lexically_normal();
        fs::create_directories(root / "Sub");
        fs::create_directories(root / "alpha");
        // FILTER.CIR and filter.cir are two files only where the file system tells case apart.
        for (const std::string& fileName :
             {std::string("FILTER.CIR"), std::string("filter.cir"), std::string("amp.Cir"),
              std::string("notes.txt"), std::string("zz.cirx"), std::string(".hidden.cir"),
              kLongName})
            std::ofstream(root / fileName) << "x";
        std::ofstream(root / "Sub" / "deep.cir") << "x";
    }
    // The list rows of the window as they stood when the picker first waited.
    std::vector<std::string> listed() const {
        // Rows 5 to 20 and columns 19 to 61 are the inside of the frame. first holds the 80-column
        // screen row by row, so row 5, column 19 is index 4 * 80 + 18 = 338.
        std::vector<std::string> lines;
        for (int row = 5; row <= 20; ++row) {
            std::string line;
            for (int col = 19; col <= 61; ++col) {
                const char32_t ch = first[static_cast<std::size_t>((row - 1) * 80 + col - 1)].ch;
                line += ch == U'…' ? std::string("…") : std::string(1, static_cast<char>(ch));
            }
            // Column 19 is the blank before the name. For " ../" end is 3, and substr(1, 3) leaves
            // "../" without the blanks behind it. Blank rows are left out.
            const std::size_t end = line.find_last_not_of(' ');
            line = end == std::string::npos ? "" : line.substr(1, end);
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    // Runs one pick from start, or from root when start is empty. The recorded screens are not
    // cleared here: first stays that of the first pick in a test, and rows25 and rows21 go on
    // growing.
    PickFileStatus pick(std::vector<int> script, fs::path start = {}) {
        for (const int k : script) terminal.pushKey(k);
        // Runs at each wait, before the key is taken, so in the first pick index n of rows25 and
        // rows21 is the screen after n keys. onWait comes last, so what it changes on disk shows
        // at the next wait at the earliest.
        toolkit.SetIdleHook([this] {
            if (first.empty())
                for (int row = 1; row <= 25; ++row)
                    for (int col = 1; col <= 80; ++col) first.push_back(terminal.cell(col, row));
            rows25.push_back(terminal.rowText(25));
            rows21.push_back(terminal.rowText(21));
            if (onWait) onWait();
        });
        const PickFileResult result = PickFile(toolkit, "*.CIR", start.empty() ? root : start);
        name = result.name;
        // A key left over would mean that the picker ended early, and the next pick would get it.
        EXPECT_EQ(terminal.pendingKeys(), 0u);
        EXPECT_EQ(toolkit.openWindowCount(), 0);
        return result.status;
    }

    const testing::TempDir temp;
    fs::path root;
    // Declared before toolkit, which is built on it and so is destroyed first.
    MemoryTerminal terminal;
    Toolkit toolkit{terminal};
    fs::path name; // of the last pick
    std::vector<Cell> first;
    std::vector<std::string> rows25, rows21;
    std::function<void()> onWait;
};

TEST_F(FilePickerTest, ListsDirectoriesThenMatchingFilesWithoutRegardToCase) {
    EXPECT_EQ(pick({kEsc}), PickFileStatus::Cancelled);
    EXPECT_EQ(name, fs::path());
    // Directories come first and case is ignored, so alpha/ precedes Sub/ although S sorts before
    // a in bytes. The hidden file, notes.txt and zz.cirx are absent.
    const std::vector<std::string> expected = {
        "../",     "alpha/",     "Sub/",      "a_very_long_circuit_file_name_that_canno…",
        "amp.Cir", "FILTER.CIR", "filter.cir"};
    EXPECT_EQ(listed(), expected);
    // The directory is named on the top frame (cut at its start when long).
    std::string top;
    // Row 4 starts at index 3 * 80. The last 12 characters of the folder's name are enough to look
    // for, as its start may be cut.
    for (int col = 19; col <= 61; ++col) top += static_cast<char>(first[3 * 80 + col - 1].ch);
    const std::string folder = root.filename().string();
    EXPECT_NE(top.find(folder.substr(folder.size() - 12) + " "), std::string::npos) << top;
    EXPECT_EQ(terminal.rowText(4).find(folder.substr(folder.size() - 12)), std::string::npos)
        << "the screen comes back";
}

TEST_F(FilePickerTest, EnterPicksAFileOrEntersADirectory) {
    // A repeated f goes on from FILTER.CIR to filter.cir. End and two Ups reach amp.Cir. The list
    // is shorter than a page, so PgDn and PgUp cross all of it, and three Downs then pass alpha/
    // and Sub/ to the long name. In the last row a alone fits several names, and m narrows it to
    // amp.Cir.
    const struct {
        std::vector<int> keys;
        fs::path picked;
    } cases[] = {
        {{'f', kEnter}, root / "FILTER.CIR"},
        {{'f', 'F', kEnter}, root / "filter.cir"},
        {{kEnd, kEnter}, root / "filter.cir"},
        {{kEnd, kUp, kUp, kEnter}, root / "amp.Cir"},
        {{kPgDn, kPgUp, kDown, kDown, kDown, kEnter}, root / kLongName},
        // Into Sub, out through "..", where Sub is highlighted, and in again.
        {{'s', kEnter, kEnter, kEnter, 'd', kEnter}, root / "Sub" / "deep.cir"},
        {{'s', kEnter, kHome, kEnter, 'a', 'm', kEnter}, root / "amp.Cir"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick(c.keys), PickFileStatus::Chosen);
        EXPECT_EQ(name, c.picked);
    }
}

TEST_F(FilePickerTest, AFolderWithoutMatchingFilesSaysSo) {
    // alpha holds no files; ".." still leads out of it.
    EXPECT_EQ(pick({'a', kEnter, kEnter, 'f', kEnter}), PickFileStatus::Chosen);
    EXPECT_EQ(name, root / "FILTER.CIR");
    // Five keys, five waits: index 1 has alpha highlighted in root, index 2 is inside alpha, and
    // index 3 is back in root, where the notice has to be gone again.
    ASSERT_EQ(rows21.size(), 5u);
    EXPECT_EQ(rows21[1].find("Nothing to pick"), std::string::npos);
    EXPECT_NE(rows21[2].find(" Nothing to pick: no *.CIR files "), std::string::npos);
    EXPECT_EQ(rows21[3].find("Nothing to pick"), std::string::npos);
}

TEST_F(FilePickerTest, AnUnreadableDirectoryFailsClosed) {
    // Neither a file nor a vanished directory can be read, not even as root.
    const fs::path cases[] = {root / "notes.txt", root / "gone"};
    for (const fs::path& start : cases) {
        rows25.clear();
        const std::string before = terminal.rowText(25);
        // The blank answers the message, which is the single wait of this pick.
        EXPECT_EQ(pick({' '}, start), PickFileStatus::Unreadable);
        EXPECT_EQ(name, fs::path());
        ASSERT_EQ(rows25.size(), 1u);
        EXPECT_NE(rows25[0].find("Cannot read directory "), std::string::npos);
        EXPECT_NE(rows25[0].find(start.filename().string() + " - press any key"),
                  std::string::npos);
        EXPECT_EQ(terminal.rowText(25), before);
    }
}

TEST_F(FilePickerTest, ADirectoryVanishingUnderThePicker) {
    // Sub goes while the list shows it: entering it is refused and the
    // picker stays where it was.
    onWait = [this] { fs::remove_all(root / "Sub"); };
    // Sub goes at the first wait, after the list was drawn; at later waits remove_all finds
    // nothing, which is no error. The blank answers the message at index 2, and f shows that the
    // list still works.
    EXPECT_EQ(pick({'s', kEnter, ' ', 'f', kEnter}), PickFileStatus::Chosen);
    EXPECT_EQ(name, root / "FILTER.CIR");
    ASSERT_EQ(rows25.size(), 5u);
    EXPECT_NE(rows25[2].find("Cannot read directory "), std::string::npos);
    EXPECT_NE(rows25[2].find("Sub - press any key"), std::string::npos);

    // The whole tree goes while the picker is inside it: nothing can be read.
    fs::create_directories(root / "Sub");
    int waits = 0;
    // The third wait is the one inside Sub, after s and Enter. Enter on .. then finds root gone
    // too, and the blank answers the message.
    onWait = [&] {
        if (++waits == 3) fs::remove_all(root);
    };
    rows25.clear();
    EXPECT_EQ(pick({'s', kEnter, kEnter, ' '}), PickFileStatus::Unreadable);
    EXPECT_EQ(name, fs::path());
}

// A picker on a 20 x 6 screen: four rows of seven entries, none read from disk.
FilePickerState SmallPicker() {
    FilePickerState state;
    state.directory = "/home/user/circuits";
    state.mask = "*.CIR";
    state.window = {1, 1, 20, 6};
    // An entry is a name, whether it is a directory, and whether it is the parent. The order is
    // set by hand, with B2.CIR after bias.cir, and the tests below go by the indices 0 to 6.
    state.listing.entries = {{"..", true, true},          {"Sub", true, false},
                             {"AMP.CIR", false, false},   {"bias.cir", false, false},
                             {"B2.CIR", false, false},    {"FILTER.CIR", false, false},
                             {"ladder.cir", false, false}};
    state.listing.hasFiles = true;
    return state;
}

TEST(FilePickerSteps, KeysMoveTheHighlightAndScrollTheWindow) {
    // With four rows and seven entries top goes no further than 3. Four Downs put the highlight on
    // 4, just below rows 0 to 3, so top becomes 1. After End, four Ups reach 2 and pull top from 3
    // to 2. PgDn adds 4 and stops at the last entry. The third b wraps from 4 back to 3, which is
    // in view, so top stays 1. No entry starts with x.
    const struct {
        std::vector<int> keys;
        const char* outcomes; // S stay, M moved
        int current, top;
    } cases[] = {
        {{kDown, kDown}, "MM", 2, 0},
        {{kUp}, "S", 0, 0},
        {{kDown, kDown, kDown, kDown}, "MMMM", 4, 1}, // the fifth entry scrolls the list
        {{kEnd}, "M", 6, 3},
        {{kEnd, kDown}, "MS", 6, 3},
        {{kEnd, kUp, kUp, kUp, kUp}, "MMMMM", 2, 2},
        {{kPgDn}, "M", 4, 1}, // a window's rows at a time
        {{kPgDn, kPgDn}, "MM", 6, 3},
        {{kEnd, kPgUp}, "MM", 2, 2},
        {{kEnd, kHome}, "MM", 0, 0},
        {{'b', 'B', 'b'}, "MMM", 3, 1}, // letters in either case, round the list
        {{'f', 'x', kF10}, "MSS", 5, 2},
    };
    for (const auto& c : cases) {
        FilePickerState state = SmallPicker();
        std::string outcomes;
        for (const int key : c.keys) {
            const FilePickerStep step = FilePickerKey(state, key);
            // Another outcome becomes ?, which no row expects.
            outcomes += step.outcome == FilePickerStep::Outcome::Moved  ? 'M'
                        : step.outcome == FilePickerStep::Outcome::Stay ? 'S'
                                                                        : '?';
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.outcomes << " to " << c.current;
        EXPECT_EQ(state.current, c.current) << c.outcomes << " to " << c.current;
        EXPECT_EQ(state.top, c.top) << c.outcomes << " to " << c.current;
    }
}

TEST_F(FilePickerTest, TypedLettersBuildAPrefixUntilAPauseOrBackspace) {
    const fs::path dir = root / "Set";
    fs::create_directories(dir);
    for (const char* fileName : {"DELAY.CIR", "DIVIDER.CIR", "IDLE.CIR", "VCCS_FEEDBACK.CIR"})
        std::ofstream(dir / fileName) << "x";
    constexpr int kPause = -1; // a pause longer than the type-ahead's
    const struct {
        std::vector<int> keys;
        const char* picked;
    } cases[] = {
        {{'D', 'I', 'V', kEnter}, "DIVIDER.CIR"},
        {{'d', 'i', 'v', kEnter}, "DIVIDER.CIR"},
        {{'D', 'E', kEnter}, "DELAY.CIR"},
        {{'V', 'C', 'C', kEnter}, "VCCS_FEEDBACK.CIR"},
        {{'D', kPause, 'I', kEnter}, "IDLE.CIR"},
        {{'D', 'E', kBackspace, 'I', kEnter}, "IDLE.CIR"},
        // A letter no entry continues is passed over; the same letter again
        // goes on to the next entry starting with it.
        {{'D', 'X', 'I', kEnter}, "DIVIDER.CIR"},
        {{'D', 'D', kEnter}, "DIVIDER.CIR"},
        {{'D', 'D', 'D', kEnter}, "DELAY.CIR"},
        // Any other key starts the prefix afresh.
        {{'D', kDown, 'I', 'D', kEnter}, "IDLE.CIR"},
    };
    for (const auto& c : cases) {
        for (const int key : c.keys) {
            // kPause is a mark in the table and not a key; it is queued as time, 500 ms beyond the
            // limit.
            if (key == kPause)
                terminal.pushPause(kTypeAheadPauseMs + 500);
            else
                terminal.pushKey(key);
        }
        const PickFileResult result = PickFile(toolkit, "*.CIR", dir);
        EXPECT_EQ(result.status, PickFileStatus::Chosen) << c.picked;
        EXPECT_EQ(result.name, dir / c.picked);
        EXPECT_EQ(terminal.pendingKeys(), 0u);
    }
}

TEST(FilePickerSteps, EnterChoosesAFileOrAsksForADirectoryEscCancels) {
    using Outcome = FilePickerStep::Outcome;
    // Enter only reports the path and what is to be done with it; opening the directory is left to
    // the caller. For .. the path is the parent itself, /home/user, and not one that ends in "..".
    const struct {
        int current;
        int key;
        Outcome outcome;
        fs::path path;
        bool parent;
    } cases[] = {
        {5, kEnter, Outcome::Chosen, "/home/user/circuits/FILTER.CIR", false},
        {1, kEnter, Outcome::OpenDirectory, "/home/user/circuits/Sub", false},
        {0, kEnter, Outcome::OpenDirectory, "/home/user", true},
        {3, kEsc, Outcome::Cancelled, "", false},
    };
    for (const auto& c : cases) {
        FilePickerState state = SmallPicker();
        state.current = c.current;
        const FilePickerStep step = FilePickerKey(state, c.key);
        EXPECT_EQ(step.outcome, c.outcome) << c.current;
        EXPECT_EQ(step.path, c.path) << c.current;
        EXPECT_EQ(step.parent, c.parent) << c.current;
        EXPECT_EQ(state.current, c.current) << "Enter and Esc move nothing";
    }
    // With no entries there is nothing at current, and Enter must not look for it.
    FilePickerState empty = SmallPicker();
    empty.listing = {};
    EXPECT_EQ(FilePickerKey(empty, kEnter).outcome, Outcome::Stay);
}

TEST(FilePickerSteps, DrawsTheWindowOnASmallScreen) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    const ListColours colours{colour::kWhite, colour::kRed, colour::kBlack, colour::kLightGrey,
                              colour::kWhite};
    FilePickerState state = SmallPicker();
    // 20 columns less corners and blanks leave 16 for the directory, so the 19 characters of
    // /home/user/circuits become an ellipsis and the last 15.
    DrawFilePicker(toolkit, state, colours);
    // The directory is cut at its start; the foot tells where the highlight is.
    EXPECT_EQ(terminal.regionText(1, 1, 20, 6), "┌ …e/user/circuits ┐\n"
                                                "│ ../              │\n"
                                                "│ Sub/             │\n"
                                                "│ AMP.CIR          │\n"
                                                "│ bias.cir         │\n"
                                                "└────── 1/7 ───────┘\n");
    // One digit per cell: 7 is the bar of the highlighted entry, which leaves the frame at both
    // ends alone.
    EXPECT_EQ(terminal.regionBackgrounds(1, 1, 20, 6), "44444444444444444444\n"
                                                       "47777777777777777774\n"
                                                       "44444444444444444444\n"
                                                       "44444444444444444444\n"
                                                       "44444444444444444444\n"
                                                       "44444444444444444444\n");
    // End puts the highlight on 6 and top on 3; Up moves the highlight to 5 and leaves top. Entry
    // 5 is thus on screen row 2 + (5 - 3) = 4, the one row checked for the bar below.
    FilePickerKey(state, kEnd);
    FilePickerKey(state, kUp);
    DrawFilePicker(toolkit, state, colours);
    EXPECT_EQ(terminal.regionText(1, 2, 20, 6), "│ bias.cir         │\n"
                                                "│ B2.CIR           │\n"
                                                "│ FILTER.CIR       │\n"
                                                "│ ladder.cir       │\n"
                                                "└────── 6/7 ───────┘\n");
    EXPECT_EQ(terminal.regionBackgrounds(1, 4, 20, 4), "47777777777777777774\n");

    // A directory without matching files says so, cut to the frame.
    state.listing = {{{"..", true, true}}, false};
    // The new list has one entry, so the old 5 and 3 would lie outside it.
    state.current = state.top = 0;
    DrawFilePicker(toolkit, state, colours);
    EXPECT_EQ(terminal.regionText(1, 2, 20, 6), "│ ../              │\n"
                                                "│                  │\n"
                                                "│                  │\n"
                                                "│                  │\n"
                                                "└ Nothing to pick:…┘\n");
    // Without even .. the notice moves into the list, and no row is highlighted.
    state.listing = {};
    DrawFilePicker(toolkit, state, colours);
    EXPECT_EQ(terminal.regionText(1, 2, 20, 3), "│ Nothing to pick  │\n"
                                                "│                  │\n");
    EXPECT_EQ(terminal.regionBackgrounds(1, 2, 20, 2), "44444444444444444444\n");
}

TEST_F(FilePickerTest, TheWindowsRowsSetThePageAndTheScreenComesBack) {
    FilePickerOptions options;
    options.window = {1, 1, 20, 6};
    std::vector<std::string> shown;
    toolkit.SetIdleHook([&] { shown.push_back(terminal.regionText(1, 1, 20, 6)); });
    const std::string before = terminal.regionText(1, 1, 80, 25);
    terminal.pushKeys({kPgDn, kEnter});
    const PickFileResult result = PickFile(toolkit, "*.CIR", root / "Sub", options);
    EXPECT_EQ(result.status, PickFileStatus::Chosen);
    EXPECT_EQ(result.name, root / "Sub" / "deep.cir");
    ASSERT_EQ(shown.size(), 2u);
    // shown[1] is the window after PgDn. Its first line is skipped because it names the temporary
    // directory. Both entries fit the four rows, and the foot has no position such as 2/2.
    EXPECT_EQ(shown[1].substr(shown[1].find('\n') + 1), "│ ../              │\n"
                                                        "│ deep.cir         │\n"
                                                        "│                  │\n"
                                                        "│                  │\n"
                                                        "└──────────────────┘\n");
    EXPECT_EQ(terminal.regionText(1, 1, 80, 25), before);

    // Four rows a page: PgDn from ".." lands on the fifth entry, amp.Cir.
    terminal.pushKeys({kPgDn, kEnter});
    EXPECT_EQ(PickFile(toolkit, "*.CIR", root, options).name, root / "amp.Cir");
}

TEST(FileHelpers, MasksMatchIgnoringCase) {
    // A * also stands for nothing, so .cir matches *.CIR while cir lacks the dot, and it runs past
    // the earlier dot in a.b.cir. A ? takes exactly one character, so R?.TRN refuses r12.trn.
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } masks[] = {
        {"filter.cir", "*.CIR", true},
        {"FILTER.CIR", "*.cir", true},
        {"a.Cir", "*.CIR", true},
        {"a.cirx", "*.CIR", false},
        {"cir", "*.CIR", false},
        {".cir", "*.CIR", true},
        {"a.b.cir", "*.CIR", true},
        {"r1.trn", "R?.TRN", true},
        {"r12.trn", "R?.TRN", false},
        {"anything", "*", true},
        {"", "*", true},
        {"ab", "a*b*", true},
    };
    for (const auto& expected : masks)
        EXPECT_EQ(MaskMatches(expected.name, expected.mask), expected.matches) << expected.name;
}

} // namespace
} // namespace nodlux
