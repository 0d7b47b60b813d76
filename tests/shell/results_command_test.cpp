/*
 * Runs ResultsCommand in its Display, File and Print forms and checks what reaches the screen, the
 * results file and the print job. LoadAndRun, or a load followed by RunAnalysis, has to fill the
 * program first; keys, the onRead hook and the printJob callback are then set up before the
 * command, which uses them while it runs. Output is compared with fixture tables, with the banner
 * put before them and with the places of the titles. Where a write is made to fail, the same
 * program is used again afterwards to show that it goes on.
 */
#include "shell/commands.h"

#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "session/printer.h"
#include "session/screen.h"
#include "support/program_harness.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::LoadAndRun;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::TempDir;

const fs::path kFixtures = NODLUX_FIXTURES;

TEST(ResultsCommand, NoResultsAvailable) {
    for (const auto item : {ResultsItem::Display, ResultsItem::File, ResultsItem::Print}) {
        ProgramHarness h;
        // The hook may run at several reads and the message may be gone when the command returns,
        // so one sighting is kept.
        bool seen = false;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            seen = seen || terminal.textAt(29, 25, " No Results Available");
        };
        ResultsCommand(*h.program, item);
        EXPECT_TRUE(seen);
        EXPECT_EQ(h.terminal.bells(), 3);
    }
}

TEST(ResultsCommand, FileWritesTheBannerAndTheTablesTheSettingsAskFor) {
    TempDir dir;
    ProgramHarness h;
    Program& program = *h.program;
    LoadAndRun(program, "DIVIDER.CIR", 100, 10000, 2);
    // As a load of DIVIDER.CIR from dir leaves them.
    program.screen.currentPathText = program.screen.circuitFileText =
        dir.path().string() + "/DIVIDER";
    h.terminal.pushKey(keys::kEnter); // accept the proposed name
    ResultsCommand(program, ResultsItem::File);
    const std::string written = ReadBytes(dir / "DIVIDER.LST");
    // The fixture holds the tables alone. The banner is put together here, as it contains the
    // temporary directory; its time stamp is a constant, so exact equality depends on the
    // harness's clock standing still.
    const std::string expected = ReadBytes(kFixtures / "divider.log100-10k-2.txt");
    const std::string banner = "\r\nNodlux AC Circuit Analysis V3.0\r\n\r\n"
                               "Time Stamp :- Sunday December 20, 2026\r\n"
                               "Input Circuit File :-   " +
                               dir.path().string() + "/DIVIDER\r\n\r\n";
    EXPECT_EQ(written, banner + expected);
    EXPECT_FALSE(program.channel.fileOutput());
}

// The "Input Circuit File" line of a banner, without its line end.
std::string CircuitFileLine(const std::string& text) {
    // Starting the label with a line end makes it match at the start of a line. A banner with an
    // empty name gives an empty string, which keeps it apart from the text returned for no banner
    // at all.
    const std::string label = "\r\nInput Circuit File :-   ";
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return "(no banner)";
    const std::size_t start = at + label.size();
    return text.substr(start, text.find("\r\n", start) - start);
}

