/*
 * Checks the way from a typed file name to a file on disk: completing the extension, matching the
 * spelling of existing directories, and the prompt that edits, refuses or accepts a name. The
 * prompt tests queue their keys before the call, because the program reads them from the scripted
 * terminal while it runs. Messages that come and go are caught by an onRead hook, which sees the
 * screen during the call. The last test goes through to opening and closing a results file and
 * looks at the directory it leaves.
 */
#include "model/file_names.h"

#include "session/output_binding.h"
#include "session/screen.h"
#include "support/program_harness.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nodlux {
namespace {

namespace fs = std::filesystem;

// The string is completed in place and the result tells whether it is valid, so a refused name is
// completed too: "MY CIRC" becomes "MY CIRC.LST". The last path part is cut at its first dot,
// which turns A.B.C into A.LST, while dots in directories such as user.name stay. An empty name
// stays empty and counts as valid.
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

// Parts that exist take their spelling from the disk, and a part that does not exist keeps the
// typed one, as NEW.CIR does. Backslashes separate like slashes and a drive letter is dropped, so
// C:\TMP finds /tmp.
TEST(FileNames, ResolvesCaseInsensitivelyAgainstWhatExists) {
    const testing::TempDir dir;
    const fs::path& root = dir.path();
    fs::create_directories(root / "Mixed.Case Dir");
    std::ofstream(root / "Mixed.Case Dir" / "filter.cir") << "x";
    EXPECT_EQ(ResolveUserPath("MIXED.CASE DIR/FILTER.CIR", root),
              root / "Mixed.Case Dir" / "filter.cir");
    EXPECT_EQ(ResolveUserPath("mixed.case dir\\NEW.CIR", root),
              root / "Mixed.Case Dir" / "NEW.CIR");
    EXPECT_EQ(ResolveUserPath("C:\\TMP", root), fs::path("/tmp"));
    // The directory's own text with a name added must lead back to that directory, even when the
    // base given is another one.
    EXPECT_EQ(ResolveUserPath(DirectoryText(root) + "X.LST", "/"), root / "X.LST");
}

// Records whether the program refused a file name on its status line.
void WatchForRefusal(MemoryTerminal& terminal, bool& refused) {
    // Once set the flag stays set, since the message is gone again by the end. It is held by
    // reference and must outlive the reads.
    terminal.onRead = [&refused](const MemoryTerminal& screen) {
        refused = refused || screen.rowContains(25, "Invalid Filename...Press Any Key");
    };
}

TEST(AskFileName, AcceptsTheProposedLowerCaseDirectoryWithANameAdded) {
    testing::ProgramHarness h;
    Program& program = *h.program;
    program.screen.currentPathText = "/home/user/work.dir/";
    bool refused = false;
    WatchForRefusal(h.terminal, refused);
    h.terminal.pushText("filter.txt");
    h.terminal.pushKey(keys::kEnter);
    EXPECT_EQ(AskFileName(program, "CIR"), "/home/user/work.dir/FILTER.CIR");
    EXPECT_FALSE(refused);
    // The proposal for next time keeps the text as entered, upper-cased but still with .TXT; the
    // extension CIR is in the returned name alone.
    EXPECT_EQ(program.screen.currentPathText, "/home/user/work.dir/FILTER.TXT");
}

// A proposal with a name: the first printable key starts a new name in the
// proposed directory; a cursor or editing key first edits the proposal.
TEST(AskFileName, TheFirstKeyTypedReplacesTheProposedNameAndKeepsItsDirectory) {
    const int kLeft = keys::kLeft, kEnd = keys::kEnd, kBackspace = keys::kBackspace;
    const struct {
        // The cursor starts behind the proposal: Left then x gives RCLOXW, Backspace then x gives
        // RCLOX. End moves nothing here but still counts as editing, so the letters after it are
        // appended instead of replacing RCLOW.
        std::vector<int> keys; // before Enter
        const char* name;
    } cases[] = {
        {{'a', 'l', 'l', 'k'}, "/home/user/ALLK.CIR"},
        {{}, "/home/user/RCLOW.CIR"},
        {{kEnd, 'a', 'l', 'l', 'k'}, "/home/user/RCLOWALLK.CIR"},
        {{kLeft, 'x'}, "/home/user/RCLOXW.CIR"},
        {{kBackspace, 'x'}, "/home/user/RCLOX.CIR"},
        {{'/', 't', 'm', 'p', '/', 'a'}, "/TMP/A.CIR"}, // a path from the root of its own
        {{'s', 'u', 'b', '/', 'r'}, "/home/user/SUB/R.CIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ProgramHarness h;
        Program& program = *h.program;
        program.screen.currentPathText = "/home/user/RCLOW";
        for (const int key : c.keys) h.terminal.pushKey(key);
        h.terminal.pushKey(keys::kEnter);
        EXPECT_EQ(AskFileName(program, "CIR"), c.name);
    }
}

TEST(AskFileName, EscGivesNoName) {
    testing::ProgramHarness h;
    Program& program = *h.program;
    program.screen.currentPathText = "/home/user/";
    bool refused = false;
    WatchForRefusal(h.terminal, refused);
    h.terminal.pushText("abc");
    h.terminal.pushKey(keys::kEsc);
    EXPECT_EQ(AskFileName(program, "CIR"), std::nullopt);
    EXPECT_FALSE(refused);
    // The typed "abc" is dropped along with the answer, so the old proposal stands.
    EXPECT_EQ(program.screen.currentPathText, "/home/user/");
}

TEST(AskFileName, RefusesABlankWithItsMessageAndAsksAgain) {
    testing::ProgramHarness h;
    Program& program = *h.program;
    program.screen.currentPathText = "";
    int refusals = 0;
    bool wasRefused = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        const bool refused = terminal.textAt(24, 25, "Invalid Filename...Press Any Key");
        // Counts the message's appearances, not the reads that see it, as it may stay up over
        // several reads.
        if (refused && !wasRefused) ++refusals;
        wasRefused = refused;
    };
    h.terminal.pushText("MY FILE");
    h.terminal.pushKey(keys::kEnter);
    h.terminal.pushPause(4000); // the message's time on the status line
    // The field holds the refused text again: "MY FILE" becomes "MINE".
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kBackspace);
    // Six backspaces leave the M of the seven characters. A backspace comes first, so the field is
    // edited and not started afresh.
    h.terminal.pushText("INE");
    h.terminal.pushKey(keys::kEnter);
    EXPECT_EQ(AskFileName(program, "LST"), "MINE.LST");
    EXPECT_EQ(refusals, 1);
}

