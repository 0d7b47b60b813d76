#include "shell/commands.h"

#include "model/circuit_file.h"
#include "session/screen.h"
#include "support/program_harness.h"
#include "support/quit_question.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::QuitAsks;
using testing::ReadBytes;
using testing::TempDir;

const fs::path kFixtures = NODLUX_FIXTURES;

// A program whose prompts start in dir, holding a copy of each named fixture.
struct FileScene {
    explicit FileScene(std::initializer_list<const char*> fixtures) {
        for (const char* f : fixtures) fs::copy_file(kFixtures / f, dir / f);
        h.program->screen.currentPathText = dir.path().string() + "/";
    }
    // Loads the only file of the directory through the picker (End, Enter).
    void loadOnlyFile() {
        h.terminal.pushKeys({keys::kEnd, keys::kEnter});
        LoadCircuitCommand(*h.program);
    }
    // An edit to save: Modify, Name puts "!" after the description.
    void editName() {
        h.terminal.pushKeys({'!', keys::kEnter});
        ModifyCommand(*h.program, ModifyItem::Name);
    }
    TempDir dir;
    ProgramHarness h;
};

TEST(LoadCircuit, ShowsTheSummaryAndNamesThePathAfterTheFile) {
    FileScene s{"DIVIDER.CIR"};
    s.loadOnlyFile();
    const Program& p = *s.h.program;
    EXPECT_EQ(p.circuit.componentCount, 2);
    EXPECT_TRUE(p.circuit.settings.impedances);
    EXPECT_EQ(p.screen.currentPathText, s.dir.path().string() + "/DIVIDER");
    const char* summary[] = {"Divider", "No of nodes 2", "No of components 2", "Output node 2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.h.terminal.columnOf(3 + i, summary[i]), 2) << summary[i];
    EXPECT_TRUE(s.h.terminal.rowContains(1, "N O D L U X  Version 3.0"));
    EXPECT_FALSE(QuitAsks(s.h)); // as loaded, nothing is unsaved
}

TEST(LoadCircuit, KeepsBeepAsItWas) {
    FileScene s{"DIVIDER.CIR"}; // saved with Beep on
    s.h.program->circuit.settings.beep = false;
    s.loadOnlyFile();
    EXPECT_FALSE(s.h.program->circuit.settings.beep);
}

TEST(LoadCircuit, ADamagedFileIsRefusedAndTheCircuitInMemoryStays) {
    for (const char* bad : {"BAD_TRUNCATED.CIR", "BAD_NOTHEADER.CIR", "BAD_COUNT501.CIR",
                            "BAD_COMPNODE101.CIR", "BAD_EMPTY.CIR", "BAD_TEXT.CIR"}) {
        SCOPED_TRACE(bad);
        FileScene s{"DIVIDER.CIR"};
        s.loadOnlyFile();
        fs::remove(s.dir / "DIVIDER.CIR");
        fs::copy_file(kFixtures / bad, s.dir / bad);
        s.editName();
        const Circuit before = s.h.program->circuit;
        const std::string pathBefore = s.h.program->screen.currentPathText;
        std::string refusal;
        s.h.terminal.onRead = [&](const MemoryTerminal& t) {
            if (refusal.empty() && t.rowContains(25, bad)) refusal = t.rowText(25);
        };
        s.loadOnlyFile();
        EXPECT_FALSE(refusal.empty());
        const Program& p = *s.h.program;
        EXPECT_EQ(p.circuit.table, before.table);
        EXPECT_EQ(p.circuit.nodeCount, before.nodeCount);
        EXPECT_EQ(p.circuit.description, before.description);
        EXPECT_EQ(p.screen.currentPathText, pathBefore);
        // The summary of the circuit that stayed is shown again.
        EXPECT_TRUE(s.h.terminal.rowContains(4, "No of nodes 2"));
        EXPECT_TRUE(QuitAsks(s.h)); // the edit is still unsaved
    }
}

TEST(LoadCircuit, CancellingThePickerLeavesTheCircuitAlone) {
    FileScene s{"DIVIDER.CIR"};
    s.loadOnlyFile();
    s.h.terminal.pushKey(keys::kEsc);
    LoadCircuitCommand(*s.h.program);
    EXPECT_EQ(s.h.program->circuit.componentCount, 2);
    EXPECT_TRUE(s.h.terminal.rowContains(3, "Divider"));
}

// Accepts the proposed path text and types a name after it.
void TypeName(ProgramHarness& h, const std::string& name) {
    h.terminal.pushText(name);
    h.terminal.pushKey(keys::kEnter);
}

TEST(SaveCircuit, EveryFixtureLoadsAndSavesBackByteForByte) {
    for (const char* f :
         {"DIVIDER.CIR", "RC_LOWPASS.CIR", "ALL_KINDS.CIR", "LC_LADDER.CIR", "OPEN_OUTPUT.CIR"}) {
        SCOPED_TRACE(f);
        FileScene s{f};
        s.loadOnlyFile();
        s.h.program->screen.currentPathText = s.dir.path().string() + "/";
        TypeName(s.h, "copy.txt"); // everything from the "." on becomes .CIR
        SaveCircuitCommand(*s.h.program);
        EXPECT_EQ(ReadBytes(s.dir / "COPY.CIR"), ReadBytes(kFixtures / f));
        EXPECT_FALSE(QuitAsks(s.h));
    }
}

TEST(SaveCircuit, NothingToSaveWithoutNodes) {
    ProgramHarness h;
    bool seen = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        seen = seen || t.rowContains(25, "Nothing To Save");
    };
    SaveCircuitCommand(*h.program);
    EXPECT_TRUE(seen);
}

