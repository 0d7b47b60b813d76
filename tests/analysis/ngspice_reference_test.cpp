// The engine against ngspice: the same circuits as netlists in
// tests/data/ngspice (inductors and lines with the model's 1e8 ohm shunt,
// node 1 driven by 1 V, the output loaded by the load reference resistance).
// The single-pole device models against their realisations without a
// Laplace source: a VCCS into an RC with a buffer for the opamp, the
// hybrid-pi for the transistor.
#include "analysis/analysis_run.h"
#include "support/circuit_builder.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;

// Runs a fixed table of small circuits through RunAnalysis and holds the frequency, magnitude and
// phase at each point to columns read from a data file. Cases builds the table, and the name of a
// case also picks the file that ReadReference loads. The test checks the number of rows before it
// indexes them, then the frequency of a point before its values. A new case therefore needs a data
// file of the same name, with one row more than its step count and the same frequency spacing.
struct ReferencePoint {
    double frequency, magnitudeDb, phaseDeg;
};

// A file that can't be opened gives an empty vector rather than an error, which the size check in
// the test then catches. Reading stops at the first row that doesn't yield three numbers, and that
// row is dropped.
std::vector<ReferencePoint> ReadReference(const std::string& name) {
    std::ifstream in(std::string(NODLUX_TEST_DATA) + "/ngspice/" + name + ".data");
    std::vector<ReferencePoint> points;
    std::string line;
    // Without this the first extraction would meet text instead of a number and the loop would end
    // with no points.
    std::getline(in, line); // column names
    for (ReferencePoint p; in >> p.frequency >> p.magnitudeDb >> p.phaseDeg;) points.push_back(p);
    return points;
}

// Difference of two angles, folded into -180 to 180.
double AngleDifference(double a, double b) {
    // For example 179 against -179 is a raw difference of 358, which folds to -2, so phases either
    // side of the wrap still compare as close.
    return std::remainder(a - b, 360.0);
}

// The steps are intervals, so 20 of them make 21 points. A case that names no models runs with the
// stored ones.
struct ReferenceCase {
    const char* name;
    Circuit circuit;
    double start, end;
    int steps;
    DeviceModels models = DeviceModels::Stored;
};

