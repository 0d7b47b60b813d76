// Netlists with semiconductor devices imported: the circuits of
// tests/data/devices (their netlists NAME.cir with models.inc) brought in as
// their small-signal equivalents and analysed, against ngspice's .ac of the
// original netlist (NAME.ac: frequency, real and imaginary parts of the
// output for an AC source of 1 V); and the faults of such netlists.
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

const std::string kData = std::string(NODLUX_TEST_DATA) + "/devices/";

struct AcPoint {
    double frequency;
    std::complex<double> value;
};

std::vector<AcPoint> ReadAc(const std::string& name) {
    std::ifstream in(kData + name + ".ac");
    std::vector<AcPoint> points;
    for (double f, re, im; in >> f >> re >> im;) points.push_back({f, {re, im}});
    return points;
}

struct AcCase {
    const char* netlist;
    const char* output;
};

class DeviceImport : public ::testing::TestWithParam<AcCase> {};

// From 10 Hz (or, for a band-pass, from where the gain first comes within 40
// dB of its largest) to where it has fallen 40 dB below its largest, at
// every point of ngspice's sweep (ten a decade to 1 GHz).
TEST_P(DeviceImport, AnalysedAsNgspiceRunsTheNetlist) {
    const AcCase& c = GetParam();
    NetlistImportOptions options;
    options.outputNode = c.output;
    const NetlistImport imported = ImportNetlist(kData + c.netlist + ".cir", options);
    for (const std::string& error : imported.errors) ADD_FAILURE() << error;
    ASSERT_TRUE(imported.imported());
    ASSERT_TRUE(imported.operatingPoint.has_value());
    EXPECT_FALSE(imported.devices.empty());

    const std::vector<AcPoint> reference = ReadAc(c.netlist);
    ASSERT_EQ(reference.size(), 81u);
    Circuit circuit = imported.circuit;
    circuit.settings.sweep = SweepKind::Logarithmic;
    SweepSettings sweep;
    sweep.startFrequency = 10;
    sweep.endFrequency = 1e9;
    sweep.stepCount = 80;
    RandomStream stream;
    ResultStore store;
    ASSERT_TRUE(RunAnalysis(circuit, sweep, stream, store));
    double peak = -1e9;
    for (const AcPoint& p : reference) peak = std::max(peak, 20 * std::log10(std::abs(p.value)));
    int compared = 0;
    for (std::size_t k = 1; k <= reference.size(); ++k) {
        const AcPoint& ref = reference[k - 1];
        const double db = 20 * std::log10(std::abs(ref.value));
        const double degrees = std::arg(ref.value) * 180 / std::numbers::pi;
        ASSERT_NEAR(store.frequency[k], ref.frequency, 1e-6 * ref.frequency) << k;
        if (compared == 0 && db < peak - 40) continue; // below a band-pass's lower edge
        EXPECT_NEAR(store.magnitude.upper[k], db, 0.01) << "at " << ref.frequency << " Hz";
        EXPECT_NEAR(std::remainder(store.phase.upper[k] - degrees, 360.0), 0, 0.1)
            << "at " << ref.frequency << " Hz";
        ++compared;
        if (db < peak - 40) break;
    }
    EXPECT_GT(compared, 10);
}

INSTANTIATE_TEST_SUITE_P(Circuits, DeviceImport,
                         ::testing::Values(AcCase{"ce_stage", "3"}, AcCase{"emitter_follower", "4"},
                                           AcCase{"jfet_follower", "4"},
                                           AcCase{"mos_resistive", "3"}, AcCase{"cascode", "6"},
                                           AcCase{"diff_pair", "4"}, AcCase{"mos_active", "3"},
                                           AcCase{"cmos_inverter", "2"},
                                           AcCase{"diode_biased", "4"}, AcCase{"e_buffer", "8"},
                                           AcCase{"f_mirror_pair", "4"}, AcCase{"h_sensed", "9"},
                                           AcCase{"k_coupled", "6"}),
                         [](const auto& info) { return std::string(info.param.netlist); });

// Without an output, the nodes offered are the netlist's own, not those
// inside the devices' equivalents (q1#base) nor a supply that a DC source
// holds.
TEST(DeviceImport, TheOutputsOfferedAreTheNetlistsNodes) {
    const NetlistImport imported = ImportNetlist(kData + "cascode.cir", {});
    ASSERT_FALSE(imported.imported());
    EXPECT_EQ(imported.outputCandidates, (std::vector<std::string>{"2", "3", "4", "5", "6"}));
}

} // namespace
} // namespace nodlux
