/*
 * Checks the path from a reduced two-port to the stored results against values worked out by hand.
 * A two-port and the reference admittances give the transfer, from which magnitude, phase and
 * delay follow, and also the port impedances. StoreLimits then gathers the points of several
 * passes into upper and lower limits, and return loss and the Cartesian form are computed from
 * those stored arrays. Most tests set the input of their step directly, so a failure points to
 * that step. Undefined values travel as kOverflowMarker, and DelayState links each point to the
 * one before, so points must be computed in sweep order.
 */
#include "analysis/quantities.h"

#include "analysis/stamps.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace nodlux {
namespace {

using testing::CircuitBuilder;

// Takes omega in radians per second, so callers multiply Hz by 2 pi. Stamping has to fill the
// matrix before it can be reduced to the two ports.
TwoPort Reduce(const Circuit& circuit, double omega) {
    AdmittanceMatrix matrix;
    RandomStream stream;
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, Variation{stream, false});
    return ReduceToTwoPort(matrix, circuit.nodeCount);
}

// A defined transfer of magnitude 1, so that only the phase differs between the points of the
// delay test.
Transfer AtPhase(double degrees) {
    const double radians = degrees * M_PI / 180;
    return {std::cos(radians), std::sin(radians), 1, true};
}

// With x = 0 the sign of y decides, and y = 0 falls on the negative side: (0, 0) gives -90, where
// atan2 would give 0. The negative real axis itself is +180.
TEST(PhaseDegrees, FourQuadrants) {
    const struct {
        double x, y, degrees;
    } cases[] = {{-1, 0, 180}, {0, 0, -90},    {0, 1, 90},   {0, -1, -90}, {1, 1, 45},
                 {-1, 1, 135}, {-1, -1, -135}, {1, -1, -45}, {2, 0, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(PhaseDegrees(c.x, c.y), c.degrees, 1e-12) << c.x << "," << c.y;
    // Just below the negative real axis the phase jumps to the other end of the range, about
    // -179.94. The delay has to undo this jump.
    EXPECT_LT(PhaseDegrees(-1, -0.001), -179.9);
}

TEST(ReferenceAdmittances, DefaultsAndComplexImpedance) {
    const ReferenceAdmittances defaults = ComputeReferenceAdmittances(ReferenceImpedances{});
    EXPECT_NEAR(defaults.source.re, 1e-8, 1e-22);
    EXPECT_NEAR(defaults.load.re, 1e-8, 1e-22);
    EXPECT_NEAR(defaults.load.im, 0, 1e-22);
    ReferenceImpedances refs;
    // 1 / (50 + 50j) = (50 - 50j) / 5000 = 0.01 - 0.01j, so a positive reactance gives a negative
    // susceptance.
    refs.loadR = 50;
    refs.loadX = 50;
    const ReferenceAdmittances y = ComputeReferenceAdmittances(refs);
    EXPECT_NEAR(y.load.re, 0.01, 1e-15);
    EXPECT_NEAR(y.load.im, -0.01, 1e-15);
}

// The default references of 1e8 ohm load the divider slightly, which is why the tolerances are
// wider than rounding would need.
TEST(Transfer, DividerGivesMinus6dbAnd2kInput) {
    const Circuit circuit =
        CircuitBuilder().resistor("R1", 1000, 1, 2).resistor("R2", 1000, 2, 0).build();
    const TwoPort twoPort = Reduce(circuit, 2 * M_PI * 1000);
    const ReferenceAdmittances refs = ComputeReferenceAdmittances(circuit.references);
    const Transfer transfer = ComputeTransfer(twoPort, refs);
    ASSERT_TRUE(transfer.defined);
    PointResults results;
    DelayState delay;
    ComputeTransferQuantities(transfer, 2 * M_PI * 1000, results, delay);
    // 20 log10(0.5) = -6.0206; the load across R2 shifts this by about 4e-5 dB.
    EXPECT_NEAR(results.magnitudeDb, -6.0206, 1e-4);
    EXPECT_NEAR(results.phaseDeg, 0, 1e-12);
    ComputeImpedances(twoPort, refs, results);
    EXPECT_NEAR(results.zinP, 2000, 2000 * 1e-4);
    EXPECT_NEAR(results.zinQ, 0, 1e-9);
    // R2 in parallel with R1 plus the 1e8 source reference.
    EXPECT_NEAR(results.zoutP, 1000, 1000 * 1e-4);
}

TEST(Transfer, UndefinedWhenNothingReachesTheOutputOrTheDivisorVanishes) {
    // The divisor Y22 + YL is not zero here, so it is the zero Y21 alone that makes the transfer
    // undefined.
    TwoPort open; // every entry zero: Y21 = 0
    open.y22 = {1, 0};
    EXPECT_FALSE(ComputeTransfer(open, ComputeReferenceAdmittances(ReferenceImpedances{})).defined);
    // Y22 = -YL: no value at all.
    ReferenceAdmittances refs{{0.02, 0}, {0.02, 0}};
    // Y22 + YL = -0.02 + 0.02 = 0, while Y21 is not zero: the other cause on its own.
    TwoPort cancel;
    cancel.y21 = {-0.01, 0};
    cancel.y22 = {-0.02, 0};
    const Transfer transfer = ComputeTransfer(cancel, refs);
    EXPECT_FALSE(transfer.defined);
    // Even an undefined transfer must hold finite numbers, so no infinity or NaN can pass on to
    // code that reads them.
    EXPECT_TRUE(std::isfinite(transfer.x) && std::isfinite(transfer.y) &&
                std::isfinite(transfer.magnitude));
}

// One DelayState runs through all the calls, so each expected value depends on the call before it,
// and the calls cannot be reordered.
TEST(Delay, UnwrapsAcrossHalfTurnAndNeedsADefinedPreviousPhase) {
    PointResults results;
    DelayState delay;
    const double f1 = 1000, f2 = 1100;
    // The first point of a pass has no previous phase: delay 0.
    ComputeTransferQuantities(AtPhase(170), 2 * M_PI * f1, results, delay);
    EXPECT_EQ(results.delay, 0);
    // +170 then -170: a rise of 20 degrees, positive delay.
    ComputeTransferQuantities(AtPhase(-170), 2 * M_PI * f2, results, delay);
    // The raw difference is -170 - 170 = -340, folded to +20. Over 100 Hz that is 20 / 36000,
    // about 5.6e-4 s.
    EXPECT_NEAR(results.delay, 20 / (360 * (f2 - f1)), 1e-12);
    // -170 then +170: a fall of 20 degrees.
    ComputeTransferQuantities(AtPhase(170), 2 * M_PI * 1200, results, delay);
    EXPECT_NEAR(results.delay, -20 / (360 * 100.0), 1e-12);
    // Falling phase without a crossing: negative delay.
    ComputeTransferQuantities(AtPhase(150), 2 * M_PI * 1300, results, delay);
    EXPECT_NEAR(results.delay, -20 / (360 * 100.0), 1e-12);
    // An undefined point, then the next defined one: no measured-looking delay.
    MarkPointUndefined(results, delay, 2 * M_PI * 1400);
    EXPECT_EQ(results.delay, kOverflowMarker);
    EXPECT_EQ(results.magnitudeDb, kOverflowMarker);
    ComputeTransferQuantities(AtPhase(140), 2 * M_PI * 1500, results, delay);
    // Measured against the 150 degrees at 1300 Hz, this point would show a delay across the gap;
    // the undefined point has to clear the previous phase.
    EXPECT_EQ(results.delay, 0);
    // The same frequency twice: delay 0.
    ComputeTransferQuantities(AtPhase(130), 2 * M_PI * 1500, results, delay);
    // The phase fell by 10 degrees over 0 Hz, and the quotient would be infinite.
    EXPECT_EQ(results.delay, 0);
}

TEST(Impedances, UndefinedImpedanceGetsTheMarkerAndKeepsTheTransferQuantities) {
    // Delta + Y11 YL = 0: Y11 = Y22 = 0, Y12 Y21 = 0 with a zero load.
    TwoPort twoPort;
    twoPort.y21 = {1, 0};
    PointResults results;
    // Set beforehand to show that ComputeImpedances leaves it alone.
    results.magnitudeDb = -3;
    ComputeImpedances(twoPort, ReferenceAdmittances{{0, 0}, {0, 0}}, results);
    EXPECT_EQ(results.zinP, kOverflowMarker);
    // The marker goes into the magnitude only; the phase is 0, so code must look at zinP to tell
    // an undefined impedance.
    EXPECT_EQ(results.zinQ, 0);
    EXPECT_EQ(results.zoutP, kOverflowMarker);
    EXPECT_EQ(results.magnitudeDb, -3);
}

// Impedances are given as magnitude and phase in degrees. For 100 ohm against 50 the reflection is
// 50 / 150 = 1/3, so the return loss is 20 log10(3) = 9.5424 dB and the VSWR (1 + 1/3) / (1 - 1/3)
// = 2. A reflection above 1, from a negative resistance, makes both negative. The limits stand in
// where the result would be infinite. 1e-60 j off the match gives 1e-60 / 100 = 1e-62, or 1240 dB;
// at 1e-310 j the square of the reflection would underflow to 0 and look like a perfect match.
TEST(ReturnLoss, WorkedValuesAndTheLimitsOfTotalMatchAndReflection) {
    const struct {
        const char* what;
        double p, q;
        ComplexValue ref;
        double returnLoss, vswr;
    } cases[] = {
        {"100 ohm against 50", 100, 0, {50, 0}, 9.5424, 2},
        {"matched", 50, 0, {50, 0}, kReturnLossLimit, 1},
        {"pure reactance", 100, 90, {50, 0}, 0, kVswrLimit},
        {"opposite of the reference", 50, 0, {-50, 0}, -kReturnLossLimit, -1},
        {"short", 0, 0, {50, 0}, 0, kVswrLimit},
        // Finite results are kept however far they lie beyond the limits.
        {"720 kohm against 50", 720e3, 0, {50, 0}, 0.0012064, 14400},
        {"active input, -240 kohm", 240e3, 180, {50, 0}, -0.0036191, -4800},
        {"off the match by 1e-60 j", 50, 1e-60 / 50 * 180 / M_PI, {50, 0}, 1240, 1},
        {"off the match by 1e-310 j", 50, 1e-310 / 50 * 180 / M_PI, {50, 0}, 6240, 1},
        {"off -Zref by 1e-60 j", 50, 1e-60 / 50 * 180 / M_PI, {-50, 0}, -1240, -1},
    };
    for (const auto& c : cases) {
        const ReflectionResult reflection = ComputeReflection(c.p, c.q, c.ref);
        EXPECT_NEAR(reflection.returnLoss, c.returnLoss, 1e-4) << c.what;
        // The tolerance is relative above 1 and absolute below, as the VSWR values run from 1 to
        // the thousands and beyond.
        EXPECT_NEAR(reflection.vswr, c.vswr, 1e-9 * std::max(1.0, std::fabs(c.vswr))) << c.what;
    }
    // The marker must be recognised before any arithmetic, or it would be taken for an impedance
    // in ohms.
    const ReflectionResult undefined = ComputeReflection(kOverflowMarker, 0, {50, 0});
    EXPECT_EQ(undefined.returnLoss, kOverflowMarker);
    EXPECT_EQ(undefined.vswr, kOverflowMarker);
}

// Input values are measured against the generator's 50 ohm and output values against the load's
// 75: 100 / 50 and 150 / 75 both give a VSWR of 2.
TEST(ReturnLoss, FillsEveryArrayFromTheImpedanceLimits) {
    ResultStore store;
    store.zinP.upper[1] = 100;
    store.zinP.lower[1] = 50;
    store.zoutP.upper[1] = 150;
    store.zoutP.lower[1] = 0;
    ReferenceImpedances refs;
    refs.generatorR = 50;
    refs.loadR = 75;
    ComputeReturnLoss(store, refs, 1);
    EXPECT_NEAR(store.inputVswr.upper[1], 2, 1e-12);
    EXPECT_NEAR(store.inputVswr.lower[1], 1, 1e-12);
    EXPECT_NEAR(store.outputVswr.upper[1], 2, 1e-12);
    EXPECT_EQ(store.outputVswr.lower[1], kVswrLimit);
    EXPECT_NEAR(store.inputRl.upper[1], 9.5424, 1e-4);
    // Upper and lower name the impedance limit a value came from, not its own size: here the lower
    // return loss is the larger one.
    EXPECT_EQ(store.inputRl.lower[1], kReturnLossLimit);
    EXPECT_NEAR(store.outputRl.upper[1], 9.5424, 1e-4);
    EXPECT_EQ(store.inputRl.upper[2], 0); // beyond the point count: untouched
}

// 100 ohm at -90 degrees is 0 - 100j. The results overwrite the same arrays, P taking the real
// part and Q the imaginary part.
TEST(ConvertToCartesian, PolarPairsBecomeRealAndImaginaryExceptTheMarker) {
    ResultStore store;
    store.zinP.upper[1] = 100;
    store.zinQ.upper[1] = -90;
    store.zoutP.lower[1] = kOverflowMarker;
    store.zoutQ.lower[1] = 12;
    store.zinP.upper[2] = 5; // beyond the point count
    ConvertToCartesian(store, 1);
    EXPECT_NEAR(store.zinP.upper[1], 0, 1e-12);
    EXPECT_NEAR(store.zinQ.upper[1], -100, 1e-12);
    EXPECT_EQ(store.zoutP.lower[1], kOverflowMarker);
    // A pair with the marker is skipped as a whole, so its Q keeps the old value.
    EXPECT_EQ(store.zoutQ.lower[1], 12);
    EXPECT_EQ(store.zinP.upper[2], 5);
}

// The first pass must overwrite whatever the store holds: compared with an initial 0, the upper
// limit would never come down to -2.9. After -3.1 sets both limits, -2.9 raises the upper one, and
// -3.0 lies between them and changes nothing.
TEST(StoreLimits, FirstPassSetsBothLaterPassesWidenStrictly) {
    ResultStore store;
    const double magnitudes[] = {-3.1, -2.9, -3.0};
    bool first = true;
    for (const double magnitude : magnitudes) {
        PointResults point;
        point.magnitudeDb = magnitude;
        StoreLimits(store, 5, point, first);
        first = false;
    }
    EXPECT_EQ(store.magnitude.upper[5], -2.9);
    EXPECT_EQ(store.magnitude.lower[5], -3.1);

    // An undefined point in a later pass reaches only the lower limit.
    PointResults defined;
    defined.magnitudeDb = -1;
    defined.zinP = 50;
    StoreLimits(store, 7, defined, true);
    PointResults undefined;
    undefined.magnitudeDb = kOverflowMarker;
    undefined.zinP = kOverflowMarker;
    StoreLimits(store, 7, undefined, false);
    // The marker compares below ordinary values such as -1 dB, so it can replace the lower limit
    // but not the upper one. A reader must therefore check both limits for it.
    EXPECT_EQ(store.magnitude.upper[7], -1);
    EXPECT_EQ(store.magnitude.lower[7], kOverflowMarker);
    EXPECT_EQ(store.zinP.upper[7], 50);
    EXPECT_EQ(store.zinP.lower[7], kOverflowMarker);
    // In the first pass it is both limits.
    StoreLimits(store, 8, undefined, true);
    EXPECT_EQ(store.magnitude.upper[8], kOverflowMarker);
    EXPECT_EQ(store.magnitude.lower[8], kOverflowMarker);
}

} // namespace
} // namespace nodlux
