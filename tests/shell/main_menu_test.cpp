/*
 * Checks what the main menu holds and how the whole program behaves around it: the title screen,
 * the menu bar, the refusals without a circuit and the question before unsaved changes are lost.
 * The first two tests call one function directly. The others queue keys on the harness's in-memory
 * terminal and then call run, so keys and hooks must be in place before it. Where a test sets an
 * onRead hook, it looks at the screen at a key read and keeps what it needs, because a later
 * screen may replace it.
 */
#include "shell/main_menu.h"

#include "../editing/editing_keys.h"
#include "model/circuit_file.h"
#include "support/program_harness.h"
#include "support/quit_question.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace nodlux {
namespace {

using testing::ProgramHarness;
using testing::Resistors;
using testing::WithCircuitAtFirstMenu;

// A part is scaled and given its letter only above 1000: 1000 stays "1000.00" while 1000.5 becomes
// "1.00K". The sign of x stands before the j, so -25 reads "-  j  25.00".
TEST(ImpedanceText, Cases) {
    const struct {
        double r, x;
        const char* text;
    } cases[] = {
        {1.0e8, 0, " 100.00M  +  j   0.00"}, {50, 0, "  50.00 +  j   0.00"},
        {1000, -25, "1000.00 -  j  25.00"},  {1000.5, 0, "   1.00K  +  j   0.00"},
        {75, 2500, "  75.00 +  j   2.50K "},
    };
    for (const auto& c : cases) EXPECT_EQ(ImpedanceText(c.r, c.x), c.text) << c.r << " " << c.x;
    EXPECT_EQ(ImpedanceText(1.0e8, 0).size(), 21u);
}

// The numbers are positions in one flat list that holds headings and items together, so an item
// added or removed shifts the entries after it. A leading backslash marks a heading; two
// backslashes and then an empty entry close the list.
TEST(MainMenu, DefaultEntriesAndTheCutToThirtyCharacters) {
    ProgramHarness h;
    BuildMainMenu(*h.program);
    const auto& menu = h.program->mainMenu;
    // File ends with Import, Export netlist and Quit.
    EXPECT_EQ(menu[1], "\\File");
    EXPECT_EQ(menu[4], "Save ");
    EXPECT_EQ(menu[5], "Import ");
    EXPECT_EQ(menu[6], "Export netlist");
    EXPECT_EQ(menu[7], "Quit ");
    EXPECT_EQ(menu[8], "\\Modify");
    // A setting is one string: the label at the left and the current value ending at the right
    // edge, 30 characters in.
    EXPECT_EQ(menu[16], "Format                   Polar");
    // "Generator " and the 21-character default lose the last character.
    EXPECT_EQ(menu[17], "Generator  100.00M  +  j   0.0");
    // The label is padded to the ten columns of "Generator ", so this value loses the same last
    // zero.
    EXPECT_EQ(menu[18], "Load       100.00M  +  j   0.0");
    EXPECT_EQ(menu[19], "ReturnLoss                  No");
    EXPECT_EQ(menu[20], "Impedances                  No");
    EXPECT_EQ(menu[21], "Sweep              Logarithmic");
    EXPECT_EQ(menu[22], "Tolerance                  Off");
    EXPECT_EQ(menu[23], "Beep                        On");
    // The program's own settings follow the circuit's.
    EXPECT_EQ(menu[24], "Device Models           Stored");
    EXPECT_EQ(menu[25], "Tolerance Draws      Per point");
    EXPECT_EQ(menu[26], "Mask File                 None");
    EXPECT_EQ(menu[27], "\\ Data ");
    EXPECT_EQ(menu[35], "Export ");
    EXPECT_EQ(menu[36], "Yield  ");
    EXPECT_EQ(menu[37], "\\Graph");
    EXPECT_EQ(menu[38], "\\\\");
    EXPECT_EQ(menu[39], "");
}

TEST(Program, TitleScreenTexts) {
    ProgramHarness h;
    std::optional<MemoryTerminal> title;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // Only the first read is copied. That is the title screen; the reads after it show the
        // menu and must not replace the copy.
        if (!title) title = terminal;
    };
    h.passTitle();
    h.run();
    ASSERT_TRUE(title);
    const struct {
        int row, col;
        const char* text;
    } expected[] = {
        {1, 20, "      N O D L U X  Version 3.0"},
        {7, 37, "Nodlux"},
        {9, 34, "Version 3.0"},
        {14, 26, "     Circuit Constraints"},
        {16, 27, "   No of Nodes........100"},
        {17, 27, "   No of Components...500"},
        {18, 27, "   No of Frequencies..100"},
        {25, 32, " Press Any Key "},
    };
    // The column is that of the whole text with its leading blanks: the first line starts at
    // column 20 although its N stands at 26.
    for (const auto& entry : expected)
        EXPECT_EQ(title->columnOf(entry.row, entry.text), entry.col) << entry.text;
    // cell takes the column before the row, the reverse of columnOf. These two points are where "
    // Press Any Key " and "Nodlux" begin.
    EXPECT_EQ(title->cell(32, 25).fg, colour::kYellow);
    EXPECT_EQ(title->cell(37, 7).bg, colour::kRed);
}

