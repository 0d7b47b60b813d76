// Value sensitivities of the gain and the phase against closed forms.
#include "analysis/sensitivity.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// d ln H / d ln x as dB and degrees per 1 %.
double GainPerPercent(Complex logDerivative) {
    return 20 / std::log(10.0) * logDerivative.real() / 100;
}
double PhasePerPercent(Complex logDerivative) {
    return 180 / kPi * logDerivative.imag() / 100;
}

// Four digits: relative 1e-4, or absolute for a sensitivity near 0.
void ExpectAgrees(double measured, double expected) {
    EXPECT_NEAR(measured, expected, 1e-5 * std::abs(expected) + 1e-12);
}

TEST(ValueSensitivities, RcLowPassAgreesWithItsClosedForm) {
    // H = 1 / (1 + j w R C): d ln H / d ln R = d ln H / d ln C = -j w R C / (1 + j w R C).
    const double r = 1e3, c = 100e-9;
    const Circuit circuit =
        CircuitBuilder().resistor("R1", r, 1, 2).capacitor("C1", c, 2, 0).load(1e30).build();
    for (const double hertz : {10.0, 1591.5, 1e5}) {
        SCOPED_TRACE(hertz);
        const double omega = 2 * kPi * hertz;
        const Complex jwrc(0, omega * r * c);
        const Complex expected = -jwrc / (1.0 + jwrc);
        const auto rows = ValueSensitivities(circuit, DeviceModels::Stored, hertz);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].label, "R1");
        EXPECT_EQ(rows[1].label, "C1");
        for (const auto& row : rows) {
            ExpectAgrees(row.gainDb, GainPerPercent(expected));
            ExpectAgrees(row.phaseDeg, PhasePerPercent(expected));
        }
    }
}

TEST(ValueSensitivities, LcLowPassAgreesWithItsClosedForm) {
    // A series L (with its 1e8 ohm shunt) into C and R in parallel:
    // H = 1 / (1 + ZL Y), ZL = jwL || Rs, Y = jwC + 1/R.
    const double l = 10e-6, c = 1e-9, r = 100, shunt = 1e8;
    const Circuit circuit = CircuitBuilder()
                                .inductor("L1", l, 1, 2)
                                .capacitor("C1", c, 2, 0)
                                .resistor("R1", r, 2, 0)
                                .load(1e30)
                                .build();
    for (const double hertz : {1e5, 1.5e6, 5.03e6, 2e7}) {
        SCOPED_TRACE(hertz);
        const double omega = 2 * kPi * hertz;
        const Complex jwl(0, omega * l);
        const Complex zl = jwl * shunt / (jwl + shunt);
        const Complex y = Complex(0, omega * c) + 1.0 / r;
        const Complex d = 1.0 + zl * y;
        // d ln ZL / d ln L = Rs / (jwL + Rs); d ln Y / d ln C = jwC / Y, d ln Y / d ln R = -(1/R) /
        // Y.
        const Complex byL = -(zl * y) * (shunt / (jwl + shunt)) / d;
        const Complex byC = -(zl * Complex(0, omega * c)) / d;
        const Complex byR = (zl / r) / d;
        const auto rows = ValueSensitivities(circuit, DeviceModels::Stored, hertz);
        ASSERT_EQ(rows.size(), 3u);
        const Complex expected[] = {byL, byC, byR};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(rows[i].label);
            ExpectAgrees(rows[i].gainDb, GainPerPercent(expected[i]));
            ExpectAgrees(rows[i].phaseDeg, PhasePerPercent(expected[i]));
        }
    }
}

TEST(ValueSensitivities, EveryValueOfAnActiveDeviceHasARow) {
    const Circuit circuit = CircuitBuilder()
                                .resistor("RB", 10e3, 1, 2)
                                .transistor("Q1", 200, 2.5e3, 1e-5, 2 * kPi * 300e6, 1, 2, 3, 0)
                                .resistor("RC", 2e3, 3, 0)
                                .output(3)
                                .build();
    const auto rows = ValueSensitivities(circuit, DeviceModels::SinglePole, 1e5);
    std::vector<std::string> labels;
    for (const auto& row : rows) labels.push_back(row.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"RB", "Q1 hfe", "Q1 hie", "Q1 hoe", "Q1 fT",
                                                "Q1 Ic", "RC"}));
    // The gain is hfe RC' / (RB + hie) at low frequencies: 1 % of hfe is
    // 20 / ln 10 / 100 dB, and RC nearly as much.
    EXPECT_NEAR(rows[1].gainDb, 20 / std::log(10.0) / 100, 2e-3);
    EXPECT_GT(rows[6].gainDb, 0.08);
    EXPECT_LT(rows[0].gainDb, 0);
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

std::vector<std::vector<double>> ReadNumbers(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// A FET stage against ngspice 39's own AC sensitivities (.sens ... ac) of
// the same circuit, tests/data/sensitivity/fet_stage.cir: dV/dp there, as
// dB and degrees per 1 % of p here, at every point.
TEST(ValueSensitivities, FetStageAgreesWithNgspice) {
    const std::string dir = std::string(NODLUX_TEST_DATA) + "/sensitivity/";
    const auto sens = ReadNumbers(dir + "fet_stage.sens.data");
    const auto ac = ReadNumbers(dir + "fet_stage.ac.data");
    ASSERT_EQ(sens.size(), 26u);
    ASSERT_EQ(ac.size(), sens.size());
    const Circuit circuit = CircuitBuilder()
                                .resistor("RG", 10e3, 1, 2)
                                .fet("J1", 5e-3, 5e-12, 1e-12, 2, 3, 4)
                                .resistor("RS", 100, 4, 0)
                                .resistor("RD", 4.7e3, 3, 0)
                                .capacitor("CL", 10e-12, 3, 0)
                                .output(3)
                                .load(1e30)
                                .build();
    // The values in the order of the data's columns.
    const double values[] = {10e3, 5e-3, 5e-12, 1e-12, 100, 4.7e3, 10e-12};
    for (std::size_t k = 0; k < sens.size(); ++k) {
        const double hertz = sens[k][0];
        SCOPED_TRACE(hertz);
        ASSERT_EQ(sens[k].size(), 15u);
        ASSERT_DOUBLE_EQ(ac[k][0], hertz);
        const Complex v(ac[k][1], ac[k][2]);
        const auto rows = ValueSensitivities(circuit, DeviceModels::Stored, hertz);
        ASSERT_EQ(rows.size(), 7u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].label);
            const Complex derivative(sens[k][1 + 2 * i], sens[k][2 + 2 * i]);
            const Complex logDerivative = derivative / v * values[i];
            EXPECT_NEAR(rows[i].gainDb, GainPerPercent(logDerivative),
                        1e-4 * std::abs(GainPerPercent(logDerivative)) + 1e-9);
            EXPECT_NEAR(rows[i].phaseDeg, PhasePerPercent(logDerivative),
                        1e-4 * std::abs(PhasePerPercent(logDerivative)) + 1e-9);
        }
    }
}

} // namespace
} // namespace nodlux
