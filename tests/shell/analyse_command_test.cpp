#include "shell/commands.h"

#include "model/circuit_file.h"
#include "support/program_harness.h"

#include <gtest/gtest.h>

#include <numbers>
#include <variant>

namespace nodlux {
namespace {

using testing::ProgramHarness;

constexpr double kTwoPi = 2 * std::numbers::pi;

void Load(Program& p, const char* fixture) {
    p.circuit =
        std::get<Circuit>(ReadCircuitFile(std::filesystem::path(NODLUX_FIXTURES) / fixture));
}

TEST(AnalyseCommand, RefusesWithoutACircuit) {
    ProgramHarness h;
    bool seen = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        seen = seen ||
               t.rowContains(25, " No circuit Description...Please Enter or Load Circuit Details");
    };
    AnalyseCommand(*h.program);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(h.program->results.resultsAvailable);
}

TEST(AnalyseCommand, ProposesThePreviousSweepAndShowsProgressAndTables) {
    ProgramHarness h;
    Program& p = *h.program;
    DefineEntryForms(p);
    Load(p, "RC_LOWPASS.CIR"); // Impedances and ReturnLoss on
    p.sweep.startOmega = kTwoPi * 10;
    p.sweep.endOmega = kTwoPi * 100000;
    p.sweep.stepCount = 20;
    std::optional<MemoryTerminal> atEnd;
    int spaceBarWaits = 0;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        if (!atEnd && t.rowContains(1, "Transmission Results")) atEnd = t;
        spaceBarWaits += t.rowContains(25, "Press SpaceBar to continue");
    };
    // F10 accepts the proposed sweep; a key for each table pause.
    // F10 accepts the proposed sweep. Keys for the pauses: sample 20 of each
    // table, and "Press SpaceBar" (whose own wait takes a key first) twice.
    h.terminal.pushKey(keys::kF10);
    for (int i = 0; i < 7; ++i) h.terminal.pushKey(' ');
    AnalyseCommand(p);
    EXPECT_TRUE(p.results.resultsAvailable);
    EXPECT_EQ(p.results.pointCount, 21);
    EXPECT_NEAR(p.results.frequency[21], 100000, 1e-6);
    ASSERT_TRUE(atEnd);
    EXPECT_TRUE(h.terminal.rowContains(1, "Return Loss Results"));
    EXPECT_GT(spaceBarWaits, 0);
    // The run starts at the sweep of the previous one and keeps it.
    EXPECT_NEAR(p.sweep.startOmega, kTwoPi * 10, 1e-9);
}

TEST(AnalyseCommand, SweepAndProgressBoxesAndTheMonteCarloLine) {
    ProgramHarness h;
    Program& p = *h.program;
    DefineEntryForms(p);
    Load(p, "DIVIDER.CIR");
    p.circuit.settings.impedances = false;
    p.sweep.startOmega = kTwoPi * 100;
    p.sweep.endOmega = kTwoPi * 10000;
    p.sweep.stepCount = 2;
    std::optional<MemoryTerminal> first, last;
    h.terminal.onFlush = [&](const MemoryTerminal& t) {
        if (!t.rowContains(16, "Start Frequency = ") || !t.rowContains(20, "%")) return;
        if (!first) first = t;
        last = t;
    };
    // Three tolerance passes typed into the last field of the form.
    h.terminal.pushKeys({keys::kUp, keys::kBackspace, '3', keys::kF10});
    for (int i = 0; i < 2; ++i) h.terminal.pushKey(' ');
    AnalyseCommand(p);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->rowContains(14, "Log Sweep"));
    EXPECT_TRUE(first->rowContains(16, "Start Frequency = 100.0 Hz "));
    EXPECT_TRUE(first->rowContains(17, "End Frequency   = 10.00 KHz "));
    EXPECT_TRUE(first->rowContains(18, "Number of Steps = 2"));
    EXPECT_EQ(first->columnOf(20, " 0.0%"), 39);
    EXPECT_TRUE(first->rowContains(1, "Analysing Divider Circuit - Please Wait!"));
    EXPECT_EQ(last->columnOf(20, "100.0%"), 39);
    EXPECT_TRUE(last->rowContains(25, "Monte Carlo Run 3 of 3"));
    EXPECT_EQ(p.results.tolerancePasses, 3);
}

TEST(AnalyseCommand, EscInTheSweepFormRunsNothing) {
    ProgramHarness h;
    Program& p = *h.program;
    DefineEntryForms(p);
    Load(p, "DIVIDER.CIR");
    // A sweep that would run: Esc alone keeps it from running.
    p.sweep.startOmega = kTwoPi * 100;
    p.sweep.endOmega = kTwoPi * 10000;
    p.sweep.stepCount = 2;
    h.terminal.pushKey(keys::kEsc);
    AnalyseCommand(p);
    EXPECT_FALSE(p.results.resultsAvailable);
    EXPECT_NEAR(p.sweep.startOmega, kTwoPi * 100, 1e-9);
}

} // namespace
} // namespace nodlux
