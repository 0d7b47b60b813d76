/*
 * Runs whole circuits through the analysis and checks what ends up in the ResultStore, the
 * RandomStream and the observer callbacks. SweepCheck and CheckCircuitForAnalysis are tested
 * first, since a run they refuse must leave both store and stream as they were. The later tests
 * build a circuit, call RunAnalysis and compare points 1 to pointCount with hand-worked values.
 * Random draws are checked by replaying the expected number of them on a second stream and
 * comparing seeds, so an added or dropped draw in the run shows up here. Several tests reuse one
 * store on purpose, to show what a later run overwrites and what it leaves.
 */
#include "analysis/analysis_run.h"

#include "analysis/quantities.h"
#include "analysis/stamps.h"
#include "output/result_tables.h"
#include "shell/analysis_texts.h"
#include "support/circuit_builder.h"
#include "support/recording_sink.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::Sweep;

// Two equal resistors from node 1 through node 2 to ground, so the expected gain is one half and
// the input impedance 2000 ohms at each frequency. Impedances are switched on, so a test that
// wants them off must clear the setting itself.
Circuit Divider() {
    return CircuitBuilder()
        .resistor("R1", 1000, 1, 2)
        .resistor("R2", 1000, 2, 0)
        .impedances()
        .build();
}

// Every array of the store, indexes 1 to 101.
std::vector<const PointArray*> AllArrays(const ResultStore& store) {
    // The pointers lead into the caller's store and hold only while it lives. The list is kept by
    // hand: the frequency array plus both limits of eleven pairs makes 23 arrays, and a pair added
    // to the store is not examined until it is named here.
    std::vector<const PointArray*> arrays{&store.frequency};
    for (const LimitPair* pair :
         {&store.magnitude, &store.phase, &store.delay, &store.zinP, &store.zinQ, &store.zoutP,
          &store.zoutQ, &store.inputRl, &store.outputRl, &store.inputVswr, &store.outputVswr}) {
        arrays.push_back(&pair->upper);
        arrays.push_back(&pair->lower);
    }
    return arrays;
}

TEST(SweepCheck, AcceptsWhatTheFormAcceptsAndRefusesTheRest) {
    // Neighbouring rows mark the edges of what is accepted: 1 step is refused and 2 pass, 100000
    // steps pass and 100001 are refused, 0 passes are refused and 32767 are accepted. A start of 0
    // is fine for a linear sweep but not for a logarithmic one, where multiplying 0 by any ratio
    // would never leave 0.
    const struct {
        SweepKind kind;
        double start, end;
        int steps, passes;
        bool accepted;
    } cases[] = {
        {SweepKind::Linear, 1000, 1000, 10, 1, false},
        {SweepKind::Linear, 1000, 1001, 10, 1, true},
        {SweepKind::Linear, 0, 1000, 10, 1, true},
        // A logarithmic sweep needs no more than an end above its start.
        {SweepKind::Logarithmic, 100, 100, 10, 1, false},
        {SweepKind::Logarithmic, 100, 99, 10, 1, false},
        {SweepKind::Logarithmic, 100, 100.001, 10, 1, true},
        {SweepKind::Logarithmic, 100, 1000, 10, 1, true},
        {SweepKind::Logarithmic, 0, 1000, 10, 1, false},
        {SweepKind::Logarithmic, -100, -50, 10, 1, false},
        {SweepKind::Logarithmic, 100, 1e4, 1, 1, false},
        {SweepKind::Logarithmic, 100, 1e4, 2, 1, true},
        {SweepKind::Logarithmic, 100, 1e4, 100, 1, true},
        {SweepKind::Logarithmic, 100, 1e4, 101, 1, true},
        {SweepKind::Linear, 100, 1e4, 100000, 1, true},
        {SweepKind::Logarithmic, 100, 1e4, 100001, 1, false},
        {SweepKind::Logarithmic, 100, 1e4, 10, 0, false},
        {SweepKind::Logarithmic, 100, 1e4, 10, 32767, true},
    };
    for (const auto& c : cases) {
        const auto refusal = SweepCheck(Sweep(c.start, c.end, c.steps, c.passes), c.kind);
        EXPECT_EQ(!refusal.has_value(), c.accepted)
            << c.start << ".." << c.end << " steps " << c.steps << " passes " << c.passes;
        // A refusal is recognised by the optional holding a value, and it must also bring a text.
        if (refusal) {
            EXPECT_FALSE(refusal->empty());
        }
    }
}

