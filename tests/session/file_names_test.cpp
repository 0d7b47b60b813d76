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
    std::string name;
    AskFileName(p, name, "CIR");
    EXPECT_TRUE(p.flags.lastAnswer);
    EXPECT_EQ(name, "/home/user/work.dir/FILTER.CIR");
    EXPECT_EQ(p.screen.currentPathText, "/home/user/work.dir/FILTER.TXT");
}

TEST(AskFileName, EscGivesNoName) {
    testing::ProgramHarness h;
    Program& p = *h.program;
    p.screen.currentPathText = "/home/user/";
    h.terminal.pushText("abc");
    h.terminal.pushKey(keys::kEsc);
    std::string name = "old";
    AskFileName(p, name, "CIR");
    EXPECT_TRUE(p.flags.lastAnswer);
    EXPECT_EQ(name, "");
    EXPECT_EQ(p.screen.currentPathText, "/home/user/");
}

TEST(AskFileName, RefusesABlankWithItsMessage) {
    testing::ProgramHarness h;
    Program& p = *h.program;
    p.screen.currentPathText = "";
    bool refused = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        refused = refused || t.rowContains(25, "Invalid Filename...Press Any Key");
    };
    h.terminal.pushText("MY FILE");
    h.terminal.pushKey(keys::kEnter);
    std::string name;
    AskFileName(p, name, "LST");
    EXPECT_FALSE(p.flags.lastAnswer);
    EXPECT_TRUE(refused);
    EXPECT_EQ(name, "MY FILE.LST");
}

} // namespace
} // namespace nodlux
