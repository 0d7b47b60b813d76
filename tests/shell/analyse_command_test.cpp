/*
 * Runs the analyse command from a loaded circuit through the sweep form and the progress box to
 * the result tables, all against a scripted terminal. Each test queues its keys before the call,
 * and hooks on the terminal copy or inspect screens that are later overwritten. The sweep, the
 * circuit and the model choices are read from the program, so they are set up first; the outcome
 * is then read from its results. Two text helpers for the progress display are checked directly at
 * the end.
 */
#include "shell/commands.h"

#include "model/circuit_file.h"
#include "shell/analysis_texts.h"
#include "support/program_harness.h"
#include "text/trim.h"

#include <gtest/gtest.h>

#include <numbers>
#include <variant>

namespace nodlux {
namespace {

using testing::ProgramHarness;

// The sweep holds angular frequencies, so limits in hertz are multiplied by this; the results'
// frequencies are in hertz.
constexpr double kTwoPi = 2 * std::numbers::pi;

// Replaces the whole circuit, settings included, so changes to settings must follow it. If the
// file does not read as a circuit, std::get throws and the test fails at once.
void Load(Program& program, const char* fixture) {
    program.circuit =
        std::get<Circuit>(ReadCircuitFile(std::filesystem::path(NODLUX_FIXTURES) / fixture));
}

// The divider ready to run without its impedances, the sweep proposed 100 Hz
// to 10 kHz in two steps.
void LoadDividerSweep(Program& program) {
    DefineEntryForms(program);
    Load(program, "DIVIDER.CIR");
    program.circuit.settings.impedances = false;
    program.sweep.startOmega = kTwoPi * 100;
    program.sweep.endOmega = kTwoPi * 10000;
    program.sweep.stepCount = 2;
}

TEST(AnalyseCommand, RefusesWithoutACircuit) {
    ProgramHarness h;
    bool seen = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        seen = seen || terminal.textAt(
                           9, 25, " No circuit Description...Please Enter or Load Circuit Details");
    };
    AnalyseCommand(*h.program);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(h.program->results.resultsAvailable);
}

TEST(AnalyseCommand, ProposesThePreviousSweepAndShowsProgressAndTables) {
    ProgramHarness h;
    Program& program = *h.program;
    DefineEntryForms(program);
    Load(program, "RC_LOWPASS.CIR"); // Impedances and ReturnLoss on
    program.sweep.startOmega = kTwoPi * 10;
    program.sweep.endOmega = kTwoPi * 100000;
    program.sweep.stepCount = 20;
    std::optional<MemoryTerminal> atEnd;
    int spaceBarWaits = 0;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // Keeps a copy of the first screen with this title, because the second table has replaced
        // it by the time the command returns.
        if (!atEnd && terminal.textAt(25, 1, "Transmission Results")) atEnd = terminal;
        spaceBarWaits += terminal.textAt(20, 25, "Press SpaceBar to continue");
    };
    // F10 accepts the proposed sweep. A key for the second page of each
    // table, and one typed after each "Press SpaceBar" appeared.
    h.terminal.pushKey(keys::kF10);
    h.terminal.pushPause(200); // keys typed during the run would be dropped
    h.terminal.pushKey(' ');
    for (int table = 0; table < 2; ++table) {
        h.terminal.pushPause(200);
        h.terminal.pushKeys({' ', ' '});
    }
    AnalyseCommand(program);
    EXPECT_TRUE(program.results.resultsAvailable);
    // Twenty steps have 21 points, both ends included. They are counted from 1, so index 21 is the
    // last.
    EXPECT_EQ(program.results.pointCount, 21);
    EXPECT_NEAR(program.results.frequency[21], 100000, 1e-6);
    ASSERT_TRUE(atEnd);
    EXPECT_TRUE(h.terminal.textAt(25, 1, "Return Loss Results"));
    EXPECT_GT(spaceBarWaits, 0);
    // The run starts at the sweep of the previous one and keeps it.
    EXPECT_NEAR(program.sweep.startOmega, kTwoPi * 10, 1e-9);
}

TEST(AnalyseCommand, SweepAndProgressBoxesAndTheMonteCarloLine) {
    ProgramHarness h;
    Program& program = *h.program;
    LoadDividerSweep(program);
    std::optional<MemoryTerminal> first, last;
    // Progress is drawn while the run is computing and not waiting for keys, so the screens are
    // taken as they are flushed. The first and last that hold both the sweep box and a percentage
    // are kept.
    h.terminal.onFlush = [&](const MemoryTerminal& terminal) {
        if (!terminal.textAt(24, 16, "Start Frequency = ") || !terminal.rowContains(20, "%"))
            return;
        if (!first) first = terminal;
        last = terminal;
    };
    // Three tolerance passes typed into the last field of the form.
    h.terminal.pushKeys({keys::kUp, keys::kBackspace, '3', keys::kF10});
    h.terminal.pushPause(200); // after the run: the pause between the limits
    for (int i = 0; i < 2; ++i) h.terminal.pushKey(' ');
    AnalyseCommand(program);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->textAt(36, 14, "Log Sweep"));
    EXPECT_TRUE(first->textAt(24, 16, "Start Frequency = 100.0 Hz "));
    EXPECT_TRUE(first->textAt(24, 17, "End Frequency   = 10.00 KHz "));
    EXPECT_TRUE(first->textAt(24, 18, "Number of Steps = 2"));
    // Both " 0.0%" and "100.0%" start in column 39: the blank in front of the short text holds the
    // place of a digit.
    EXPECT_EQ(first->columnOf(20, " 0.0%"), 39);
    EXPECT_TRUE(first->textAt(15, 1, "Analysing Divider Circuit - Please Wait!"));
    EXPECT_EQ(last->columnOf(20, "100.0%"), 39);
    EXPECT_TRUE(last->textAt(29, 25, "Monte Carlo Run 3 of 3"));
    EXPECT_EQ(program.results.tolerancePasses, 3);
}