std::vector<ReferenceCase> Cases() {
    std::vector<ReferenceCase> cases;
    cases.push_back(
        {"rc_lowpass",
         CircuitBuilder().resistor("R1", 1e3, 1, 2).capacitor("C1", 100e-9, 2, 0).load(1e3).build(),
         10, 100e3, 20});
    // Section one runs 3 to 4 to 5, the next 5 to 6 to 7, up to tap 11: node + 1 is the joint
    // between LS and CS, so the taps must stay two apart.
    CircuitBuilder ladder;
    ladder.linear().load(50).resistor("RS", 50, 1, 3);
    const int taps[] = {5, 7, 9, 11};
    int node = 3;
    for (int section = 0; section < 4; ++section) {
        // Series L and C into a shunt L parallel C at each tap.
        ladder.inductor("LS", 2.2e-6, node, node + 1)
            .capacitor("CS", 1e-9, node + 1, taps[section])
            .inductor("LP", 470e-9, taps[section], 0)
            .capacitor("CP", 4.7e-9, taps[section], 0);
        node = taps[section];
    }
    // The ladder ends at node 11, and RL carries it to the output, node 2.
    ladder.resistor("RL", 50, 11, 2);
    cases.push_back({"lc_ladder", ladder.build(), 1e6, 20e6, 38});
    cases.push_back({"vccs_stage",
                     CircuitBuilder()
                         .resistor("R1", 1e3, 1, 3)
                         .capacitor("C1", 1e-9, 3, 0)
                         .source("G1", 10e-3, 2, 0, 3, 0)
                         .resistor("R2", 10e3, 2, 0)
                         .capacitor("C2", 100e-12, 2, 0)
                         .build(),
                     1e3, 100e6, 25});
    cases.push_back({"line_matched", CircuitBuilder().line("T1", 100, 50, 2, 1, 2).load(50).build(),
                     1e6, 1e9, 30});
    cases.push_back({"line_mismatch",
                     CircuitBuilder().line("T1", 50, 75, 1, 1, 2).load(200).build(), 1e6, 1e9, 30});
    // A whole number of half wavelengths at 200 and 400 MHz, where the line
    // couples its ends exactly, 1 : -1 and 1 : 1.
    cases.push_back({"line_half_wave",
                     CircuitBuilder()
                         .linear()
                         .load(200)
                         .resistor("RS", 50, 1, 3)
                         .line("T1", 75, 100, 1, 3, 2)
                         .build(),
                     0, 400e6, 8});
    // A sweep from 0 Hz has to be linear, since a logarithmic one can't start at zero. The first
    // point has the inductor at zero reactance.
    cases.push_back(
        {"rl_divider",
         CircuitBuilder().linear().inductor("L1", 10e-3, 1, 2).resistor("R1", 1e3, 2, 0).build(), 0,
         10e3, 10});
    // Two inductors meet at node 4, so at 0 Hz nodes 3, 4 and 2 are joined. There 2.2k, 1k and the
    // 1k load in parallel make about 407 ohms under R1, or -10.8 dB.
    cases.push_back({"rl_chain",
                     CircuitBuilder()
                         .linear()
                         .load(1e3)
                         .resistor("R1", 1e3, 1, 3)
                         .inductor("L1", 10e-3, 3, 4)
                         .inductor("L2", 4.7e-3, 4, 2)
                         .resistor("R3", 2.2e3, 4, 0)
                         .resistor("R2", 1e3, 2, 0)
                         .build(),
                     0, 20e3, 20});
    // RF and RG set a low-frequency gain of 1 + 10k/1k = 11, about 20.8 dB.
    cases.push_back({"opamp_single_pole",
                     CircuitBuilder()
                         .opamp("U1", 1e6, 75, 1e5, 2 * std::numbers::pi * 3e6, 3, 1, 2)
                         .resistor("RF", 10e3, 2, 3)
                         .resistor("RG", 1e3, 3, 0)
                         .build(),
                     1e3, 100e6, 25, DeviceModels::SinglePole});
    cases.push_back(
        {"ce_hybrid_pi",
         CircuitBuilder()
             .resistor("RB", 10e3, 1, 3)
             .transistor("Q1", 100, 2600, 1e-5, 2 * std::numbers::pi * 300e6, 1, 3, 2, 0)
             .resistor("RC", 1e3, 2, 0)
             .build(),
         10e3, 1e9, 25, DeviceModels::SinglePole});
    return cases;
}

TEST(NgspiceReference, MagnitudeAndPhaseAtEveryPoint) {
    for (const ReferenceCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<ReferencePoint> reference = ReadReference(c.name);
        // A failed ASSERT leaves the whole test, so the remaining cases don't run either.
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(c.steps + 1));
        const SweepSettings sweep = testing::Sweep(c.start, c.end, c.steps);
        RandomStream stream;
        ResultStore store;
        const ModelChoices choices{c.models, ToleranceDraws::PerPoint};
        ASSERT_TRUE(RunAnalysis(c.circuit, sweep, choices, stream, store));
        EXPECT_FALSE(store.overflowFlag);
        for (int k = 1; k <= c.steps + 1; ++k) {
            // The store's points count from 1 and the reference rows from 0.
            const ReferencePoint& ref = reference[static_cast<std::size_t>(k - 1)];
            const auto i = static_cast<std::size_t>(k);
            // The relative bound is zero at 0 Hz, so the small constant leaves room for rounding
            // there.
            ASSERT_NEAR(store.frequency[i], ref.frequency, 1e-9 * ref.frequency + 1e-12) << k;
            // 0.001 dB is a ratio of about 1.000115, roughly one part in 8700.
            EXPECT_NEAR(store.magnitude.upper[i], ref.magnitudeDb, 0.001)
                << "point " << k << " at " << ref.frequency << " Hz";
            EXPECT_NEAR(AngleDifference(store.phase.upper[i], ref.phaseDeg), 0, 0.01)
                << "point " << k << " at " << ref.frequency << " Hz";
        }
    }
}

} // namespace
} // namespace nodlux
