// Tolerance runs that draw once per pass: every point of a pass sees the
// circuit of the pass's first point, and the stream moves on as it does
// when every point draws.
#include "analysis/analysis_run.h"
#include "support/circuit_builder.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::Sweep;

constexpr ModelChoices kPerCircuit{DeviceModels::Stored, ToleranceDraws::PerCircuit};

ResultStore RunUnder(const Circuit& circuit, const SweepSettings& sweep,
                     const ModelChoices& choices, RandomStream& stream,
                     const RunOptions& options = {}) {
    ResultStore store;
    EXPECT_TRUE(RunAnalysis(circuit, sweep, choices, stream, store, {}, options));
    return store;
}

// A divider of two resistors: the same at every frequency, so a pass that
// draws once gives the same results at every point.
const Circuit kDivider =
    CircuitBuilder().resistor("R1", 1e3, 1, 2, 10).resistor("R2", 1e3, 2, 0, 10).build();

TEST(PerCircuitDraws, EveryPointOfAPassSeesTheValuesOfItsFirstPoint) {
    for (const int passes : {2, 3, 40}) {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        const SweepSettings sweep = Sweep(100, 1e5, 12, passes);
        RandomStream perCircuitStream, perPointStream;
        const ResultStore perCircuit = RunUnder(kDivider, sweep, kPerCircuit, perCircuitStream);
        const ResultStore perPoint = RunUnder(kDivider, sweep, {}, perPointStream);
        // The first point draws as it does today, and the stream ends where
        // it would.
        EXPECT_EQ(perCircuit.magnitude.upper[1], perPoint.magnitude.upper[1]);
        EXPECT_EQ(perCircuit.magnitude.lower[1], perPoint.magnitude.lower[1]);
        EXPECT_EQ(perCircuitStream.seed(), perPointStream.seed());
        EXPECT_LT(perCircuit.magnitude.lower[1], perCircuit.magnitude.upper[1]);
        bool perPointVaries = false;
        for (std::size_t k = 2; k <= 13; ++k) {
            EXPECT_EQ(perCircuit.magnitude.upper[k], perCircuit.magnitude.upper[1]) << k;
            EXPECT_EQ(perCircuit.magnitude.lower[k], perCircuit.magnitude.lower[1]) << k;
            perPointVaries = perPointVaries ||
                             perPoint.magnitude.upper[k] != perPoint.magnitude.upper[1] ||
                             perPoint.magnitude.lower[k] != perPoint.magnitude.lower[1];
        }
        EXPECT_TRUE(perPointVaries);
    }
}

TEST(PerCircuitDraws, OnePassAndTheDefaultDrawsAreUnchanged) {
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 2, 5)
                                .capacitor("C1", 100e-9, 2, 0, 10)
                                .opamp("U1", 1e6, 75, 1e5, 2 * std::numbers::pi * 1e6, 0, 2, 3, 5)
                                .build();
    for (const int passes : {1, 7}) {
        const SweepSettings sweep = Sweep(10, 1e5, 20, passes);
        RandomStream before, after;
        ResultStore old;
        ASSERT_TRUE(RunAnalysis(circuit, sweep, before, old));
        const ResultStore chosen = RunUnder(circuit, sweep, {}, after);
        for (std::size_t k = 1; k <= 21; ++k) {
            EXPECT_EQ(chosen.magnitude.upper[k], old.magnitude.upper[k]) << k;
            EXPECT_EQ(chosen.phase.lower[k], old.phase.lower[k]) << k;
        }
        EXPECT_TRUE(chosen.choices.isDefault());
        if (passes == 1) {
            // Nothing is varied: per circuit is the same run.
            RandomStream single;
            const ResultStore perCircuit = RunUnder(circuit, sweep, kPerCircuit, single);
            for (std::size_t k = 1; k <= 21; ++k)
                EXPECT_EQ(perCircuit.delay.upper[k], old.delay.upper[k]) << k;
        }
    }
}

// An RC low-pass of 1 kohm and 100 nF, both 10 %, into the 1e8 ohm load: at
// every frequency its magnitude and phase lie between those of the smallest
// and the largest R and C the draws can give, 0.9 and 1.098 of the nominal.
TEST(PerCircuitDraws, RcLimitsStayWithinTheHullOfTheDrawableCircuits) {
    const Circuit lowPass =
        CircuitBuilder().resistor("R1", 1e3, 1, 2, 10).capacitor("C1", 100e-9, 2, 0, 10).build();
    const SweepSettings sweep = Sweep(10, 1e5, 20, 300);
    for (const ModelChoices& choices : {ModelChoices{}, kPerCircuit}) {
        SCOPED_TRACE(std::string(DrawsWord(choices.draws)));
        RandomStream stream;
        const ResultStore store = RunUnder(lowPass, sweep, choices, stream);
        for (std::size_t k = 1; k <= 21; ++k) {
            const double omega = 2 * std::numbers::pi * store.frequency[k];
            const auto at = [&](double factor) {
                const double r = 1e3 * factor, c = 100e-9 * factor;
                const std::complex<double> h =
                    1.0 / (1.0 + r * std::complex<double>(1e-8, omega * c));
                return std::pair{20 * std::log10(std::abs(h)),
                                 std::arg(h) * 180 / std::numbers::pi};
            };
            const auto [smallMagnitude, smallPhase] = at(0.9);
            const auto [largeMagnitude, largePhase] = at(1.098);
            const double slack = 1e-9;
            EXPECT_LE(store.magnitude.upper[k], smallMagnitude + slack) << k;
            EXPECT_GE(store.magnitude.lower[k], largeMagnitude - slack) << k;
            EXPECT_LE(store.phase.upper[k], smallPhase + slack) << k;
            EXPECT_GE(store.phase.lower[k], largePhase - slack) << k;
            EXPECT_LE(store.magnitude.lower[k], store.magnitude.upper[k]) << k;
        }
    }
}

// The delay of every fixed RC low-pass rises towards 0 from point to point
// (the phase slope flattens), so the limits of passes that are each one
// circuit rise too; limits of draws made afresh at every point do not.
TEST(PerCircuitDraws, DelayEnvelopeOfAnRcLowPassIsSmooth) {
    const Circuit lowPass =
        CircuitBuilder().resistor("R1", 1e3, 1, 2, 10).capacitor("C1", 100e-9, 2, 0, 10).build();
    const SweepSettings sweep = Sweep(10, 1e5, 40, 200);
    const auto rises = [](const LimitPair& delay) {
        for (std::size_t k = 3; k <= 41; ++k)
            if (delay.upper[k] < delay.upper[k - 1] || delay.lower[k] < delay.lower[k - 1])
                return false;
        return true;
    };
    RandomStream perCircuitStream, perPointStream;
    EXPECT_TRUE(rises(RunUnder(lowPass, sweep, kPerCircuit, perCircuitStream).delay));
    EXPECT_FALSE(rises(RunUnder(lowPass, sweep, {}, perPointStream).delay));
}

TEST(PerCircuitDraws, RepeatedRunsCarryTheStreamOn) {
    const SweepSettings sweep = Sweep(100, 1e5, 4, 5);
    RandomStream stream;
    const ResultStore first = RunUnder(kDivider, sweep, kPerCircuit, stream);
    const ResultStore second = RunUnder(kDivider, sweep, kPerCircuit, stream);
    EXPECT_NE(first.magnitude.upper[1], second.magnitude.upper[1]);
    EXPECT_EQ(second.choices, kPerCircuit);
}

} // namespace
} // namespace nodlux
