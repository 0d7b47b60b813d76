/*
 * Checks the netlist export: the deck written, leaving by Esc, the question before a file is
 * replaced and the refusal without a circuit. The first three tests prepare the program with
 * HoldAllKinds, queue keys for the sweep form and the file-name prompt, and call the command
 * directly. The last goes through the File menu of the running program.
 */
#include "shell/commands.h"

#include "support/program_harness.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::TempDir;

// The sweep holds angular frequencies, so hertz are multiplied by this: 1 kHz is stored as about
// 6283 rad/s.
constexpr double kTwoPi = 2 * std::numbers::pi;

// ALL_KINDS.CIR in memory, its latest run from 1 kHz to 100 MHz in 40 steps,
// which the sweep form proposes; the file-name prompt proposes dir/ALL.
void HoldAllKinds(Program& p, const fs::path& dir) {
    p.circuit = std::get<Circuit>(ReadCircuitFile(testing::Fixture("ALL_KINDS.CIR")));
    p.sweep.startOmega = kTwoPi * 1e3;
    p.sweep.endOmega = kTwoPi * 100e6;
    p.sweep.stepCount = 40;
    // The name has no extension; the command adds it, and the tests look for ALL.SP.
    p.screen.currentPathText = (dir / "ALL").string();
    // The tests that use this helper call the command without h.run(), so the entry forms are
    // defined here.
    DefineEntryForms(p);
}

// The deck of the program's device models.
TEST(ExportNetlist, WritesTheDeckOfTheSweepTheFormConfirms) {
    // Circuit and sweep are the same in both cases, so the decks can differ only through the
    // device models.
    const struct {
        DeviceModels models;
        const char* deck;
    } cases[] = {
        {DeviceModels::Stored, "all_kinds.sp"},
        {DeviceModels::SinglePole, "all_kinds_single_pole.sp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        TempDir dir;
        ProgramHarness h;
        Program& p = *h.program;
        HoldAllKinds(p, dir.path());
        p.choices.models = c.models;
        h.terminal.pushKeys({keys::kF10, keys::kEnter}); // the proposed sweep and name
        std::string status;
        h.terminal.onRead = [&](const MemoryTerminal& t) {
            if (t.textAt(18, 25, "Netlist written to ")) status = t.rowText(25);
        };
        EXPECT_EQ(ExportNetlistCommand(p), LatestAnswer(true));
        // The comparison is byte for byte while the directory is a temporary one, so nothing of
        // its path may get into the deck.
        EXPECT_EQ(ReadBytes(dir / "ALL.SP"),
                  ReadBytes(std::string(NODLUX_TEST_DATA) + "/spice_export/" + c.deck));
        EXPECT_NE(status.find((dir / "ALL.SP").string()), std::string::npos) << status;
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    }
}

TEST(ExportNetlist, EscInTheSweepFormOrThePromptWritesNothing) {
    // One key leaves at the form, two leave at the prompt; the traced size tells which case
    // failed.
    const std::vector<int> cases[] = {{keys::kEsc}, {keys::kF10, keys::kEsc}};
    for (const auto& keys : cases) {
        SCOPED_TRACE(keys.size());
        TempDir dir;
        ProgramHarness h;
        Program& p = *h.program;
        HoldAllKinds(p, dir.path());
        const Circuit before = p.circuit;
        for (const int key : keys) h.terminal.pushKey(key);
        ExportNetlistCommand(p);
        EXPECT_TRUE(testing::DirectoryNames(dir.path()).empty());
        EXPECT_EQ(p.circuit.componentCount, before.componentCount);
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    }
}

TEST(ExportNetlist, AFileAlreadyThereIsReplacedOnlyAfterAYes) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "yes" : "no");
        TempDir dir;
        ProgramHarness h;
        Program& p = *h.program;
        HoldAllKinds(p, dir.path());
        testing::WriteBytes(dir / "ALL.SP", "* the user's own netlist\n");
        bool asked = false;
        h.terminal.onRead = [&](const MemoryTerminal& t) {
            asked = asked || t.textAt(24, 12, "File Already Exists, Overwrite? ");
        };
        h.terminal.pushKeys({keys::kF10, keys::kEnter, replace ? 'y' : 'n'});
        ExportNetlistCommand(p);
        EXPECT_TRUE(asked);
        // Answering N must leave the old text, so both sides are true; after Y the text must
        // differ, so both are false.
        EXPECT_EQ(ReadBytes(dir / "ALL.SP") == "* the user's own netlist\n", !replace);
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    }
}

TEST(ExportNetlist, TheFileMenuItemRefusesAnEmptyCircuit) {
    ProgramHarness h;
    h.passTitle();
    // Keys are needed here because the refusal is tested on the way from the menu item, with no
    // circuit loaded.
    h.terminal.pushKeys({'f', 'e'});
    bool refused = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        refused = refused || t.textAt(32, 25, "Nothing To Export");
    };
    h.run();
    EXPECT_TRUE(refused);
}

} // namespace
} // namespace nodlux
