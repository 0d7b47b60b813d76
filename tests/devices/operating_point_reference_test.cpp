// Operating points against ngspice 39's .op: each circuit of
// tests/data/devices as its netlist NAME.cir has it, built here element by
// element beside the netlist's name (regenerate.sh writes NAME.data).
#include "devices/operating_point.h"
#include "support/spice_model_cards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::LowerCase;
using K = DcElementKind;

const std::string kData = std::string(NODLUX_TEST_DATA) + "/devices/";

const std::map<std::string, ModelCard>& Cards() {
    static const auto kCards = testing::ReadModelCards(kData + "models.inc");
    return kCards;
}
ModelCard Card(const std::string& name) {
    return Cards().at(name);
}

std::map<std::string, double> ReadReference(const std::string& name) {
    std::ifstream in(kData + name + ".data");
    std::map<std::string, double> values;
    std::string key;
    for (double value; in >> key >> value;) values[key] = value;
    return values;
}

struct ReferenceCase {
    const char* netlist; // NAME of NAME.cir and NAME.data
    std::function<DcCircuit()> build;
    bool needsStepping = false; // plain Newton fails on it, as it does in ngspice
};

void PrintTo(const ReferenceCase& reference, std::ostream* out) {
    *out << reference.netlist;
}

// Each builder follows its netlist line by line.
const ReferenceCase kCases[] = {
    {"ce_stage",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VCC", {1, 0}, 12)
             .add(K::VoltageSource, "VIN", {5, 0}, 0)
             .add(K::Capacitor, "CIN", {5, 2}, 10e-6)
             .add(K::Resistor, "R1", {1, 2}, 47e3)
             .add(K::Resistor, "R2", {2, 0}, 10e3)
             .add(K::Resistor, "RC", {1, 3}, 4.7e3)
             .add(K::Resistor, "RE", {4, 0}, 1e3)
             .add(K::Capacitor, "CE", {4, 0}, 100e-6)
             .addDevice(K::Bjt, "Q1", {3, 2, 4}, Card("nbjt"));
         return c;
     }},
    {"emitter_follower",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VCC", {1, 0}, 10)
             .add(K::VoltageSource, "VIN", {5, 0}, 0)
             .add(K::Capacitor, "CIN", {5, 2}, 1e-6)
             .add(K::Resistor, "R1", {1, 2}, 22e3)
             .add(K::Resistor, "R2", {2, 0}, 27e3)
             .addDevice(K::Bjt, "Q1", {1, 2, 3}, Card("nbjt"), {{"area", 2}})
             .add(K::Resistor, "RE", {3, 0}, 2.2e3)
             .add(K::Capacitor, "COUT", {3, 4}, 10e-6)
             .add(K::Resistor, "RL", {4, 0}, 1e3);
         return c;
     }},
    {"cascode",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VCC", {1, 0}, 15)
             .add(K::Resistor, "R1", {1, 2}, 33e3)
             .add(K::Resistor, "R2", {2, 3}, 10e3)
             .add(K::Resistor, "R3", {3, 0}, 8.2e3)
             .addDevice(K::Bjt, "Q1", {4, 3, 5}, Card("nbjt"))
             .addDevice(K::Bjt, "Q2", {6, 2, 4}, Card("nbjt"))
             .add(K::Resistor, "RC", {1, 6}, 5.6e3)
             .add(K::Resistor, "RE", {5, 0}, 1.5e3);
         return c;
     }},
    {"diff_pair",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VCC", {1, 0}, 10)
             .add(K::VoltageSource, "VEE", {8, 0}, -10)
             .add(K::Resistor, "RB1", {2, 0}, 10e3)
             .add(K::Resistor, "RB2", {6, 0}, 10e3)
             .addDevice(K::Bjt, "Q1", {3, 2, 5}, Card("nbjt"))
             .addDevice(K::Bjt, "Q2", {4, 6, 5}, Card("nbjt"))
             .addDevice(K::Bjt, "Q3", {5, 7, 8}, Card("nbjt"))
             .addDevice(K::Bjt, "Q4", {7, 7, 8}, Card("nbjt"))
             .add(K::Resistor, "RREF", {0, 7}, 9.3e3)
             .addDevice(K::Bjt, "Q5", {3, 3, 1}, Card("pbjt"))
             .addDevice(K::Bjt, "Q6", {4, 3, 1}, Card("pbjt"))
             .add(K::Resistor, "RL", {4, 0}, 100e3);
         return c;
     }},
    {"mos_resistive",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {1, 0}, 5)
             .add(K::VoltageSource, "VIN", {5, 0}, 0)
             .add(K::Capacitor, "CIN", {5, 2}, 1e-6)
             .add(K::Resistor, "R1", {1, 2}, 1.5e6)
             .add(K::Resistor, "R2", {2, 0}, 1e6)
             .add(K::Resistor, "RD", {1, 3}, 10e3)
             .add(K::Resistor, "RS", {4, 0}, 1e3)
             .addDevice(K::Mosfet, "M1", {3, 2, 4, 0}, Card("nmos1"),
                        {{"W", 20e-6},
                         {"L", 2e-6},
                         {"AD", 60e-12},
                         {"AS", 60e-12},
                         {"PD", 26e-6},
                         {"PS", 26e-6}});
         return c;
     }},
    {"mos_active",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {1, 0}, 5)
             .addDevice(K::Mosfet, "M1", {3, 2, 0, 0}, Card("nmos1"),
                        {{"W", 10e-6},
                         {"L", 2e-6},
                         {"AD", 30e-12},
                         {"AS", 30e-12},
                         {"PD", 16e-6},
                         {"PS", 16e-6}})
             .addDevice(K::Mosfet, "M2", {3, 4, 1, 1}, Card("pmos1"),
                        {{"W", 30e-6},
                         {"L", 2e-6},
                         {"AD", 90e-12},
                         {"AS", 90e-12},
                         {"PD", 36e-6},
                         {"PS", 36e-6}})
             .addDevice(K::Mosfet, "M3", {4, 4, 1, 1}, Card("pmos1"), {{"W", 30e-6}, {"L", 2e-6}})
             .add(K::Resistor, "RREF", {4, 0}, 100e3)
             .add(K::Resistor, "RF", {3, 2}, 1e6);
         return c;
     }},
    {"cmos_inverter",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {3, 0}, 5)
             .addDevice(K::Mosfet, "M1", {2, 1, 0, 0}, Card("nmos1"),
                        {{"W", 4e-6}, {"L", 2e-6}, {"M", 2}})
             .addDevice(K::Mosfet, "M2", {2, 1, 3, 3}, Card("pmos1"),
                        {{"W", 10e-6}, {"L", 2e-6}, {"NRD", 2}, {"NRS", 2}})
             .add(K::Resistor, "RF", {2, 1}, 10e6);
         return c;
     }},
    {"jfet_follower",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {1, 0}, 15)
             .add(K::VoltageSource, "VIN", {5, 0}, 0)
             .add(K::Capacitor, "CIN", {5, 2}, 100e-9)
             .add(K::Resistor, "RG", {2, 0}, 1e6)
             .addDevice(K::Jfet, "J1", {1, 2, 3}, Card("njf1"))
             .add(K::Resistor, "RS", {3, 4}, 1.5e3)
             .add(K::Resistor, "RL", {4, 0}, 2.2e3);
         return c;
     }},
    {"diode_biased",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VCC", {1, 0}, 9)
             .add(K::Resistor, "R1", {1, 2}, 10e3)
             .addDevice(K::Diode, "D1", {2, 3}, Card("dsmall"))
             .addDevice(K::Diode, "D2", {3, 0}, Card("dsmall"), {{"area", 2}})
             .addDevice(K::Bjt, "Q1", {4, 2, 5}, Card("plain"))
             .add(K::Resistor, "RC", {1, 4}, 2.2e3)
             .add(K::Resistor, "RE", {5, 0}, 680);
         return c;
     }},
    {"diode_knee",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "V1", {1, 0}, 5)
             .add(K::Resistor, "R1", {1, 2}, 100)
             .addDevice(K::Diode, "D1", {2, 0}, Card("dknee"))
             .add(K::Resistor, "R2", {1, 3}, 100e3)
             .addDevice(K::Diode, "D2", {3, 0}, Card("dknee"))
             .add(K::Resistor, "R3", {1, 4}, 10e6)
             .addDevice(K::Diode, "D3", {4, 0}, Card("dknee"), {{"area", 3}});
         return c;
     }},
    {"warm_mix",
     [] {
         DcCircuit c;
         c.temperature = 60;
         c.add(K::VoltageSource, "VCC", {1, 0}, 10)
             .add(K::Resistor, "R1", {1, 2}, 10e3)
             .addDevice(K::Diode, "D1", {2, 0}, Card("dsmall"))
             .add(K::Resistor, "RB", {1, 3}, 470e3)
             .addDevice(K::Bjt, "Q1", {4, 3, 0}, Card("nbjt"))
             .add(K::Resistor, "RC", {1, 4}, 4.7e3)
             .add(K::Resistor, "RG1", {1, 5}, 1e6)
             .add(K::Resistor, "RG2", {5, 0}, 1e6)
             .addDevice(K::Mosfet, "M1", {6, 5, 7, 0}, Card("nmos1"),
                        {{"W", 10e-6},
                         {"L", 2e-6},
                         {"AD", 30e-12},
                         {"AS", 30e-12},
                         {"PD", 16e-6},
                         {"PS", 16e-6}})
             .add(K::Resistor, "RD", {1, 6}, 10e3)
             .add(K::Resistor, "RS", {7, 0}, 2e3)
             .addDevice(K::Jfet, "J1", {1, 0, 8}, Card("njf1"))
             .add(K::Resistor, "RSJ", {8, 0}, 1e3);
         return c;
     }},
    {"mos3_mix",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {1, 0}, 10)
             .add(K::Resistor, "R1", {1, 2}, 2e6)
             .add(K::Resistor, "R2", {2, 0}, 1e6)
             .add(K::Resistor, "RD", {1, 3}, 8e3)
             .addDevice(K::Mosfet, "M1", {3, 2, 4, 0}, Card("n3short"),
                        {{"W", 20e-6},
                         {"L", 2e-6},
                         {"AD", 40e-12},
                         {"AS", 40e-12},
                         {"PD", 24e-6},
                         {"PS", 24e-6}})
             .add(K::Resistor, "RS", {4, 0}, 2e3)
             .add(K::VoltageSource, "VG", {5, 0}, 8)
             .add(K::Resistor, "RL", {1, 6}, 10e3)
             .addDevice(K::Mosfet, "M2", {6, 5, 0, 0}, Card("n3power"), {{"W", 0.1}, {"L", 2e-6}})
             .add(K::VoltageSource, "VW", {7, 0}, 0.6)
             .add(K::Resistor, "RW", {1, 8}, 1e6)
             .addDevice(K::Mosfet, "M3", {8, 7, 0, 0}, Card("n3weak"), {{"W", 10e-6}, {"L", 3e-6}})
             .addDevice(K::Mosfet, "M4", {9, 9, 1, 1}, Card("p3"), {{"W", 30e-6}, {"L", 2e-6}})
             .add(K::Resistor, "RP", {9, 0}, 50e3);
         return c;
     }},
    {"mos2_mix",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {1, 0}, 6)
             .add(K::Resistor, "R1", {1, 2}, 1e6)
             .add(K::Resistor, "R2", {2, 0}, 500e3)
             .add(K::Resistor, "RD1", {1, 3}, 20e3)
             .addDevice(K::Mosfet, "M1", {3, 2, 0, 0}, Card("n2a"), {{"W", 10e-6}, {"L", 4e-6}})
             .add(K::Resistor, "RD2", {1, 4}, 5e3)
             .addDevice(K::Mosfet, "M2", {4, 2, 0, 0}, Card("n2b"),
                        {{"W", 20e-6},
                         {"L", 3e-6},
                         {"AD", 40e-12},
                         {"AS", 40e-12},
                         {"PD", 24e-6},
                         {"PS", 24e-6}})
             .add(K::VoltageSource, "VG", {5, 0}, 5)
             .add(K::Resistor, "RD3", {1, 6}, 5e3)
             .addDevice(K::Mosfet, "M3", {6, 5, 0, 0}, Card("n2b"), {{"W", 20e-6}, {"L", 3e-6}})
             .addDevice(K::Mosfet, "M4", {7, 7, 1, 1}, Card("p2"), {{"W", 40e-6}, {"L", 4e-6}})
             .add(K::Resistor, "RP", {7, 0}, 100e3)
             .add(K::VoltageSource, "VW", {8, 0}, 0.8)
             .add(K::Resistor, "RW", {1, 9}, 1e6)
             .addDevice(K::Mosfet, "M5", {9, 8, 0, 0}, Card("n2b"), {{"W", 20e-6}, {"L", 3e-6}});
         return c;
     }},
    {"mos_nsub",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VDD", {1, 0}, 5)
             .add(K::VoltageSource, "VG", {2, 0}, 2.5)
             .add(K::Resistor, "RD1", {1, 3}, 10e3)
             .addDevice(K::Mosfet, "M1", {3, 2, 0, 0}, Card("n1sub"), {{"W", 10e-6}, {"L", 2e-6}})
             .addDevice(K::Mosfet, "M2", {4, 4, 1, 1}, Card("p1sub"), {{"W", 20e-6}, {"L", 2e-6}})
             .add(K::Resistor, "RP", {4, 0}, 50e3)
             .add(K::Resistor, "RD3", {1, 5}, 10e3)
             .addDevice(K::Mosfet, "M3", {5, 2, 0, 0}, Card("n2sub"), {{"W", 10e-6}, {"L", 2e-6}})
             .add(K::Resistor, "RD4", {1, 6}, 10e3)
             .addDevice(K::Mosfet, "M4", {6, 2, 0, 0}, Card("n3sub"), {{"W", 10e-6}, {"L", 2e-6}});
         return c;
     }},
    {"schmitt_pair",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "VCC", {1, 0}, 12)
             .add(K::VoltageSource, "VIN", {3, 0}, 1)
             .add(K::Resistor, "RC1", {1, 2}, 4.7e3)
             .add(K::Resistor, "RC2", {1, 5}, 2.2e3)
             .add(K::Resistor, "RE", {4, 0}, 1e3)
             .add(K::Resistor, "R1", {2, 6}, 10e3)
             .add(K::Resistor, "R2", {6, 0}, 20e3)
             .addDevice(K::Bjt, "Q1", {2, 3, 4}, Card("fast"))
             .addDevice(K::Bjt, "Q2", {5, 6, 4}, Card("fast"));
         return c;
     },
     true},
    // Plain Newton reaches it, as ngspice's does, only by limiting the
    // voltage past breakdown rather than the junction voltage.
    {"zener_stack",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "V1", {1, 0}, 1000).add(K::Resistor, "R1", {1, 2}, 1e3);
         for (int i = 0; i < 20; ++i) // Dk from node k + 2 (ground for the last) to k + 1
             c.addDevice(K::Diode, "D" + std::to_string(i + 1), {i == 19 ? 0 : i + 3, i + 2},
                         Card("zener47"));
         return c;
     }},
};

