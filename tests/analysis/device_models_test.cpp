// The single-pole device models against their closed forms: a non-inverting
// opamp stage and a common-emitter stage, and the stored models beside them,
// which scale the gain without a phase.
#include "analysis/analysis_run.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using Complex = std::complex<double>;

constexpr double kPi = std::numbers::pi;

struct PointResult {
    double magnitudeDb, phaseDeg;
};

PointResult Analyse(const Circuit& circuit, double omega, DeviceModels models) {
    AdmittanceMatrix matrix;
    RunState state;
    RandomStream unused;
    EXPECT_TRUE(AnalysePoint(circuit, omega, ComputeReferenceAdmittances(circuit.references),
                             Variation{unused, false}, matrix, state, models));
    return {state.results.magnitudeDb, state.results.phaseDeg};
}

double Db(Complex h) {
    return 20 * std::log10(std::abs(h));
}
double Degrees(Complex h) {
    return std::arg(h) * 180 / kPi;
}

// Gain 11 with GBW 3 MHz and A0 = 1e5, nearly ideal inputs and output, so that
// the closed form of the loop holds to far below the tolerances.
constexpr double kA0 = 1e5;
constexpr double kOmegaGbw = 2 * kPi * 3e6;
constexpr double kRf = 10e3, kRg = 1e3;
const Circuit kNonInverting = CircuitBuilder()
                                  .opamp("U1", 1e12, 1e-3, kA0, kOmegaGbw, 3, 1, 2)
                                  .resistor("RF", kRf, 2, 3)
                                  .resistor("RG", kRg, 3, 0)
                                  .build();

// A / (1 + A beta) with A = A0 / (1 + j A0 omega / omega0).
Complex NonInvertingClosedForm(double omega) {
    const Complex a = kA0 / Complex(1, kA0 * omega / kOmegaGbw);
    const double beta = kRg / (kRg + kRf);
    return a / (1.0 + a * beta);
}

TEST(SinglePoleModels, NonInvertingStageFollowsTheClosedLoopForm) {
    for (const double hz : {10.0, 1e3, 1e4, 1e5, 272.7e3, 1e6, 3e6, 10e6, 100e6}) {
        const double omega = 2 * kPi * hz;
        const PointResult got = Analyse(kNonInverting, omega, DeviceModels::SinglePole);
        const Complex expected = NonInvertingClosedForm(omega);
        EXPECT_NEAR(got.magnitudeDb, Db(expected), 1e-5) << hz << " Hz";
        EXPECT_NEAR(got.phaseDeg, Degrees(expected), 1e-4) << hz << " Hz";
    }
}

TEST(SinglePoleModels, NonInvertingStageIsThreeDbDownAtGbwOverGainWithMinus45Degrees) {
    const double beta = kRg / (kRg + kRf);
    // The exact pole of the closed loop; GBW / 11 to within 0.02 %.
    const double polar = kOmegaGbw * (1 + kA0 * beta) / kA0;
    EXPECT_NEAR(polar / (2 * kPi), 3e6 / 11, 3e6 / 11 * 2e-4);
    const double dc = 20 * std::log10(kA0 / (1 + kA0 * beta));
    const PointResult atPole = Analyse(kNonInverting, polar, DeviceModels::SinglePole);
    EXPECT_NEAR(atPole.magnitudeDb - dc, -10 * std::log10(2.0), 1e-5);
    EXPECT_NEAR(atPole.phaseDeg, -45, 1e-4);

    // At 10 kHz the single pole has barely begun to fall; the stored model is
    // already 0.3 dB down there, and at 10 MHz it has no phase at all.
    const PointResult low = Analyse(kNonInverting, 2 * kPi * 1e4, DeviceModels::SinglePole);
    const double ratio = 2 * kPi * 1e4 / polar;
    EXPECT_NEAR(low.magnitudeDb - dc, -10 * std::log10(1 + ratio * ratio), 1e-5);
    EXPECT_GT(low.magnitudeDb - dc, -0.01);
    const PointResult storedLow = Analyse(kNonInverting, 2 * kPi * 1e4, DeviceModels::Stored);
    EXPECT_NEAR(storedLow.magnitudeDb - dc, -0.3, 0.05);
    const PointResult storedHigh = Analyse(kNonInverting, 2 * kPi * 1e7, DeviceModels::Stored);
    EXPECT_NEAR(storedHigh.phaseDeg, 0, 1e-9);
    const PointResult high = Analyse(kNonInverting, 2 * kPi * 1e7, DeviceModels::SinglePole);
    EXPECT_LT(high.phaseDeg, -60);
}