TEST(CheckCircuit, RefusesWhatWouldDivideByZeroNamingComponentAndValue) {
    // The text is a fragment searched for anywhere in the refusal, so a row fixes only the part
    // that matters to it. Components are numbered from 1 in the order they were added, which makes
    // R2 in the second row component 2.
    const struct {
        const char* what;
        Circuit circuit;
        const char* text; // expected in the refusal; null when accepted
    } cases[] = {
        {"empty", Circuit(), "the circuit has no nodes"},
        {"resistor 0", CircuitBuilder().resistor("R1", 1, 1, 2).resistor("R2", 0, 2, 0).build(),
         "component 2 (R2) has Value = 0"},
        {"capacitor 0", CircuitBuilder().capacitor("C7", 0, 1, 2).build(),
         "component 1 (C7) has Value = 0"},
        {"inductor 0", CircuitBuilder().inductor("L1", 0, 1, 2).build(), "(L1) has Value = 0"},
        {"hie 0", CircuitBuilder().transistor("Q1", 100, 0, 1e-5, 1e9, 1, 1, 2, 0).build(),
         "(Q1) has hie = 0"},
        {"hoe 0", CircuitBuilder().transistor("Q1", 100, 2e3, 0, 1e9, 1, 1, 2, 0).build(),
         "(Q1) has hoe = 0"},
        {"omegaT 0", CircuitBuilder().transistor("Q1", 100, 2e3, 1e-5, 0, 1, 1, 2, 0).build(),
         "(Q1) has fT = 0"},
        {"rin 0", CircuitBuilder().opamp("U1", 0, 75, 1e5, 6e6, 0, 1, 2).build(),
         "(U1) has Input Impedance = 0"},
        {"rout 0", CircuitBuilder().opamp("U1", 1e6, 0, 1e5, 6e6, 0, 1, 2).build(),
         "(U1) has Output Impedance = 0"},
        {"gbw 0", CircuitBuilder().opamp("U1", 1e6, 75, 1e5, 0, 0, 1, 2).build(),
         "(U1) has Gain BandWidth = 0"},
        {"z0 0", CircuitBuilder().line("T1", 10, 0, 1, 1, 2).build(), "(T1) has Zo = 0"},
        {"er negative", CircuitBuilder().line("T1", 10, 50, -2, 1, 2).build(), "(T1) has Er = -2"},
        {"generator 0", CircuitBuilder().resistor("R1", 1, 1, 2).generator(0).build(),
         "generator reference"},
        {"load 0", CircuitBuilder().resistor("R1", 1, 1, 2).load(0).build(), "load reference"},
        {"output node 0", CircuitBuilder().resistor("R1", 1, 1, 2).output(0).build(),
         "output node 0"},
        {"fine", Divider(), nullptr},
        {"purely reactive reference", CircuitBuilder().resistor("R1", 1, 1, 2).load(0, 50).build(),
         nullptr},
        {"zero ignored when deleted",
         [] {
             // The deletion is made on the built circuit, hence the lambda. Component 2 is R2,
             // whose 0 ohms gets the circuit refused in the "resistor 0" row; once marked deleted
             // it must no longer count.
             Circuit circuit =
                 CircuitBuilder().resistor("R1", 1, 1, 2).resistor("R2", 0, 2, 0).build();
             circuit.markDeleted(2);
             return circuit;
         }(),
         nullptr},
        {"zero gain and current are fine",
         CircuitBuilder()
             .resistor("R1", 1, 1, 2)
             .source("G1", 0, 2, 0, 1, 0)
             .fet("J1", 0, 0, 0, 1, 2, 0)
             .build(),
         nullptr},
    };
    for (const auto& c : cases) {
        const auto refusal = CheckCircuitForAnalysis(c.circuit);
        if (!c.text) {
            EXPECT_FALSE(refusal.has_value()) << c.what << ": " << refusal.value_or("");
            continue;
        }
        // This has to be an ASSERT, because the next check dereferences the optional.
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_NE(refusal->find(c.text), std::string::npos) << c.what << ": " << *refusal;
        // A refused run changes nothing.
        ResultStore store;
        // A new stream stands at seed 0, so finding 0 again after the refused run shows that the
        // refusal came before any draw had moved the seed.
        RandomStream stream;
        EXPECT_FALSE(RunAnalysis(c.circuit, Sweep(100, 1e4, 2), stream, store)) << c.what;
        EXPECT_EQ(stream.seed(), 0u);
        EXPECT_FALSE(store.resultsAvailable);
    }
}

