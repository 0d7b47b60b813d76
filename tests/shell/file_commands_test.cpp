/*
 * Exercises loading and saving circuits and the question asked before a file is replaced, using
 * copies of fixture files in a temporary directory and a scripted terminal. FileScene joins the
 * directory to a program whose prompts start there. A test queues the keys, calls a command
 * directly, and then compares file bytes, prompt paths and the circuit in memory. Many tests end
 * with QuitAsks, which tells whether the program still counts the circuit as unsaved. The state
 * shared between commands is the prompt path in the screen, which a load or save changes, so tests
 * set it back to the bare directory before typing a new name.
 */
#include "shell/commands.h"

#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "session/screen.h"
#include "support/program_harness.h"
#include "support/quit_question.h"
#include "support/sweep.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::QuitAsks;
using testing::ReadBytes;
using testing::TempDir;

// The fixture directory comes in as a macro from the build. The files there are only read; tests
// change copies.
const fs::path kFixtures = NODLUX_FIXTURES;

// A program whose prompts start in dir, holding a copy of each named fixture.
struct FileScene {
    explicit FileScene(std::initializer_list<const char*> fixtures) {
        for (const char* fixture : fixtures) fs::copy_file(kFixtures / fixture, dir / fixture);
        // The trailing slash marks the path as a directory, so a name typed at the prompt lands
        // inside it.
        h.program->screen.currentPathText = dir.path().string() + "/";
    }
    // Loads the only file of the directory through the picker (End, Enter).
    void loadOnlyFile() {
        // End goes to the last entry of the picker, which must be the wanted file. A test that
        // wants another file loaded therefore removes the first one.
        h.terminal.pushKeys({keys::kEnd, keys::kEnter});
        LoadCircuitCommand(*h.program);
    }
    // An edit to save: Modify, Name puts "!" after the description.
    void editName() {
        h.terminal.pushKeys({'!', keys::kEnter});
        ModifyCommand(*h.program, ModifyItem::Name);
    }
    // Declared before h and so destroyed after it: the directory outlasts the program that works
    // in it.
    TempDir dir;
    ProgramHarness h;
};

TEST(LoadCircuit, ShowsTheSummaryAndNamesThePathAfterTheFile) {
    FileScene scene{"DIVIDER.CIR"};
    scene.loadOnlyFile();
    const Program& program = *scene.h.program;
    EXPECT_EQ(program.circuit.componentCount, 2);
    EXPECT_TRUE(program.circuit.settings.impedances);
    EXPECT_EQ(program.screen.currentPathText, scene.dir.path().string() + "/DIVIDER");
    const char* summary[] = {"Divider", "No of nodes 2", "No of components 2", "Output node 2"};
    // The four summary lines stand on rows 3 to 6 of the window, starting in column 2. Here
    // columnOf takes the row first, while textAt takes the column before the row.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scene.h.terminal.columnOf(3 + i, summary[i]), 2) << summary[i];
    EXPECT_TRUE(scene.h.terminal.textAt(23, 1, "N O D L U X  Version 3.0"));
    EXPECT_FALSE(QuitAsks(scene.h)); // as loaded, nothing is unsaved
}

