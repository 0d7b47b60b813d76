// Operating points against ngspice 39's .op: each circuit of
// tests/data/devices as its netlist NAME.cir has it, built here element by
// element beside the netlist's name (regenerate.sh writes NAME.data).
#include "devices/operating_point.h"
#include "support/spice_model_cards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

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
    {"zener_stack",
     [] {
         DcCircuit c;
         c.add(K::VoltageSource, "V1", {1, 0}, 1000).add(K::Resistor, "R1", {1, 2}, 1e3);
         for (int i = 0; i < 20; ++i) // Dk from node k + 2 (ground for the last) to k + 1
             c.addDevice(K::Diode, "D" + std::to_string(i + 1), {i == 19 ? 0 : i + 3, i + 2},
                         Card("zener47"));
         return c;
     },
     true},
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

// Circuits plain Newton cannot solve converge through the stepping to
// ngspice's point (above); without the stepping they fail with the message.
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
