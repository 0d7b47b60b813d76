// Value sensitivities of the gain and the phase against closed forms.
#include "analysis/analysis_run.h"
#include "analysis/sensitivity.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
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

// Every value of every kind, against central differences of whole
// reductions of the circuit with the value's record stepped: a circuit of
// every kind, its output inside it, under both device models. The record
// keeps values to about 12 digits, so the reference steps by 1e-4 and
// is good to some 1e-8 dB or degree per %, far below the digits shown.
using Getter = double (ComponentRecord::*)() const;
using Setter = bool (ComponentRecord::*)(double);
const std::map<std::string, std::pair<Getter, Setter>>& FieldsByLabel() {
    static const std::map<std::string, std::pair<Getter, Setter>> fields = {
        {"", {&ComponentRecord::value, &ComponentRecord::setValue}},
        {"gm", {&ComponentRecord::current, &ComponentRecord::setCurrent}},
        {"fet gm", {&ComponentRecord::gm, &ComponentRecord::setGm}},
        {"hfe", {&ComponentRecord::hfe, &ComponentRecord::setHfe}},
        {"hie", {&ComponentRecord::hie, &ComponentRecord::setHie}},
        {"hoe", {&ComponentRecord::hoe, &ComponentRecord::setHoe}},
        {"fT", {&ComponentRecord::omegaT, &ComponentRecord::setOmegaT}},
        {"Ic", {&ComponentRecord::ic, &ComponentRecord::setIc}},
        {"A0", {&ComponentRecord::openLoopGain, &ComponentRecord::setOpenLoopGain}},
        {"GBW", {&ComponentRecord::omegaGbw, &ComponentRecord::setOmegaGbw}},
        {"Rin", {&ComponentRecord::rin, &ComponentRecord::setRin}},
        {"Rout", {&ComponentRecord::rout, &ComponentRecord::setRout}},
        {"n", {&ComponentRecord::turnsRatio, &ComponentRecord::setTurnsRatio}},
        {"Cgs", {&ComponentRecord::cgs, &ComponentRecord::setCgs}},
        {"Cgd", {&ComponentRecord::cgd, &ComponentRecord::setCgd}},
        {"length", {&ComponentRecord::length, &ComponentRecord::setLength}},
        {"Z0", {&ComponentRecord::z0, &ComponentRecord::setZ0}},
        {"Er", {&ComponentRecord::er, &ComponentRecord::setEr}},
    };
    return fields;
}

Transfer WholeTransfer(const Circuit& circuit, double hertz, DeviceModels models) {
    AdmittanceMatrix matrix;
    RunState state;
    RandomStream stream;
    AnalysePoint(circuit, 2 * kPi * hertz, ComputeReferenceAdmittances(circuit.references),
                 Variation{stream, false}, matrix, state, models);
    return ComputeTransfer(state.twoPort, ComputeReferenceAdmittances(circuit.references));
}