// Results stored in another directory leave the circuit prompts and File,
// Load where the circuit is; the results prompts go on in their own
// directory, named after the latest circuit.
TEST(LoadCircuit, CircuitAndResultsPromptsEachStartWhereTheirLastFileWas) {
    FileScene scene{"DIVIDER.CIR"};
    fs::create_directory(scene.dir / "sub");
    Program& program = *scene.h.program;
    MemoryTerminal& terminal = scene.h.terminal;
    const std::string dir = scene.dir.path().string() + "/";
    scene.loadOnlyFile();
    ASSERT_TRUE(RunAnalysis(program.circuit, testing::Sweep(100, 10000, 2), program.random,
                            program.results));
    terminal.pushText("sub/res"); // the name replaced, the circuit's directory kept
    terminal.pushKey(keys::kEnter);
    ResultsCommand(program, ResultsItem::File);
    // The typed name is stored in upper case with .LST added, while the existing directory sub is
    // found under its own spelling.
    ASSERT_TRUE(fs::exists(scene.dir / "sub" / "RES.LST"));

    std::optional<MemoryTerminal> picker;
    terminal.onRead = [&](const MemoryTerminal& screen) {
        // The first picker screen is copied whole, because the live one is drawn over once a file
        // is chosen.
        if (!picker && screen.textAt(25, 1, "Load a Circuit File")) picker = screen;
    };
    scene.loadOnlyFile(); // File, Load lists the circuit's directory
    ASSERT_TRUE(picker);
    const std::string listed = picker->regionText(1, 2, 80, 25);
    EXPECT_NE(listed.find("DIVIDER.CIR"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Nothing to pick"), std::string::npos);
    EXPECT_EQ(program.circuit.componentCount, 2);

    EXPECT_EQ(program.screen.currentPathText, dir + "DIVIDER"); // File, Save proposes
    // The prompt text shows the directory in upper case, yet storing from it below must still
    // reach sub on disk rather than make a second directory.
    EXPECT_EQ(ResultsPathText(program), dir + "SUB/DIVIDER");   // Results, File proposes
    ASSERT_TRUE(RunAnalysis(program.circuit, testing::Sweep(100, 10000, 2), program.random,
                            program.results));
    terminal.pushKey(keys::kEnter);
    ResultsCommand(program, ResultsItem::File);
    EXPECT_TRUE(fs::exists(scene.dir / "sub" / "DIVIDER.LST"));
}

TEST(LoadCircuit, KeepsBeepAsItWas) {
    FileScene scene{"DIVIDER.CIR"}; // saved with Beep on
    // The file says on and the memory says off, so a load that took over the file's setting would
    // be noticed.
    scene.h.program->circuit.settings.beep = false;
    scene.loadOnlyFile();
    EXPECT_FALSE(scene.h.program->circuit.settings.beep);
}

TEST(LoadCircuit, ADamagedFileIsRefusedAndTheCircuitInMemoryStays) {
    for (const char* bad : {"BAD_TRUNCATED.CIR", "BAD_NOTHEADER.CIR", "BAD_COUNT501.CIR",
                            "BAD_COMPNODE101.CIR", "BAD_EMPTY.CIR", "BAD_TEXT.CIR"}) {
        SCOPED_TRACE(bad);
        FileScene scene{"DIVIDER.CIR"};
        scene.loadOnlyFile();
        // The good file makes way for the damaged one, so that End and Enter can only pick the
        // latter.
        fs::remove(scene.dir / "DIVIDER.CIR");
        fs::copy_file(kFixtures / bad, scene.dir / bad);
        // The edit comes before the copy below, so the comparison includes the changed description
        // and the unsaved mark has something to lose.
        scene.editName();
        const Circuit before = scene.h.program->circuit;
        const std::string pathBefore = scene.h.program->screen.currentPathText;
        std::string refusal;
        // On the status line, or in a box where it is longer than that.
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            // The scan ends at the first row that names the file, and later reads leave the
            // refusal as first seen.
            for (int row = 2; row <= 25 && refusal.empty(); ++row)
                if (terminal.rowContains(row, std::string(bad) + ":"))
                    refusal = terminal.rowText(row);
        };
        scene.loadOnlyFile();
        EXPECT_FALSE(refusal.empty());
        const Program& program = *scene.h.program;
        EXPECT_EQ(program.circuit.table, before.table);
        EXPECT_EQ(program.circuit.nodeCount, before.nodeCount);
        EXPECT_EQ(program.circuit.description, before.description);
        EXPECT_EQ(program.screen.currentPathText, pathBefore);
        // The summary of the circuit that stayed is shown again.
        EXPECT_TRUE(scene.h.terminal.textAt(2, 4, "No of nodes 2"));
        EXPECT_TRUE(QuitAsks(scene.h)); // the edit is still unsaved
    }
}

TEST(LoadCircuit, CancellingThePickerLeavesTheCircuitAlone) {
    FileScene scene{"DIVIDER.CIR"};
    scene.loadOnlyFile();
    // No Enter follows, so the picker closes on Esc without a choice.
    scene.h.terminal.pushKey(keys::kEsc);
    LoadCircuitCommand(*scene.h.program);
    EXPECT_EQ(scene.h.program->circuit.componentCount, 2);
    EXPECT_TRUE(scene.h.terminal.textAt(2, 3, "Divider"));
}

// Accepts the proposed path text and types a name after it.
void TypeName(ProgramHarness& h, const std::string& name) {
    h.terminal.pushText(name);
    h.terminal.pushKey(keys::kEnter);
}

TEST(SaveCircuit, EveryFixtureLoadsAndSavesBackByteForByte) {
    for (const char* fixture :
         {"DIVIDER.CIR", "RC_LOWPASS.CIR", "ALL_KINDS.CIR", "LC_LADDER.CIR", "OPEN_OUTPUT.CIR"}) {
        SCOPED_TRACE(fixture);
        FileScene scene{fixture};
        scene.loadOnlyFile();
        // Loading left the fixture's name in the prompt. With the bare directory back, copy.txt
        // becomes COPY.CIR and the original stays as it is.
        scene.h.program->screen.currentPathText = scene.dir.path().string() + "/";
        TypeName(scene.h, "copy.txt"); // everything from the "." on becomes .CIR
        SaveCircuitCommand(*scene.h.program);
        EXPECT_EQ(ReadBytes(scene.dir / "COPY.CIR"), ReadBytes(kFixtures / fixture));
        EXPECT_FALSE(QuitAsks(scene.h));
    }
}

// A new program has no nodes. No keys are queued either, so a prompt for a name would run the
// script dry instead of returning.
TEST(SaveCircuit, NothingToSaveWithoutNodes) {
    ProgramHarness h;
    bool seen = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        seen = seen || terminal.textAt(33, 25, "Nothing To Save");
    };
    SaveCircuitCommand(*h.program);
    EXPECT_TRUE(seen);
}

