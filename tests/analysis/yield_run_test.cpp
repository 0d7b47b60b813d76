// Yield runs: each pass one circuit of per-circuit draws, held against a
// mask as its points come out.
#include "analysis/analysis_run.h"
#include "analysis/sensitivity.h"
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "support/circuit_builder.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::Sweep;

Mask ReadMask(const std::string& text) {
    auto read = ReadMaskText(text, "test.toml");
    if (const auto* error = std::get_if<MaskError>(&read))
        ADD_FAILURE() << MaskErrorText(*error, "test.toml");
    return std::get<Mask>(read);
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A divider of two 1k resistors of 10 % against a gain window. A resistor's
// draw r is one of 0 to 99, equally likely, and gives the value
// 1k (0.9 + 0.002 r); the two resistors draw one after the other, so each
// pass is one of 10000 equally likely pairs and the gain, R2 / (R1 + R2), is
// the same at every frequency. The expected yield is the share of the pairs
// whose gain lies in the window.
TEST(YieldRun, DividerYieldFollowsTheDrawDistributionOnEveryThreadCount) {
    const Circuit divider = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 2, 10)
                                .resistor("R2", 1e3, 2, 0, 10)
                                .load(1e30)
                                .build();
    const double low = -6.4, high = -5.7;
    int inside = 0;
    for (int r1 = 0; r1 < 100; ++r1)
        for (int r2 = 0; r2 < 100; ++r2) {
            const double f1 = 0.9 + 0.002 * r1, f2 = 0.9 + 0.002 * r2;
            const double gain = 20 * std::log10(f2 / (f1 + f2));
            inside += gain >= low && gain <= high ? 1 : 0;
        }
    const double expected = inside / 10000.0;
    ASSERT_GT(expected, 0.3);
    ASSERT_LT(expected, 0.9);

    const Mask mask = ReadMask("[[gain]]\nfrom = 100\nto = \"10K\"\nmin = -6.4\nmax = -5.7\n");
    const SweepSettings sweep = Sweep(100, 1e4, 10, 32767);
    const YieldResult one = RunYield(divider, sweep, DeviceModels::Stored, mask, 0, {.threads = 1});
    const double n = one.passCount;
    const double measured = one.metCount() / n;
    // The binomial 99.9 % interval around the expected yield.
    const double halfWidth = 3.2905 * std::sqrt(expected * (1 - expected) / n);
    EXPECT_NEAR(measured, expected, halfWidth);
    EXPECT_TRUE(one.nominalMet());

    for (const int threads : {2, 3, 8, 17}) {
        const YieldResult many =
            RunYield(divider, sweep, DeviceModels::Stored, mask, 0, {.threads = threads});
        ASSERT_EQ(many.passes.size(), one.passes.size());
        for (std::size_t i = 0; i < one.passes.size(); ++i) {
            ASSERT_TRUE(SameBits(many.passes[i].margin, one.passes[i].margin))
                << threads << " " << i;
            ASSERT_EQ(many.passes[i].step, one.passes[i].step);
        }
    }
}

