/*
 * Drives the Results menu's Export command through a scripted in-memory terminal and checks the
 * files it leaves in a temporary directory. A test first analyses a fixture circuit with Analyse,
 * then queues its keys, installs an onRead hook to watch the screen, and calls the command, which
 * uses up the keys within that one call. Expected bytes come from the CSV and Touchstone writers
 * run on the same results, so these tests check the path from menu to file rather than the
 * numbers. Refusals, Esc and failed writes are judged by the messages shown and by the directory
 * holding just what it held before. The last test covers the Results menu that leads to the
 * command.
 */
#include "shell/commands.h"

#include "output/csv_writer.h"
#include "output/touchstone_writer.h"
#include "support/program_harness.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::TempDir;

// The date of the in-memory terminal's clock, as the Touchstone comment names it.
constexpr char kToday[] = "Sunday December 20, 2026";

// A fixture circuit analysed, its references changed first where a case
// asks; the file-name prompt proposes dir/RC.
void Analyse(ProgramHarness& h, const fs::path& dir, int passes = 1,
             const std::function<void(Circuit&)>& change = {}) {
    Program& p = *h.program;
    // ReadCircuitFile returns a variant; std::get throws when it holds something other than a
    // Circuit, so an unreadable fixture ends the test here.
    p.circuit = std::get<Circuit>(ReadCircuitFile(testing::Fixture("RC_LOWPASS.CIR")));
    // The change has to come before the run, since the references it sets are part of what is
    // analysed.
    if (change) change(p.circuit);
    p.sweep = testing::Sweep(10, 100000, 20, passes);
    // An ASSERT needs a function returning void, and on failure it leaves this helper but not the
    // test that called it.
    ASSERT_TRUE(RunAnalysis(p.circuit, p.sweep, p.random, p.results));
    p.screen.currentPathText = (dir / "RC").string();
}

// An empty z0 stands for the references of the run itself; a value asks for that resistance
// instead. If the writer refuses the options, std::get throws, so this serves only for exports
// that should succeed.
std::string Touchstone(const Program& p, TouchstoneFormat format, std::optional<double> z0) {
    TouchstoneOptions options;
    options.format = format;
    options.z0 = z0;
    options.description = p.circuit.description;
    options.dateText = kToday;
    return std::get<std::string>(TouchstoneText(p.results, options));
}

// Every screen the command showed while it waited, one text.
struct Screens {
    // The hook keeps a pointer to this object and replaces any hook set earlier. The object must
    // therefore stay where it is for as long as the terminal may still be read.
    explicit Screens(MemoryTerminal& terminal) {
        terminal.onRead = [this](const MemoryTerminal& t) {
            // The newline after each row keeps a searched part from matching across two rows. Text
            // grows with every read, so a message that has since vanished from the screen is still
            // found.
            for (int row = 1; row <= 25; ++row) text += t.rowText(row) + "\n";
        };
    }
    bool shown(const std::string& part) const { return text.find(part) != std::string::npos; }
    std::string text;
};