// No key is queued, so only the timeout can end the title. The ten seconds are read from the
// terminal's virtual clock, and the menu bar in row 1 shows that the program went on.
TEST(Program, TitleScreenLeavesByItselfAfterTenSeconds) {
    ProgramHarness h;
    h.run();
    EXPECT_GE(h.terminal.virtualMs(), 10000);
    EXPECT_NE(h.row(1).find("File"), std::string::npos);
}

TEST(Program, MenuBarAndConfigDefaults) {
    ProgramHarness h;
    h.passTitle();
    h.terminal.pushKey('c'); // open Config
    h.run();
    for (const char* heading : {"File", "Modify", "Config", "Data", "Analyse", "Results", "Graph"})
        EXPECT_NE(h.row(1).find(heading), std::string::npos) << heading;
    const std::vector<std::string> items = {
        "Format                   Polar", "Generator  100.00M  +  j   0.0",
        "Load       100.00M  +  j   0.0", "ReturnLoss                  No",
        "Impedances                  No", "Sweep              Logarithmic",
        "Tolerance                  Off", "Beep                        On"};
    // The open menu lists its items from row 3 down, one to a row, so Beep, the eighth, is looked
    // for in row 10.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_NE(h.row(3 + static_cast<int>(i)).find(items[i]), std::string::npos) << items[i];
}

TEST(Program, ModifyWithoutACircuitIsRefused) {
    ProgramHarness h;
    h.passTitle();
    std::string status;
    long long shownAt = 0;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // The first sighting alone is kept, so that shownAt is the start of the message and the
        // time measured from it covers the whole wait.
        if (status.empty() && terminal.textAt(10, 25, " No circuit to modify")) {
            status = terminal.rowText(25);
            shownAt = terminal.virtualMs();
        }
    };
    h.terminal.pushKeys({'m', 'a'}); // Modify, Add
    h.run();
    // Screen columns count from 1 and string positions from 0, so the message at column 10 is
    // found at 9.
    EXPECT_EQ(status.find(" No circuit to modify...Please Enter or Load circuit details"), 9u);
    EXPECT_EQ(h.terminal.bells(), 3); // Beep is on at start
    // One second of message, then two more seconds before the menu returns.
    EXPECT_GE(h.terminal.virtualMs() - shownAt, 3000);
}

TEST(Program, EscInTheMenuDoesNothingAndQuitEndsWithZero) {
    ProgramHarness h;
    h.passTitle();
    // Had either Esc closed the menu or ended the program, F and Q would not reach Quit. No
    // circuit is held, so Quit needs no answer.
    h.terminal.pushKeys({keys::kEsc, keys::kEsc, 'f', 'q'});
    EXPECT_EQ(h.run(), 0);
}

TEST(Program, DataWithoutACircuitSaysNothingToList) {
    ProgramHarness h;
    h.passTitle();
    bool seen = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // Once true it stays true, as reads made after the message has gone would otherwise clear
        // it.
        seen = seen || terminal.textAt(33, 25, "Nothing to List");
    };
    h.terminal.pushKeys({'d', 'd'});
    h.run();
    EXPECT_TRUE(seen);
}

TEST(Program, QuitWithUnsavedChangesAsksAndNKeepsRunning) {
    ProgramHarness h;
    h.passTitle();
    int questions = 0;
    bool wasAsking = false;
    WithCircuitAtFirstMenu(h, Resistors({{1, 2}, {2, 0}}), [&](const MemoryTerminal& terminal) {
        const bool asking = terminal.textAt(1, 25, testing::kQuitQuestion);
        // The question may be on the screen for several reads. Counting only the change from not
        // asking to asking makes it one question each time it appears.
        if (asking && !wasAsking) ++questions;
        wasAsking = asking;
    });
    h.terminal.pushKeys({'m', 'n', '!', keys::kEnter}); // Modify, Name: an unsaved change
    h.terminal.pushKeys({'f', 'q', 'n', 'f', 'q', 'y'});
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(questions, 2); // N kept the program running for a second Quit
}