TEST(SaveCircuit, OverwriteQuestion) {
    for (const bool overwrite : {true, false}) {
        FileScene scene{"DIVIDER.CIR"};
        scene.loadOnlyFile();
        // The file in the way holds a different circuit, so its bytes tell afterwards which answer
        // was obeyed.
        fs::copy_file(kFixtures / "RC_LOWPASS.CIR", scene.dir / "OLD.CIR");
        scene.h.program->screen.currentPathText = scene.dir.path().string() + "/";
        bool asked = false;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            asked = asked || terminal.textAt(24, 12, "File Already Exists, Overwrite? ");
        };
        TypeName(scene.h, "old");
        scene.h.terminal.pushKey(overwrite ? 'y' : 'n');
        SaveCircuitCommand(*scene.h.program);
        EXPECT_TRUE(asked);
        EXPECT_EQ(ReadBytes(scene.dir / "OLD.CIR"),
                  ReadBytes(kFixtures / (overwrite ? "DIVIDER.CIR" : "RC_LOWPASS.CIR")));
    }
}

// The question before a file is replaced proposes Y only for a file of this
// circuit's own (loaded from, or written by the same command before); any
// other, the previous circuit's after New among them, starts at N, so that
// Enter keeps it. Save, Export netlist, Results File and Export alike.
TEST(OverwriteQuestion, ProposesYesOnlyForTheCircuitsOwnFile) {
    const struct {
        const char* command;
        const char* extension;
        std::vector<int> before; // the keys before the file name
        std::function<void(Program&)> run;
    } commands[] = {
        {"Save", "CIR", {}, [](Program& p) { SaveCircuitCommand(p); }},
        {"Export netlist", "SP", {keys::kF10}, [](Program& p) { ExportNetlistCommand(p); }},
        {"Results File", "LST", {}, [](Program& p) { ResultsCommand(p, ResultsItem::File); }},
        {"Export", "CSV", {'c'}, [](Program& p) { ExportCommand(p); }},
    };
    // Written means the same command stored the file earlier for this circuit. Foreign was put
    // there from outside the program. WrittenBeforeNew was stored too, but the circuit was reset
    // since. Loaded is the file the circuit came from.
    enum class Earlier { Written, Foreign, WrittenBeforeNew, Loaded };
    for (const auto& command : commands)
        for (const Earlier earlier :
             {Earlier::Written, Earlier::Foreign, Earlier::WrittenBeforeNew, Earlier::Loaded}) {
            const bool ownFile = earlier == Earlier::Written || earlier == Earlier::Loaded;
            // Circuits are loaded from .CIR files alone, so this origin applies to Save and to
            // none of the other commands.
            if (earlier == Earlier::Loaded && std::string(command.extension) != "CIR") continue;
            SCOPED_TRACE(std::string(command.command) + " " +
                         std::to_string(static_cast<int>(earlier)));
            FileScene scene{"DIVIDER.CIR"};
            Program& program = *scene.h.program;
            MemoryTerminal& terminal = scene.h.terminal;
            DefineEntryForms(program); // the sweep form of Export netlist
            scene.loadOnlyFile();
            // Kept because ResetCircuit clears the circuit. Putting it back by assignment restores
            // its contents without going through a load, so the file is not made the circuit's own
            // again.
            const Circuit circuit = program.circuit;
            // Prepares one run of the command: fresh results, the sweep, and the keys that come
            // before the file name. TypeName has to follow it, or the keys would reach the prompts
            // in the wrong order.
            const auto give = [&] {
                ASSERT_TRUE(RunAnalysis(program.circuit, testing::Sweep(100, 10000, 2),
                                        program.random, program.results));
                program.sweep = testing::Sweep(100, 10000, 2);
                // The run above was given a temporary sweep, so the program's own is filled in by
                // hand, angular frequencies included: 2π times 100 Hz is about 628.3 rad/s, and 2π
                // times 10000 Hz about 62831.9.
                program.sweep.startOmega = 2 * std::numbers::pi * 100; // the latest run's
                program.sweep.endOmega = 2 * std::numbers::pi * 10000;
                for (const int key : command.before) terminal.pushKey(key);
            };
            const std::string name = earlier == Earlier::Loaded ? "DIVIDER" : "OUT";
            const fs::path file = scene.dir / (name + "." + command.extension);
            if (earlier == Earlier::Foreign) {
                testing::WriteBytes(file, "someone else's\n");
            } else if (earlier != Earlier::Loaded) {
                // The first run makes the file. Nothing lies under that name yet, so no answer to
                // a question is queued.
                give();
                TypeName(scene.h, name);
                command.run(program);
                ASSERT_TRUE(fs::exists(file));
            }
            if (earlier == Earlier::WrittenBeforeNew) {
                ResetCircuit(program); // as File, New does, before the new circuit is typed
                EXPECT_EQ(program.screen.currentPathText, scene.dir.path().string() + "/");
                program.circuit = circuit;
            }
            // What lies there now: replaced only after a yes.
            if (ownFile) testing::WriteBytes(file, "stale\n");
            const std::string before = ReadBytes(file);
            give();
            TypeName(scene.h, name);
            std::string question;
            terminal.onRead = [&](const MemoryTerminal& screen) {
                if (question.empty() && screen.rowContains(12, "File Already Exists, Overwrite? "))
                    question = screen.rowText(12);
            };
            // Enter takes whatever letter the question proposes, so the outcome depends on the
            // proposal alone.
            terminal.pushKey(keys::kEnter); // the proposal
            command.run(program);
            EXPECT_NE(question.find(std::string("Overwrite? ") + (ownFile ? "Y" : "N")),
                      std::string::npos)
                << question;
            // The bytes stay the same exactly when the file is not the circuit's own, so this one
            // line covers both the kept and the replaced file.
            EXPECT_EQ(ReadBytes(file) == before, !ownFile);
            EXPECT_EQ(terminal.pendingKeys(), 0u);
        }
}