TEST(ExportCommand, WritesTheRunAsCsvOrTouchstone) {
    // The keys follow the prompts in order: format, then for Touchstone the data format and the
    // reference. Down, Up, Enter comes back to the first item, CSV, while Down, Enter picks the
    // second item of a list. Enter alone at the reference keeps the run's own; 7 5 . 5 Enter gives
    // 75.5. Letters are accepted in both cases, as T and D show.
    const struct {
        const char* what;
        int passes;
        std::vector<int> keys; // after Results, Export, up to the file-name prompt
        const char* file;
        std::function<std::string(const Program&)> expected;
    } cases[] = {
        {"CSV",
         1,
         {'c'},
         "RC.CSV",
         [](const Program& p) { return CsvText(p.results, LineEnd::CrLf); }},
        {"CSV of a tolerance run",
         5,
         {'c'},
         "RC.CSV",
         [](const Program& p) { return CsvText(p.results, LineEnd::CrLf); }},
        {"CSV picked with the arrows",
         1,
         {keys::kDown, keys::kUp, keys::kEnter},
         "RC.CSV",
         [](const Program& p) { return CsvText(p.results, LineEnd::CrLf); }},
        {"Touchstone RI at the run's references",
         1,
         {'t', 'r', keys::kEnter},
         "RC.S2P",
         [](const Program& p) { return Touchstone(p, TouchstoneFormat::RealImaginary, {}); }},
        {"Touchstone MA with the arrows",
         1,
         {keys::kDown, keys::kEnter, keys::kDown, keys::kEnter, keys::kEnter},
         "RC.S2P",
         [](const Program& p) { return Touchstone(p, TouchstoneFormat::MagnitudeAngle, {}); }},
        {"Touchstone DB at z0 75.5",
         1,
         {'T', 'D', '7', '5', '.', '5', keys::kEnter},
         "RC.S2P",
         [](const Program& p) { return Touchstone(p, TouchstoneFormat::DecibelAngle, 75.5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ProgramHarness h;
        Program& p = *h.program;
        Analyse(h, dir.path(), c.passes);
        // The Touchstone text carries the description, so an empty one would leave that part of
        // the comparison without content.
        ASSERT_FALSE(p.circuit.description.empty());
        for (const int key : c.keys) h.terminal.pushKey(key);
        h.terminal.pushKey(keys::kEnter); // the proposed name
        std::string status;
        // The status line is caught while the command waits, because it may be redrawn before the
        // command returns.
        h.terminal.onRead = [&](const MemoryTerminal& t) {
            if (t.rowContains(25, " written to ")) status = t.rowText(25);
        };
        EXPECT_EQ(ExportCommand(p), LatestAnswer(true));
        EXPECT_EQ(ReadBytes(dir / c.file), c.expected(p));
        // The whole directory is compared, so a leftover temporary file would fail the test as
        // surely as a wrong name.
        EXPECT_EQ(testing::DirectoryNames(dir.path()), std::vector<std::string>{c.file});
        EXPECT_NE(status.find((dir / c.file).string()), std::string::npos) << status;
        // A key left over would mean that a prompt the case counts on never came.
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    }
}

TEST(ExportCommand, StatusLineKeepsTheFileNameOfALongPath) {
    TempDir dir;
    // Within the prompt's 80 characters, beyond the status line's room.
    const fs::path deep = dir / (std::string(25, 'D') + "/" + std::string(20, 'E'));
    // The directories must exist beforehand: the test is about how the path is shown, not about
    // creating it.
    fs::create_directories(deep);
    ProgramHarness h;
    Analyse(h, dir.path());
    h.program->screen.currentPathText = (deep / "RC").string();
    h.terminal.pushKeys({'c', keys::kEnter});
    std::string status, window;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        // The text starts in column 9 because "CSV file" fills columns 1 to 8. Status line and
        // window are taken at the same read, so both belong to the same message.
        if (!t.textAt(9, 25, " written to ")) return;
        status = t.rowText(25);
        window.clear();
        for (int row = 3; row <= 23; ++row) window += t.rowText(row);
    };
    ExportCommand(*h.program);
    const std::string path = (deep / "RC.CSV").string();
    // Guards the premise of the test. The two directories and /RC.CSV add 1 + 25 + 1 + 20 + 7 = 54
    // characters, so a temporary directory of five characters or more takes the path past 58.
    ASSERT_GT(path.size(), 58u);
    EXPECT_NE(status.find("CSV file written to ..."), std::string::npos) << status;
    EXPECT_NE(status.find("/RC.CSV"), std::string::npos) << status;
    // The window holds it whole, broken across lines.
    std::string joined;
    // The frame character is three bytes in UTF-8: at += 2 and the loop's own step pass over it
    // together. Blanks are dropped too, which joins the broken lines again but requires a path
    // without spaces.
    for (std::size_t at = 0; at < window.size(); ++at) {
        if (window.compare(at, 3, "│") == 0)
            at += 2;
        else if (window[at] != ' ')
            joined += window[at];
    }
    EXPECT_NE(joined.find(path), std::string::npos) << window;
}

TEST(ExportCommand, RefusesWhatTheFormatCannotHoldAndWritesNothing) {
    // A reactive part in one reference is enough for the refusal when the z0 prompt is answered
    // with a bare Enter.
    const auto reactive = [](Circuit& c) { c.references.generatorX = 25; };
    const struct {
        const char* what;
        int passes;
        std::function<void(Circuit&)> change;
        std::vector<int> keys;
        const char* message;  // a part of it, in the output window
        // This prompt must not appear, which pins how early the refusal comes: a tolerance run is
        // turned away before the data format is asked, a reactive reference only after z0 but
        // before the file name.
        const char* notAsked; // a prompt the refusal comes before
    } cases[] = {
        {"a tolerance run", 5, {}, {'t'}, "the tolerance run of 5 passes", "Data Format"},
        {"a reactive reference without z0",
         1,
         reactive,
         {'t', 'r', keys::kEnter},
         "has a reactive part",
         "Enter FileName:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ProgramHarness h;
        Program& p = *h.program;
        Analyse(h, dir.path(), c.passes, c.change);
        for (const int key : c.keys) h.terminal.pushKey(key);
        Screens screens(h.terminal);
        ExportCommand(p);
        EXPECT_TRUE(screens.shown(c.message)) << screens.text;
        EXPECT_FALSE(screens.shown(c.notAsked));
        // The three bells belong to the refusal; the Esc test below expects none.
        EXPECT_EQ(h.terminal.bells(), 3);
        EXPECT_TRUE(testing::DirectoryNames(dir.path()).empty());
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    }

    // No results: the Results menu's message, and nothing is asked.
    TempDir dir;
    ProgramHarness h;
    Screens screens(h.terminal);
    // Without results the command returns no answer at all, unlike the LatestAnswer(true) of a
    // finished export.
    EXPECT_EQ(ExportCommand(*h.program), std::nullopt);
    EXPECT_TRUE(screens.shown(" No Results Available"));
    EXPECT_FALSE(screens.shown("Results As"));
    EXPECT_EQ(h.terminal.bells(), 3);
}

TEST(ExportCommand, AReactiveReferenceIsWrittenAtAChosenZ0AndABadOneIsAskedAgain) {
    TempDir dir;
    ProgramHarness h;
    Program& p = *h.program;
    // With a reactive load the run's own references cannot be written, so a typed resistance is
    // the way through.
    Analyse(h, dir.path(), 1, [](Circuit& c) { c.references.loadX = -40; });
    h.terminal.pushKeys({'t', 'r'});
    h.terminal.pushText("-50");
    h.terminal.pushKey(keys::kEnter);
    h.terminal.pushPause(3500); // the message's time
    // The text is kept for mending: without its sign it is 50.
    h.terminal.pushKeys({keys::kHome, keys::kDelete, keys::kEnter, keys::kEnter});
    Screens screens(h.terminal);
    ExportCommand(p);
    EXPECT_TRUE(screens.shown("The reference -50 is not a resistance above 0 ohms"));
    EXPECT_EQ(ReadBytes(dir / "RC.S2P"), Touchstone(p, TouchstoneFormat::RealImaginary, 50));
    // The expected text above comes from the same writer the command uses, so the option line is
    // also checked against a literal.
    EXPECT_NE(ReadBytes(dir / "RC.S2P").find("# Hz S RI R 50\n"), std::string::npos);
}

TEST(ExportCommand, EscAtEveryStepLeavesTheFileAsItWas) {
    // Each case answers the prompts before its step and then presses Esc there, so together they
    // reach every prompt on both the CSV and the Touchstone path.
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"the format", {keys::kEsc}},
        {"the data format", {'t', keys::kEsc}},
        {"the reference", {'t', 'm', '5', '0', keys::kEsc}},
        {"the CSV file name", {'c', keys::kEsc}},
        {"the S2P file name", {'t', 'm', keys::kEnter, keys::kEsc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Both files exist from the start, so an export that went on in either format would show
        // as changed bytes or as a key left waiting.
        testing::WriteBytes(dir / "RC.CSV", "old csv\r\n");
        testing::WriteBytes(dir / "RC.S2P", "old s2p\n");
        ProgramHarness h;
        Analyse(h, dir.path());
        for (const int key : c.keys) h.terminal.pushKey(key);
        ExportCommand(*h.program);
        EXPECT_EQ(ReadBytes(dir / "RC.CSV"), "old csv\r\n");
        EXPECT_EQ(ReadBytes(dir / "RC.S2P"), "old s2p\n");
        EXPECT_EQ(testing::DirectoryNames(dir.path()),
                  (std::vector<std::string>{"RC.CSV", "RC.S2P"}));
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
        EXPECT_EQ(h.terminal.bells(), 0);
    }
}

TEST(ExportCommand, AWriteThatFailsSaysSoAndKeepsTheOldFile) {
    TempDir dir;
    ProgramHarness h;
    Program& p = *h.program;
    Analyse(h, dir.path());
    // The text itself is not compared; its length serves to place a fault in the middle of the
    // file.
    const std::string size = CsvText(p.results, LineEnd::CrLf);
    // The first fault breaks off after half the bytes. The loop adds one for each of Create, Write
    // and Rename, failing with the disk-full error, which makes four rounds.
    std::vector<testing::WriteFault> faults = {{size.size() / 2, std::nullopt, 0}};
    for (const ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Rename})
        faults.push_back({std::nullopt, step, ENOSPC});
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.describe());
        testing::WriteBytes(dir / "RC.CSV", "old\r\n");
        // The prompt text is set anew, so each round proposes the same name whatever the round
        // before left there.
        p.screen.currentPathText = (dir / "RC").string();
        h.terminal.pushKeys({'c', keys::kEnter, 'y'}); // y: the user's file goes
        Screens screens(h.terminal);
        {
            // The fault lives in its own block, so it ends with the command and does not reach the
            // file preparation of the next round.
            const testing::ArmedWriteFault armed(fault, &p.writeFault);
            ExportCommand(p);
        }
        EXPECT_TRUE(screens.shown("Not exported: cannot")) << screens.text;
        EXPECT_TRUE(screens.shown((dir / "RC.CSV").string()));
        EXPECT_FALSE(screens.shown(" written to "));
        // The old bytes, and no second name beside them, show that the failed write neither
        // touched the file nor left a partial copy.
        EXPECT_EQ(ReadBytes(dir / "RC.CSV"), "old\r\n");
        EXPECT_EQ(testing::DirectoryNames(dir.path()), std::vector<std::string>{"RC.CSV"});
    }
}