// A new circuit left before its first component has a description but no
// nodes: nothing that Quit asks about.
TEST(Program, QuitWithChangesButNoNodesEndsWithoutAQuestion) {
    ProgramHarness h;
    testing::StartNewCircuit(h, "No nodes yet");
    h.terminal.pushKey(keys::kEsc); // the component menu
    EXPECT_FALSE(testing::QuitAsksAfterRun(h));
    // The description shows that the circuit really was changed, so the missing question is due to
    // the missing nodes.
    EXPECT_EQ(h.program->circuit.description, "No nodes yet");
}

// The question before a changed circuit is discarded is titled by what will
// happen and proposes N, whatever the user answered before (a file name, a
// model file read): Enter alone keeps the circuit.
TEST(Program, TheDiscardQuestionIsTitledByWhatHappensAndProposesN) {
    // These lists need names: copying an initializer_list into the cases does not copy its keys,
    // so the arrays behind them must live as long as the table is used.
    const std::initializer_list<int> kEditName = {'m', 'n', '!', keys::kEnter};
    const std::initializer_list<int> kSaveAsNew = {'f', 's', 'N', 'E', 'W', keys::kEnter};
    // Modify, Add a transistor with BC107.TRN read, then Esc in the form and
    // in the component menu and Enter on the output node.
    const std::initializer_list<int> kAddModelTransistor = {
        'm', 'a', 't', 'y', keys::kEnd, keys::kEnter, keys::kEsc, keys::kEsc, keys::kEnter};
    const struct {
        const char* name;
        std::vector<std::initializer_list<int>> before;
        int item; // of the File menu
        const char* title;
    } cases[] = {
        {"Quit", {kEditName}, 'q', "Quit without saving?"},
        {"Quit after a file name", {kSaveAsNew, kEditName}, 'q', "Quit without saving?"},
        {"New after a model file read", {kAddModelTransistor}, 'n', "Discard changes?"},
        {"New after a file name", {kSaveAsNew, kEditName}, 'n', "Discard changes?"},
        {"Load", {kEditName}, 'l', "Discard changes?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // The picker opens in the temporary directory, so the model file has to be there before
        // End and Enter can choose it.
        std::filesystem::copy_file(testing::Fixture("BC107.TRN"), dir / "BC107.TRN");
        const Circuit divider = std::get<Circuit>(ReadCircuitFile(testing::Fixture("DIVIDER.CIR")));
        ProgramHarness h;
        h.passTitle();
        bool placed = false;
        std::optional<MemoryTerminal> asked;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            // The circuit is put in once, when the menu bar first appears. Doing it at each read
            // would wipe out the edits typed afterwards.
            if (!placed && terminal.textAt(8, 1, "Modify")) {
                h.program->circuit = divider;
                h.program->screen.currentPathText = dir.path().string() + "/";
                placed = true;
            }
            if (!asked && terminal.textAt(1, 25, "All changes Lost")) asked = terminal;
        };
        for (const auto& keys : c.before) h.terminal.pushKeys(keys);
        // Were Y proposed, this Enter would discard the circuit, and the checks after the run
        // would fail.
        h.terminal.pushKeys({'f', c.item, keys::kEnter}); // Enter takes what is proposed
        EXPECT_EQ(h.run(), -1);                           // still running, at the menu
        ASSERT_TRUE(asked);
        const std::string prompt = "All changes Lost y/(n) ";
        // The N after the prompt is the proposed answer, already on the screen before a key is
        // typed.
        EXPECT_EQ(asked->columnOf(25, prompt + "N"), 1) << asked->rowText(25);
        EXPECT_TRUE(asked->rowContains(1, c.title)) << asked->rowText(1);
        EXPECT_FALSE(asked->rowContains(1, "Exit To Dos"));
        EXPECT_EQ(h.program->circuit.componentCount, divider.componentCount);
        // rfind from position 0 tests for a prefix, so the "!" typed into the name does not
        // matter.
        EXPECT_EQ(h.program->circuit.description.rfind("Divider", 0), 0u);
        EXPECT_TRUE(h.program->flags.circuitChanged); // the changes are still there
    }
}

} // namespace
} // namespace nodlux
