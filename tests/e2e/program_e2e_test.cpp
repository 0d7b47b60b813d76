// The real program in tmux at 80 x 25: start-up, the menu, loading and saving
// a circuit through the picker and the prompt, and a clean end.
#include "e2e/program_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace nodlux::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// A std::string, so that the tests below can build shell commands from it with +.
const std::string kBinary = NODLUX_BINARY;
const fs::path kFixtures = NODLUX_FIXTURES;

TEST(ProgramE2e, StartsShowsTheMenuAndQuitsCleanly) {
    TempDir dir;
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    // The title bar comes first; the prompt on row 25 is the last thing drawn.
    ASSERT_TRUE(tmux.waitFor("Press Any Key")) << tmux.screenText();
    // The rows can be read without further waits, because the wait above ended on the last thing
    // drawn.
    EXPECT_NE(tmux.row(7).find("Nodlux"), std::string::npos) << tmux.screenText();
    EXPECT_NE(tmux.row(18).find("No of Frequencies..100"), std::string::npos);
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor("Analyse")) << tmux.screenText();
    for (const char* heading : {"File", "Modify", "Config", "Data", "Results", "Graph"})
        EXPECT_NE(tmux.row(1).find(heading), std::string::npos) << heading;
    tmux.sendKeys({"c"});
    EXPECT_TRUE(tmux.waitFor("Sweep              Logarithmic")) << tmux.screenText();
    tmux.sendKeys({"Right", "Right", "Right", "Right", "Right", "Right"}); // every heading
    tmux.sendKeys({"Escape"});
    // Adding a component needs a circuit, and none has been loaded or made yet.
    tmux.sendKeys({"m", "a"});
    EXPECT_TRUE(tmux.waitFor("No circuit to modify")) << tmux.screenText();
    // No key is sent in between: the notice has to go away by itself.
    EXPECT_TRUE(tmux.waitForAbsence("No circuit to modify"));
    tmux.sendKeys({"f", "q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
    // Splits the stty report into one word a line and counts the lines that are exactly echo or
    // icanon. A mode that is off reads -echo and does not match with -x, so 2 means that the
    // program gave both modes back. The command as typed shows MODES:$ on the screen, so it cannot
    // satisfy the wait for MODES:2.
    tmux.sendText("echo MODES:$(stty -a | tr ' ;' '\\n\\n' | grep -c -x -e echo -e icanon)");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("MODES:2")) << tmux.screenText();
}