// The floor below which two values of this unit count as equal: what
// ngspice's six printed digits and its gmin leave of a small value.
double Floor(const std::string& unit) {
    if (unit == "A" || unit == "S") return 1e-11;
    if (unit == "F") return 1e-18;
    return 1e-5;
}

const ModelCard& DeviceCard(const DcCircuit& circuit, const std::string& name) {
    for (const DcElement& element : circuit.elements)
        if (element.name == name) return element.model;
    throw std::runtime_error("no device " + name);
}

class OperatingPointReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(OperatingPointReference, MatchesNgspice) {
    const ReferenceCase& reference = GetParam();
    const std::map<std::string, double> expected = ReadReference(reference.netlist);
    ASSERT_FALSE(expected.empty()) << reference.netlist;
    const DcCircuit circuit = reference.build();
    const OperatingPointResult result = SolveOperatingPoint(circuit);
    ASSERT_TRUE(result.point) << result.failure;
    const OperatingPoint& point = *result.point;
    EXPECT_TRUE(result.warnings.empty());

    for (int node = 1; node < circuit.nodeCount; ++node) {
        const double want = expected.at("v(" + std::to_string(node) + ")");
        EXPECT_NEAR(point.voltages[node], want, std::max(1e-4, 1e-4 * std::fabs(want)))
            << "v(" << node << ")";
    }
    for (const SourceCurrent& source : point.sourceCurrents) {
        const double want = expected.at("i(" + LowerCase(source.name) + ")");
        EXPECT_NEAR(source.current, want, 1e-4 * std::fabs(want) + 1e-11) << source.name;
    }
    int compared = 0;
    for (std::size_t d = 0; d < point.devices.size(); ++d) {
        const DeviceReport& device = point.devices[d];
        // ngspice prints a PMOS's terminal currents in the NMOS frame.
        const bool pmos = DeviceCard(circuit, device.name).type == "pmos";
        auto compare = [&](const NamedValue& value) {
            const auto found = expected.find("@" + LowerCase(device.name) + "[" + value.name + "]");
            if (found == expected.end()) return;
            ++compared;
            const double sign = pmos && value.unit == "A" ? -1 : 1;
            EXPECT_NEAR(sign * value.value, found->second,
                        2e-4 * std::fabs(found->second) + Floor(value.unit))
                << device.name << " " << value.name;
        };
        for (const NamedValue& value : device.currents) compare(value);
        for (const NamedValue& value : device.voltages) compare(value);
        for (const NamedValue& value : device.parameters) compare(value);
    }
    EXPECT_GT(compared, 0);
}