TEST(RunAnalysis, FrequencyPointsOfLogAndLinearSweeps) {
    ResultStore store;
    RandomStream stream;
    // Two steps give three points, and from 100 to 1e4 each step multiplies by the square root of
    // 100, which is 10.
    ASSERT_TRUE(RunAnalysis(Divider(), Sweep(100, 1e4, 2), stream, store));
    EXPECT_EQ(store.pointCount, 3);
    EXPECT_NEAR(store.frequency[1], 100, 1e-9);
    EXPECT_NEAR(store.frequency[2], 1000, 1e-9);
    EXPECT_NEAR(store.frequency[3], 1e4, 1e-8);

    // The first run shows that a built circuit sweeps logarithmically unless told otherwise, so
    // the linear kind is set on a copy. Four steps over 1000 Hz are 250 Hz apart.
    Circuit linear = Divider();
    linear.settings.sweep = SweepKind::Linear;
    ASSERT_TRUE(RunAnalysis(linear, Sweep(1000, 2000, 4), stream, store));
    EXPECT_EQ(store.pointCount, 5);
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(store.frequency[k], 1000 + 250 * (k - 1), 1e-9);
    // The earlier run's points above the new count stay: none here, but a
    // shorter run after a longer one leaves the tail alone.
    ASSERT_TRUE(RunAnalysis(linear, Sweep(1000, 2000, 2), stream, store));
    EXPECT_EQ(store.pointCount, 3);
    // Point 4 still holds 1000 + 3 * 250 = 1750 from the five-point run, since the three-point run
    // wrote only points 1 to 3. Readers of the store must therefore stop at pointCount.
    EXPECT_NEAR(store.frequency[4], 1750, 1e-9);
}

TEST(RunAnalysis, DividerResultsAndOnePassLimitsAreEqual) {
    ResultStore store;
    RandomStream stream;
    ASSERT_TRUE(RunAnalysis(Divider(), Sweep(100, 1e4, 10), stream, store));
    EXPECT_TRUE(store.resultsAvailable);
    EXPECT_FALSE(store.overflowFlag);
    EXPECT_EQ(store.tolerancePasses, 1);
    for (int k = 1; k <= 11; ++k) {
        // Half the voltage is 20 log10(0.5) = -6.0206 dB.
        EXPECT_NEAR(store.magnitude.upper[k], -6.0206, 1e-4);
        EXPECT_NEAR(store.zinP.upper[k], 2000, 0.2);
        // The comparison is exact, with no tolerance: after a single pass the upper and lower
        // limit of a point must be the very same number.
        for (const LimitPair* pair : {&store.magnitude, &store.phase, &store.delay, &store.zinP,
                                      &store.zinQ, &store.zoutP, &store.zoutQ})
            EXPECT_EQ(pair->upper[k], pair->lower[k]);
    }
    // One ignored draw per point, nothing else.
    RandomStream replay;
    // Ten steps make eleven points, hence eleven draws. The drawn values are dropped, as only the
    // seed they lead to is compared.
    for (int i = 0; i < 11; ++i) replay.DrawInteger(100);
    EXPECT_EQ(stream.seed(), replay.seed());
}

TEST(RunAnalysis, RcLowPassHasNegativeDelays) {
    ResultStore store;
    RandomStream stream;
    const Circuit lowPass =
        CircuitBuilder().resistor("R1", 1e3, 1, 2).capacitor("C1", 1e-7, 2, 0).build();
    ASSERT_TRUE(RunAnalysis(lowPass, Sweep(10, 1e5, 20), stream, store));
    // The corner of 1 kohm and 0.1 uF is near 1.6 kHz, inside the sweep, and the phase falls all
    // the way from 0 towards -90 degrees. The stored delay takes the sign of that slope, so a
    // lagging circuit gives negative values. Point 1, which has no point before it, is left out.
    for (int k = 2; k <= 21; ++k) EXPECT_LT(store.delay.upper[k], 0) << k;
}

