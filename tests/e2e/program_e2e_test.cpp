// The real program in tmux at 80 x 25: start-up, the menu, loading and saving
// a circuit through the picker and the prompt, and a clean end.
#include "e2e/program_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nodlux::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
const std::string kBinary = NODLUX_BINARY;
const fs::path kFixtures = NODLUX_FIXTURES;

TEST(ProgramE2e, StartsShowsTheMenuAndQuitsCleanly) {
    TempDir dir;
    ProgramSession p(dir.path());
    TmuxSession& s = p.s;
    // The title bar comes first; the prompt on row 25 is the last thing drawn.
    ASSERT_TRUE(s.waitFor("Press Any Key")) << s.screenText();
    EXPECT_NE(s.row(7).find("Nodlux"), std::string::npos) << s.screenText();
    EXPECT_NE(s.row(18).find("No of Frequencies..100"), std::string::npos);
    s.sendKeys({"Space"});
    ASSERT_TRUE(s.waitFor("Analyse")) << s.screenText();
    for (const char* heading : {"File", "Modify", "Config", "Data", "Results", "Graph"})
        EXPECT_NE(s.row(1).find(heading), std::string::npos) << heading;
    s.sendKeys({"c"});
    EXPECT_TRUE(s.waitFor("Sweep              Logarithmic")) << s.screenText();
    s.sendKeys({"Right", "Right", "Right", "Right", "Right", "Right"}); // every heading
    s.sendKeys({"Escape"});
    s.sendKeys({"m", "a"});
    EXPECT_TRUE(s.waitFor("No circuit to modify")) << s.screenText();
    EXPECT_TRUE(s.waitForAbsence("No circuit to modify"));
    s.sendKeys({"f", "q"});
    ASSERT_TRUE(s.waitFor("EXIT:0")) << s.screenText();
    s.sendText("echo MODES:$(stty -a | tr ' ;' '\\n\\n' | grep -c -x -e echo -e icanon)");
    s.sendKeys({"Enter"});
    EXPECT_TRUE(s.waitFor("MODES:2")) << s.screenText();
}

TEST(ProgramE2e, LoadsAFixtureThroughThePickerAndSavesItUnderANewName) {
    TempDir dir;
    fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir.path() / "RC_LOWPASS.CIR");
    ProgramSession p(dir.path());
    TmuxSession& s = p.s;
    ASSERT_TRUE(s.waitFor("Version 3.0")) << s.screenText();
    s.sendKeys({"Space"});
    ASSERT_TRUE(s.waitFor("Analyse"));
    s.sendKeys({"f", "l"});
    ASSERT_TRUE(s.waitFor("RC_LOWPASS.CIR")) << s.screenText();
    s.sendKeys({"End", "Enter"});
    ASSERT_TRUE(s.waitFor("No of components 2")) << s.screenText();
    EXPECT_TRUE(s.waitFor("No of nodes 2"));
    s.sendKeys({"f", "s"});
    ASSERT_TRUE(s.waitFor("Enter FileName:")) << s.screenText();
    // The prompt proposes the loaded file's path; replace its name.
    for (int i = 0; i < 10; ++i) s.sendKeys({"BSpace"});
    s.sendText("copy");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForAbsence("Enter FileName:")) << s.screenText();
    s.sendKeys({"f", "q"});
    ASSERT_TRUE(s.waitFor("EXIT:0")) << s.screenText();
    EXPECT_EQ(ReadBytes(dir.path() / "COPY.CIR"), ReadBytes(kFixtures / "RC_LOWPASS.CIR"));
}

// Starts the program in dir and passes the title screen.
void StartAtTheMenu(ProgramSession& p) {
    ASSERT_TRUE(p.s.waitFor("Version 3.0")) << p.s.screenText();
    p.s.sendKeys({"Space"});
    ASSERT_TRUE(p.s.waitFor("Analyse")) << p.s.screenText();
}