// A device is written through, not replaced: no question comes first.
TEST(OverwriteQuestion, IsNotAskedForADevice) {
    FileScene scene{"DIVIDER.CIR"};
    Program& program = *scene.h.program;
    scene.loadOnlyFile();
    ASSERT_TRUE(RunAnalysis(program.circuit, testing::Sweep(100, 10000, 2), program.random,
                            program.results));
    bool asked = false;
    scene.h.terminal.onRead = [&](const MemoryTerminal& screen) {
        asked = asked || screen.rowContains(12, "File Already Exists");
    };
    // The link gives the device a name ending in .LST, the one that typing out leads to.
    fs::create_symlink("/dev/null", scene.dir / "OUT.LST");
    TypeName(scene.h, "out");
    ResultsCommand(program, ResultsItem::File);
    EXPECT_FALSE(asked);
    EXPECT_NE(scene.h.terminal.rowText(25).find("Stored " + (scene.dir / "OUT.LST").string()),
              std::string::npos)
        << scene.h.terminal.rowText(25);
    // Putting a new file in place by renaming would have turned the link into an ordinary file.
    EXPECT_TRUE(fs::is_symlink(scene.dir / "OUT.LST"));
}

TEST(SaveCircuit, ADeclinedOverwriteLeavesTheEditForQuitToAskAbout) {
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep the old file");
        TempDir dir;
        fs::copy_file(kFixtures / "RC_LOWPASS.CIR", dir / "OLD.CIR");
        ProgramHarness h;
        // This test runs the whole program through h.run() instead of single commands, so the
        // title screen has to be passed first.
        h.passTitle();
        const Circuit divider = std::get<Circuit>(ReadCircuitFile(kFixtures / "DIVIDER.CIR"));
        bool placed = false, quitAsked = false;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            // The circuit is put in from the hook once the main menu is up, before Modify is
            // opened. The placed flag keeps later reads of the menu from undoing the edit.
            if (!placed && terminal.textAt(8, 1, "Modify")) {
                h.program->circuit = divider; // as if loaded: unchanged
                h.program->screen.currentPathText = dir.path().string() + "/";
                placed = true;
            }
            quitAsked = quitAsked || terminal.textAt(1, 25, "All changes Lost y/(n) ");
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
    FileScene scene{"DIVIDER.CIR"};
    scene.loadOnlyFile();
    scene.editName();
    // With the proposed path emptied, Enter alone hands the command an empty name.
    scene.h.program->screen.currentPathText.clear();
    scene.h.terminal.pushKey(keys::kEnter);
    SaveCircuitCommand(*scene.h.program);
    EXPECT_EQ(testing::DirectoryNames(scene.dir.path()), std::vector<std::string>{"DIVIDER.CIR"});
    EXPECT_TRUE(QuitAsks(scene.h));
}

