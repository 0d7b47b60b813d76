/*
 * Runs the graph command against an in-memory terminal and checks what it draws. In the drawing
 * tests a circuit is loaded and run, one key is queued for each expected screen, and a read hook
 * looks at the terminal each time the command asks for a key. The number of titles collected
 * therefore shows how many screens were waited on. The last test runs the command with no results
 * loaded.
 */
#include "shell/commands.h"

#include "session/screen.h"
#include "support/program_harness.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

using testing::LoadAndRun;
using testing::ProgramHarness;

TEST(GraphScreens, ShowsEachScreenAsCellsAndGivesTheTextScreenBack) {
    ProgramHarness h;
    Program& program = *h.program;
    program.flags.graphicsAvailable = ProbeGraphics(program);
    ASSERT_TRUE(program.flags.graphicsAvailable);
    LoadAndRun(program, "RC_LOWPASS.CIR", 10, 100000, 20); // Impedances and ReturnLoss: 11 screens
    SetTitle(program, "Before");
    // Taken after SetTitle, so the final comparison also proves that the title comes back, not
    // just the rows under it.
    const auto before = h.terminal.snapshot();
    std::vector<std::string> titles;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        titles.push_back(terminal.rowText(1));
    };
    std::string printed;
    program.printJob = [&](const std::string& bytes, bool raw) {
        EXPECT_TRUE(raw);
        printed += bytes;
        return std::string();
    };
    // Key i answers screen i, so 'h' goes to the second screen. It takes the place of a space: 11
    // keys still bring up 11 titles, so printing must also move on to the next screen.
    for (int i = 0; i < 11; ++i) h.terminal.pushKey(i == 1 ? 'h' : ' ');
    GraphCommand(program);
    // An assertion that stops the test, because titles[10] below would be out of range with fewer
    // screens.
    ASSERT_EQ(titles.size(), 11u);
    EXPECT_NE(titles[0].find("Magnitude vs Frequency"), std::string::npos) << titles[0];
    EXPECT_NE(titles[10].find("Output VSWR vs Frequency"), std::string::npos) << titles[10];
    EXPECT_EQ(printed.substr(0, 3), "\x1b\x33\x18"); // the hard copy of the phase screen
    EXPECT_EQ(h.terminal.snapshot(), before);
}

TEST(GraphScreens, WithoutUtf8TheSameScreensAreDrawnInAsciiCells) {
    ProgramHarness h;
    Program& program = *h.program;
    h.terminal.setCanShowBraille(false); // LC_ALL=C
    program.flags.graphicsAvailable = ProbeGraphics(program);
    ASSERT_TRUE(program.flags.graphicsAvailable);
    LoadAndRun(program, "RC_LOWPASS.CIR", 10, 100000, 20);
    std::vector<std::string> titles;
    int curveCells = 0;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        titles.push_back(terminal.rowText(1));
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                const Cell cell = terminal.cell(col, row);
                EXPECT_LT(cell.ch, 128u) << col << "," << row;
                // Adds 1 for a white-on-blue cell holding one of the line characters; blanks do
                // not count. The sum runs over all the screens, so the bound below is 220 cells in
                // total.
                curveCells += cell.fg == colour::kWhite && cell.bg == colour::kBlue &&
                              std::string_view("-_|/\\'.").find(static_cast<char>(cell.ch)) !=
                                  std::string_view::npos;
            }
    };
    for (int i = 0; i < 11; ++i) h.terminal.pushKey(' ');
    GraphCommand(program);
    ASSERT_EQ(titles.size(), 11u);
    EXPECT_NE(titles[0].find("Magnitude vs Frequency"), std::string::npos) << titles[0];
    EXPECT_GT(curveCells, 11 * 20); // a curve across every screen
}

TEST(GraphScreens, ImpedanceScreensKeepTheFormOfTheRunWhenFormatIsSwitchedAfterIt) {
    const struct {
        const char* circuit;
        double start, end;
        int steps;
        // Set after the run, so the expected titles are those of the other format: the divider,
        // switched to Cartesian, must still show Magnitude and Phase.
        ImpedanceFormat switchedTo;
        const char *inputFirst, *inputSecond;
    } cases[] = {
        {"DIVIDER.CIR", 100, 10000, 3, ImpedanceFormat::Cartesian, "Input Impedance Magnitude",
         "Input Impedance Phase"},
        {"LC_LADDER.CIR", 1e6, 20e6, 38, ImpedanceFormat::Polar, "Input Impedance Real",
         "Input Impedance Imaginary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.circuit);
        ProgramHarness h;
        Program& program = *h.program;
        program.flags.graphicsAvailable = ProbeGraphics(program);
        LoadAndRun(program, c.circuit, c.start, c.end, c.steps); // Impedances on: 7 screens
        // Without a real change of format the title checks would pass and prove nothing.
        ASSERT_NE(program.circuit.settings.format, c.switchedTo);
        program.circuit.settings.format = c.switchedTo;
        std::vector<std::string> titles;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            titles.push_back(terminal.rowText(1));
        };
        for (int i = 0; i < 7; ++i) h.terminal.pushKey(' ');
        GraphCommand(program);
        ASSERT_EQ(titles.size(), 7u);
        EXPECT_NE(titles[3].find(c.inputFirst), std::string::npos) << titles[3];
        EXPECT_NE(titles[4].find(c.inputSecond), std::string::npos) << titles[4];
    }
}

TEST(GraphScreens, RefusesWithoutResults) {
    ProgramHarness h;
    Program& program = *h.program;
    // Set by hand so that the refusal can only come from the missing results.
    program.flags.graphicsAvailable = true;
    bool seen = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // Once true it stays true, even if a later read finds the message gone.
        seen = seen || terminal.textAt(30, 25, " No Results Avalable");
    };
    GraphCommand(program);
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace nodlux
