#include "shell/commands.h"

#include "model/circuit_file.h"
#include "netlist/spice_netlist.h"
#include "support/program_harness.h"
#include "support/quit_question.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::QuitAsks;
using testing::TempDir;
using testing::WriteBytes;

// The macro must expand to the directory that holds DIVIDER.CIR.
const fs::path kFixtures = NODLUX_FIXTURES;

constexpr char kGoodNetlist[] = "Imported low-pass\n"
                                "V1 in 0 AC 1\n"
                                "R1 in out 1k\n"
                                "C1 out 0 100n\n"
                                ".ac lin 21 100 2.1k\n"
                                ".print ac v(out)\n";
constexpr char kBadNetlist[] = "Not imported\n"
                               "V1 in 0 AC 1\n"
                               "Z1 in out 0 zmod\n"
                               "R1 out 0 0\n"
                               "T1 in 0 out in Z0=50 TD=1n\n"
                               ".print ac v(out)\n";

// A program whose prompts start in dir, holding the divider as if loaded and
// then edited (so that Quit, New, Load and Import ask first).
struct ImportScene {
    ImportScene() {
        WriteBytes(dir / "lowpass.cir", kGoodNetlist);
        WriteBytes(dir / "bad.cir", kBadNetlist);
        Program& program = *h.program;
        // std::get throws if the file did not give a Circuit, so a bad fixture stops the test here
        // instead of leaving an empty scene.
        program.circuit = std::get<Circuit>(ReadCircuitFile(kFixtures / "DIVIDER.CIR"));
        program.flags.circuitChanged = true;
        // Values unlike the 100, 2100 and 20 of the good netlist, so a test can tell whether an
        // import touched the sweep.
        program.sweep.startFrequency = 5;
        program.sweep.endFrequency = 500;
        program.sweep.stepCount = 7;
        program.screen.currentPathText = dir.path().string() + "/DIVIDER";
    }
    // Accepts the proposed directory and types the netlist's name after it.
    void typeName(const std::string& name) {
        h.terminal.pushText(name);
        h.terminal.pushKey(keys::kEnter);
    }
    // Declared before h, so the directory is built first and destroyed last, after the program
    // whose path text points into it.
    TempDir dir;
    ProgramHarness h;
};

TEST(ImportNetlist, TheNetlistBecomesTheCircuitAndTheSweepFormsStart) {
    ImportScene scene;
    scene.typeName("lowpass.cir"); // typed in upper case, found as it is
    ImportNetlistCommand(*scene.h.program);
    const Program& program = *scene.h.program;
    const NetlistImport expected = ImportNetlist(scene.dir / "lowpass.cir", {});
    ASSERT_TRUE(expected.imported());
    EXPECT_EQ(program.circuit.table, expected.circuit.table);
    EXPECT_EQ(program.circuit.componentCount, 2);
    EXPECT_EQ(program.circuit.outputNode, 2);
    EXPECT_EQ(program.circuit.description, "Imported low-pass");
    EXPECT_EQ(program.circuit.settings.sweep, SweepKind::Linear);
    EXPECT_EQ(program.circuit.references.generatorR, 50);
    EXPECT_EQ(program.sweep.startFrequency, 100);
    EXPECT_EQ(program.sweep.endFrequency, 2100);
    EXPECT_EQ(program.sweep.stepCount, 20);
    // A netlist named .cir leaves the prompt's text at its folder, so that
    // Save proposes neither the netlist nor the circuit before as this one's file.
    EXPECT_EQ(program.screen.currentPathText, scene.dir.path().string() + "/");
    const char* summary[] = {"Imported low-pass",
                             "No of nodes 2",
                             "No of components 2",
                             "Output node 2 (out, from v(out) at line 6)",
                             "Generator reference 50 ohms, the default",
                             "Load reference 1.7014118346e+38 ohms: the netlist's own load alone",
                             "Linear sweep from the .ac line"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(scene.h.terminal.columnOf(3 + i, summary[i]), 2) << summary[i];
    EXPECT_TRUE(QuitAsks(scene.h)); // held in no circuit file yet
}

// With no output named, a pick list of the candidate nodes asks for it;
// Esc leaves the circuit in memory as it was.
TEST(ImportNetlist, AMissingOutputIsPickedFromTheCandidates) {
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "Esc");
        ImportScene scene;
        WriteBytes(scene.dir / "ladder.sp", "* ladder\nvin 1 0 ac 1\nr1 1 2 1k\nc1 2 0 1n\n"
                                            "r2 2 3 1k\nc2 3 0 1n\n.ac dec 10 1k 1meg\n");
        const Circuit before = scene.h.program->circuit;
        bool listed = false;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            bool titled = false;
            for (int row = 1; row <= 24; ++row)
                titled = titled || terminal.rowContains(row, "Output Node");
            listed = listed || (titled && terminal.rowContains(25, "Pick The Output Node"));
        };
        scene.typeName("ladder.sp");
        // The second candidate, 3.
        if (pick)
            scene.h.terminal.pushKeys({keys::kDown, keys::kEnter});
        else
            scene.h.terminal.pushKeys({keys::kEsc, ' '});
        ImportNetlistCommand(*scene.h.program);
        EXPECT_TRUE(listed);
        const Circuit& circuit = scene.h.program->circuit;
        if (pick) {
            EXPECT_EQ(circuit.componentCount, 4);
            EXPECT_EQ(circuit.outputNode, 3);
        } else {
            EXPECT_EQ(circuit.table, before.table);
        }
    }
}

