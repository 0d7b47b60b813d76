// Netlists with devices read for their operating point: the circuits of
// tests/data/devices through the netlist reader against ngspice 39's .op
// (NAME.data), and the rules of .model cards, instances, sources and .temp.
#include "netlist/spice_netlist.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;
const fs::path kData = fs::path(NODLUX_TEST_DATA) / "devices";

// Reads pairs of a name and a number until one does not read. A missing file gives an empty map,
// which the caller has to check.
std::map<std::string, double> ReadReference(const std::string& name) {
    std::ifstream in(kData / (name + ".data"));
    std::map<std::string, double> values;
    std::string key;
    for (double value; in >> key >> value;) values[key] = value;
    return values;
}

std::string Lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each line ends with a newline, so an empty list gives an empty string and one comparison covers
// the number, order and text of the messages.
std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
}

class DeviceNetlist : public ::testing::TestWithParam<std::string> {};

// Node voltages within 0.1 mV or 1e-4, source currents within 1e-4.
TEST_P(DeviceNetlist, ReadsToNgspicesPoint) {
    const std::map<std::string, double> expected = ReadReference(GetParam());
    // Without this check a missing reference file would show up only as a node that is not found.
    ASSERT_FALSE(expected.empty());
    const NetlistOperatingPoint solved = OperatingPointOfNetlist(kData / (GetParam() + ".cir"));
    ASSERT_TRUE(solved.point) << Joined(solved.errors);
    const OperatingPoint& point = *solved.point;
    int compared = 0;
    // Starts at 1 because node 0 is ground.
    for (std::size_t node = 1; node < point.voltages.size(); ++node) {
        const auto want = expected.find("v(" + Lowered(point.nodeNames[node]) + ")");
        if (point.nodeNames[node].find('#') != std::string::npos) continue; // internal
        ASSERT_NE(want, expected.end()) << point.nodeNames[node];
        // The absolute part holds up to 1 V and the relative part above it: a node at 5 V may be
        // off by 0.5 mV.
        EXPECT_NEAR(point.voltages[node], want->second,
                    std::max(1e-4, 1e-4 * std::fabs(want->second)))
            << point.nodeNames[node];
        ++compared;
    }
    for (const SourceCurrent& source : point.sourceCurrents) {
        const auto want = expected.find("i(" + Lowered(source.name) + ")");
        ASSERT_NE(want, expected.end()) << source.name;
        // The small constant keeps the bound above zero for a source that carries almost no
        // current.
        EXPECT_NEAR(source.current, want->second, 1e-4 * std::fabs(want->second) + 1e-11)
            << source.name;
    }
    // At least two nodes must have been compared, or a point made up almost wholly of internal
    // nodes would pass unnoticed.
    EXPECT_GT(compared, 1);
}

// Takes whatever .cir files the directory holds, so a new circuit is tested once it is added
// there. Those whose reference has an entry named failed are left out; one with no reference file
// stays in and fails its test.
std::vector<std::string> SolvableNetlists() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kData))
        if (entry.path().extension() == ".cir" &&
            ReadReference(entry.path().stem()).count("failed") == 0)
            names.push_back(entry.path().stem().string());
    // The order of a directory iterator is unspecified; sorting keeps the order of the tests the
    // same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

// The file stem becomes the test's name, so it may hold only letters, digits and underscores, as
// GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Circuits, DeviceNetlist, ::testing::ValuesIn(SolvableNetlists()),
                         [](const auto& info) { return info.param; });

TEST(DeviceNetlist, OneWithoutAPointIsRefusedAndNothingImported) {
    const NetlistOperatingPoint solved = OperatingPointOfNetlist(kData / "no_dc_path.cir");
    EXPECT_FALSE(solved.point);
    const std::string refusal = "node 3 has no DC path to ground (only capacitors, current "
                                "sources or gates reach it); add a resistance to ground\n";
    // Reading the operating point and importing must refuse with the same words, and the refused
    // import must leave its circuit empty.
    EXPECT_EQ(Joined(solved.errors), refusal);
    NetlistImportOptions options;
    options.outputNode = "2";
    const NetlistImport imported = ImportNetlist(kData / "no_dc_path.cir", options);
    EXPECT_EQ(Joined(imported.errors), refusal);
    EXPECT_EQ(imported.circuit.componentCount, 0);
}