TEST(ResultsMenu, ExportAndYieldComeLastAndTheOtherItemsKeepTheirPlacesAndLetters) {
    TempDir dir;
    ProgramHarness h;
    Program& p = *h.program;
    // The key letters are expected in this red further down.
    p.screen.statusColour = colour::kRed;
    p.screen.workAreaColour = colour::kBlue;
    Analyse(h, dir.path());
    h.terminal.pushKey('r');
    MainLoopState loop;
    // With the script at its end, the open menu's wait for a key throws, which leaves the menu on
    // the screen for the comparison.
    EXPECT_THROW(MainMenuPass(p, loop), ScriptExhausted);
    // The bar and the Results box over the work area, whole.
    const std::vector<std::string> expected = {
        " File  Modify  Config   Data   Analyse  Results  Graph             ",
        "╒══════════════════════════════════════┌─────────┐═════════════════════════════╕",
        "│                                      │ Display │                             │",
        "│                                      │ File    │                             │",
        "│                                      │ Print   │                             │",
        "│                                      │ Export  │                             │",
        "│                                      │ Yield   │                             │",
        "│                                      └─────────┘                             │",
        "│                                                                              │",
    };
    for (int row = 1; row <= 9; ++row) {
        // Only the first 67 columns of the menu bar are compared; what stands to their right is
        // left out.
        const std::string text = row == 1 ? h.row(row).substr(0, 67) : h.row(row);
        EXPECT_EQ(text, expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
    }
    // Each item's key letter in the key-letter colour, but the highlighted one's.
    EXPECT_EQ(h.terminal.cell(42, 3).fg, colour::kWhite);
    for (const int row : {4, 5, 6, 7}) EXPECT_EQ(h.terminal.cell(42, row).fg, colour::kRed) << row;

    // Each letter picks its own item.
    const struct {
        int letter;
        const char* shows;
    } picks[] = {{'d', "Transmission Results"},
                 {'f', "Storing Transmission Results"},
                 {'p', "Printing Transmission Results"},
                 {'e', "Results As"},
                 // A run of one pass has no yield.
                 {'y', "Yield needs a tolerance run"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.shows);
        // Each pick gets a new program, so an item chosen in an earlier round cannot affect where
        // the menu starts or what it shows.
        ProgramHarness each;
        Analyse(each, dir.path());
        each.program->printJob = [](const std::string&, bool) { return std::string(); };
        each.terminal.pushKeys({'r', pick.letter});
        Screens screens(each.terminal);
        // A command that waits for a key throws when the script ends, while one that does not wait
        // returns normally. Both are fine here, since only the text shown matters.
        try {
            MainLoopState again;
            MainMenuPass(*each.program, again);
        } catch (const ScriptExhausted&) {
        }
        // Print waits for nothing: its title stays on the last screen.
        EXPECT_TRUE(screens.shown(pick.shows) || each.terminal.textAt(20, 1, pick.shows));
    }
}

} // namespace
} // namespace nodlux
