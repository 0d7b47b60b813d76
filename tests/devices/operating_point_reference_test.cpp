// Operating points against ngspice 39's .op: each circuit of
// tests/data/devices as the netlist reader reads NAME.cir (regenerate.sh
// writes NAME.data).
#include "devices/operating_point.h"
#include "netlist/device_expansion.h"
#include "netlist/flattener.h"
#include "netlist/statements.h"
#include "text/letter_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using K = DcElementKind;

const std::string kData = std::string(NODLUX_TEST_DATA) + "/devices/";

// A circuit of this folder as the netlist reader reads NAME.cir.
DcCircuit NetlistCircuit(const std::string& name) {
    const std::string path = kData + name + ".cir";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // One list collects the messages of reading, flattening and building, so the check at the end
    // sees an error from any of the three, even when a circuit came out.
    netlist::Messages messages;
    netlist::NetlistStatements read = netlist::ReadStatements(text.str(), path, messages);
    const netlist::FlatNetlist flat =
        netlist::Flatten(std::move(read.statements), NetlistImportOptions{}, messages);
    const std::optional<DcCircuit> circuit = netlist::BuildDcCircuit(flat, messages);
    // Thrown rather than asserted, since ASSERT macros need a void function; googletest reports
    // the exception as a failure of the running test.
    if (!circuit || messages.errorCount() != 0) throw std::runtime_error(name + " does not read");
    return *circuit;
}

std::map<std::string, double> ReadReference(const std::string& name) {
    std::ifstream in(kData + name + ".data");
    std::map<std::string, double> values;
    std::string key;
    // Reading stops at the first pair whose second word is not a number. A file that cannot be
    // opened gives an empty map, which MatchesNgspice rejects before it looks anything up.
    for (double value; in >> key >> value;) values[key] = value;
    return values;
}

struct ReferenceCase {
    const char* netlist;        // NAME of NAME.cir and NAME.data
    bool needsStepping = false; // plain Newton fails on it, as it does in ngspice
    DcCircuit build() const { return NetlistCircuit(netlist); }
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReferenceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReferenceCase& reference, std::ostream* out) {
    *out << reference.netlist;
}

// Each name runs through both OperatingPointReference tests and needs a .cir and a .data file. The
// small-signal test picks its circuits by name in AcCases.
const ReferenceCase kCases[] = {
    {"cascode"},       {"ce_stage"},           {"cmos_inverter"},    {"diff_pair"},
    {"diode_biased"},  {"diode_knee"},         {"emitter_follower"}, {"jfet_follower"},
    {"mos2_mix"},      {"mos3_mix"},           {"mos_active"},       {"mos_nsub"},
    {"mos_resistive"}, {"schmitt_pair", true}, {"warm_mix"},         {"zener_stack"},
    {"e_buffer"},      {"f_mirror_pair"},      {"h_sensed"},         {"k_coupled"},
};

// The floor below which two values of this unit count as equal: what
// ngspice's six printed digits and its gmin leave of a small value.
double Floor(const std::string& unit) {
    if (unit == "A" || unit == "S") return 1e-11;
    if (unit == "F") return 1e-18;
    return 1e-5;
}