// The voltage of node out of a netlist, or the errors.
struct Solved {
    // Stays 0 when there is no operating point or no node called out, so errors should be checked
    // before this is compared.
    double out = 0;
    std::string errors, warnings;
};
Solved Solve(const std::string& netlist, const std::map<std::string, std::string>& files = {}) {
    const TempDir dir;
    // The extra files are written beside the deck before it is read, so that an .include in it
    // finds them.
    for (const auto& [name, text] : files) WriteBytes(dir / name, text);
    WriteBytes(dir / "deck.cir", netlist);
    const NetlistOperatingPoint solved = OperatingPointOfNetlist(dir / "deck.cir");
    Solved result{0, Joined(solved.errors), Joined(solved.warnings)};
    if (!solved.point) return result;
    for (std::size_t node = 0; node < solved.point->nodeNames.size(); ++node)
        if (solved.point->nodeNames[node] == "out") result.out = solved.point->voltages[node];
    return result;
}

// A diode from a 5 V supply through 10k: its forward voltage at about 0.43 mA.
const std::string kDiode = "t\nV1 vcc 0 DC 5\nR1 vcc out 10k\nD1 out 0 dd\n";

TEST(DeviceNetlist, ModelCardsAreReadAsSpiceWritesThem) {
    const Solved plain = Solve(kDiode + ".model dd d is=1e-14 n=1.5\n");
    ASSERT_EQ(plain.errors, "");
    // The diode law solved for the voltage: 1.5 times 25.865 mV times ln(4.3e10), which is 24.48,
    // gives about 0.95 V. The current is only estimated, but its error enters through the
    // logarithm and stays well within the 10 mV allowed.
    EXPECT_NEAR(plain.out, 1.5 * 0.025865 * std::log(0.43e-3 / 1e-14), 0.01);
    // Where a case needs a card ahead of the circuit, substr(2) cuts the title line "t" and its
    // newline off kDiode, and the case supplies a title of its own.
    const struct {
        const char* what;
        std::string netlist;
        std::map<std::string, std::string> files;
    } same[] = {
        {"parentheses, continuations, any case",
         kDiode + ".MODEL DD D (IS=1E-14\n+ N = 1.5)\n",
         {}},
        {"before its use, after a comment",
         "t\n.model dd d(is=1e-14, n=1.5) ; fast\n" + kDiode.substr(2),
         {}},
        {"from an included file",
         kDiode + ".include parts.lib\n",
         {{"parts.lib", "* parts\n.model dd d is=1e-14\n+ n=1.5\n"}}},
        {"with parameters",
         "t\n.param isat=1e-14\n" + kDiode.substr(2) + ".model dd d is={isat} n={3/2}\n",
         {}},
        {"the DC value written three ways",
         "t\nV1 vcc 0 5\nR1 vcc out 10k\nD1 out 0 dd\n"
         "V2 x 0 pulse(5 0 1n)\nR2 x 0 1k\n"
         ".model dd d is=1e-14 n=1.5\n",
         {}},
    };
    for (const auto& c : same) {
        SCOPED_TRACE(c.what);
        const Solved solved = Solve(c.netlist, c.files);
        EXPECT_EQ(solved.errors, "");
        // Compared exactly: the same model values must lead to the same computation. It also shows
        // that {3/2} is 1.5 and not an integer 1.
        EXPECT_EQ(solved.out, plain.out);
    }
    // Two areas conduct as two diodes: 18 mV less at 1.5 n.
    const Solved area = Solve("t\nV1 vcc 0 DC 5\nR1 vcc out 10k\nD1 out 0 dd 2\n"
                              ".model dd d is=1e-14 n=1.5\n");
    // The expected difference is 1.5 times 25.865 mV times 0.693, about 26.9 mV.
    EXPECT_NEAR(plain.out - area.out, 1.5 * 0.025865 * std::log(2.0), 1e-3);
    // At 75 degrees: ngspice 39 finds 908.75 mV (at its default tolerances).
    const Solved warm = Solve(kDiode + ".model dd d is=1e-14 n=1.5\n.temp 75\n");
    // The voltage is lower than at the default temperature, because the growth of the saturation
    // current outweighs that of the thermal voltage.
    EXPECT_NEAR(warm.out, 0.9087515, 1e-4);
}

TEST(DeviceNetlist, ASubcircuitsModelIsItsOwn) {
    // The instance's model leaves a drop of 1.5 n; the top level's 1 n.
    const Solved solved = Solve("t\nV1 vcc 0 DC 5\nR1 vcc out 10k\nX1 out 0 clamp\n"
                                ".subckt clamp a b\nD1 a b dd\n.model dd d is=1e-14 n=1.5\n"
                                ".ends\n.model dd d is=1e-14 n=1\n");
    ASSERT_EQ(solved.errors, "");
    const Solved plain = Solve(kDiode + ".model dd d is=1e-14 n=1.5\n");
    // With the top level's n of 1 the voltage would be about a third lower, so equality shows that
    // the inner card was used although the outer one comes later in the file.
    EXPECT_EQ(solved.out, plain.out);
}