void LoadOnlyCircuit(TmuxSession& s, const char* name) {
    s.sendKeys({"f", "l"});
    ASSERT_TRUE(s.waitFor(name)) << s.screenText();
    s.sendKeys({"End", "Enter"});
    ASSERT_TRUE(s.waitFor("Output node")) << s.screenText();
}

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
    ProgramSession p(dir.path(), "NODLUX_THREADS=1 ");
    TmuxSession& s = p.s;
    StartAtTheMenu(p);
    LoadOnlyCircuit(s, "LC_LADDER.CIR");
    s.sendKeys({"a"});
    ASSERT_TRUE(s.waitFor("Start Frequency:")) << s.screenText();
    s.sendText("1M");
    s.sendKeys({"Enter"});
    s.sendText("20M");
    s.sendKeys({"Enter"});
    s.sendText("38");
    s.sendKeys({"Enter"});
    s.sendText("32767");
    s.sendKeys({"F10"});
    // The run is too quick to watch its progress box reliably here; the
    // in-memory screen tests read it at every flush.
    ASSERT_TRUE(s.waitFor("Transmission Results", 60s)) << s.screenText();
    // Through the pauses of the tables back to the menu.
    for (int i = 0; i < 16 && !s.waitFor("Return Loss Results", 300ms); ++i) s.sendKeys({"Space"});
    for (int i = 0; i < 6; ++i) s.sendKeys({"Space"});
    s.sendKeys({"Escape", "Escape"});
    s.sendKeys({"r", "f"});
    ASSERT_TRUE(s.waitFor("Enter FileName:")) << s.screenText();
    s.sendKeys({"Enter"}); // the proposed name: the circuit's, with LST
    ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) {
        return fs::exists(dir.path() / "LC_LADDER.LST");
    })) << s.screenText();
    s.sendKeys({"f", "q"});
    ASSERT_TRUE(s.waitFor("EXIT:0")) << s.screenText();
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

TEST(ProgramE2e, SingleRunFileMatchesTheBatchCommand) {
    TempDir dir;
    fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir.path() / "RC_LOWPASS.CIR");
    ProgramSession p(dir.path());
    TmuxSession& s = p.s;
    StartAtTheMenu(p);
    LoadOnlyCircuit(s, "RC_LOWPASS.CIR");
    s.sendKeys({"a"});
    ASSERT_TRUE(s.waitFor("Start Frequency:")) << s.screenText();
    s.sendText("10");
    s.sendKeys({"Enter"});
    s.sendText("100K");
    s.sendKeys({"Enter"});
    s.sendText("20");
    s.sendKeys({"F10"});
    ASSERT_TRUE(s.waitFor("Transmission Results")) << s.screenText();
    EXPECT_TRUE(s.waitFor("Press Any Key To Continue"));
    for (int i = 0; i < 8; ++i) s.sendKeys({"Space"});
    s.sendKeys({"Escape", "Escape", "r", "f"});
    ASSERT_TRUE(s.waitFor("Enter FileName:")) << s.screenText();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) {
        return fs::exists(dir.path() / "RC_LOWPASS.LST");
    })) << s.screenText();
    s.sendKeys({"f", "q"});
    ASSERT_TRUE(s.waitFor("EXIT:0")) << s.screenText();
    const fs::path batch = dir.path() / "batch.lst";
    const std::string command = kBinary + " analyse " + (dir.path() / "RC_LOWPASS.CIR").string() +
                                " --start 10 --end 100K --steps 20 --output " + batch.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(WithoutDateLine(ReadBytes(dir.path() / "RC_LOWPASS.LST")),
              WithoutDateLine(ReadBytes(batch)));
}