// With a range at each point of the sweep, against max = 0 (a margin of
// -value) and min = 0 (value), the passes' worst margins are the results of
// the per-circuit tolerance run's passes: the extremes over the passes are
// its stored limits, bit for bit.
TEST(YieldRun, PassesAreThoseOfThePerCircuitToleranceRun) {
    const Circuit circuit = CircuitBuilder()
                                .resistor("RS", 50, 1, 2, 1)
                                .capacitor("C1", 197e-12, 2, 0, 5)
                                .inductor("L2", 1.29e-6, 2, 3, 5)
                                .capacitor("C3", 637e-12, 3, 0, 5)
                                .opamp("U1", 1e6, 75, 1e5, 2 * std::numbers::pi * 1e6, 4, 3, 5, 5)
                                .resistor("RF", 1e3, 5, 4, 1)
                                .resistor("RG", 1e3, 4, 0, 1)
                                .output(5)
                                .build();
    const SweepSettings sweep = Sweep(1e6, 3e7, 20, 300);
    const std::vector<double> frequencies = SweepFrequencies(sweep, circuit.settings.sweep);
    std::string text;
    for (const double f : frequencies) {
        const std::string at = std::to_string(f);
        for (const char* quantity : {"gain", "phase"})
            for (const char* limit : {"max", "min"})
                text += std::string("[[") + quantity + "]]\nfrom = " + at + "\nto = " + at + "\n" +
                        limit + " = 0\n";
    }
    const Mask mask = ReadMask(text);
    ASSERT_FALSE(CheckMaskPoints(mask, frequencies));
    const YieldResult result = RunYield(circuit, sweep, DeviceModels::Stored, mask, 0);

    RandomStream stream;
    ResultStore store;
    ASSERT_TRUE(RunAnalysis(circuit, sweep, {DeviceModels::Stored, ToleranceDraws::PerCircuit},
                            stream, store));
    // Ranges in the file's order: gain max, gain min, phase max, phase min.
    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        double gainUpper = -INFINITY, gainLower = INFINITY, phaseUpper = -INFINITY,
               phaseLower = INFINITY;
        for (int pass = 0; pass < result.passCount; ++pass) {
            const int r = static_cast<int>(4 * k);
            ASSERT_EQ(result.margin(pass, r).step, static_cast<int>(k));
            gainUpper = std::max(gainUpper, -result.margin(pass, r).margin);
            gainLower = std::min(gainLower, result.margin(pass, r + 1).margin);
            phaseUpper = std::max(phaseUpper, -result.margin(pass, r + 2).margin);
            phaseLower = std::min(phaseLower, result.margin(pass, r + 3).margin);
        }
        EXPECT_TRUE(SameBits(gainUpper, store.magnitude.upper[k + 1])) << k;
        EXPECT_TRUE(SameBits(gainLower, store.magnitude.lower[k + 1])) << k;
        EXPECT_TRUE(SameBits(phaseUpper, store.phase.upper[k + 1])) << k;
        EXPECT_TRUE(SameBits(phaseLower, store.phase.lower[k + 1])) << k;
    }
}

TEST(YieldRun, WideMaskMeetsEveryPassAndOneExcludingTheNominalNone) {
    const Circuit lowpass =
        CircuitBuilder().resistor("R1", 1e3, 1, 2, 5).capacitor("C1", 100e-9, 2, 0, 5).build();
    const SweepSettings sweep = Sweep(100, 1e5, 30, 2000);
    const Mask wide = ReadMask("[[gain]]\nfrom = \"100\"\nto = \"100K\"\nmin = -60\nmax = 0.1\n"
                               "[[phase]]\nfrom = 100\nto = 100000\nmin = -91\nmax = 0\n");
    const YieldResult all = RunYield(lowpass, sweep, DeviceModels::Stored, wide, 0);
    EXPECT_EQ(all.metCount(), 2000);
    EXPECT_TRUE(all.nominalMet());

    // The corner at 1.59 kHz is -3 dB: no circuit within 10 % is flat there.
    const Mask tight = ReadMask("[[gain]]\nfrom = \"1K\"\nto = \"2K\"\nmin = -1\n");
    const YieldResult none = RunYield(lowpass, sweep, DeviceModels::Stored, tight, 0);
    EXPECT_EQ(none.metCount(), 0);
    EXPECT_FALSE(none.nominalMet());
    EXPECT_LT(none.nominal[0].margin, -1);
    EXPECT_EQ(none.firstFailed(0), 0);
}