TEST(ImportNetlist, ALongerSweepIsProposedCutTo100StepsAndSaysSo) {
    const struct {
        const char* ac;
        int steps;        // proposed to the sweep form
        const char* note; // on the row after the sweep's, or none
    } cases[] = {
        {".ac dec 1000 1 10", 100,
         "Its 1000 steps are cut to 100, the most the screen shows (nodlux analyse"},
        {".ac lin 101 1 2k", 100, nullptr},
        {".ac lin 102 1 2k", 100, "Its 101 steps are cut to 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ac);
        ImportScene scene;
        WriteBytes(scene.dir / "long.cir",
                   std::string("Long\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 100n\n") + c.ac +
                       "\n.print ac v(out)\n");
        scene.typeName("long.cir");
        ImportNetlistCommand(*scene.h.program);
        const Program& program = *scene.h.program;
        EXPECT_EQ(program.sweep.stepCount, c.steps);
        EXPECT_EQ(program.sweep.startFrequency, 1);
        EXPECT_EQ(scene.h.terminal.columnOf(9, "sweep from the .ac line"),
                  program.circuit.settings.sweep == SweepKind::Linear ? 9 : 14);
        if (c.note)
            EXPECT_EQ(scene.h.terminal.columnOf(10, c.note), 2) << scene.h.terminal.rowText(10);
        else
            EXPECT_FALSE(scene.h.terminal.rowContains(10, "cut to"))
                << scene.h.terminal.rowText(10);
    }
}

TEST(ImportNetlist, TheSummarySaysWhichNamesWereChanged) {
    ImportScene scene;
    WriteBytes(scene.dir / "names.cir", "Names\nV1 1 0 AC 1\nRLONGNAME1 1 2 1k\n"
                                        "RLONGNAME2 2 0 1k\n.print ac v(2)\n");
    scene.typeName("names.cir");
    ImportNetlistCommand(*scene.h.program);
    EXPECT_EQ(scene.h.program->circuit.description, "Names");
    EXPECT_EQ(scene.h.terminal.columnOf(9, "Renamed: RLONGNAME1 (line 3) as RLONG, RLONGNAME2 "
                                           "(line 4) as RLON2"),
              2)
        << scene.h.row(9);
}

TEST(ImportNetlist, AFailedImportShowsEveryErrorAndLeavesTheCircuitAsItWas) {
    ImportScene scene;
    const Circuit before = scene.h.program->circuit;
    std::vector<std::string> shown;
    scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (shown.empty() && terminal.textAt(22, 25, "Press Any Key"))
            for (int row = 3; row <= 7; ++row) shown.push_back(terminal.rowText(row));
    };
    scene.typeName("bad.cir");
    scene.h.terminal.pushKey(' ');
    ImportNetlistCommand(*scene.h.program);
    ASSERT_EQ(shown.size(), 5u);
    // The file as it is named, which is also as it was typed.
    EXPECT_NE(shown[0].find("Netlist Not Imported: " + scene.dir.path().string() + "/bad.cir"),
              std::string::npos)
        << shown[0];
    EXPECT_NE(shown[1].find("line 3: Z1: a MESFET with a model, a nonlinear device"),
              std::string::npos)
        << shown[1];
    EXPECT_NE(shown[2].find("line 4: R1: value 0 is not above 0"), std::string::npos) << shown[2];
    // A long one breaks between words.
    EXPECT_NE(shown[3].find("line 5: T1: a line whose return nodes are not ground: this "
                            "program's line is  "),
              std::string::npos)
        << shown[3];
    EXPECT_EQ(shown[4].find("    referred to ground "), std::string("│").size()) << shown[4];
    const Program& program = *scene.h.program;
    EXPECT_EQ(program.circuit.table, before.table);
    EXPECT_EQ(program.circuit.componentCount, before.componentCount);
    EXPECT_EQ(program.circuit.description, before.description);
    EXPECT_EQ(program.circuit.references, before.references);
    EXPECT_EQ(program.sweep.stepCount, 7);
    EXPECT_EQ(program.sweep.startFrequency, 5);
    EXPECT_TRUE(program.flags.circuitChanged);
    // The summary of the circuit that stayed is shown again.
    EXPECT_TRUE(scene.h.terminal.textAt(2, 4, "No of nodes 2"));
}

