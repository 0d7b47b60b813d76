// The ngspice deck: the decks of the shared fixtures against the committed
// ones, what ngspice printed for them (tests/data/spice_export, made by its
// regenerate.sh) against the analysis, and how components are named and
// written.
#include "output/spice_deck.h"

#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "netlist/spice_netlist.h"
#include "support/circuit_builder.h"
#include "support/sweep.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;

// The single-pass runs of the shared fixtures, as regenerate.sh writes them.
struct ExportCase {
    const char* name;
    const char* circuit;
    const char* start;
    const char* end;
    int steps;
    DeviceModels models = DeviceModels::Stored;
};

constexpr ExportCase kCases[] = {
    {"divider", "DIVIDER.CIR", "100", "10K", 2},
    {"rc_lowpass", "RC_LOWPASS.CIR", "10", "100K", 20},
    {"all_kinds", "ALL_KINDS.CIR", "1K", "100M", 40},
    {"junk_bytes", "JUNK_BYTES.CIR", "1K", "100M", 40},
    {"lc_ladder", "LC_LADDER.CIR", "1M", "20M", 38},
    {"open_output", "OPEN_OUTPUT.CIR", "100", "10K", 4},
    // ALL_KINDS with reactive references (75 - j30, 1K + j200 ohms) and the
    // opamp's output as the output node; its file is in spice_export.
    {"all_kinds_reactive", "ALL_KINDS_REACTIVE.CIR", "1K", "100M", 40},
    // Its line half a wavelength long at 200 MHz and ten at 4 GHz, where the
    // analysis couples its ends.
    {"all_kinds_half_wave", "ALL_KINDS.CIR", "200M", "4G", 2},
    // Under the single-pole models: the opamp's gain complex, the
    // transistor's constant, both as ngspice's own elements.
    {"all_kinds_single_pole", "ALL_KINDS.CIR", "1K", "100M", 40, DeviceModels::SinglePole},
    {"all_kinds_reactive_single_pole", "ALL_KINDS_REACTIVE.CIR", "1K", "100M", 40,
     DeviceModels::SinglePole},
};

std::string DataPath(const std::string& file) {
    return std::string(NODLUX_TEST_DATA) + "/spice_export/" + file;
}

// A shared fixture, or a circuit file of spice_export.
Circuit LoadFixture(const char* file) {
    const std::string own = DataPath(file);
    const CircuitFileResult loaded = ReadCircuitFile(
        std::filesystem::exists(own) ? own : std::string(NODLUX_FIXTURES) + "/" + file);
    if (const auto* error = std::get_if<CircuitFileError>(&loaded)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<Circuit>(loaded);
}

SweepSettings SweepOf(const ExportCase& c) {
    return testing::Sweep(ParseEngValue(c.start), ParseEngValue(c.end), c.steps);
}

TEST(SpiceDeck, EachFixtureDeckIsTheCommittedOne) {
    for (const ExportCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Circuit circuit = LoadFixture(c.circuit);
        EXPECT_EQ(SpiceDeckText(circuit, SweepOf(c), c.models),
                  testing::ReadBytes(DataPath(std::string(c.name) + ".sp")));
    }
}

// One line of the block ngspice printed.
struct PrintedPoint {
    double frequency = 0;
    bool defined = false;
    std::vector<double> values; // dB, phase, and |Zin|, its angle, |Zout|, its angle
};

std::vector<PrintedPoint> ReadPrinted(const std::string& name) {
    std::istringstream in(testing::ReadBytes(DataPath(name + ".data")));
    std::vector<PrintedPoint> points;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, kSpiceDataBegin);
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == kSpiceDataEnd) {
            ended = true;
            break;
        }
        std::istringstream words(line);
        PrintedPoint point;
        words >> point.frequency;
        std::string word;
        while (words >> word) {
            if (word == "undefined") break;
            point.values.push_back(std::stod(word));
        }
        point.defined = word != "undefined";
        points.push_back(point);
    }
    EXPECT_TRUE(ended) << "no " << kSpiceDataEnd;
    return points;
}