// A refused name is asked for again, from the text refused; a name accepted
// or Esc ends the asking.
TEST(AskFileName, ARefusedNameIsAskedForAgainUntilOneIsAccepted) {
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc the second time" : "a good name the second time");
        const testing::TempDir dir;
        testing::ProgramHarness h;
        Program& program = *h.program;
        program.screen.currentPathText = dir.path().string() + "/";
        int prompts = 0;
        bool wasAsking = false;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            const bool asking = terminal.textAt(17, 11, "Enter FileName: ");
            // Two prompts are counted only if some read between them finds the prompt gone, as it
            // is while the refusal shows.
            if (asking && !wasAsking) ++prompts;
            wasAsking = asking;
        };
        h.terminal.pushText("MY FILE");
        h.terminal.pushKeys({keys::kEnter, ' '}); // a key for the refusal
        // Removes the seven characters of "MY FILE" and leaves the proposed directory in front of
        // the new name.
        for (int i = 0; i < 7; ++i) h.terminal.pushKey(keys::kBackspace);
        h.terminal.pushText("GOOD");
        h.terminal.pushKey(esc ? keys::kEsc : keys::kEnter);
        OpenResultsFile(program);
        CloseResultsFile(program);
        EXPECT_EQ(prompts, 2);
        // The refused name must leave no file behind, and Esc must create none at all.
        EXPECT_EQ(testing::DirectoryNames(dir.path()),
                  esc ? std::vector<std::string>{} : std::vector<std::string>{"GOOD.LST"});
    }
}

} // namespace
} // namespace nodlux