TEST(SaveCircuit, OverwriteQuestion) {
    for (const bool overwrite : {true, false}) {
        FileScene s{"DIVIDER.CIR"};
        s.loadOnlyFile();
        fs::copy_file(kFixtures / "RC_LOWPASS.CIR", s.dir / "OLD.CIR");
        s.h.program->screen.currentPathText = s.dir.path().string() + "/";
        bool asked = false;
        s.h.terminal.onRead = [&](const MemoryTerminal& t) {
            asked = asked || t.rowContains(12, "File Already Exists, Overwrite? ");
        };
        TypeName(s.h, "old");
        s.h.terminal.pushKey(overwrite ? 'y' : 'n');
        SaveCircuitCommand(*s.h.program);
        EXPECT_TRUE(asked);
        EXPECT_EQ(ReadBytes(s.dir / "OLD.CIR"),
                  ReadBytes(kFixtures / (overwrite ? "DIVIDER.CIR" : "RC_LOWPASS.CIR")));
    }
}

TEST(SaveCircuit, ADeclinedOverwriteLeavesTheEditForQuitToAskAbout) {
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep the old file");
        TempDir dir;
        fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir / "OLD.CIR");
        ProgramHarness h;
        h.passTitle();
        const Circuit divider = std::get<Circuit>(ReadCircuitFile(kFixtures / "DIVIDER.CIR"));
        bool placed = false, quitAsked = false;
        h.terminal.onRead = [&](const MemoryTerminal& t) {
            if (!placed && t.rowContains(1, "Modify")) {
                h.program->circuit = divider; // as if loaded: unchanged
                h.program->screen.currentPathText = dir.path().string() + "/";
                placed = true;
            }
            quitAsked = quitAsked || t.rowContains(25, "All changes Lost (y)/n ");
        };
        h.terminal.pushKeys({'m', 'n', '!', keys::kEnter}); // Modify, Name: "Divider!"
        h.terminal.pushKeys({'f', 's'});
        TypeName(h, "old");
        h.terminal.pushKey(overwrite ? 'y' : 'n');
        h.terminal.pushKeys({'f', 'q'});
        // Declined, the edit is still unsaved: Quit asks and waits for the answer.
        EXPECT_EQ(h.run(), overwrite ? 0 : -1);
        EXPECT_EQ(quitAsked, !overwrite);
        const Circuit old = std::get<Circuit>(ReadCircuitFile(dir / "OLD.CIR"));
        EXPECT_EQ(old.description, overwrite ? "Divider!" : "RC low-pass 1k6 Hz");
    }
}