TEST(RunAnalysis, OutputNotConnectedIsUndefinedEverywhere) {
    // Node 1 sees only R1 and node 2 only C1, so no signal crosses between them. The whole point
    // then counts as undefined: even zinP gets the marker, although R1 alone would present 1 kohm
    // at the input.
    const Circuit open =
        CircuitBuilder().resistor("R1", 1e3, 1, 0).capacitor("C1", 1e-6, 2, 0).returnLoss().build();
    ResultStore store;
    RandomStream stream;
    ASSERT_TRUE(RunAnalysis(open, Sweep(100, 1e4, 4), stream, store));
    EXPECT_TRUE(store.overflowFlag);
    for (int k = 1; k <= 5; ++k) {
        for (const LimitPair* pair : {&store.magnitude, &store.phase, &store.delay, &store.zinP,
                                      &store.zoutP, &store.inputRl, &store.inputVswr})
            EXPECT_EQ(pair->upper[k], kOverflowMarker);
    }
    // A later defined run clears the flag.
    ASSERT_TRUE(RunAnalysis(Divider(), Sweep(100, 1e4, 4), stream, store));
    EXPECT_FALSE(store.overflowFlag);
}

TEST(RunAnalysis, ToleranceRunDrawsInOrderAndKeepsUpperAboveLower) {
    // 1k 10 % resistor divider: a pass draws 1 ignored + 2 per point, then
    // one ignored draw after the pass.
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 2, 10)
                                .resistor("R2", 1e3, 2, 0, 10)
                                .impedances()
                                .build();
    ResultStore store;
    RandomStream stream;
    std::vector<std::pair<int, int>> passes;
    AnalysisObserver observer;
    observer.passStarted = [&](int pass, int of) { passes.emplace_back(pass, of); };
    ASSERT_TRUE(RunAnalysis(circuit, Sweep(100, 1e4, 4, 3), stream, store, observer));
    EXPECT_EQ(passes, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    RandomStream replay;
    // Three passes of five points with three draws each, plus one draw after each pass, come to 3
    // * (15 + 1) = 48. Any change to the order or number of draws changes the values later
    // components get from the same seed.
    for (int i = 0; i < 3 * (5 * 3 + 1); ++i) replay.DrawInteger(100);
    EXPECT_EQ(stream.seed(), replay.seed());
    EXPECT_EQ(store.tolerancePasses, 3);
    // Upper >= lower would also hold if the tolerances had no effect, so at least one point must
    // show a real gap.
    bool someSpread = false;
    for (int k = 1; k <= 5; ++k) {
        for (const LimitPair* pair : {&store.magnitude, &store.phase, &store.delay, &store.zinP,
                                      &store.zinQ, &store.zoutP, &store.zoutQ})
            EXPECT_GE(pair->upper[k], pair->lower[k]);
        someSpread = someSpread || store.magnitude.upper[k] > store.magnitude.lower[k];
        // R1 and R2 between 900 and 1098 ohms.
        EXPECT_GE(store.zinP.lower[k], 1800 * 0.9999);
        // The input impedance is the sum of the two resistors, so its extremes are 2 * 900 = 1800
        // and 2 * 1098 = 2196 ohms. The factors 0.9999 and 1.0001 leave room for the load and for
        // rounding.
        EXPECT_LE(store.zinP.upper[k], 2196 * 1.0001);
    }
    EXPECT_TRUE(someSpread);
}