TEST(DeviceNetlist, FaultsAreNamedWithTheirLine) {
    const struct {
        const char* what;
        std::string netlist;
        std::string errors;
        std::string warnings;
    } cases[] = {
        {"a parameter not modelled", kDiode + ".model dd d is=1e-14 foo=2 xyz=1\n", "",
         "D1: parameters FOO, XYZ are not modelled here; the results may differ from a "
         "simulator that models them\n"},
        {"a BSIM level",
         "t\nV1 vcc 0 5\nR1 vcc out 10k\nM1 out out 0 0 nm\n"
         ".model nm nmos level=49\n",
         "M1: MOSFET level 49 (a BSIM or other charge-based model) is not modelled: only "
         "levels 1 (Shichman-Hodges), 2 and 3\n",
         ""},
        {"a model card that does not read", kDiode + ".model dd d is=1e-14 n\n.model\n",
         "line 5: .model dd: n is not name=value\nline 6: .model needs a name and a type\n", ""},
        {"a DC value that is not one",
         "t\nV1 vcc 0 DC {nothing}\nR1 vcc out 10k\nD1 out 0 dd\n"
         ".model dd d\n",
         "line 2: V1: its DC value is not a value\n", ""},
        {".temp below absolute zero", kDiode + ".model dd d\n.temp -300\n",
         "line 6: .temp -300: below absolute zero\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Solved solved = Solve(c.netlist);
        EXPECT_EQ(solved.errors, c.errors);
        // Both texts are compared in every case. Parameters that are not modelled only warn and
        // leave the errors empty; the other cases are errors with no warning.
        EXPECT_EQ(solved.warnings, c.warnings);
    }
}

// A BJT's fourth word is its substrate node when a model follows it.
TEST(DeviceNetlist, ABjtTakesASubstrateNodeBeforeItsModel) {
    // VB fixes the base at 0.65 V, so the collector current depends on the model and the area but
    // not on the load resistor while the transistor is active.
    const std::string stage = "t\nV1 vcc 0 5\nVB b 0 0.65\nR1 vcc out 1k\n";
    const Solved three = Solve(stage + "Q1 out b 0 qq\n.model qq npn is=1e-15 bf=100\n");
    const Solved four = Solve(stage + "Q1 out b 0 0 qq\n.model qq npn is=1e-15 bf=100\n");
    const Solved area = Solve(stage + "Q1 out b 0 qq 2\n.model qq npn is=1e-15 bf=100\n");
    ASSERT_EQ(three.errors + four.errors + area.errors, "");
    // A grounded substrate must not change the operating point. Had the extra 0 been read as the
    // model's name, there would be an error instead.
    EXPECT_EQ(three.out, four.out);
    // Twice the area, twice the collector current through 1k.
    EXPECT_NEAR(5 - area.out, 2 * (5 - three.out), 1e-6);
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

// Imports with default options, so the output node has to come from a .print line in the netlist
// itself.
NetlistImport ImportText(const std::string& netlist) {
    const testing::TempDir dir;
    testing::WriteBytes(dir / "deck.cir", netlist);
    return ImportNetlist(dir / "deck.cir", {});
}

// A supply written "AC 0" drives nothing: the input is the source with an
// AC value, and the supply a short.
TEST(DeviceImportRules, ASupplyWithAc0IsAShortAndNotTheInput) {
    const NetlistImport imported =
        ImportText("t\nVCC vcc 0 DC 5 AC 0\nVIN in 0 DC 0 AC 1\nC1 in out 1u\nR1 vcc out 10k\n"
                   "D1 out 0 dd\n.model dd d cjo=1p\n.print ac v(out)\n");
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    // The shorted supply makes vcc the same as ground, so it gets no number and only in and out
    // remain.
    EXPECT_EQ(imported.nodes, (std::vector<std::pair<std::string, int>>{{"in", 1}, {"out", 2}}));
    // C1, R1 to ground, the diode's conductance and capacitance.
    EXPECT_EQ(imported.circuit.componentCount, 4);
    ASSERT_EQ(imported.devices.size(), 1u);
    EXPECT_TRUE(imported.devices[0].starts_with("line 6: D1: forward, id ")) << imported.devices[0];
    // The note ends with the names of the components that stand for the diode, which lets a user
    // find them in the imported circuit.
    EXPECT_TRUE(imported.devices[0].ends_with("; as D1g D1c")) << imported.devices[0];
}

// Each bias source gets the note a source of a netlist without devices
// gets; a source that F reads stays as its sensing element, without one.
TEST(DeviceImportRules, TheBiasSourcesAreNotedOnceEach) {
    const NetlistImport imported =
        ImportText("t\nVCC vcc 0 DC 5\nVIN in 0 DC 0 AC 1\nC1 in out 1u\nR1 vcc out 10k\n"
                   "D1 out 0 dd\nI1 vcc out 10u\nVS vcc s 0\nRS s 0 1k\nF1 0 out VS 0.1\n"
                   ".model dd d\n.print ac v(out)\n");
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    // VIN has an AC value and VS is read by F1, so neither is noted. The texts are compared whole,
    // so a note given twice would fail.
    EXPECT_EQ(Joined(imported.warnings),
              "line 2: VCC: a short in the analysis: a voltage source with no AC value\n"
              "line 7: I1: left out: a current source with no AC value is open in the analysis\n");
}

// The limits hold for the expanded circuit, and the refusal names the devices.
TEST(DeviceImportRules, TheLimitsHoldForTheExpandedCircuit) {
    std::string netlist = "t\nVIN in 0 DC 0.65 AC 1\nVCC vcc 0 5\n";
    for (int i = 1; i <= 30; ++i) {
        const std::string n = std::to_string(i);
        netlist += "R" + n + " vcc c" + n + " 10k\nQ" + n + " c" + n + " in 0 qq\n";
    }
    // All three series resistances are above zero, so each transistor gains three internal nodes.
    // With its collector that makes 4 nodes a stage, and 30 stages plus the shared input give 121.
    netlist += ".model qq npn is=1e-16 rb=10 rc=1 re=0.5\n.print ac v(c1)\n";
    const NetlistImport imported = ImportText(netlist);
    ASSERT_FALSE(imported.imported());
    ASSERT_FALSE(imported.errors.empty());
    const std::string& refusal = imported.errors.front();
    // The 240 components are 8 a stage, the collector resistor and 7 for the transistor. They stay
    // under 500, so it is the nodes that break the limit.
    EXPECT_TRUE(refusal.starts_with("with the devices' equivalents the circuit has 240 components "
                                    "and 121 nodes (at most 500 and 100); the devices: line 5: "
                                    "Q1: forward active"))
        << refusal;
    EXPECT_NE(refusal.find("line 63: Q30: "), std::string::npos) << refusal;
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

// R, C and L take the scale factor of the model they name.
TEST(PassiveModels, TheirScaleFactorIsApplied) {
    const NetlistImport imported =
        ImportText("t\nV1 1 0 AC 1\nR1 1 2 1k rmod\nR2 2 0 1k rmod m=2\nC1 2 0 1n cmod\n"
                   "L1 2 3 1u lmod\nR3 3 0 50\n.model rmod res (r=1.5 tc1=0.01)\n"
                   ".model cmod c c=0.5\n.model lmod l\n.print ac v(2)\n");
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    const Circuit& circuit = imported.circuit;
    // The factor multiplies the value, 1000 times 1.5. The model lmod names no factor, so the
    // inductor keeps its 1u.
    EXPECT_EQ(circuit.entry(1).value(), 1500);
    EXPECT_EQ(circuit.entry(2).value(), 750); // two in parallel, each 1.5k
    EXPECT_NEAR(circuit.entry(3).value(), 0.5e-9, 1e-20);
    EXPECT_NEAR(circuit.entry(4).value(), 1e-6, 1e-17);
    // TC1 is reported for each resistor that uses the model and not once for the card.
    EXPECT_EQ(Joined(imported.warnings),
              "line 3: R1: model rmod: TC1 not read; only its scale factor R is\n"
              "line 4: R2: model rmod: TC1 not read; only its scale factor R is\n");

    const NetlistImport faults =
        ImportText("t\nV1 1 0 AC 1\nR1 1 2 1k nosuch\nC1 2 0 1n rmod\nR2 2 0 1k zero\n"
                   ".model rmod r r=2\n.model zero r r=0\n.print ac v(2)\n");
    // Each element gets its own error and reading goes on after the first. A factor of 0 is caught
    // through its product, since 1000 times 0 leaves no usable resistance.
    EXPECT_EQ(Joined(faults.errors),
              "line 3: R1: model nosuch is not defined\n"
              "line 4: C1: model rmod (line 6) is of type r, not CAP\n"
              "line 5: R2: value 1000 times R=0 of model zero is not a value a record holds\n");
}

} // namespace
} // namespace nodlux
