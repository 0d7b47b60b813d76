#include "analysis/s_parameters.h"

#include "support/fixture_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace nodlux {
namespace {

using Complex = std::complex<double>;

Complex Of(ComplexValue v) {
    return {v.re, v.im};
}

// Within a relative tolerance of b, or absolutely near a value near zero.
void ExpectClose(Complex a, Complex b, double relative, const std::string& what) {
    EXPECT_LE(std::abs(a - b), relative * std::abs(b) + 1e-15)
        << what << ": " << a << " against " << b;
}

TwoPort SeriesResistance(double r) {
    const double g = 1 / r;
    return {{g, 0}, {-g, 0}, {-g, 0}, {g, 0}};
}

TEST(SParameters, SeriesResistanceBetweenEqualAndUnequalReferences) {
    const struct {
        double r, r1, r2;
        Complex s11, s12, s21, s22;
    } cases[] = {
        // 100 ohm in series between 50 ohm ports: S11 = R/(R + 100).
        {100, 50, 50, 0.5, 0.5, 0.5, 0.5},
        // 50 ohm between 50 and 200 ohm: S11 = (R + r2 - r1)/(R + r1 + r2),
        // S22 = (R + r1 - r2)/(...), S21 = S12 = 2 sqrt(r1 r2)/(...).
        {50, 50, 200, 2.0 / 3, 2.0 / 3, 2.0 / 3, -1.0 / 3},
    };
    for (const auto& c : cases) {
        const SParameters s = ComputeSParameters(SeriesResistance(c.r), c.r1, c.r2);
        ASSERT_TRUE(s.defined);
        ExpectClose(Of(s.s11), c.s11, 1e-14, "S11");
        ExpectClose(Of(s.s12), c.s12, 1e-14, "S12");
        ExpectClose(Of(s.s21), c.s21, 1e-14, "S21");
        ExpectClose(Of(s.s22), c.s22, 1e-14, "S22");
    }
    // A transconductance from port 1 to port 2 and nothing back: S12 = 0 and
    // S21 = -2 gm sqrt(r1 r2) with both ports matched by their conductances.
    const TwoPort unilateral{{1.0 / 50, 0}, {0, 0}, {0.1, 0}, {1.0 / 75, 0}};
    const SParameters s = ComputeSParameters(unilateral, 50, 75);
    ASSERT_TRUE(s.defined);
    EXPECT_EQ(Of(s.s12), 0.0);
    ExpectClose(Of(s.s11), 0.0, 0, "S11");
    ExpectClose(Of(s.s22), 0.0, 0, "S22");
    ExpectClose(Of(s.s21), -2 * 0.1 * std::sqrt(50.0 * 75) / 4, 1e-14, "S21");
}

TEST(SParameters, UndefinedWhereTheReferencesCancelTheNetwork) {
    // y' = -I: negative conductances equal to the references' own.
    const TwoPort cancelling{{-1.0 / 50, 0}, {0, 0}, {0, 0}, {-1.0 / 75, 0}};
    EXPECT_FALSE(ComputeSParameters(cancelling, 50, 75).defined);
    const TwoPort overflowed{{INFINITY, 0}, {0, 0}, {0, 0}, {1, 0}};
    EXPECT_FALSE(ComputeSParameters(overflowed, 50, 75).defined);
}

// The identities that tie S to the tables: with the run's generator and load
// resistances as references, S11 is the reflection of Zin against the
// generator reference (whose magnitude the input return loss is), S22 that of
// Zout against the load reference, and S21 = 2 sqrt(r1/r2) H Zin/(Zin + r1)
// with the transfer H of the tables.
TEST(SParameters, AgreeWithTheTransferImpedancesAndReturnLossesOfTheFixtureRuns) {
    for (const char* name : {"rc_lowpass", "all_kinds", "lc_ladder", "divider"}) {
        SCOPED_TRACE(name);
        const auto fixture = testing::AnalyseFixture(name);
        ASSERT_TRUE(fixture);
        const ResultStore& store = fixture->store;
        ASSERT_TRUE(store.twoPortsStored);
        ASSERT_TRUE(store.impedancesComputed);
        ASSERT_EQ(store.references.generatorX, 0);
        ASSERT_EQ(store.references.loadX, 0);
        const double r1 = store.references.generatorR, r2 = store.references.loadR;
        const bool polar = store.impedanceFormat == ImpedanceFormat::Polar;
        const auto impedance = [&](const LimitPair& p, const LimitPair& q, std::size_t k) {
            return polar ? std::polar(p.upper[k], q.upper[k] * std::numbers::pi / 180)
                         : Complex(p.upper[k], q.upper[k]);
        };
        int checked = 0;
        for (int point = 1; point <= store.pointCount; ++point) {
            const auto k = static_cast<std::size_t>(point);
            const std::string at = "point " + std::to_string(point);
            const SParameters s = ComputeSParameters(store.twoPorts[k], r1, r2);
            ASSERT_TRUE(s.defined) << at;
            if (store.magnitude.upper[k] == kOverflowMarker ||
                store.zinP.upper[k] == kOverflowMarker || store.zoutP.upper[k] == kOverflowMarker)
                continue;
            const Complex zin = impedance(store.zinP, store.zinQ, k);
            const Complex zout = impedance(store.zoutP, store.zoutQ, k);
            ExpectClose(Of(s.s11), (zin - r1) / (zin + r1), 1e-9, "S11 at " + at);
            ExpectClose(Of(s.s22), (zout - r2) / (zout + r2), 1e-9, "S22 at " + at);
            const Complex h = std::polar(std::pow(10.0, store.magnitude.upper[k] / 20),
                                         store.phase.upper[k] * std::numbers::pi / 180);
            ExpectClose(Of(s.s21), 2 * std::sqrt(r1 / r2) * h * zin / (zin + r1), 1e-9,
                        "S21 at " + at);
            if (store.returnLossComputed) {
                EXPECT_NEAR(std::abs(Of(s.s11)), std::pow(10.0, -store.inputRl.upper[k] / 20),
                            1e-9 * std::abs(Of(s.s11)) + 1e-15)
                    << at;
                EXPECT_NEAR(std::abs(Of(s.s22)), std::pow(10.0, -store.outputRl.upper[k] / 20),
                            1e-9 * std::abs(Of(s.s22)) + 1e-15)
                    << at;
            }
            ++checked;
        }
        EXPECT_EQ(checked, store.pointCount);
    }
}

} // namespace
} // namespace nodlux