// Circuits plain Newton cannot solve (where ngspice steps too) converge
// through the stepping to ngspice's point (above); without the stepping they
// fail with the message. The others converge by plain Newton.
TEST_P(OperatingPointReference, NeedsSteppingWhereNewtonFails) {
    const ReferenceCase& reference = GetParam();
    OperatingPointOptions plain;
    plain.gminStepping = plain.sourceStepping = false;
    const OperatingPointResult alone = SolveOperatingPoint(reference.build(), plain);
    const OperatingPointResult stepped = SolveOperatingPoint(reference.build());
    ASSERT_TRUE(stepped.point) << stepped.failure;
    if (!reference.needsStepping) {
        EXPECT_TRUE(alone.point) << alone.failure;
        EXPECT_EQ(stepped.point->method, SolutionMethod::Newton);
        return;
    }
    EXPECT_FALSE(alone.point);
    EXPECT_NE(stepped.point->method, SolutionMethod::Newton);
    EXPECT_NE(alone.failure.find("did not converge in 100 iterations"), std::string::npos)
        << alone.failure;
    EXPECT_NE(alone.failure.find("still changed by"), std::string::npos) << alone.failure;
}

INSTANTIATE_TEST_SUITE_P(Circuits, OperatingPointReference, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.netlist); });