TEST(ProgramE2e, BuildsADividerFromNothingSavesAndListsIt) {
    TempDir dir;
    ProgramSession p(dir.path());
    TmuxSession& s = p.s;
    StartAtTheMenu(p);
    s.sendKeys({"f", "n"});
    ASSERT_TRUE(s.waitFor("Enter Circuit Description:")) << s.screenText();
    s.sendText("Divider");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitFor("Tolerance Entries (y)/n")) << s.screenText();
    s.sendKeys({"n"});
    ASSERT_TRUE(s.waitFor("Component")) << s.screenText();
    s.sendKeys({"r"});
    ASSERT_TRUE(s.waitFor("RESISTOR")) << s.screenText();
    s.sendText("R1");
    s.sendKeys({"Tab"});
    s.sendText("1K");
    s.sendKeys({"Tab", "Tab"});
    s.sendText("1");
    s.sendKeys({"Tab"});
    s.sendText("2");
    s.sendKeys({"F10"});
    ASSERT_TRUE(s.waitFor("Select")) << s.screenText();
    s.sendKeys({"r"});
    ASSERT_TRUE(s.waitFor("RESISTOR")) << s.screenText();
    s.sendText("R2");
    s.sendKeys({"Tab"});
    s.sendText("1K");
    s.sendKeys({"Tab", "Tab"});
    s.sendText("2");
    s.sendKeys({"Tab"});
    s.sendText("0");
    s.sendKeys({"F10"});
    ASSERT_TRUE(s.waitFor("Select")) << s.screenText();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitFor("Output node No?")) << s.screenText();
    s.sendKeys({"Enter"});
    s.sendKeys({"f", "s"});
    ASSERT_TRUE(s.waitFor("Enter FileName:")) << s.screenText();
    s.sendText("divider");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&](const std::vector<std::string>&) {
        return fs::exists(dir.path() / "DIVIDER.CIR");
    })) << s.screenText();
    s.sendKeys({"d", "d"});
    ASSERT_TRUE(s.waitFor("Component   2 ...... R2")) << s.screenText();
    EXPECT_TRUE(s.waitFor("RESISTOR 1.00k ohms"));
    EXPECT_TRUE(s.waitFor("From node   2  To node  0"));
    s.sendKeys({"f", "q"});
    ASSERT_TRUE(s.waitFor("EXIT:0")) << s.screenText();
    // What was typed is what the independent encoder wrote, apart from the
    // header's settings (this circuit has Impedances off).
    const std::string made = ReadBytes(dir.path() / "DIVIDER.CIR");
    const std::string fixture = ReadBytes(kFixtures / "DIVIDER.CIR");
    ASSERT_EQ(made.size(), fixture.size());
    EXPECT_EQ(made.substr(81), fixture.substr(81));
}

TEST(ProgramE2e, ShowsTheGraphScreensAndComesBackToTheMenu) {
    TempDir dir;
    fs::copy_file(kFixtures / "DIVIDER.CIR", dir.path() / "DIVIDER.CIR");
    ProgramSession p(dir.path());
    TmuxSession& s = p.s;
    StartAtTheMenu(p);
    LoadOnlyCircuit(s, "DIVIDER.CIR");
    s.sendKeys({"a"});
    ASSERT_TRUE(s.waitFor("Start Frequency:")) << s.screenText();
    s.sendText("100");
    s.sendKeys({"Enter"});
    s.sendText("10K");
    s.sendKeys({"Enter"});
    s.sendText("10");
    s.sendKeys({"F10"});
    ASSERT_TRUE(s.waitFor("Press SpaceBar to continue")) << s.screenText();
    s.sendKeys({"Space", "Space"});
    ASSERT_TRUE(s.waitFor("Output Impedance")) << s.screenText();
    s.sendKeys({"g"});
    ASSERT_TRUE(s.waitFor("Magnitude vs Frequency")) << s.screenText();
    const char* titles[] = {"Phase vs Frequency",
                            "Time Delay vs Frequency",
                            "Input Impedance Magnitude vs Frequency",
                            "Input Impedance Phase vs Frequency",
                            "Output Impedance Magnitude vs Frequency",
                            "Output Impedance Phase vs Frequency"};
    for (const char* title : titles) {
        s.sendKeys({"Space"});
        EXPECT_TRUE(s.waitFor(title)) << title << "\n" << s.screenText();
    }
    s.sendKeys({"Space"});
    // The text screen as it was: the impedance table under the menu bar.
    ASSERT_TRUE(s.waitForAbsence("vs Frequency")) << s.screenText();
    EXPECT_TRUE(s.waitFor("Output Impedance")) << s.screenText();
    s.sendKeys({"f", "q"});
    ASSERT_TRUE(s.waitFor("EXIT:0")) << s.screenText();
}

TEST(ProgramE2e, NeedsATerminal) {
    const int status = std::system((kBinary + " < /dev/null > /dev/null 2>&1").c_str());
    EXPECT_NE(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace nodlux::e2e
