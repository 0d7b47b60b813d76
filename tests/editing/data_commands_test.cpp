// The Data menu: the circuit listing on the screen and on the printer.
#include "editing_keys.h"
#include "model/circuit_file.h"
#include "session/screen.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::Resistors;
using testing::WithCircuitAtFirstMenu;

// std::get throws if the result holds anything but a Circuit, so a fixture that fails to read ends
// the test here instead of letting it go on with an empty circuit.
Circuit Read(const char* name) {
    auto read = ReadCircuitFile(Fixture(name));
    return std::get<Circuit>(read);
}

// Splits at each CR LF. Whatever follows the last pair is dropped, so "a\r\nb" gives only "a",
// while an empty line in the middle stays as an empty string and keeps the indexes in step with
// the screen rows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The text of the output window's row (columns 2 to 79), trailing blanks cut.
std::string WindowRow(const MemoryTerminal& terminal, int row) {
    std::string text;
    for (int col = 2; col <= 79; ++col) text += static_cast<char>(terminal.cell(col, row).ch);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // the empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DataDisplay, ListsTheCircuitInTheOutputWindow) {
    ProgramHarness h;
    h.passTitle();
    bool paused = false;
    WithCircuitAtFirstMenu(h, Read("DIVIDER.CIR"), [&](const MemoryTerminal& terminal) {
        // This runs at each wait for a key, so the flag has to latch: a pause seen once must not
        // be forgotten at the next wait.
        paused = paused || terminal.rowContains(25, kPauseText);
    });
    h.terminal.pushKeys({'d', 'd', keys::kEsc}); // Esc closes the menu over the listing
    EXPECT_EQ(h.run(), -1);                      // back in the menu, the listing left on the screen
    const std::vector<std::string> expected = Lines(ReadBytes(Fixture("divider.list.txt")));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::string line = expected[i];
        // Cut in the same way as WindowRow cuts, since blanks at the end of a line cannot be told
        // from empty cells on the screen.
        line = line.substr(0, line.find_last_not_of(' ') + 1);
        EXPECT_EQ(WindowRow(h.terminal, 3 + static_cast<int>(i)), line) << i;
    }
    EXPECT_FALSE(paused); // no pause in a short listing
}

TEST(DataDisplay, ThirtyResistorsPauseAfterEveryFourth) {
    std::initializer_list<std::pair<int, int>> nodes = {
        {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11},
        {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11},
        {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 0}};
    ProgramHarness h;
    h.passTitle();
    std::vector<std::string> lastEntryAtPause;
    WithCircuitAtFirstMenu(h, Resistors(nodes), [&](const MemoryTerminal& terminal) {
        if (!terminal.textAt(21, 25, kPauseText)) return;
        EXPECT_TRUE(terminal.textAt(30, 1, "List Data"));
        for (int row = 23; row >= 3; --row)
            if (terminal.textAt(2, row, "Component ")) {
                lastEntryAtPause.push_back(WindowRow(terminal, row));
                break;
            }
    });
    h.terminal.pushKeys({'d', 'd'});
    for (int i = 0; i < 7; ++i) h.terminal.pushKey(' ');
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    const std::vector<std::string> expected = {
        "Component   4 ...... R4",  "Component   8 ...... R8",  "Component  12 ...... R12",
        "Component  16 ...... R16", "Component  20 ...... R20", "Component  24 ...... R24",
        "Component  28 ...... R28"};
    EXPECT_EQ(lastEntryAtPause, expected);
}

TEST(DataPrint, TheBannerTheListingAndTwoLineEndsInOneJob) {
    ProgramHarness h;
    h.passTitle();
    std::vector<std::string> jobs;
    h.program->printJob = [&](const std::string& bytes, bool) {
        jobs.push_back(bytes);
        return std::string();
    };
    WithCircuitAtFirstMenu(h, Read("ALL_KINDS.CIR"));
    h.terminal.pushKeys({'d', 'p'});
    EXPECT_EQ(h.run(), -1);
    // An ASSERT, because jobs[0] below needs the element to exist.
    ASSERT_EQ(jobs.size(), 1u);
    const std::string& printed = jobs[0];
    const std::string listing = ReadBytes(Fixture("all_kinds.list.txt")) + "\r\n\r\n";
    // Position 0 makes this a test of the prefix. It stops before the time itself, which differs
    // from run to run.
    EXPECT_EQ(printed.find("\r\nNodlux AC Circuit Analysis V3.0\r\n\r\nTime Stamp :- "), 0u);
    // A circuit never loaded or saved names no file.
    EXPECT_NE(printed.find("\r\nInput Circuit File :-   \r\n\r\n"), std::string::npos);
    // The sizes are unsigned, so a shorter print would make the subtraction below wrap around.
    ASSERT_GE(printed.size(), listing.size());
    EXPECT_EQ(printed.substr(printed.size() - listing.size()), listing);
    // The listing is long, but the printer is never paused.
    EXPECT_FALSE(h.program->channel.printerOutput());
    EXPECT_EQ(h.terminal.pendingKeys(), 0u);
}

} // namespace
} // namespace nodlux