TEST(ImportNetlist, ElementsWithoutAKindMayBeLeftOut) {
    // Also when there are more of them than the import lists.
    std::string diodes;
    for (int i = 2; i <= 60; ++i) diodes += "Z" + std::to_string(i) + " out 0 0 zmod\n";
    for (const auto& [leaveOut, more] :
         {std::pair{true, ""}, std::pair{false, ""}, std::pair{true, diodes.c_str()}}) {
        SCOPED_TRACE(std::string(leaveOut ? "left out" : "not imported") + (*more ? ", 60" : ""));
        ImportScene scene;
        WriteBytes(scene.dir / "diode.cir", "Clipped low-pass\nV1 in 0 AC 1\nR1 in out 1k\n"
                                            "Z1 out 0 0 zmod\nC1 out 0 1n\n.print ac v(out)\n" +
                                                std::string(more));
        const Circuit before = scene.h.program->circuit;
        bool asked = false;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            asked = asked || (terminal.textAt(1, 25, "Leave Them Out And Import The Rest? ") &&
                              terminal.textAt(2, 4, "line 4: Z1: a MESFET"));
        };
        scene.typeName("diode.cir");
        scene.h.terminal.pushKeys({leaveOut ? 'y' : 'n', keys::kEnter});
        // The summary of 60 warnings takes pages.
        if (*more) scene.h.terminal.pushKeys({' ', ' ', ' ', ' '});
        ImportNetlistCommand(*scene.h.program);
        EXPECT_TRUE(asked);
        const Circuit& circuit = scene.h.program->circuit;
        if (leaveOut) {
            EXPECT_EQ(circuit.description, "Clipped low-pass");
            EXPECT_EQ(circuit.componentCount, 2);
            // The summary names what was left out.
            if (!*more) {
                EXPECT_TRUE(scene.h.terminal.textAt(2, 9, "line 4: Z1: left out: a MESFET"));
            }
        } else {
            EXPECT_EQ(circuit.table, before.table);
            EXPECT_EQ(circuit.description, before.description);
        }
    }
}

TEST(ImportNetlist, EscAtThePromptAndAMissingFileChangeNothing) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "a missing file");
        ImportScene scene;
        const Circuit before = scene.h.program->circuit;
        bool missingShown = false;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            missingShown = missingShown || terminal.textAt(2, 4, "NONE.CIR");
        };
        if (escape) {
            scene.h.terminal.pushKey(keys::kEsc);
        } else {
            scene.typeName("none.cir");
            scene.h.terminal.pushKey(' ');
        }
        ImportNetlistCommand(*scene.h.program);
        EXPECT_EQ(scene.h.program->circuit.table, before.table);
        EXPECT_EQ(scene.h.program->circuit.description, before.description);
        EXPECT_EQ(missingShown, !escape);
    }
}

// A path typed from "/" starts at the root, not inside the proposed folder;
// a path that exists as typed is read as typed, though the prompt shows it
// upper-cased, and only a path that does not is matched without regard to case.
TEST(ImportNetlist, APathTypedFromTheRootOrInItsOwnCaseIsReadAsTyped) {
    const struct {
        const char* typed; // after the folder, which is typed from the root
        const char* read;  // the file that must be read
    } cases[] = {
        {"nets/rlc.net", "nets/rlc.net"}, // beside NETS/RLC.NET, which holds another netlist
        {"NETS/RLC.NET", "NETS/RLC.NET"},
        {"more/only.sp", "More/Only.sp"}, // matched, the only one of that name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ImportScene scene;
        const TempDir other; // the netlists lie outside the prompt's folder
        for (const char* folder : {"nets", "NETS", "More"}) fs::create_directory(other / folder);
        WriteBytes(other / "nets/rlc.net", kGoodNetlist);
        WriteBytes(other / "NETS/RLC.NET", kBadNetlist);
        WriteBytes(other / "More/Only.sp", kGoodNetlist);
        const std::string absolute = other.path().string() + "/" + c.typed;
        ASSERT_EQ(absolute.front(), '/');
        bool doubled = false;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            doubled = doubled || terminal.rowContains(11, "//");
        };
        scene.typeName(absolute);
        scene.h.terminal.pushKey(' ');
        ImportNetlistCommand(*scene.h.program);
        EXPECT_FALSE(doubled);
        const NetlistImport expected = ImportNetlist(other / c.read, {});
        // The bad netlist is not imported: the divider stays.
        EXPECT_EQ(scene.h.program->circuit.description,
                  expected.imported() ? "Imported low-pass" : "Divider");
        EXPECT_TRUE(!expected.imported() ||
                    scene.h.program->circuit.table == expected.circuit.table);
    }
}