// A 10 % capacitor among 1 % parts: its draw explains most of the spread of
// the gain at the corner, and it is named first.
TEST(YieldRun, SpreadSharesNameTheDominantPartFirst) {
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 2, 1)
                                .capacitor("C1", 100e-9, 2, 3, 10)
                                .resistor("R2", 10, 3, 0, 1)
                                .resistor("RL", 1e5, 2, 0, 1)
                                .build();
    const SweepSettings sweep = Sweep(100, 1e5, 30, 4000);
    const Mask mask = ReadMask("[[gain]]\nfrom = \"1K\"\nto = \"3K\"\nmin = -6\nmax = 0\n");
    const YieldResult result =
        RunYield(circuit, sweep, DeviceModels::Stored, mask, 0, {.keepDraws = true});
    ASSERT_EQ(result.drawn.size(), 4u);
    const auto shares = SpreadShares(result);
    ASSERT_EQ(shares.size(), 1u);
    ASSERT_EQ(shares[0].size(), 4u);
    EXPECT_EQ(result.drawn[static_cast<std::size_t>(shares[0][0].component)].name, "C1");
    EXPECT_GT(shares[0][0].share, 0.9);
    for (std::size_t i = 1; i < shares[0].size(); ++i) EXPECT_LT(shares[0][i].share, 0.05);
    // The values drawn are those of the draws: 1 % steps of 0.02 %.
    for (int pass = 0; pass < 50; ++pass) {
        const double c = result.draws[static_cast<std::size_t>(pass) * 4 + 1];
        EXPECT_GE(c, 90e-9 * (1 - 1e-12));
        EXPECT_LE(c, 109.8e-9 * (1 + 1e-12));
    }
}

TEST(YieldRun, WilsonIntervalOfKnownCases) {
    // 95 %: 0 of 10 gives [0, 0.2775]; 5 of 10 gives [0.2366, 0.7634].
    const Interval none = WilsonInterval(0, 10);
    EXPECT_DOUBLE_EQ(none.low, 0);
    EXPECT_NEAR(none.high, 0.27754, 1e-5);
    const Interval half = WilsonInterval(5, 10);
    EXPECT_NEAR(half.low, 0.23659, 1e-5);
    EXPECT_NEAR(half.high, 0.76341, 1e-5);
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

// The impedance quantities of a mask are computed whatever the circuit's
// Impedances setting says: a divider of two 1k resistors into no load,
// from a 50 ohm generator, has Zin 2k, Zout (1k + 50) || 1k, an input VSWR
// of 2000 / 50 = 40 and an input return loss of 20 log10(2050 / 1950) dB.
TEST(YieldRun, ImpedanceRangesOfTheNominalCircuit) {
    const Circuit divider = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 2, 1)
                                .resistor("R2", 1e3, 2, 0, 1)
                                .generator(50)
                                .load(1e30)
                                .build();
    ASSERT_FALSE(divider.settings.impedances);
    const Mask mask = ReadMask("[[zin]]\nfrom = 100\nto = 1000\nmin = 1990\nmax = 2001\n"
                               "[[zout]]\nfrom = 100\nto = 1000\nmax = 600\n"
                               "[[input_vswr]]\nfrom = 100\nto = 1000\nmax = 41\n"
                               "[[input_rl]]\nfrom = 100\nto = 1000\nmin = 0.4\n"
                               "[[output_rl]]\nfrom = 100\nto = 1000\nmax = 100\n");
    const YieldResult result =
        RunYield(divider, Sweep(100, 1000, 4, 10), DeviceModels::Stored, mask, 0);
    ASSERT_EQ(result.nominal.size(), 5u);
    EXPECT_NEAR(result.nominal[0].margin, 1, 1e-6);
    EXPECT_NEAR(result.nominal[1].margin, 600 - 1050.0 * 1000 / 2050, 1e-6);
    EXPECT_NEAR(result.nominal[2].margin, 1, 1e-6);
    EXPECT_NEAR(result.nominal[3].margin, 20 * std::log10(2050.0 / 1950) - 0.4, 1e-9);
    // Zout against the load reference of 1e30 ohms: a reflection of nearly 1.
    EXPECT_GT(result.nominal[4].margin, 99);
    EXPECT_TRUE(result.nominalMet());
}

} // namespace
} // namespace nodlux