TEST(ProgramE2e, LoadsAFixtureThroughThePickerAndSavesItUnderANewName) {
    TempDir dir;
    // Works on a copy, so that neither loading nor saving can touch the fixture.
    fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir.path() / "RC_LOWPASS.CIR");
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    ASSERT_TRUE(tmux.waitFor("Version 3.0")) << tmux.screenText();
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor("Analyse"));
    tmux.sendKeys({"f", "l"});
    ASSERT_TRUE(tmux.waitFor("RC_LOWPASS.CIR")) << tmux.screenText();
    // End goes to the last entry of the picker, which is the circuit, the only file put there.
    tmux.sendKeys({"End", "Enter"});
    ASSERT_TRUE(tmux.waitFor("No of components 2")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("No of nodes 2"));
    tmux.sendKeys({"f", "s"});
    ASSERT_TRUE(tmux.waitFor("Enter FileName:")) << tmux.screenText();
    // The prompt proposes the loaded file's path; replace its name.
    for (int i = 0; i < 10; ++i) tmux.sendKeys({"BSpace"});
    // RC_LOWPASS has ten characters, so the ten backspaces take away the name and leave the
    // directory in front of it. The program makes COPY.CIR of what is typed here, adding the upper
    // case and the extension.
    tmux.sendText("copy");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForAbsence("Enter FileName:")) << tmux.screenText();
    tmux.sendKeys({"f", "q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
    // Loading and saving without a change must give back the same bytes.
    EXPECT_EQ(ReadBytes(dir.path() / "COPY.CIR"), ReadBytes(kFixtures / "RC_LOWPASS.CIR"));
}

// Starts the program in dir and passes the title screen.
void StartAtTheMenu(ProgramSession& session) {
    // Fatal assertions need a function that returns void, and they end only that function, not the
    // test that called it.
    ASSERT_TRUE(session.tmux.waitFor("Version 3.0")) << session.tmux.screenText();
    session.tmux.sendKeys({"Space"});
    ASSERT_TRUE(session.tmux.waitFor("Analyse")) << session.tmux.screenText();
}

// At the component menu: a 1K resistor between two nodes through its form,
// back at the menu after F10.
void EnterResistor(TmuxSession& tmux, const char* name, const char* from, const char* to) {
    // The component menu has to be on the screen already, since r is a choice in it.
    tmux.sendKeys({"r"});
    ASSERT_TRUE(tmux.waitFor("RESISTOR")) << tmux.screenText();
    tmux.sendText(name);
    tmux.sendKeys({"Tab"});
    tmux.sendText("1K");
    // The second Tab passes over the field between the value and the first node, which keeps what
    // the form put there.
    tmux.sendKeys({"Tab", "Tab"});
    tmux.sendText(from);
    tmux.sendKeys({"Tab"});
    tmux.sendText(to);
    // F10 accepts the form from whichever field the cursor is in.
    tmux.sendKeys({"F10"});
    ASSERT_TRUE(tmux.waitFor("Select")) << tmux.screenText();
}

// The name is only waited for and does not choose the entry: End takes the last one. The directory
// must therefore hold a single circuit, and the program must be at its menu.
void LoadOnlyCircuit(TmuxSession& tmux, const char* name) {
    tmux.sendKeys({"f", "l"});
    ASSERT_TRUE(tmux.waitFor(name)) << tmux.screenText();
    tmux.sendKeys({"End", "Enter"});
    ASSERT_TRUE(tmux.waitFor("Output node")) << tmux.screenText();
}

// Analyse, and the start, end and step count typed into its sweep form; the
// key that ends the form is the caller's.
void TypeSweep(TmuxSession& tmux, const char* start, const char* end, const char* steps) {
    tmux.sendKeys({"a"});
    ASSERT_TRUE(tmux.waitFor("Start Frequency:")) << tmux.screenText();
    tmux.sendText(start);
    tmux.sendKeys({"Enter"});
    tmux.sendText(end);
    tmux.sendKeys({"Enter"});
    // No Enter follows the step count. A caller sends Enter to go on to the number of passes, or
    // F10 to start the run with the form as it is.
    tmux.sendText(steps);
}

// Cuts from the time stamp to the end of its line, line feed included, so that files written at
// different moments can be compared. Text without a stamp comes back unchanged.
std::string WithoutDateLine(const std::string& text) {
    const auto at = text.find("Time Stamp :- ");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

TEST(ProgramE2e, ToleranceRunOfAFixtureStoredAsTheBatchCommandWritesIt) {
    TempDir dir;
    fs::copy_file(kFixtures / "LC_LADDER.CIR", dir.path() / "LC_LADDER.CIR");
    // On one thread and with the most passes, so that the run lasts long
    // enough for the progress box to be seen counting; the batch command
    // below shares its passes out and must still store the same.
    ProgramSession session(dir.path(), "NODLUX_THREADS=1 ");
    TmuxSession& tmux = session.tmux;
    StartAtTheMenu(session);
    LoadOnlyCircuit(tmux, "LC_LADDER.CIR");
    TypeSweep(tmux, "1M", "20M", "38");
    tmux.sendKeys({"Enter"});
    tmux.sendText("32767");
    tmux.sendKeys({"F10"});
    // The run is too quick to watch its progress box reliably here; the
    // in-memory screen tests read it at every flush.
    ASSERT_TRUE(tmux.waitFor("Transmission Results", 60s)) << tmux.screenText();
    // Through the pauses of the tables back to the menu, a page at a time.
    for (int i = 0; i < 16 && !tmux.waitFor("Return Loss Results", 0ms); ++i) {
        const std::vector<std::string> page = tmux.screen();
        tmux.sendKeys({"Space"});
        ASSERT_TRUE(tmux.waitUntil([&](const auto& lines) { return lines != page; }))
            << tmux.screenText();
    }
    for (int i = 0; i < 6; ++i) tmux.sendKeys({"Space"});
    tmux.sendKeys({"Escape", "Escape"});
    tmux.sendKeys({"r", "f"});
    ASSERT_TRUE(tmux.waitFor("Enter FileName:")) << tmux.screenText();
    tmux.sendKeys({"Enter"}); // the proposed name: the circuit's, with LST
    ASSERT_TRUE(tmux.waitUntil([&](const std::vector<std::string>&) {
        return fs::exists(dir.path() / "LC_LADDER.LST");
    })) << tmux.screenText();
    tmux.sendKeys({"f", "q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
    // From a fresh start the batch command draws the same random values.
    const fs::path batch = dir.path() / "batch.lst";
    const std::string command = kBinary + " analyse " + (dir.path() / "LC_LADDER.CIR").string() +
                                " --start 1M --end 20M --steps 38 --passes 32767 --output " +
                                batch.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string stored = ReadBytes(dir.path() / "LC_LADDER.LST");
    EXPECT_NE(stored.find("Upper Limit\r\n"), std::string::npos);
    EXPECT_NE(stored.find("Lower Limit\r\n"), std::string::npos);
    EXPECT_EQ(WithoutDateLine(stored), WithoutDateLine(ReadBytes(batch)));
}

// The same comparison for one pass: nothing is typed for the passes and the command gets no
// --passes, so the defaults of both have to agree too.
TEST(ProgramE2e, SingleRunFileMatchesTheBatchCommand) {
    TempDir dir;
    fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir.path() / "RC_LOWPASS.CIR");
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    StartAtTheMenu(session);
    LoadOnlyCircuit(tmux, "RC_LOWPASS.CIR");
    TypeSweep(tmux, "10", "100K", "20");
    // Sent straight after the step count, so the number of passes stays as the form proposes it.
    tmux.sendKeys({"F10"});
    ASSERT_TRUE(tmux.waitFor("Transmission Results")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("Press Any Key To Continue"));
    for (int i = 0; i < 8; ++i) tmux.sendKeys({"Space"});
    tmux.sendKeys({"Escape", "Escape", "r", "f"});
    ASSERT_TRUE(tmux.waitFor("Enter FileName:")) << tmux.screenText();
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitUntil([&](const std::vector<std::string>&) {
        return fs::exists(dir.path() / "RC_LOWPASS.LST");
    })) << tmux.screenText();
    tmux.sendKeys({"f", "q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
    // Stored beside the program's own file under another name, so that neither replaces the other.
    const fs::path batch = dir.path() / "batch.lst";
    const std::string command = kBinary + " analyse " + (dir.path() / "RC_LOWPASS.CIR").string() +
                                " --start 10 --end 100K --steps 20 --output " + batch.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(WithoutDateLine(ReadBytes(dir.path() / "RC_LOWPASS.LST")),
              WithoutDateLine(ReadBytes(batch)));
}

TEST(ProgramE2e, BuildsADividerFromNothingSavesAndListsIt) {
    TempDir dir;
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    StartAtTheMenu(session);
    tmux.sendKeys({"f", "n"});
    ASSERT_TRUE(tmux.waitFor("Enter Circuit Description:")) << tmux.screenText();
    tmux.sendText("Divider");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Tolerance Entries (y)/n")) << tmux.screenText();
    // The prompt marks y as its default, so n has to be typed to leave tolerances out.
    tmux.sendKeys({"n"});
    ASSERT_TRUE(tmux.waitFor("Component")) << tmux.screenText();
    // A failed assertion inside EnterResistor ends only that helper. The wrapper ends the test as
    // well, before further keys go to the wrong screen.
    ASSERT_NO_FATAL_FAILURE(EnterResistor(tmux, "R1", "1", "2"));
    ASSERT_NO_FATAL_FAILURE(EnterResistor(tmux, "R2", "2", "0"));
    // Leaves the component menu, which brings up the question for the output node; the Enter below
    // takes the node proposed.
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("Output node No?")) << tmux.screenText();
    tmux.sendKeys({"Enter"});
    tmux.sendKeys({"f", "s"});
    ASSERT_TRUE(tmux.waitFor("Enter FileName:")) << tmux.screenText();
    // A new circuit has no path to propose, so nothing has to be erased first. As with copy above,
    // the typed name comes out in upper case with CIR added.
    tmux.sendText("divider");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitUntil([&](const std::vector<std::string>&) {
        return fs::exists(dir.path() / "DIVIDER.CIR");
    })) << tmux.screenText();
    tmux.sendKeys({"d", "d"});
    // R2 was entered second, so it is listed as component 2, with the value and nodes typed into
    // its form.
    ASSERT_TRUE(tmux.waitFor("Component   2 ...... R2")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("RESISTOR 1.00k ohms"));
    EXPECT_TRUE(tmux.waitFor("From node   2  To node  0"));
    tmux.sendKeys({"f", "q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
    // What was typed is what the independent encoder wrote, apart from the
    // header's settings (this circuit has Impedances off).
    const std::string made = ReadBytes(dir.path() / "DIVIDER.CIR");
    const std::string fixture = ReadBytes(kFixtures / "DIVIDER.CIR");
    // Equal lengths come first: they rule out a missing or an extra record, and substr would throw
    // on a file shorter than 81 bytes.
    ASSERT_EQ(made.size(), fixture.size());
    EXPECT_EQ(made.substr(81), fixture.substr(81));
}

TEST(ProgramE2e, ShowsTheGraphScreensAndComesBackToTheMenu) {
    TempDir dir;
    fs::copy_file(kFixtures / "DIVIDER.CIR", dir.path() / "DIVIDER.CIR");
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    StartAtTheMenu(session);
    LoadOnlyCircuit(tmux, "DIVIDER.CIR");
    TypeSweep(tmux, "100", "10K", "10");
    tmux.sendKeys({"F10"});
    ASSERT_TRUE(tmux.waitFor("Press SpaceBar to continue")) << tmux.screenText();
    tmux.sendKeys({"Space", "Space"});
    ASSERT_TRUE(tmux.waitFor("Output Impedance")) << tmux.screenText();
    tmux.sendKeys({"g"});
    // Graph asks for the screens or the plot.
    ASSERT_TRUE(tmux.waitFor("Screens  the graph screens")) << tmux.screenText();
    tmux.sendKeys({"s"});
    ASSERT_TRUE(tmux.waitFor("Magnitude vs Frequency")) << tmux.screenText();
    const char* titles[] = {"Phase vs Frequency",
                            "Time Delay vs Frequency",
                            "Input Impedance Magnitude vs Frequency",
                            "Input Impedance Phase vs Frequency",
                            "Output Impedance Magnitude vs Frequency",
                            "Output Impedance Phase vs Frequency"};
    for (const char* title : titles) {
        tmux.sendKeys({"Space"});
        EXPECT_TRUE(tmux.waitFor(title)) << title << "\n" << tmux.screenText();
    }
    tmux.sendKeys({"Space"});
    // The text screen as it was: the impedance table under the menu bar.
    ASSERT_TRUE(tmux.waitForAbsence("vs Frequency")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("Output Impedance")) << tmux.screenText();
    tmux.sendKeys({"f", "q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
}

TEST(ProgramE2e, CtrlZStopsTheProgramAndFgBringsItBack) {
    TempDir dir;
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    StartAtTheMenu(session);
    tmux.sendKeys({"C-z"});
    // The shell has the terminal, in its own modes.
    ASSERT_TRUE(tmux.waitFor("Stopped")) << tmux.screenText();
    // The menu has to be gone before fg, or the wait for Analyse further down could match the old
    // picture instead of the new one.
    ASSERT_TRUE(tmux.waitForAbsence("Analyse")) << tmux.screenText();
    EXPECT_TRUE(ShellModesThenFg(tmux)) << tmux.screenText();
    // The screen is painted again and takes keys.
    ASSERT_TRUE(tmux.waitFor("Analyse")) << tmux.screenText();
    // Opening the File menu shows that keys reach the program again, not just that it was painted.
    tmux.sendKeys({"f"});
    ASSERT_TRUE(tmux.waitFor("Quit")) << tmux.screenText();
    tmux.sendKeys({"q"});
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
}

TEST(ProgramE2e, QOrCtrlCQuitsAtTheTooSmallNoticeAskingFirstWhenUnsaved) {
    TempDir dir;
    fs::copy_file(kFixtures / "DIVIDER.CIR", dir.path() / "DIVIDER.CIR");
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    StartAtTheMenu(session);
    // Smaller than the 80 x 25 the program is run at, both ways, which brings up the notice in
    // place of the menu.
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.waitFor("q or Ctrl-C quits the program.")) << tmux.screenText();
    // Growing back must restore the menu without a key being pressed.
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.waitFor("Analyse")) << tmux.screenText();
    // A changed circuit: its description renamed.
    LoadOnlyCircuit(tmux, "DIVIDER.CIR");
    tmux.sendKeys({"m", "n"});
    ASSERT_TRUE(tmux.waitFor("Enter Circuit Description:")) << tmux.screenText();
    // A single typed character is enough to make the circuit differ from its file, which is what
    // the question below depends on.
    tmux.sendKeys({"X", "Enter"});
    ASSERT_TRUE(tmux.waitForAbsence("Enter Circuit Description:")) << tmux.screenText();
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.waitFor("q or Ctrl-C quits the program.")) << tmux.screenText();
    // Now that there are changes to lose, q asks first instead of quitting at once.
    tmux.sendKeys({"q"});
    ASSERT_TRUE(tmux.waitFor("Quit and lose them? y/N")) << tmux.screenText();
    tmux.sendKeys({"n"}); // the program stays
    ASSERT_TRUE(tmux.waitFor("q or Ctrl-C quits the program.")) << tmux.screenText();
    // Ctrl-C has to take the same way as q, question included.
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor("Quit and lose them? y/N")) << tmux.screenText();
    tmux.sendKeys({"y"});
    // Status 0 after Ctrl-C and y means an ordinary end; a shell reports 130 for a program killed
    // by that signal.
    ASSERT_TRUE(tmux.waitFor("EXIT:0")) << tmux.screenText();
}

TEST(ProgramE2e, EscThenZeroAtAHumanPaceAcceptsTheSweepForm) {
    // Esc and 0 a little slower than the terminal's Esc delay (100 ms), well
    // within the form's second. Only where the machine took the two keys a
    // second or more apart, which the test cannot judge, is it tried again.
    for (int attempt = 1;; ++attempt) {
        TempDir dir;
        fs::copy_file(kFixtures / "DIVIDER.CIR", dir.path() / "DIVIDER.CIR");
        ProgramSession session(dir.path());
        TmuxSession& tmux = session.tmux;
        StartAtTheMenu(session);
        LoadOnlyCircuit(tmux, "DIVIDER.CIR");
        TypeSweep(tmux, "100", "10K", "10");
        const auto pressed = std::chrono::steady_clock::now();
        tmux.sendKeys({"Escape"});
        std::this_thread::sleep_for(300ms);
        tmux.sendKeys({"0"});
        if (std::chrono::steady_clock::now() - pressed >= 1s && attempt < 5) continue;
        ASSERT_TRUE(tmux.waitFor("Press SpaceBar to continue")) << tmux.screenText();
        return;
    }
}

TEST(ProgramE2e, NeedsATerminal) {
    // All three standard streams are redirected, so the program finds no terminal on any of them.
    const int status = std::system((kBinary + " < /dev/null > /dev/null 2>&1").c_str());
    // system() returns a wait status, from which WEXITSTATUS takes the exit code. Any code but 0
    // will do.
    EXPECT_NE(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace nodlux::e2e