TEST(ValueSensitivities, EveryKindAgreesWithWholeReductions) {
    // Nodes: 1 in, a transistor stage (3, 4, 5) with a FET and a controlled
    // source beside it, an opamp (7, 6), a transformer onto 8, a line into
    // 9, and an LC branch at 10; the output, node 8, is renumbered 2.
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 3)
                                .transistor("Q1", 150, 2e3, 2e-5, 2 * kPi * 250e6, 1.5, 3, 4, 5)
                                .fet("J1", 4e-3, 4e-12, 1e-12, 3, 4, 5)
                                .source("G1", 1e-3, 4, 0, 3, 5)
                                .resistor("RE", 220, 5, 0)
                                .capacitor("CE", 10e-9, 5, 0)
                                .resistor("RC", 2.2e3, 4, 0)
                                .inductor("L1", 1e-3, 4, 10)
                                .capacitor("C1", 1e-9, 10, 0)
                                .opamp("U1", 1e6, 75, 1e5, 2 * kPi * 1e6, 7, 4, 6)
                                .resistor("RF", 10e3, 6, 7)
                                .resistor("RG", 1e3, 7, 0)
                                .transformer("T1", 2, 6, 0, 8, 0)
                                .line("TL1", 30, 50, 2.2, 8, 9)
                                .resistor("RT", 75, 9, 0)
                                .resistor("RL", 1e3, 8, 0)
                                .output(8)
                                .load(600)
                                .build();
    constexpr double kReferenceStep = 1e-4;
    for (const DeviceModels models : {DeviceModels::Stored, DeviceModels::SinglePole})
        for (const double hertz : {100.0, 2e5, 40e6}) {
            SCOPED_TRACE(hertz);
            const auto rows = ValueSensitivities(circuit, models, hertz);
            ASSERT_EQ(rows.size(), 27u);
            for (const auto& row : rows) {
                SCOPED_TRACE(row.label);
                const std::size_t space = row.label.find(' ');
                const std::string suffix =
                    space == std::string::npos ? "" : row.label.substr(space + 1);
                const bool fet = circuit.entry(row.index).kind() == ComponentKind::Fet;
                const auto [get, set] =
                    FieldsByLabel().at(fet && suffix == "gm" ? "fet gm" : suffix);
                Circuit up = circuit, down = circuit;
                const double value = (circuit.entry(row.index).*get)();
                (up.entry(row.index).*set)(value * (1 + kReferenceStep));
                (down.entry(row.index).*set)(value * (1 - kReferenceStep));
                const double step = (up.entry(row.index).*get)() - (down.entry(row.index).*get)();
                const Transfer a = WholeTransfer(up, hertz, models);
                const Transfer b = WholeTransfer(down, hertz, models);
                ASSERT_TRUE(a.defined && b.defined);
                const double scale = value / step / 100;
                const double gain = 20 * std::log10(a.magnitude / b.magnitude) * scale;
                const double phase =
                    std::atan2(a.y * b.x - a.x * b.y, a.x * b.x + a.y * b.y) * 180 / kPi * scale;
                EXPECT_NEAR(row.gainDb, gain, 1e-4 * std::abs(gain) + 1e-6);
                EXPECT_NEAR(row.phaseDeg, phase, 1e-4 * std::abs(phase) + 1e-6);
            }
        }
}

// A part the ports do not reach (a capacitor between nodes of its own) and
// a node number nothing uses change nothing: the divider's rows as its
// closed form, d ln H / d ln R = -R1 / (R1 + R2) and R1 / (R1 + R2), and 0
// for the capacitor.
TEST(ValueSensitivities, APartTheSignalDoesNotReachGivesZeros) {
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 1e3, 1, 2)
                                .resistor("R2", 3e3, 2, 0)
                                .capacitor("C1", 1e-9, 4, 5)
                                .load(1e30)
                                .build();
    const auto rows = ValueSensitivities(circuit, DeviceModels::Stored, 1e3);
    ASSERT_EQ(rows.size(), 3u);
    ExpectAgrees(rows[0].gainDb, GainPerPercent(-0.25));
    ExpectAgrees(rows[1].gainDb, GainPerPercent(0.25));
    for (const auto& row : rows) EXPECT_NEAR(row.phaseDeg, 0, 1e-12) << row.label;
    EXPECT_EQ(rows[2].gainDb, 0);
}

// d ln H / d ln Rm of a ladder of n nodes (Rk from node k to k + 1, Ck from
// k + 1 to ground, the load at node n), from the output back: H is the
// product of Zk / (R(k-1) + Zk), Zk the impedance at node k looking out,
// each carried with its derivative, in long double.
std::complex<long double> LadderLogDerivative(int n, int m, long double r, long double c,
                                              long double load, long double hertz) {
    using Long = std::complex<long double>;
    const Long jwc(0, 2 * std::numbers::pi_v<long double> * hertz * c);
    Long z = 1.0L / (1.0L / load + jwc), dz = 0, result = 0;
    for (int k = n; k >= 2; --k) {
        const long double dr = k - 1 == m ? r : 0;
        result += dz / z - (dr + dz) / (r + z);
        const Long next = 1.0L / (jwc + 1.0L / (r + z));
        dz = next * next * (dr + dz) / ((r + z) * (r + z));
        z = next;
    }
    return result;
}