TEST(ImportNetlist, SaveThenProposesTheNetlistsNameUnlessItIsACircuitFileName) {
    const struct {
        const char* netlist;
        const char* included; // a file the netlist includes, or empty
        const char* proposed; // the prompt's text after the import
    } cases[] = {{"twin.sp", "", "twin"},
                 {"kicad.net", "", "kicad"},
                 {"lowpass.cir", "", ""},
                 {"part.sp", "part.cir", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.netlist);
        ImportScene scene;
        if (*c.included) {
            WriteBytes(scene.dir / c.included, "* the part\nR9 out 0 1meg\n");
            WriteBytes(scene.dir / c.netlist,
                       std::string(kGoodNetlist) + ".include " + c.included + "\n");
        } else if (std::string(c.netlist) != "lowpass.cir") {
            WriteBytes(scene.dir / c.netlist, kGoodNetlist);
        }
        scene.typeName(c.netlist);
        ImportNetlistCommand(*scene.h.program);
        EXPECT_EQ(scene.h.program->circuit.description, "Imported low-pass");
        EXPECT_EQ(scene.h.program->screen.currentPathText,
                  scene.dir.path().string() + "/" + c.proposed);
    }
}

TEST(ImportNetlist, FileImportFromTheMenuAsksBeforeAnUnsavedCircuitGoes) {
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "discarded" : "kept");
        ImportScene scene;
        ProgramHarness& h = scene.h;
        h.passTitle();
        const Circuit divider = h.program->circuit;
        bool placed = false, asked = false, formShown = false;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            if (!placed && terminal.textAt(8, 1, "Modify")) {
                // ResetCircuit at start-up emptied it: the divider again, edited.
                h.program->circuit = divider;
                h.program->flags.circuitChanged = true;
                h.program->screen.currentPathText = scene.dir.path().string() + "/";
                placed = true;
            }
            asked = asked || terminal.textAt(1, 25, "All changes Lost y/(n) ");
            // The sweep form opened by Analyse starts from the .ac line.
            formShown =
                formShown || (terminal.textAt(47, 10, "100") && terminal.textAt(47, 11, "2.1k") &&
                              terminal.textAt(51, 12, "20"));
        };
        h.terminal.pushKeys({'f', 'i', discard ? 'y' : 'n'});
        if (discard) {
            scene.typeName("lowpass.cir");
            h.terminal.pushKeys({'a', keys::kEsc});
        }
        h.terminal.pushKeys({'f', 'q', 'y'});
        EXPECT_EQ(h.run(), 0);
        EXPECT_TRUE(asked);
        EXPECT_EQ(formShown, discard);
        EXPECT_EQ(h.program->circuit.description, discard ? "Imported low-pass" : "Divider");
    }
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

constexpr char kDiodeNetlist[] = "Diode-loaded stage\n"
                                 "VIN in 0 DC 0 AC 1\n"
                                 "VCC vcc 0 5\n"
                                 "R1 vcc out 10k\n"
                                 "C1 in out 1u\n"
                                 "D1 out 0 dd\n"
                                 ".model dd d (is=1e-14 n=1\n"
                                 "+ cjo=2p)\n"
                                 ".print ac v(out)\n";

// A netlist with devices shows its operating point first, then the summary
// with what each device became; Esc at the pause stops the point's pages.
TEST(ImportNetlist, ANetlistWithDevicesShowsItsOperatingPointFirst) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "a key");
        ImportScene scene;
        WriteBytes(scene.dir / "diode.cir", kDiodeNetlist);
        bool pointShown = false;
        scene.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            pointShown = pointShown || (terminal.textAt(2, 3, "DC operating point") &&
                                        terminal.columnOf(25, "Press Any Key") != 0);
        };
        scene.typeName("diode.cir");
        scene.h.terminal.pushKey(escape ? keys::kEsc : ' ');
        ImportNetlistCommand(*scene.h.program);
        EXPECT_TRUE(pointShown);
        const Circuit& circuit = scene.h.program->circuit;
        EXPECT_EQ(circuit.description, "Diode-loaded stage");
        // R1 (VCC a short), C1, and the diode's conductance and capacitance.
        EXPECT_EQ(circuit.componentCount, 4);
        EXPECT_TRUE(scene.h.terminal.textAt(2, 3, "Diode-loaded stage"));
        bool device = false;
        for (int row = 3; row <= 20; ++row)
            device = device ||
                     scene.h.terminal.rowText(row).find("Device line 6: D1:") != std::string::npos;
        EXPECT_TRUE(device);
    }
}

} // namespace
} // namespace nodlux
