// Control characters in a loaded circuit's text fields: the output window,
// the printer and the results file show a question mark for each.
#include "analysis/analysis_run.h"
#include "shell/commands.h"
#include "support/control_text.h"
#include "support/program_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nodlux {
namespace {

using testing::ControlTextCircuit;
using testing::ExpectNoControlCharacters;
using testing::kControlTextDescription;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::TempDir;

// The output window's row (columns 2 to 79) as bytes, trailing blanks cut.
std::string WindowRow(const MemoryTerminal& terminal, int row) {
    // Only the low byte of a cell's ch is kept, so the row compares directly with the plain
    // strings used below.
    std::string text;
    for (int col = 2; col <= 79; ++col) text += static_cast<char>(terminal.cell(col, row).ch);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ControlText, TheWindowThePrinterAndTheResultsFileShowAQuestionMarkForEach) {
    const TempDir dir;
    testing::WriteBytes(dir / "CTRL.CIR", ControlTextCircuit());
    ProgramHarness h;
    Program& program = *h.program;
    program.screen.currentPathText = dir.path().string() + "/";
    // The keys are queued before the command because the command reads them within its one call.
    h.terminal.pushKeys({keys::kEnd, keys::kEnter});
    LoadCircuitCommand(program);
    EXPECT_EQ(WindowRow(h.terminal, 3), kControlTextDescription); // the summary

    // The listing in the window, page by page.
    std::vector<std::string> shown;
    // The hook runs whenever the command reads the terminal. It takes a page only while the prompt
    // stands under it and then queues the key that turns it, so the number of pages need not be
    // known beforehand.
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (!terminal.textAt(22, 25, "Press Any Key")) return;
        for (int row = 3; row <= 23; ++row) shown.push_back(WindowRow(terminal, row));
        h.terminal.pushKey(' ');
    };
    DataCommand(program, DataItem::Display);
    // The hook holds shown by reference and pushes keys, so it must not stay active for the later
    // commands.
    h.terminal.onRead = nullptr;
    for (const std::string line : {"Component   1 ...... ?[2J", "FET J??", "OPAMP ?c741"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line;
    EXPECT_EQ(h.terminal.bells(), 0); // the description's BEL is not written

    program.sweep.startFrequency = 1000;
    program.sweep.endFrequency = 100e6;
    program.sweep.stepCount = 40;
    program.sweep.tolerancePasses = 1;
    ASSERT_TRUE(RunAnalysis(program.circuit, program.sweep, program.random, program.results));
    std::string printed;
    // Bytes are appended, so a job sent in several pieces still ends up as one text.
    program.printJob = [&](const std::string& bytes, bool) {
        printed += bytes;
        return std::string();
    };
    ResultsCommand(program, ResultsItem::Print);
    ExpectNoControlCharacters(printed, "printed results");
    EXPECT_NE(printed.find("\r\nReturn Loss Results for " + kControlTextDescription + "\r\n"),
              std::string::npos);
    // The results print is dropped, so that the end of printed can belong to the listing alone.
    printed.clear();
    DataCommand(program, DataItem::Print);
    const std::string listing = testing::ControlTextListing() + "\r\n\r\n";
    // The size is asserted first: with a shorter print the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(printed.size(), listing.size());
    // Only the tail is compared, which leaves whatever is printed ahead of the listing out of this
    // check.
    EXPECT_EQ(printed.substr(printed.size() - listing.size()), listing);

    // The prompt goes back to the bare directory, so the typed RES becomes RES.LST beside the
    // circuit.
    program.screen.currentPathText = dir.path().string() + "/";
    h.terminal.pushText("RES");
    h.terminal.pushKey(keys::kEnter);
    ResultsCommand(program, ResultsItem::File);
    const std::string stored = ReadBytes(dir / "RES.LST");
    ExpectNoControlCharacters(stored, "results file");
    EXPECT_NE(stored.find("\r\nTransmission Results for " + kControlTextDescription + "\r\n"),
              std::string::npos);
    EXPECT_EQ(h.terminal.bells(), 0);
}

} // namespace
} // namespace nodlux