TEST(RunAnalysis, ProgressRisesToOneHundredPercent) {
    // The last case makes 101 * 328 = 33128 progress calls, more than a signed 16-bit counter can
    // hold.
    const struct { int steps, passes; } cases[] = {{10, 1}, {10, 3}, {100, 328}};
    for (const auto& c : cases) {
        std::vector<double> seen;
        AnalysisObserver observer;
        observer.progress = [&](double percent) { seen.push_back(percent); };
        ResultStore store;
        RandomStream stream;
        const Circuit circuit = CircuitBuilder().resistor("R1", 1e3, 1, 2).build();
        ASSERT_TRUE(
            RunAnalysis(circuit, Sweep(100, 1e4, c.steps, c.passes), stream, store, observer));
        // The observer is called once for each point of each pass, for example 11 * 3 = 33 times
        // in the second case. The size is asserted before front, back and the fixed indexes below
        // are used.
        ASSERT_EQ(seen.size(), static_cast<std::size_t>((c.steps + 1) * c.passes));
        EXPECT_EQ(ProgressText(seen.front()), " 0.0%");
        EXPECT_EQ(ProgressText(seen.back()), "100.0%");
        // Equal neighbours are allowed, so the first point of a pass may repeat the percentage on
        // which the pass before it ended. The ASSERT stops at the first drop instead of reporting
        // thousands.
        for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_GE(seen[i], seen[i - 1]) << i;
        if (c.passes == 1) {
            // Progress counts steps and not points: the sixth point lies 5 of 10 steps along.
            EXPECT_EQ(ProgressText(seen[5]), "50.0%");
        }
        if (c.passes == 3) {
            // The last point of the first pass has covered 10 of 30 steps, which is 33.3 %. A
            // count by points would give another figure.
            EXPECT_EQ(ProgressText(seen[10]), "33.3%");
        }
    }
}

TEST(RunAnalysis, ReturnLossAndCartesianAfterTheLastPass) {
    Circuit circuit = CircuitBuilder()
                          .resistor("R1", 50, 1, 2)
                          .resistor("R2", 50, 2, 0)
                          .generator(100)
                          .load(50)
                          .returnLoss()
                          .cartesian()
                          .build();
    ResultStore store;
    RandomStream stream;
    // The reflection is (100 - 75) / (100 + 75) = 1/7 in size, so the standing wave ratio is (8/7)
    // / (6/7) = 4/3. Return loss and the cartesian form are both requested, so the ratio must come
    // out right although the impedances are converted too.
    ASSERT_TRUE(RunAnalysis(circuit, Sweep(100, 1e4, 2), stream, store));
    // Zin = 50 + 50 || 50 = 75 ohm against 100: rho = 1/7.
    EXPECT_NEAR(store.inputVswr.upper[1], (1 + 1.0 / 7) / (1 - 1.0 / 7), 1e-6);
    EXPECT_NEAR(store.zinP.upper[1], 75, 1e-4); // the real part after the conversion
    EXPECT_NEAR(store.zinQ.upper[1], 0, 1e-4);
}