// The reference points into the circuit passed in, so that circuit must outlive it.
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

    // Ground is node 0 and has no line in the reference. The lookup by at() throws when ngspice's
    // file lacks a node, so an unmatched name fails the test instead of being passed over.
    for (int node = 1; node < circuit.nodeCount; ++node) {
        const std::string name = "v(" + circuit.nodeNames[node] + ")";
        const double want = expected.at(name);
        // The larger of 0.1 mV and one part in 1e4: a 12 V node may differ by 1.2 mV, a 0.3 V node
        // by 0.1 mV.
        EXPECT_NEAR(point.voltages[node], want, std::max(1e-4, 1e-4 * std::fabs(want))) << name;
    }
    for (const SourceCurrent& source : point.sourceCurrents) {
        const double want = expected.at("i(" + Lower(source.name) + ")");
        EXPECT_NEAR(source.current, want, 1e-4 * std::fabs(want) + 1e-11) << source.name;
    }
    int compared = 0;
    for (std::size_t d = 0; d < point.devices.size(); ++d) {
        const DeviceReport& device = point.devices[d];
        // ngspice prints a PMOS's terminal currents in the NMOS frame.
        const bool pmos = DeviceCard(circuit, device.name).type == "pmos";
        auto compare = [&](const NamedValue& value) {
            const auto found = expected.find("@" + Lower(device.name) + "[" + value.name + "]");
            // Quantities absent from the reference are passed over, so a renamed parameter would
            // go unnoticed here. The count of comparisons at the end at least rules out a circuit
            // where nothing matched.
            if (found == expected.end()) return;
            ++compared;
            // Just the values in amperes change sign; voltages and conductances are compared as
            // they are. The type is compared in lower case, so a card type spelled otherwise would
            // leave the currents unflipped.
            const double sign = pmos && value.unit == "A" ? -1 : 1;
            // Relative part plus floor: a junction voltage of 0.65 V may differ by 1.3e-4 + 1e-5,
            // or 0.14 mV, while a leakage of a few picoamperes lies wholly within the 1e-11 A
            // floor.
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
    // With both fallbacks off the solver has plain Newton alone. The second solve keeps the
    // defaults, so the pair shows whether stepping was needed.
    plain.gminStepping = plain.sourceStepping = false;
    const OperatingPointResult alone = SolveOperatingPoint(reference.build(), plain);
    const OperatingPointResult stepped = SolveOperatingPoint(reference.build());
    ASSERT_TRUE(stepped.point) << stepped.failure;
    // A circuit not marked must converge both ways and must report Newton as its method, so
    // needing the stepping where none is expected counts as a failure.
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

// The netlist name becomes the last part of the test name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Circuits, OperatingPointReference, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.netlist); });

// The circuit's AC node voltages with its devices as their small-signal
// equivalents at the operating point and 1 V at VIN: modified nodal
// analysis over the circuit's and the devices' internal nodes.
std::complex<double> SmallSignalVoltage(const DcCircuit& circuit, const OperatingPoint& point,
                                        double frequency, int output) {
    using Complex = std::complex<double>;
    const double omega = 2 * std::numbers::pi * frequency;
    // The voltages include ground and the devices' internal nodes, which the equivalents refer to,
    // so the matrix is sized from them and not from the circuit's node count.
    const int nodes = static_cast<int>(point.voltages.size());
    int branches = 0;
    for (const DcElement& e : circuit.elements)
        if (e.kind == K::VoltageSource || e.kind == K::Inductor) ++branches;
    // One unknown per node except ground, then one current per voltage source and inductor. With 5
    // nodes and 2 such branches that is 6: node k sits at index k - 1 and the branches at 4 and 5.
    const int n = nodes - 1 + branches;
    std::vector<Complex> a(std::size_t(n) * n), b(n);
    auto at = [&](int row, int column) -> Complex& { return a[std::size_t(row) * n + column]; };
    // Stamps on ground are dropped here, so the lambdas built on it may be called with node 0 at
    // either end.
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
            // The branch current leaves the first pin and enters the second, and the branch row
            // states V(first) - V(second) with the same signs. For an inductor the diagonal term
            // below makes that difference equal to j omega L times the current.
            for (const auto& [pin, sign] : {std::pair{pins[0], 1.0}, std::pair{pins[1], -1.0}}) {
                if (pin == 0) continue;
                at(pin - 1, branch) += sign;
                at(branch, pin - 1) += sign;
            }
            if (e.kind == K::Inductor) at(branch, branch) -= Complex(0, omega * e.value);
            // Every other voltage source keeps 0 on the right-hand side and so acts as a short for
            // the signal. The name must match exactly; with no VIN the right-hand side stays zero
            // and so does the output.
            if (e.name == "VIN") b[branch] = 1;
            ++branch;
            break;
        // Other kinds add nothing here; the semiconductor devices enter through their equivalents
        // below. A netlist whose AC response depends on another kind needs a case above before it
        // can join AcCases.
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
                // The same pattern as a transconductance with j omega C in place of g. It is
                // stamped entry by entry because the transconductance lambda takes a real value.
                add(e.a, e.controlA, Complex(0, omega * e.value));
                add(e.a, e.controlB, Complex(0, -omega * e.value));
                add(e.b, e.controlA, Complex(0, -omega * e.value));
                add(e.b, e.controlB, Complex(0, omega * e.value));
                break;
            }
    // Pivoting is required and not just a matter of accuracy: a voltage source's branch row has a
    // zero on the diagonal, and dividing by it would spoil the solution.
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
    // Node numbers are one ahead of the matrix index, so output must be a node other than ground.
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
    std::string line, outputName;
    while (std::getline(netlist, line))
        if (line.rfind("* ac output: ", 0) == 0) outputName = line.substr(13);
    ASSERT_TRUE(in && !outputName.empty()) << reference.netlist;
    struct Point {
        double frequency;
        std::complex<double> voltage;
    };
    std::vector<Point> expected;
    for (double f, re, im; in >> f >> re >> im;) expected.push_back({f, {re, im}});
    // Guards against a truncated or unreadable file, since the reading loop simply stops at the
    // first bad number.
    ASSERT_GT(expected.size(), 50U);
    double peak = 0;
    for (const Point& p : expected) peak = std::max(peak, std::abs(p.voltage));

    const DcCircuit circuit = reference.build();
    const auto named = std::find(circuit.nodeNames.begin(), circuit.nodeNames.end(), outputName);
    ASSERT_NE(named, circuit.nodeNames.end()) << outputName;
    const int output = static_cast<int>(named - circuit.nodeNames.begin());
    const OperatingPointResult result = SolveOperatingPoint(circuit);
    ASSERT_TRUE(result.point) << result.failure;
    int compared = 0;
    for (const Point& p : expected) {
        // A hundredth of the peak is 40 dB down. Points below that are skipped, as their ratio and
        // phase would mostly reflect the reference's rounding.
        if (std::abs(p.voltage) < peak / 100) continue;
        const std::complex<double> v =
            SmallSignalVoltage(circuit, *result.point, p.frequency, output);
        const double db = 20 * std::log10(std::abs(v) / std::abs(p.voltage));
        // The angle of the quotient, not the difference of two angles: 179.95 against -179.95
        // degrees gives -0.1 this way, where subtracting would give 359.9.
        const double degrees = std::arg(v / p.voltage) * 180 / std::numbers::pi;
        EXPECT_NEAR(db, 0, 0.01) << p.frequency << " Hz";
        EXPECT_NEAR(degrees, 0, 0.1) << p.frequency << " Hz";
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

std::vector<ReferenceCase> AcCases() {
    std::vector<ReferenceCase> cases;
    // The order of kCases is kept. A name in the inner list that kCases does not contain is
    // dropped without a message.
    for (const ReferenceCase& reference : kCases)
        for (const char* name :
             {"ce_stage", "emitter_follower", "jfet_follower", "mos_resistive", "cascode",
              "diff_pair", "mos_active", "cmos_inverter", "diode_biased"})
            if (std::string(reference.netlist) == name) cases.push_back(reference);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Circuits, SmallSignalReference, ::testing::ValuesIn(AcCases()),
                         [](const auto& info) { return std::string(info.param.netlist); });

// ngspice's Newton and stepping find no point for this one either.
TEST(OperatingPointReference, RefusesACircuitWithoutAPoint) {
    // The reference file holds a "failed" entry in place of voltages, and this first check
    // confirms that before the solver is expected to refuse the circuit too.
    EXPECT_EQ(ReadReference("no_dc_path").count("failed"), 1U);
    const OperatingPointResult result = SolveOperatingPoint(NetlistCircuit("no_dc_path"));
    EXPECT_FALSE(result.point);
    EXPECT_EQ(result.failure, "node 3 has no DC path to ground (only capacitors, current sources "
                              "or gates reach it); add a resistance to ground");
}

} // namespace
} // namespace nodlux