double AngleDifference(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// An impedance pair as the store holds it, as magnitude and angle.
std::pair<double, double> Polar(const ResultStore& store, double p, double q) {
    if (store.impedanceFormat == ImpedanceFormat::Polar) return {p, q};
    return {std::hypot(p, q), std::atan2(q, p) * 180 / std::numbers::pi};
}

// ngspice prints six significant digits; the analysis and ngspice agree far
// closer than that.
constexpr double kPrintedRelative = 1e-5;

TEST(SpiceDeck, NgspiceRunOfEachFixtureDeckGivesTheAnalysisResults) {
    for (const ExportCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Circuit circuit = LoadFixture(c.circuit);
        ResultStore store;
        RandomStream fresh;
        ASSERT_TRUE(RunAnalysis(circuit, SweepOf(c), ModelChoices{c.models}, fresh, store));
        const std::vector<PrintedPoint> printed = ReadPrinted(c.name);
        ASSERT_EQ(printed.size(), static_cast<std::size_t>(store.pointCount));
        const std::size_t columns = circuit.settings.impedances ? 6 : 2;
        for (int k = 1; k <= store.pointCount; ++k) {
            const PrintedPoint& point = printed[static_cast<std::size_t>(k - 1)];
            const auto i = static_cast<std::size_t>(k);
            SCOPED_TRACE("point " + std::to_string(k) + " at " + std::to_string(point.frequency));
            EXPECT_DOUBLE_EQ(point.frequency, store.frequency[i]);
            const bool defined = store.magnitude.upper[i] != kOverflowMarker;
            ASSERT_EQ(point.defined, defined);
            if (!defined) continue;
            ASSERT_EQ(point.values.size(), columns);
            EXPECT_NEAR(point.values[0], store.magnitude.upper[i], 0.001);
            EXPECT_NEAR(AngleDifference(point.values[1], store.phase.upper[i]), 0, 0.01);
            if (!circuit.settings.impedances) continue;
            const auto [zin, zinAngle] = Polar(store, store.zinP.upper[i], store.zinQ.upper[i]);
            const auto [zout, zoutAngle] = Polar(store, store.zoutP.upper[i], store.zoutQ.upper[i]);
            EXPECT_NEAR(point.values[2], zin, kPrintedRelative * zin);
            EXPECT_NEAR(AngleDifference(point.values[3], zinAngle), 0, 0.01);
            EXPECT_NEAR(point.values[4], zout, kPrintedRelative * zout);
            EXPECT_NEAR(AngleDifference(point.values[5], zoutAngle), 0, 0.01);
        }
    }
}

// The lines of the deck that start with one of the element names.
std::vector<std::string> Lines(const std::string& deck) {
    std::vector<std::string> lines;
    std::istringstream in(deck);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& deck, const std::string& wanted) {
    for (const std::string& line : Lines(deck))
        if (line == wanted) return true;
    return false;
}

TEST(SpiceDeck, ElementsAreNamedAfterTheirComponentsUniquelyWithTheirTolerances) {
    CircuitBuilder builder;
    builder.resistor("R1", 1e3, 1, 2, 5)
        .resistor("LOAD", 50, 2, 0)
        .resistor("R1", 2e3, 2, 0)
        .capacitor("", 1e-9, 2, 0)
        .capacitor("C.9", 1e-9, 1, 0);
    const Circuit circuit = builder.build();
    const std::string deck = SpiceDeckText(circuit, testing::Sweep(100, 10e3, 2));
    const char* const expected[] = {
        "R1 1 2 1000 ; tolerance 5 %", // the name as it is, the tolerance as a comment
        "RLOAD 2 0 50",                // the element's letter in front
        "R1_3 2 0 2000",               // a name taken already: the component's number after it
        "CN4 2 0 1e-09",               // no name: N and the number
        "C_9 1 0 1e-09",               // a character no SPICE name holds becomes _
    };
    for (const char* line : expected) EXPECT_TRUE(HasLine(deck, line)) << line << "\n" << deck;
}

TEST(SpiceDeck, DrivesNodeOneAndLoadsTheOutputWithTheReferences) {
    struct Case {
        int outputNode;
        const char* source;
        const char* load;
    };
    const Case cases[] = {
        {2, "V1 1 0 AC 1", "RLOADREF 2 0 75"},
        {3, "V1 1 0 AC 1", "RLOADREF 3 0 75"},
        // Output node 1 trades places with node 2: the generator drives node 2.
        {1, "V1 2 0 AC 1", "RLOADREF 1 0 75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputNode);
        Circuit circuit = CircuitBuilder()
                              .resistor("R1", 1e3, 1, 2)
                              .resistor("R2", 1e3, 2, 3)
                              .resistor("R3", 1e3, 3, 0)
                              .load(75)
                              .build();
        circuit.outputNode = static_cast<std::int16_t>(c.outputNode);
        circuit.references.generatorR = 600;
        const std::string deck = SpiceDeckText(circuit, testing::Sweep(100, 10e3, 2));
        EXPECT_TRUE(HasLine(deck, c.source)) << deck;
        EXPECT_TRUE(HasLine(deck, c.load)) << deck;
        EXPECT_TRUE(HasLine(deck, ".param nodlux_source=600")) << deck;
    }
}

TEST(SpiceDeck, KeepsALineWholeAtAWholeNumberOfHalfWavelengths) {
    // 50 cm at Er 1 is half a wavelength at 300 MHz: the analysis couples
    // the ends there as ngspice's exact line does, so nothing is altered.
    const Circuit circuit =
        CircuitBuilder().line("T1", 50, 50, 1, 1, 2).resistor("R1", 50, 2, 0).build();
    const std::string deck = SpiceDeckText(circuit, testing::Sweep(300e6, 4e9, 2));
    EXPECT_TRUE(HasLine(deck, "T1 1 0 2 0 Z0=50 TD=1.6666666666666667e-09")) << deck;
    EXPECT_EQ(deck.find("alter @T1"), std::string::npos) << deck;
}

// A deck imported again gives back the records it was written from, for the
// kinds both directions have (R, C, L, G and T), with the output node and the
// references.
TEST(SpiceDeck, ImportOfAnExportedDeckGivesTheSameRecords) {
    std::vector<std::pair<std::string, Circuit>> circuits;
    for (const char* file : {"DIVIDER.CIR", "RC_LOWPASS.CIR", "LC_LADDER.CIR", "OPEN_OUTPUT.CIR"})
        circuits.emplace_back(file, LoadFixture(file));
    // Every kind of both directions, tolerances, nodes out of order and an
    // output below the highest node.
    circuits.emplace_back("built", CircuitBuilder()
                                       .description("Round trip")
                                       .resistor("RS", 50, 1, 5, 5)
                                       .inductor("L1", 1e-6, 5, 3, 10)
                                       .capacitor("C1", 4.7e-12, 3, 0, 1)
                                       .line("TL", 37.5, 75, 1, 3, 4)
                                       .source("GM", 2e-3, 4, 2, 3, 0)
                                       .resistor("RL", 1.5e3, 2, 0)
                                       .output(2)
                                       .generator(75)
                                       .load(600)
                                       .build());
    const SweepSettings sweep = testing::Sweep(1e3, 1e6, 10);
    for (const auto& [name, circuit] : circuits) {
        SCOPED_TRACE(name);
        const testing::TempDir dir;
        const NetlistImport imported =
            ImportNetlistText(SpiceDeckText(circuit, sweep), dir / "deck.sp", {});
        ASSERT_TRUE(imported.imported()) << imported.errors.front();
        const Circuit& back = imported.circuit;
        ASSERT_EQ(back.componentCount, circuit.componentCount);
        for (int i = 1; i <= circuit.componentCount; ++i) {
            SCOPED_TRACE(circuit.entry(i).name());
            EXPECT_EQ(back.entry(i).kind(), circuit.entry(i).kind());
            EXPECT_EQ(back.entry(i).bytes(), circuit.entry(i).bytes());
        }
        EXPECT_EQ(back.outputNode, circuit.outputNode);
        EXPECT_EQ(back.nodeCount, circuit.nodeCount);
        EXPECT_EQ(back.references.generatorR, circuit.references.generatorR);
        EXPECT_EQ(back.references.loadR, circuit.references.loadR);
        EXPECT_EQ(back.description, circuit.description);
    }
}

} // namespace
} // namespace nodlux