TEST(AnalyseCommand, RunsUnderTheProgramsChoicesAndTheTitleNamesThem) {
    const struct {
        ModelChoices choices;
        const char* title;
    } cases[] = {
        {{}, "Transmission Results"},
        {{DeviceModels::SinglePole, ToleranceDraws::PerCircuit},
         "Transmission Results - Single pole, Per circuit"},
    };
    for (const auto& c : cases) {
        ProgramHarness h;
        Program& program = *h.program;
        LoadDividerSweep(program);
        program.choices = c.choices;
        h.terminal.pushKey(keys::kF10);
        AnalyseCommand(program);
        // The results carry the choices they were computed with. With the default choices the
        // title has no suffix.
        EXPECT_EQ(program.results.choices, c.choices);
        // Takes the first 67 columns, so that whatever stands further right in the row stays out
        // of the comparison, and trims the padding.
        EXPECT_EQ(Trimmed(h.terminal.rowText(1).substr(0, 67)), c.title);
        EXPECT_TRUE(h.terminal.textAt(2, 3, "Frequency(Hz)")) << h.terminal.rowText(3);
    }
}

TEST(AnalyseCommand, TheFirstProposalHasAStepCountTheFormAccepts) {
    ProgramHarness h;
    Program& program = *h.program;
    DefineEntryForms(program);
    Load(program, "DIVIDER.CIR"); // no run yet: no sweep to propose
    program.circuit.settings.impedances = false;
    std::optional<MemoryTerminal> form;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // Keeps the form as it first appears, before typing can alter what it proposes.
        if (!form && terminal.rowContains(12, "No of Frequency Steps:")) form = terminal;
    };
    // The frequencies typed, the proposed count confirmed as it stands.
    h.terminal.pushText("100");
    h.terminal.pushKey(keys::kTab);
    h.terminal.pushText("10K");
    h.terminal.pushKey(keys::kF10);
    for (int page = 0; page < 8; ++page) {
        h.terminal.pushPause(200);
        h.terminal.pushKey(keys::kEsc);
    }
    AnalyseCommand(program);
    ASSERT_TRUE(form);
    // The count's field is six cells wide, so 100 is followed by three blanks; regionText ends the
    // row with a newline.
    EXPECT_EQ(form->regionText(51, 12, 56, 12), "100   \n");
    EXPECT_EQ(h.terminal.bells(), 0);
    EXPECT_TRUE(program.results.resultsAvailable);
    // The proposed 100 steps were taken as they stood, which makes 101 points.
    EXPECT_EQ(program.results.pointCount, 101);
}

TEST(AnalyseCommand, EscInTheSweepFormRunsNothing) {
    ProgramHarness h;
    Program& program = *h.program;
    // A sweep that would run: Esc alone keeps it from running.
    LoadDividerSweep(program);
    h.terminal.pushKey(keys::kEsc);
    AnalyseCommand(program);
    EXPECT_FALSE(program.results.resultsAvailable);
    // Leaving the form also leaves the stored sweep as it was, ready to be proposed again.
    EXPECT_NEAR(program.sweep.startOmega, kTwoPi * 100, 1e-9);
}

TEST(MonteCarloRunText, PassNumberAndCount) {
    EXPECT_EQ(MonteCarloRunText(1, 3), "Monte Carlo Run 1 of 3");
    EXPECT_EQ(MonteCarloRunText(32767, 32767), "Monte Carlo Run 32767 of 32767");
}

// The text is padded on the left to five characters, so 0 gives " 0.0%" while 100 needs six.
// Rounding can use up the blank: 9.96 becomes "10.0%". The double nearest to 5.55 lies slightly
// below it, which is why " 5.5%" is expected and not 5.6.
TEST(ProgressText, OneDecimalAndAtLeastFiveCharacters) {
    const struct {
        double percent;
        const char* text;
    } cases[] = {{0, " 0.0%"}, {5.55, " 5.5%"}, {9.96, "10.0%"}, {50, "50.0%"}, {100, "100.0%"}};
    for (const auto& c : cases) EXPECT_EQ(ProgressText(c.percent), c.text) << c.percent;
}

} // namespace
} // namespace nodlux