// A long resistive ladder is ill-conditioned: a difference of two whole
// transfers lost the fourth digit of the small gain sensitivities near its
// output (R84 gave -8.2133e-06 dB/% for -8.2124e-06).
TEST(ValueSensitivities, ALongLadderKeepsItsDigits) {
    constexpr int kNodes = 100;
    CircuitBuilder builder;
    for (int i = 1; i < kNodes; ++i)
        builder.resistor("R" + std::to_string(i), 1e3, i, i + 1)
            .capacitor("C" + std::to_string(i), 10e-9, i + 1, 0);
    const Circuit circuit = builder.output(kNodes).load(1e8).build();
    for (const double hertz : {1.0, 300.0}) {
        SCOPED_TRACE(hertz);
        const auto rows = ValueSensitivities(circuit, DeviceModels::Stored, hertz);
        for (const int m : {1, 50, 84, 98}) {
            SCOPED_TRACE(m);
            const auto& row = rows[static_cast<std::size_t>(2 * (m - 1))];
            ASSERT_EQ(row.label, "R" + std::to_string(m));
            const auto expected = LadderLogDerivative(kNodes, m, 1e3, 10e-9, 1e8, hertz);
            const Complex logDerivative(static_cast<double>(expected.real()),
                                        static_cast<double>(expected.imag()));
            ExpectAgrees(row.gainDb, GainPerPercent(logDerivative));
            ExpectAgrees(row.phaseDeg, PhasePerPercent(logDerivative));
        }
    }
}

// A sweep keeps the matrix's entries and the factors' space from point to
// point; each point's rows are still those of the point alone, bit for bit,
// in any order of the points: at 0 Hz (where the capacitors join nothing and
// there is no transfer), where the line is half a wavelength long (its stamp
// writes other entries) and between.
TEST(ValueSensitivities, ASweepGivesEveryPointAsAlone) {
    const Circuit circuit = CircuitBuilder()
                                .capacitor("C1", 1e-9, 1, 3)
                                .capacitor("C2", 2e-9, 3, 4)
                                .resistor("R1", 50, 4, 0)
                                .line("TL1", 30, 50, 1, 4, 5)
                                .resistor("R2", 75, 5, 2)
                                .transistor("Q1", 100, 1e3, 1e-5, 2 * kPi * 1e9, 1, 4, 2, 0)
                                .resistor("R3", 1e3, 2, 0)
                                .load(1e3)
                                .build();
    const std::vector<double> frequencies = {1e6, 0, 5e8, 2.5e8, 5e8, 1e3, 0, 7.7e8};
    for (const bool reversed : {false, true}) {
        SensitivitySweep sweep(circuit, DeviceModels::Stored);
        for (std::size_t k = 0; k < frequencies.size(); ++k) {
            const double hertz = frequencies[reversed ? frequencies.size() - 1 - k : k];
            SCOPED_TRACE(hertz);
            const auto alone = ValueSensitivities(circuit, DeviceModels::Stored, hertz);
            const auto& rows = sweep.at(hertz);
            ASSERT_EQ(rows.size(), alone.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].label, alone[i].label);
                EXPECT_EQ(rows[i].gainDb, alone[i].gainDb) << rows[i].label;
                EXPECT_EQ(rows[i].phaseDeg, alone[i].phaseDeg) << rows[i].label;
            }
        }
    }
    // Some point has a transfer, and 0 Hz none.
    SensitivitySweep sweep(circuit, DeviceModels::Stored);
    EXPECT_NE(sweep.at(1e6)[0].gainDb, 0);
    EXPECT_EQ(sweep.at(0)[0].gainDb, 0);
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