// The circuit's AC node voltages with its devices as their small-signal
// equivalents at the operating point and 1 V at VIN: modified nodal
// analysis over the circuit's and the devices' internal nodes.
std::complex<double> SmallSignalVoltage(const DcCircuit& circuit, const OperatingPoint& point,
                                        double frequency, int output) {
    using Complex = std::complex<double>;
    const double omega = 2 * std::numbers::pi * frequency;
    const int nodes = static_cast<int>(point.voltages.size());
    int branches = 0;
    for (const DcElement& e : circuit.elements)
        if (e.kind == K::VoltageSource || e.kind == K::Inductor) ++branches;
    const int n = nodes - 1 + branches;
    std::vector<Complex> a(std::size_t(n) * n), b(n);
    auto at = [&](int row, int column) -> Complex& { return a[std::size_t(row) * n + column]; };
    auto add = [&](int row, int column, Complex y) {
        if (row > 0 && column > 0) at(row - 1, column - 1) += y;
    };
    auto admittance = [&](int p, int q, Complex y) {
        add(p, p, y);
        add(q, q, y);
        add(p, q, -y);
        add(q, p, -y);
    };
    auto transconductance = [&](int p, int q, int cp, int cq, double g) {
        add(p, cp, g);
        add(p, cq, -g);
        add(q, cp, -g);
        add(q, cq, g);
    };
    int branch = nodes - 1;
    for (const DcElement& e : circuit.elements) {
        const std::vector<int>& pins = e.nodes;
        switch (e.kind) {
        case K::Resistor:
            admittance(pins[0], pins[1], 1 / e.value);
            break;
        case K::Capacitor:
            admittance(pins[0], pins[1], Complex(0, omega * e.value));
            break;
        case K::Vccs:
            transconductance(pins[0], pins[1], pins[2], pins[3], e.value);
            break;
        case K::VoltageSource:
        case K::Inductor:
            for (const auto& [pin, sign] : {std::pair{pins[0], 1.0}, std::pair{pins[1], -1.0}}) {
                if (pin == 0) continue;
                at(pin - 1, branch) += sign;
                at(branch, pin - 1) += sign;
            }
            if (e.kind == K::Inductor) at(branch, branch) -= Complex(0, omega * e.value);
            if (e.name == "VIN") b[branch] = 1;
            ++branch;
            break;
        default:
            break;
        }
    }
    for (const DeviceReport& device : point.devices)
        for (const LinearElement& e : device.equivalent) switch (e.kind) {
            case LinearKind::Conductance:
                admittance(e.a, e.b, e.value);
                break;
            case LinearKind::Resistance:
                admittance(e.a, e.b, 1 / e.value);
                break;
            case LinearKind::Capacitance:
                admittance(e.a, e.b, Complex(0, omega * e.value));
                break;
            case LinearKind::Transconductance:
                transconductance(e.a, e.b, e.controlA, e.controlB, e.value);
                break;
            case LinearKind::Transcapacitance:
                add(e.a, e.controlA, Complex(0, omega * e.value));
                add(e.a, e.controlB, Complex(0, -omega * e.value));
                add(e.b, e.controlA, Complex(0, -omega * e.value));
                add(e.b, e.controlB, Complex(0, omega * e.value));
                break;
            }
    for (int k = 0; k < n; ++k) { // Gaussian elimination with partial pivoting
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (std::abs(at(i, k)) > std::abs(at(pivot, k))) pivot = i;
        for (int j = 0; j < n; ++j) std::swap(at(k, j), at(pivot, j));
        std::swap(b[k], b[pivot]);
        for (int i = k + 1; i < n; ++i) {
            const Complex factor = at(i, k) / at(k, k);
            for (int j = k; j < n; ++j) at(i, j) -= factor * at(k, j);
            b[i] -= factor * b[k];
        }
    }
    std::vector<Complex> x(n);
    for (int k = n - 1; k >= 0; --k) {
        Complex sum = b[k];
        for (int j = k + 1; j < n; ++j) sum -= at(k, j) * x[j];
        x[k] = sum / at(k, k);
    }
    return x[output - 1];
}

