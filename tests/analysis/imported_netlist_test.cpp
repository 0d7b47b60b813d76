// A netlist as a schematic editor writes it (tests/data/spice: .title,
// .include of a library, subcircuits two deep with parameters), imported and
// analysed, against ngspice's own run of the same netlist.
#include "analysis/analysis_run.h"
#include "netlist/spice_netlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace nodlux {
namespace {

struct ReferencePoint {
    double frequency, magnitudeDb, phaseDeg;
};

std::vector<ReferencePoint> ReadReference(const std::string& path) {
    std::ifstream in(path);
    std::vector<ReferencePoint> points;
    std::string line;
    std::getline(in, line); // column names
    for (ReferencePoint p; in >> p.frequency >> p.magnitudeDb >> p.phaseDeg;) points.push_back(p);
    return points;
}

// The sweep of a netlist's .ac line, as the analysis takes it.
SweepSettings SweepOf(const NetlistSweep& imported) {
    SweepSettings sweep;
    sweep.startFrequency = imported.startFrequency;
    sweep.endFrequency = imported.endFrequency;
    sweep.stepCount = static_cast<std::int16_t>(imported.stepCount);
    return sweep;
}

// Compares the analysis of an imported circuit with ngspice's points: to
// 0.001 dB and 0.01 degrees, and where relative is given, the output as a
// complex number to within that fraction of ngspice's.
void ExpectNgspicePoints(const Circuit& circuit, const SweepSettings& sweep,
                         const std::vector<ReferencePoint>& reference, double relative = 0) {
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(sweep.stepCount + 1));
    RandomStream stream;
    ResultStore store;
    ASSERT_TRUE(RunAnalysis(circuit, sweep, stream, store));
    EXPECT_FALSE(store.overflowFlag);
    for (std::size_t k = 1; k <= reference.size(); ++k) {
        const ReferencePoint& ref = reference[k - 1];
        ASSERT_NEAR(store.frequency[k], ref.frequency, 1e-9 * ref.frequency) << k;
        EXPECT_NEAR(store.magnitude.upper[k], ref.magnitudeDb, 0.001)
            << "point " << k << " at " << ref.frequency << " Hz";
        const double phase = std::remainder(store.phase.upper[k] - ref.phaseDeg, 360.0);
        EXPECT_NEAR(phase, 0, 0.01) << "point " << k << " at " << ref.frequency << " Hz";
        if (relative == 0) continue;
        const double ratio = std::pow(10.0, (store.magnitude.upper[k] - ref.magnitudeDb) / 20);
        EXPECT_LE(std::abs(std::polar(ratio, phase * std::numbers::pi / 180) - 1.0), relative)
            << "point " << k << " at " << ref.frequency << " Hz";
    }
}

TEST(ImportedNetlist, AnalysedAsNgspiceRunsIt) {
    const std::string dir = std::string(NODLUX_TEST_DATA) + "/spice/";
    const NetlistImport imported = ImportNetlist(dir + "kicad_filter.cir", {});
    for (const std::string& error : imported.errors) ADD_FAILURE() << error;
    ASSERT_TRUE(imported.imported());
    EXPECT_EQ(imported.circuit.description, "KiCad schematic");
    EXPECT_EQ(imported.outputNodeName, "/load");
    // R1, the band-pass section's three and its damper's two, the gain
    // stage's four, the line and its load.
    EXPECT_EQ(imported.circuit.componentCount, 12);
    ASSERT_TRUE(imported.sweep.has_value());

    const std::vector<ReferencePoint> reference = ReadReference(dir + "kicad_filter.data");
    ExpectNgspicePoints(imported.circuit, SweepOf(*imported.sweep), reference);
}

// Netlists in the styles engineers write (tests/data/netlists, with the
// script that runs ngspice on them), each imported with no option.
TEST(ImportedNetlist, NetlistsAsEngineersWriteThemAgreeWithNgspice) {
    // The mapped elements hold to a millionth of ngspice's exact ones. The
    // tank's high Q magnifies its inductors' own 1E8 ohm shunts, which every
    // inductor of a circuit has, past a millionth, so it keeps the dB and
    // degree bounds only.
    const struct {
        const char* name;
        const char* file;
        const char* output;
        std::string from; // the output line the import says it took
        double relative;
    } cases[] = {
        {"a symbolic test deck: .plot v(8) after the input's", "rc_ladder.sp", "8",
         "v(8) at line 14", 1e-6},
        {"E sources as ideal op-amps in a subcircuit", "sallen_key.sp", "out",
         "vdb(out) at line 19", 1e-6},
        {"F and H through a 0 V sensing source", "current_controlled.cir", "out",
         "v(out) at line 17", 1e-6},
        {"coupled inductors in a double-tuned tank", "coupled_tank.cir", "s", "db(s) at line 13",
         0},
        {"coupled inductors in a broadband transformer", "broadband_transformer.cir", "sec",
         "vdb(sec) at line 9", 1e-6},
    };
    const std::string dir = std::string(NODLUX_TEST_DATA) + "/netlists/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NetlistImport imported = ImportNetlist(dir + c.file, {});
        for (const std::string& error : imported.errors) ADD_FAILURE() << error;
        ASSERT_TRUE(imported.imported());
        EXPECT_EQ(imported.outputNodeName, c.output);
        EXPECT_EQ(imported.outputFrom, c.from);
        ASSERT_TRUE(imported.sweep.has_value());
        const std::string data = std::string(c.file).substr(0, std::string(c.file).find('.'));
        ExpectNgspicePoints(imported.circuit, SweepOf(*imported.sweep),
                            ReadReference(dir + data + ".data"), c.relative);
    }
}

// A filter library: one .SUBCKT and nothing else, its first pin the input,
// its second the output and its third ground; the description its name.
TEST(ImportedNetlist, AFilterLibraryIsItsSubcircuitAsATwoPort) {
    const std::string dir = std::string(NODLUX_TEST_DATA) + "/netlists/";
    const NetlistImport imported = ImportNetlist(dir + "bandpass_library.cir", {});
    for (const std::string& error : imported.errors) ADD_FAILURE() << error;
    ASSERT_TRUE(imported.imported());
    EXPECT_EQ(imported.circuit.description, "BP1");
    EXPECT_EQ(imported.outputNodeName, "3");
    EXPECT_FALSE(imported.sweep.has_value());
    Circuit circuit = imported.circuit;
    circuit.settings.sweep = SweepKind::Linear;
    SweepSettings sweep;
    sweep.startFrequency = 500e3;
    sweep.endFrequency = 1.5e6;
    sweep.stepCount = 99;
    ExpectNgspicePoints(circuit, sweep, ReadReference(dir + "bandpass_library.data"));
}

} // namespace
} // namespace nodlux