TEST(SaveCircuit, AnEmptyNameSavesNothingAndKeepsTheChange) {
    FileScene s{"DIVIDER.CIR"};
    s.loadOnlyFile();
    s.editName();
    s.h.program->screen.currentPathText.clear();
    s.h.terminal.pushKey(keys::kEnter);
    SaveCircuitCommand(*s.h.program);
    EXPECT_EQ(testing::DirectoryNames(s.dir.path()), std::vector<std::string>{"DIVIDER.CIR"});
    EXPECT_TRUE(QuitAsks(s.h));
}

TEST(SaveCircuit, AFailedWriteSaysSoKeepsTheOldFileAndTheChange) {
    FileScene s{"DIVIDER.CIR"};
    s.loadOnlyFile();
    s.editName();
    const std::size_t size = ReadBytes(kFixtures / "DIVIDER.CIR").size();
    // Every way the write can break off: at any size, or at any step.
    for (const auto& fault : testing::WriteFaultsFor(size)) {
        SCOPED_TRACE(fault.describe());
        fs::remove(s.dir / "OLD.CIR");
        fs::copy_file(kFixtures / "RC_LOWPASS.CIR", s.dir / "OLD.CIR");
        s.h.program->screen.currentPathText = s.dir.path().string() + "/";
        std::string message;
        s.h.terminal.onRead = [&](const MemoryTerminal& t) {
            if (message.empty() && t.rowContains(25, "OLD.CIR")) message = t.rowText(25);
        };
        TypeName(s.h, "old");
        s.h.terminal.pushKey('y');
        {
            const testing::ArmedWriteFault armed(fault, &s.h.program->writeFault);
            SaveCircuitCommand(*s.h.program);
        }
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(ReadBytes(s.dir / "OLD.CIR"), ReadBytes(kFixtures / "RC_LOWPASS.CIR"));
        EXPECT_TRUE(QuitAsks(s.h)); // the edit is still unsaved
        EXPECT_EQ(testing::DirectoryNames(s.dir.path()),
                  (std::vector<std::string>{"DIVIDER.CIR", "OLD.CIR"}));
    }
}

TEST(SaveCircuit, ANameThatCannotTakeAFileIsRefusedWithTheReasonAndKeepsTheChange) {
    const struct {
        const char* linkTarget;
        const char* reason;
    } cases[] = {
        {"NOWHERE.CIR", "is a link to nothing"},
        {"OLD.CIR", "is a loop of links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FileScene s{"DIVIDER.CIR"};
        s.loadOnlyFile();
        fs::create_symlink(c.linkTarget, s.dir / "OLD.CIR");
        s.editName();
        s.h.program->screen.currentPathText = s.dir.path().string() + "/";
        std::string message;
        s.h.terminal.onRead = [&](const MemoryTerminal& t) {
            if (message.empty() && t.rowContains(25, c.reason)) message = t.rowText(25);
        };
        TypeName(s.h, "old");
        SaveCircuitCommand(*s.h.program);
        EXPECT_NE(message.find("OLD.CIR"), std::string::npos) << message;
        EXPECT_TRUE(fs::is_symlink(s.dir / "OLD.CIR"));
        EXPECT_TRUE(QuitAsks(s.h)); // the edit is still unsaved
        EXPECT_EQ(testing::DirectoryNames(s.dir.path()),
                  (std::vector<std::string>{"DIVIDER.CIR", "OLD.CIR"}));
    }
}

} // namespace
} // namespace nodlux