// The small-signal equivalents against ngspice's .ac of the same netlist,
// where ngspice wrote one (NAME.ac): 0.01 dB and 0.1 degree from 10 Hz to
// where the gain has fallen 40 dB below its peak.
class SmallSignalReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(SmallSignalReference, MatchesNgspiceAc) {
    const ReferenceCase& reference = GetParam();
    std::ifstream in(kData + reference.netlist + ".ac");
    std::ifstream netlist(kData + reference.netlist + ".cir");
    std::string line;
    int output = 0;
    while (std::getline(netlist, line))
        if (line.rfind("* ac output: ", 0) == 0) output = std::stoi(line.substr(13));
    ASSERT_TRUE(in && output > 0) << reference.netlist;
    struct Point {
        double frequency;
        std::complex<double> voltage;
    };
    std::vector<Point> expected;
    for (double f, re, im; in >> f >> re >> im;) expected.push_back({f, {re, im}});
    ASSERT_GT(expected.size(), 50U);
    double peak = 0;
    for (const Point& p : expected) peak = std::max(peak, std::abs(p.voltage));

    const DcCircuit circuit = reference.build();
    const OperatingPointResult result = SolveOperatingPoint(circuit);
    ASSERT_TRUE(result.point) << result.failure;
    int compared = 0;
    for (const Point& p : expected) {
        if (std::abs(p.voltage) < peak / 100) continue;
        const std::complex<double> v =
            SmallSignalVoltage(circuit, *result.point, p.frequency, output);
        const double db = 20 * std::log10(std::abs(v) / std::abs(p.voltage));
        const double degrees = std::arg(v / p.voltage) * 180 / std::numbers::pi;
        EXPECT_NEAR(db, 0, 0.01) << p.frequency << " Hz";
        EXPECT_NEAR(degrees, 0, 0.1) << p.frequency << " Hz";
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

std::vector<ReferenceCase> AcCases() {
    std::vector<ReferenceCase> cases;
    for (const ReferenceCase& reference : kCases)
        for (const char* name : {"ce_stage", "emitter_follower", "jfet_follower", "mos_resistive"})
            if (std::string(reference.netlist) == name) cases.push_back(reference);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Circuits, SmallSignalReference, ::testing::ValuesIn(AcCases()),
                         [](const auto& info) { return std::string(info.param.netlist); });

// ngspice's Newton and stepping find no point for this one either.
TEST(OperatingPointReference, RefusesACircuitWithoutAPoint) {
    EXPECT_EQ(ReadReference("no_dc_path").count("failed"), 1U);
    DcCircuit c; // no_dc_path.cir
    c.add(K::VoltageSource, "VCC", {1, 0}, 5)
        .add(K::Resistor, "R1", {1, 2}, 10e3)
        .addDevice(K::Diode, "D1", {2, 0}, Card("dsmall"))
        .add(K::CurrentSource, "I1", {0, 3}, 1e-3)
        .add(K::Capacitor, "C1", {3, 2}, 1e-9);
    const OperatingPointResult result = SolveOperatingPoint(c);
    EXPECT_FALSE(result.point);
    EXPECT_EQ(result.failure, "node 3 has no DC path to ground (only capacitors, current sources "
                              "or gates reach it); add a resistance to ground");
}

} // namespace
} // namespace nodlux