// hfe 100 at Ic = 1 mA: hie = 26 hfe / Ic = 2600 ohms (the hybrid-pi form),
// fT = 300 MHz. The base is fed through 1 Mohm, nearly a current source, the
// collector loaded by 10 ohms: the transfer is -beta(j omega) Ib RL.
constexpr double kHfe = 100, kHie = 2600, kHoe = 1e-9, kIc = 1;
constexpr double kOmegaT = 2 * kPi * 300e6;
constexpr double kRb = 1e6, kRl = 10;
const Circuit kCommonEmitter = CircuitBuilder()
                                   .resistor("RB", kRb, 1, 3)
                                   .transistor("Q1", kHfe, kHie, kHoe, kOmegaT, kIc, 3, 2, 0)
                                   .resistor("RL", kRl, 2, 0)
                                   .build();

// beta(j omega) = gm Zbe with gm = hfe / hie and Zbe = hie parallel to the
// diffusion capacitance Ic / (26 omegaT).
Complex Beta(double omega) {
    const double c = kIc / (kThermalVoltage * kOmegaT);
    const Complex zbe = kHie / Complex(1, omega * kHie * c);
    return kHfe / kHie * zbe;
}

Complex CommonEmitterClosedForm(double omega) {
    const Complex zbe = kHie / Complex(1, omega * kHie * kIc / (kThermalVoltage * kOmegaT));
    const Complex ib = 1.0 / (kRb + zbe);
    const double load = 1 / (1 / kRl + kHoe + 1e-8); // with the load reference of 1e8 ohms
    return -Beta(omega) * ib * load;
}

TEST(SinglePoleModels, CommonEmitterCurrentGainRollsOffWithPhase) {
    // The hybrid-pi identity: beta = hfe / (1 + j hfe omega / omegaT).
    const double corner = kOmegaT / kHfe;
    EXPECT_NEAR(std::abs(Beta(corner)), kHfe / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(Degrees(Beta(corner)), -45, 1e-9);

    for (const double ratio : {1e-3, 0.1, 0.5, 1.0, 2.0, 10.0, 100.0}) {
        const double omega = corner * ratio;
        const PointResult got = Analyse(kCommonEmitter, omega, DeviceModels::SinglePole);
        const Complex expected = CommonEmitterClosedForm(omega);
        EXPECT_NEAR(got.magnitudeDb, Db(expected), 1e-6) << ratio;
        EXPECT_NEAR(got.phaseDeg, Degrees(expected), 1e-5) << ratio;
    }
    // At the corner the stage is 3 dB down on its low-frequency gain (the
    // base current rising a little as Zbe falls) and has turned 45 degrees
    // from -180; the stored model counts the roll-off twice.
    const PointResult low = Analyse(kCommonEmitter, corner * 1e-4, DeviceModels::SinglePole);
    const PointResult atCorner = Analyse(kCommonEmitter, corner, DeviceModels::SinglePole);
    EXPECT_NEAR(atCorner.magnitudeDb - low.magnitudeDb, -10 * std::log10(2.0), 0.02);
    EXPECT_NEAR(atCorner.phaseDeg, 135, 0.1);
    const PointResult stored = Analyse(kCommonEmitter, corner, DeviceModels::Stored);
    EXPECT_LT(stored.magnitudeDb - low.magnitudeDb, -5.5);
}

TEST(SinglePoleModels, EveryOtherKindStampsAsStored) {
    const Circuit passive = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 3)
                                .inductor("L1", 1e-3, 3, 4)
                                .capacitor("C1", 1e-9, 4, 0)
                                .fet("J1", 5e-3, 5e-12, 1e-12, 4, 2, 0)
                                .source("G1", 1e-3, 2, 0, 3, 0)
                                .line("T1", 30, 50, 2, 2, 5)
                                .transformer("X1", 2, 5, 0, 6, 0)
                                .resistor("R2", 50, 6, 0)
                                .build();
    for (const double hz : {1e3, 1e6, 1e8}) {
        const PointResult stored = Analyse(passive, 2 * kPi * hz, DeviceModels::Stored);
        const PointResult single = Analyse(passive, 2 * kPi * hz, DeviceModels::SinglePole);
        EXPECT_EQ(stored.magnitudeDb, single.magnitudeDb) << hz;
        EXPECT_EQ(stored.phaseDeg, single.phaseDeg) << hz;
    }
}

} // namespace
} // namespace nodlux
