// A netlist as a schematic editor writes it (tests/data/spice: .title,
// .include of a library, subcircuits two deep with parameters), imported and
// analysed, against ngspice's own run of the same netlist.
#include "analysis/analysis_run.h"
#include "netlist/spice_netlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(imported.sweep->stepCount + 1));
    SweepSettings sweep;
    sweep.startFrequency = imported.sweep->startFrequency;
    sweep.endFrequency = imported.sweep->endFrequency;
    sweep.stepCount = static_cast<std::int16_t>(imported.sweep->stepCount);
    RandomStream stream;
    ResultStore store;
    ASSERT_TRUE(RunAnalysis(imported.circuit, sweep, stream, store));
    EXPECT_FALSE(store.overflowFlag);
    for (std::size_t k = 1; k <= reference.size(); ++k) {
        const ReferencePoint& ref = reference[k - 1];
        ASSERT_NEAR(store.frequency[k], ref.frequency, 1e-9 * ref.frequency) << k;
        EXPECT_NEAR(store.magnitude.upper[k], ref.magnitudeDb, 0.001)
            << "point " << k << " at " << ref.frequency << " Hz";
        EXPECT_NEAR(std::remainder(store.phase.upper[k] - ref.phaseDeg, 360.0), 0, 0.01)
            << "point " << k << " at " << ref.frequency << " Hz";
    }
}

} // namespace
} // namespace nodlux
