#include "model/file_names.h"

#include "session/screen.h"
#include "support/program_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nodlux {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, CompleteFileName) {
    const struct {
        const char* typed;
        bool valid;
        const char* name;
    } cases[] = {
        {"A.B.C", true, "A.LST"},
        {"MYCIRC.TXT", true, "MYCIRC.LST"},
        {"MY CIRC", false, "MY CIRC.LST"},
        {"COST$", false, "COST$.LST"},
        {"", true, ""},
        {"/home/user.name/Work.Dir/FILTER", true, "/home/user.name/Work.Dir/FILTER.LST"},
        {"C:\\CIRCUITS\\AMP_1#", true, "C:\\CIRCUITS\\AMP_1#.LST"},
        {"dir/", false, "dir/.LST"},
        {"lower!@-~", true, "lower!@-~.LST"},
    };
    for (const auto& c : cases) {
        std::string name = c.typed;
        EXPECT_EQ(CompleteFileName(name, "LST"), c.valid) << c.typed;
        EXPECT_EQ(name, c.name) << c.typed;
    }
}

TEST(FileNames, ResolvesCaseInsensitivelyAgainstWhatExists) {
    const fs::path root = fs::temp_directory_path() / ("nodlux-names-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Mixed.Case Dir");
    std::ofstream(root / "Mixed.Case Dir" / "filter.cir") << "x";
    EXPECT_EQ(ResolveUserPath("MIXED.CASE DIR/FILTER.CIR", root),
              root / "Mixed.Case Dir" / "filter.cir");
    EXPECT_EQ(ResolveUserPath("mixed.case dir\\NEW.CIR", root),
              root / "Mixed.Case Dir" / "NEW.CIR");
    EXPECT_EQ(ResolveUserPath("C:\\TMP", root), fs::path("/tmp"));
    EXPECT_EQ(ResolveUserPath(DirectoryText(root) + "X.LST", "/"), root / "X.LST");
    fs::remove_all(root);
}

TEST(AskFileName, AcceptsTheProposedLowerCaseDirectoryWithANameAdded) {
    testing::ProgramHarness h;
    Program& p = *h.program;
    p.screen.currentPathText = "/home/user/work.dir/";
    h.terminal.pushText("filter.txt");
    h.terminal.pushKey(keys::kEnter);
    EXPECT_EQ(AskFileName(p, "CIR"), "/home/user/work.dir/FILTER.CIR");
    EXPECT_EQ(p.screen.currentPathText, "/home/user/work.dir/FILTER.TXT");
}

TEST(AskFileName, EscGivesNoName) {
    testing::ProgramHarness h;
    Program& p = *h.program;
    p.screen.currentPathText = "/home/user/";
    h.terminal.pushText("abc");
    h.terminal.pushKey(keys::kEsc);
    EXPECT_EQ(AskFileName(p, "CIR"), std::nullopt);
    EXPECT_EQ(p.screen.currentPathText, "/home/user/");
}

TEST(AskFileName, RefusesABlankWithItsMessageAndAsksAgain) {
    testing::ProgramHarness h;
    Program& p = *h.program;
    p.screen.currentPathText = "";
    int refusals = 0;
    bool wasRefused = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        const bool refused = t.rowContains(25, "Invalid Filename...Press Any Key");
        if (refused && !wasRefused) ++refusals;
        wasRefused = refused;
    };
    h.terminal.pushText("MY FILE");
    h.terminal.pushKey(keys::kEnter);
    h.terminal.pushPause(4000); // the message's time on the status line
    // The field holds the refused text again: "MY FILE" becomes "MINE".
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kBackspace);
    h.terminal.pushText("INE");
    h.terminal.pushKey(keys::kEnter);
    EXPECT_EQ(AskFileName(p, "LST"), "MINE.LST");
    EXPECT_EQ(refusals, 1);
}

} // namespace
} // namespace nodlux
