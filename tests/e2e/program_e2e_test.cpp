// The real program in tmux at 80 x 25: start-up, the menu, loading and saving
// a circuit through the picker and the prompt, and a clean end.
#include "e2e/program_session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nodlux::e2e {
namespace {

namespace fs = std::filesystem;
const std::string kBinary = NODLUX_BINARY;
const fs::path kFixtures = NODLUX_FIXTURES;

TEST(ProgramE2e, StartsShowsTheMenuAndQuitsCleanly) {
    Directory dir;
    ProgramSession p(dir.path);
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
    Directory dir;
    fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir.path / "RC_LOWPASS.CIR");
    ProgramSession p(dir.path);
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
    EXPECT_EQ(Bytes(dir.path / "COPY.CIR"), Bytes(kFixtures / "RC_LOWPASS.CIR"));
}

TEST(ProgramE2e, NeedsATerminal) {
    const int status = std::system((kBinary + " < /dev/null > /dev/null 2>&1").c_str());
    EXPECT_NE(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace nodlux::e2e