TEST(ResultsCommand, TheBannerNamesTheCircuitFileLoadedOrSavedLast) {
    // What happens to the circuit before its results are stored and printed,
    // and the file the banner must name (relative to the directory).
    const struct {
        const char* what;
        std::function<void(ProgramHarness&, const fs::path&)> before;
        const char* named;
    } cases[] = {
        {"loaded", [](ProgramHarness&, const fs::path&) {}, "DIVIDER"},
        {"saved under another name",
         [](ProgramHarness& h, const fs::path& dir) {
             // With the path cut back to the directory, the typed copy completes it; the expected
             // name is in capitals although it is typed in small letters.
             h.program->screen.currentPathText = dir.string() + "/";
             h.terminal.pushText("copy");
             h.terminal.pushKey(keys::kEnter);
             SaveCircuitCommand(*h.program);
         },
         "COPY"},
        {"save declined over an existing file",
         [](ProgramHarness& h, const fs::path& dir) {
             // The file has to exist already for the save to ask; n then declines, and a declined
             // name must not replace the loaded one.
             fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir / "OTHER.CIR");
             h.program->screen.currentPathText = dir.string() + "/";
             h.terminal.pushText("other");
             h.terminal.pushKeys({keys::kEnter, 'n'});
             SaveCircuitCommand(*h.program);
         },
         "DIVIDER"},
        {"a new circuit, never saved",
         [](ProgramHarness& h, const fs::path&) {
             h.terminal.pushText("Fresh");
             h.terminal.pushKeys({keys::kEnter, 'n', keys::kEsc});
             NewCircuitCommand(*h.program);
             // The circuit is put in place directly, since going through the load command would
             // give it a file name.
             h.program->circuit = std::get<Circuit>(ReadCircuitFile(kFixtures / "DIVIDER.CIR"));
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::copy_file(kFixtures / "DIVIDER.CIR", dir / "DIVIDER.CIR");
        fs::create_directory(dir / "SUB");
        ProgramHarness h;
        Program& program = *h.program;
        program.screen.currentPathText = dir.path().string() + "/";
        h.terminal.pushKeys({keys::kEnd, keys::kEnter}); // the picker's only file
        LoadCircuitCommand(program);
        c.before(h, dir.path());
        program.sweep.startFrequency = 100;
        program.sweep.endFrequency = 10000;
        program.sweep.stepCount = 2;
        program.sweep.tolerancePasses = 1;
        ASSERT_TRUE(RunAnalysis(program.circuit, program.sweep, program.random, program.results));
        const std::string named =
            *c.named ? (dir.path() / c.named).generic_string() : std::string();

        // A results file named at its prompt: the banner still names the circuit.
        program.screen.currentPathText = dir.path().string() + "/";
        // The results go to another directory under another name, so a banner built from this path
        // would be noticed.
        h.terminal.pushText("SUB/RES");
        h.terminal.pushKey(keys::kEnter);
        ResultsCommand(program, ResultsItem::File);
        EXPECT_EQ(CircuitFileLine(ReadBytes(dir / "SUB" / "RES.LST")), named);

        // So do the printed results and the printed listing.
        std::string printed;
        program.printJob = [&](const std::string& bytes, bool) {
            printed += bytes;
            return std::string();
        };
        ResultsCommand(program, ResultsItem::Print);
        EXPECT_EQ(CircuitFileLine(printed), named);
        // CircuitFileLine takes the first banner it finds, so the one from the results must go
        // before the listing is checked.
        printed.clear();
        DataCommand(program, DataItem::Print);
        EXPECT_EQ(CircuitFileLine(printed), named);
    }
}

TEST(ResultsCommand, AResultsFileThatFailsMidTableSaysSoKeepsTheOldFileAndGoesOn) {
    TempDir dir;
    ProgramHarness h;
    Program& program = *h.program;
    LoadAndRun(program, "RC_LOWPASS.CIR", 10, 100000, 20);
    // The size of the whole file, for the points to break it off at.
    program.screen.currentPathText = dir.path().string() + "/RC";
    h.terminal.pushKey(keys::kEnter);
    ResultsCommand(program, ResultsItem::File);
    // A first, undisturbed run gives the full length; it also makes this a file the circuit has
    // stored, which is why Y is the proposed answer later.
    const std::size_t size = ReadBytes(dir / "RC.LST").size();
    ASSERT_GT(size, 2000u);

    const std::string old = "results of an earlier run\r\n";
    for (const auto& fault : testing::WriteFaultsFor(size, 254)) {
        SCOPED_TRACE(fault.describe());
        testing::WriteBytes(dir / "RC.LST", old);
        program.screen.currentPathText = dir.path().string() + "/RC";
        bool told = false;
        // Refers to told, which lives for one round, so the hook is replaced in each round and
        // cleared after the loop before the terminal is read again.
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            told = told || terminal.textAt(19, 25, "Could not write " + (dir / "RC.LST").string());
        };
        // The name, and Y, proposed for the file this circuit stored before.
        h.terminal.pushKeys({keys::kEnter, keys::kEnter});
        {
            // The inner block limits the fault to this one command; it ends before the checks and
            // before the next round writes its file.
            const testing::ArmedWriteFault armed(fault, &program.writeFault);
            ResultsCommand(program, ResultsItem::File);
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(ReadBytes(dir / "RC.LST"), old);
        // Nothing but the old file may remain, so a partly written file under another name would
        // fail here too.
        EXPECT_EQ(testing::DirectoryNames(dir.path()), std::vector<std::string>{"RC.LST"});
        EXPECT_FALSE(program.channel.fileOutput());
    }
    // The program goes on: the tables still reach the screen and a file.
    h.terminal.onRead = nullptr;
    // One space for each pause, as counted in DisplayPausesBetweenTables.
    for (int i = 0; i < 5; ++i) h.terminal.pushKey(' ');
    ResultsCommand(program, ResultsItem::Display);
    EXPECT_TRUE(h.terminal.textAt(25, 1, "Return Loss Results"));
    h.terminal.pushKeys({keys::kEnter, keys::kEnter});
    ResultsCommand(program, ResultsItem::File);
    EXPECT_EQ(ReadBytes(dir / "RC.LST").size(), size);
}

TEST(ResultsCommand, APrinterThatFailsMidTableSaysSoAndTheProgramGoesOn) {
    ProgramHarness h;
    Program& program = *h.program;
    LoadAndRun(program, "RC_LOWPASS.CIR", 10, 100000, 20);
    // A device that takes nothing: every write fails with a full disk.
    const Printer printer = Printer::toPath("/dev/full");
    // Hands the printer's own error text back to the command, so that it can reach the status
    // line.
    program.printJob = [&](const std::string& bytes, bool raw) {
        return printer.submit(bytes, raw ? PrintMode::Raw : PrintMode::Text).message;
    };
    ResultsCommand(program, ResultsItem::Print);
    // Left on the status line, as where a job went is.
    const std::string message = h.terminal.rowText(25);
    EXPECT_NE(message.find("Printing failed: cannot write /dev/full"), std::string::npos)
        << message;
    EXPECT_FALSE(program.channel.printerOutput());
    h.terminal.onRead = nullptr;
    for (int i = 0; i < 5; ++i) h.terminal.pushKey(' ');
    ResultsCommand(program, ResultsItem::Display);
    EXPECT_TRUE(h.terminal.textAt(25, 1, "Return Loss Results"));
}

TEST(ResultsCommand, AQuantitySwitchedOnAfterTheRunIsNotShown) {
    ProgramHarness h;
    Program& program = *h.program;
    LoadAndRun(program, "DIVIDER.CIR", 100, 10000, 2); // Impedances on, ReturnLoss off
    // Switched after the analysis, so the results hold no return loss and the setting alone must
    // not bring up a table for it.
    program.circuit.settings.returnLoss = true;
    std::string printed;
    program.printJob = [&](const std::string& bytes, bool) {
        printed += bytes;
        return std::string();
    };
    ResultsCommand(program, ResultsItem::Print);
    EXPECT_NE(printed.find("Impedance Results for Divider"), std::string::npos);
    EXPECT_EQ(printed.find("Return Loss"), std::string::npos);
}

TEST(ResultsCommand, ImpedancesKeepTheFormOfTheRunWhenFormatIsSwitchedAfterIt) {
    const char polarUnits[] = "(Mag)          (Pha)          (Mag)         (Pha)";
    const char cartesianUnits[] = "(Real)         (Imag)          (Real)         (Imag)";
    const struct {
        const char* circuit;
        double start, end;
        int steps;
        const char* expected;
        // The opposite of the form the circuit file sets, so that the run's tables can be told
        // from ones made with the new setting.
        ImpedanceFormat switchedTo;
        const char *units, *wrongUnits;
    } cases[] = {
        {"DIVIDER.CIR", 100, 10000, 2, "divider.log100-10k-2.txt", ImpedanceFormat::Cartesian,
         polarUnits, cartesianUnits},
        {"LC_LADDER.CIR", 1e6, 20e6, 38, "lc_ladder.lin1m-20m-38.txt", ImpedanceFormat::Polar,
         cartesianUnits, polarUnits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.circuit);
        TempDir dir;
        ProgramHarness h;
        Program& program = *h.program;
        LoadAndRun(program, c.circuit, c.start, c.end, c.steps);
        // Guards the case itself: if the fixture already had this format, the switch would change
        // nothing and the checks below would prove nothing.
        ASSERT_NE(program.circuit.settings.format, c.switchedTo);
        program.circuit.settings.format = c.switchedTo;

        // A results file holds what the run gave, as if Format had stayed.
        program.screen.currentPathText = dir.path().string() + "/RES";
        h.terminal.pushKey(keys::kEnter);
        ResultsCommand(program, ResultsItem::File);
        const std::string written = ReadBytes(dir / "RES.LST");
        const std::string expected = ReadBytes(kFixtures / c.expected);
        // The banner differs in length with the directory, so just the end of the file is
        // compared: with 300 bytes written and 200 expected, the comparison starts at 100. Without
        // this check a shorter file would wrap the unsigned difference and make substr throw.
        ASSERT_GE(written.size(), expected.size());
        EXPECT_EQ(written.substr(written.size() - expected.size()), expected);

        std::string printed;
        program.printJob = [&](const std::string& bytes, bool) {
            printed += bytes;
            return std::string();
        };
        ResultsCommand(program, ResultsItem::Print);
        EXPECT_NE(printed.find(c.units), std::string::npos);
        EXPECT_EQ(printed.find(c.wrongUnits), std::string::npos);

        // Every screen of Display: at each pause, and the last table left shown.
        std::string screens;
        // Serves both as the hook and as a direct call after the command, because the last table
        // is left standing without a further read.
        const auto keep = [&](const MemoryTerminal& terminal) {
            for (int row = 1; row <= 25; ++row) screens += terminal.rowText(row) + "\n";
        };
        h.terminal.onRead = keep;
        for (int i = 0; i < 5; ++i) h.terminal.pushKey(' ');
        ResultsCommand(program, ResultsItem::Display);
        keep(h.terminal);
        EXPECT_NE(screens.find("Impedance Results"), std::string::npos);
        EXPECT_NE(screens.find(c.units), std::string::npos);
        EXPECT_EQ(screens.find(c.wrongUnits), std::string::npos);
    }
}

TEST(ResultsCommand, PrintPutsEachTitleLineBeforeItsOwnBannerInOneJob) {
    ProgramHarness h;
    Program& program = *h.program;
    LoadAndRun(program, "RC_LOWPASS.CIR", 10, 100000, 20);
    int jobs = 0;
    std::string printed;
    program.printJob = [&](const std::string& bytes, bool) {
        ++jobs;
        printed += bytes;
        return std::string();
    };
    ResultsCommand(program, ResultsItem::Print);
    EXPECT_EQ(jobs, 1);
    // Moves past each title found, so the three must come in this order.
    std::size_t at = 0;
    for (const char* title :
         {"Transmission Results for ", "Impedance Results for ", "Return Loss Results for "}) {
        const std::size_t titleAt = printed.find(title, at);
        ASSERT_NE(titleAt, std::string::npos) << title;
        // Between a title and the banner's text stand two line ends, the title's own and the one
        // the banner opens with: two characters each, hence 4.
        EXPECT_EQ(printed.find("Nodlux AC Circuit Analysis V3.0", titleAt),
                  printed.find("\r\n", titleAt) + 4)
            << title;
        at = titleAt + 1;
    }
}

TEST(ResultsCommand, DisplayPausesBetweenTables) {
    ProgramHarness h;
    Program& program = *h.program;
    LoadAndRun(program, "RC_LOWPASS.CIR", 10, 100000, 20);
    int pauses = 0;
    bool returnLossShown = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // The result of textAt adds 1 for a read that shows the pause text. Three tables pause
        // once inside and there are two gaps between them, so 3 + 2 = 5; no pause follows the last
        // table.
        pauses += terminal.textAt(21, 25, kPauseText);
        returnLossShown = returnLossShown || terminal.textAt(25, 1, "Return Loss Results");
    };
    for (int i = 0; i < 5; ++i) h.terminal.pushKey(' ');
    ResultsCommand(program, ResultsItem::Display);
    // Before sample 20 of each table (21 samples), and between the tables.
    EXPECT_EQ(pauses, 5);
    EXPECT_TRUE(returnLossShown);
}

} // namespace
} // namespace nodlux