TEST(RunAnalysis, AwkwardCircuitsKeepTheStoreAndTablesFinite) {
    // Each leads a division by zero or an overflow somewhere on the way: the
    // store holds only finite numbers and the tables print them.
    struct Case {
        const char* what;
        Circuit circuit;
        SweepSettings sweep;
        // True when the run must set overflowFlag. Such points still have to pass the finiteness
        // check, so the marker stored for them must itself be a finite number.
        bool undefinedPoints;
    };
    Circuit atZero = CircuitBuilder()
                         .inductor("L1", 1e-3, 1, 2)
                         .inductor("L2", 1e-3, 2, 0)
                         .line("T1", 100, 50, 1, 1, 3)
                         .resistor("R3", 50, 3, 0)
                         .returnLoss()
                         .build();
    // A start of 0 Hz is accepted only in a linear sweep. At that frequency the inductors have no
    // reactance and the line no electrical length, so their admittances cannot be formed by plain
    // division.
    atZero.settings.sweep = SweepKind::Linear;
    // In the first row the -1000 ohm resistor and the 1000 ohm load cancel at node 2, so the gain
    // has a zero divisor. A 100 % tolerance can bring a resistor down to 0 ohms. The matched input
    // has no reflection whose logarithm could be taken, and the reactive output reflects
    // everything. C1 and C2 cancel at node 3, which must be eliminated. The line meets sin = 0 at
    // each half wavelength, 1.5e8 Hz apart. Only the first row leaves points undefined.
    const Case cases[] = {
        {"Y22 = -YL", CircuitBuilder().resistor("R1", -1000, 1, 2).load(1000).returnLoss().build(),
         Sweep(100, 1e4, 4), true},
        {"100 % resistors",
         CircuitBuilder()
             .resistor("R1", 1000, 1, 2, 100)
             .resistor("R2", 1000, 2, 0, 100)
             .inductor("L1", 1e-3, 2, 0, 100)
             .returnLoss()
             .build(),
         Sweep(100, 1e4, 100, 20), false},
        {"matched input, purely reactive output",
         CircuitBuilder()
             .resistor("R1", 50, 1, 0)
             .source("G1", 0.01, 2, 0, 1, 0)
             .capacitor("C2", 1e-9, 2, 0)
             .generator(50)
             .load(50)
             .returnLoss()
             .build(),
         Sweep(100, 1e4, 4), false},
        {"inductors and a line at 0 Hz", atZero, Sweep(0, 1e4, 4), false},
        {"pivot exactly zero at a connected node",
         CircuitBuilder()
             .capacitor("C1", 1e-9, 1, 3)
             .capacitor("C2", -1e-9, 3, 0)
             .resistor("R1", 1e3, 1, 2)
             .resistor("R2", 1e3, 2, 0)
             .returnLoss()
             .build(),
         Sweep(100, 1e4, 4), false},
        {"line of 1 m at 0, 1/2, 1, 3/2 and 2 wavelengths",
         CircuitBuilder().line("T1", 100, 50, 1, 1, 2).load(50).returnLoss().linear().build(),
         Sweep(0, 6e8, 4), false},
    };
    for (const Case& c : cases) {
        ResultStore store;
        RandomStream stream;
        ASSERT_TRUE(RunAnalysis(c.circuit, c.sweep, stream, store)) << c.what;
        for (const PointArray* array : AllArrays(store))
            for (int k = 1; k <= store.pointCount; ++k)
                ASSERT_TRUE(std::isfinite((*array)[static_cast<std::size_t>(k)]))
                    << c.what << " at " << k;
        EXPECT_EQ(store.overflowFlag, c.undefinedPoints) << c.what;
        testing::RecordingSink sink;
        WriteResultsFileBody(sink, store, c.circuit.settings, c.what);
        // The search is case-sensitive, hence both spellings. The case name is handed to the
        // writer as well, so a new name should not contain one of these fragments itself.
        for (const char* bad : {"nan", "inf", "NAN", "INF"})
            EXPECT_EQ(sink.text().find(bad), std::string::npos) << c.what << "\n" << sink.text();
    }
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

// Returns the phase at the first point, 1 mHz, where the reactances of the devices tested hardly
// count. Two steps are the fewest SweepCheck accepts. The run is checked with EXPECT because
// ASSERT cannot be used in a function that returns a value.
double LowFrequencyPhase(const Circuit& circuit, double* magnitudeDb = nullptr) {
    ResultStore store;
    RandomStream stream;
    EXPECT_TRUE(RunAnalysis(circuit, Sweep(1e-3, 1, 2), stream, store));
    if (magnitudeDb) *magnitudeDb = store.magnitude.upper[1];
    return store.phase.upper[1];
}

TEST(RunAnalysis, ActiveDevicesGainAndSign) {
    // Opamp with + at node 1, - at ground: gain about the open-loop gain, in
    // phase; with the inputs exchanged, inverted.
    double db = 0;
    // The gain of 1e5 is 100 dB, and with a gain-bandwidth of 1 MHz it starts to fall near 10 Hz,
    // four decades above the point read.
    const double gain = 1e5, gbw = 2 * M_PI * 1e6;
    EXPECT_NEAR(
        LowFrequencyPhase(CircuitBuilder().opamp("U1", 1e6, 75, gain, gbw, 0, 1, 2).build(), &db),
        0, 0.01);
    EXPECT_NEAR(db, 100, 0.01);
    // Inversion may be reported as +180 or -180 degrees, which are the same phase, so the absolute
    // value is compared here and below.
    EXPECT_NEAR(std::fabs(LowFrequencyPhase(
                    CircuitBuilder().opamp("U1", 1e6, 75, gain, gbw, 1, 0, 2).build())),
                180, 0.01);
    // Common-emitter stage and common-source stage invert.
    EXPECT_NEAR(std::fabs(LowFrequencyPhase(
                    CircuitBuilder()
                        .transistor("Q1", 100, 2e3, 1e-5, 2 * M_PI * 250e6, 1, 1, 2, 0)
                        .resistor("RC", 1e3, 2, 0)
                        .build())),
                180, 0.01);
    EXPECT_NEAR(std::fabs(LowFrequencyPhase(CircuitBuilder()
                                                .fet("J1", 10e-3, 5e-12, 2e-12, 1, 2, 0)
                                                .resistor("RD", 1e3, 2, 0)
                                                .build(),
                                            &db)),
                180, 0.01);
    EXPECT_NEAR(db, 20, 0.01); // gm RD = 10
}

TEST(RunAnalysis, OutputNodeOneIsDrivenThroughNodeTwo) {
    // The generator drives the circuit's node 2 and the output is node 1.
    double db = 0;
    // Only the magnitude is wanted, so the returned phase is dropped. R1 and R2 divide by 3k / (1k
    // + 3k) = 0.75, about -2.5 dB.
    LowFrequencyPhase(
        CircuitBuilder().resistor("R1", 1e3, 2, 1).resistor("R2", 3e3, 1, 0).output(1).build(),
        &db);
    EXPECT_NEAR(db, 20 * std::log10(0.75), 1e-4);
}

TEST(RunAnalysis, ImpedanceArraysAreWrittenEvenWhenImpedancesAreOff) {
    ResultStore store;
    // The 7 serves as a trace: slots the run writes lose it and the rest keep it. Four steps write
    // points 1 to 5 with 0, and slot 6 must still hold 7.
    std::fill(store.zinP.upper.begin(), store.zinP.upper.end(), 7);
    RandomStream stream;
    Circuit circuit = Divider();
    circuit.settings.impedances = false;
    ASSERT_TRUE(RunAnalysis(circuit, Sweep(100, 1e4, 4), stream, store));
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(store.zinP.upper[k], 0) << k;
    EXPECT_EQ(store.zinP.upper[6], 7);
}

TEST(RunAnalysis, SinglePassKeepsTheReducedTwoPortOfEveryPoint) {
    // A node to eliminate, frequency-dependent entries, and references that
    // a Config change after the run must not alter in the store.
    const Circuit c = CircuitBuilder()
                          .resistor("R1", 1e3, 1, 3)
                          .capacitor("C1", 1e-7, 3, 0)
                          .inductor("L1", 1e-3, 3, 2)
                          .resistor("R2", 2e3, 2, 0)
                          .generator(50, 5)
                          .load(600)
                          .build();
    const SweepSettings sweep = Sweep(10, 1e5, 7);
    RunOptions dense;
    dense.denseReference = true;
    // The default options and the dense reference must both store exactly the two-ports worked out
    // below.
    for (const RunOptions& options : {RunOptions{}, dense}) {
        ResultStore store;
        RandomStream stream;
        ASSERT_TRUE(RunAnalysis(c, sweep, stream, store, {}, options));
        ASSERT_TRUE(store.twoPortsStored);
        EXPECT_EQ(store.references, c.references);
        // The omegas as the run steps through them, each point reduced anew.
        const SweepPlan plan = PlanSweep(sweep, c.settings.sweep);
        // The comparisons below are exact, so omega has to go through the same rounding as in the
        // run. It is therefore stepped by the plan's multiplier and addend, and not taken back
        // from the stored frequencies, which could differ in the last bit.
        double omega = plan.startOmega;
        RandomStream unused;
        for (int k = 1; k <= store.pointCount; ++k) {
            AdmittanceMatrix matrix;
            // The matrix is new for each point, so nothing stamped at the last omega is left in
            // it. With variation switched off the components keep their nominal values, as they
            // must to match a run without tolerances.
            StampCircuit(c, omega, {matrix, c.outputNode}, {unused, false});
            const TwoPort expected = ReduceToTwoPort(matrix, c.nodeCount);
            const TwoPort& stored = store.twoPorts[static_cast<std::size_t>(k)];
            EXPECT_EQ(stored.y11, expected.y11) << k;
            EXPECT_EQ(stored.y12, expected.y12) << k;
            EXPECT_EQ(stored.y21, expected.y21) << k;
            EXPECT_EQ(stored.y22, expected.y22) << k;
            omega = omega * plan.multiplier + plan.addend;
        }
        // A tolerance run afterwards has no one network to keep.
        ASSERT_TRUE(RunAnalysis(c, Sweep(10, 1e5, 7, 2), stream, store, {}, options));
        // The same store held two-ports a moment ago, so the two-pass run has to clear the flag
        // itself; otherwise the networks of the earlier run would pass for its own.
        EXPECT_FALSE(store.twoPortsStored);
    }
}

} // namespace
} // namespace nodlux