TEST(SaveCircuit, AFailedWriteSaysSoKeepsTheOldFileAndTheChange) {
    FileScene scene{"DIVIDER.CIR"};
    scene.loadOnlyFile();
    scene.editName();
    const std::size_t size = ReadBytes(kFixtures / "DIVIDER.CIR").size();
    // Every way the write can break off: at any size, or at any step.
    for (const auto& fault : testing::WriteFaultsFor(size)) {
        SCOPED_TRACE(fault.describe());
        // copy_file fails on an existing target, so the file is removed before each round puts the
        // old contents back.
        fs::remove(scene.dir / "OLD.CIR");
        fs::copy_file(kFixtures / "RC_LOWPASS.CIR", scene.dir / "OLD.CIR");
        scene.h.program->screen.currentPathText = scene.dir.path().string() + "/";
        std::string message;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            // The question about overwriting also concerns this file but stands on row 12; row 25
            // is where the failure is reported.
            if (message.empty() && terminal.rowContains(25, "OLD.CIR"))
                message = terminal.rowText(25);
        };
        TypeName(scene.h, "old");
        scene.h.terminal.pushKey('y');
        {
            const testing::ArmedWriteFault armed(fault, &scene.h.program->writeFault);
            SaveCircuitCommand(*scene.h.program);
        }
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(ReadBytes(scene.dir / "OLD.CIR"), ReadBytes(kFixtures / "RC_LOWPASS.CIR"));
        // The edit was made once, before the loop, so it must survive the failure of each round in
        // turn.
        EXPECT_TRUE(QuitAsks(scene.h)); // the edit is still unsaved
        EXPECT_EQ(testing::DirectoryNames(scene.dir.path()),
                  (std::vector<std::string>{"DIVIDER.CIR", "OLD.CIR"}));
    }
}

TEST(SaveCircuit, ANameThatCannotTakeAFileIsRefusedWithTheReasonAndKeepsTheChange) {
    const struct {
        // The target is relative to the link's own directory. NOWHERE.CIR does not exist there,
        // and OLD.CIR is the link itself, so following it never ends.
        const char* linkTarget;
        const char* reason;
    } cases[] = {
        {"NOWHERE.CIR", "is a link to nothing"},
        {"OLD.CIR", "is a loop of links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FileScene scene{"DIVIDER.CIR"};
        scene.loadOnlyFile();
        // The link is made after the load, while DIVIDER.CIR is still the only entry the picker
        // can offer.
        fs::create_symlink(c.linkTarget, scene.dir / "OLD.CIR");
        scene.editName();
        scene.h.program->screen.currentPathText = scene.dir.path().string() + "/";
        std::string message;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            if (message.empty() && terminal.rowContains(25, c.reason))
                message = terminal.rowText(25);
        };
        TypeName(scene.h, "old");
        // No y or n is queued, because the refusal comes in place of the question about
        // overwriting.
        SaveCircuitCommand(*scene.h.program);
        EXPECT_NE(message.find("OLD.CIR"), std::string::npos) << message;
        EXPECT_TRUE(fs::is_symlink(scene.dir / "OLD.CIR"));
        EXPECT_TRUE(QuitAsks(scene.h)); // the edit is still unsaved
        EXPECT_EQ(testing::DirectoryNames(scene.dir.path()),
                  (std::vector<std::string>{"DIVIDER.CIR", "OLD.CIR"}));
    }
}

} // namespace
} // namespace nodlux
