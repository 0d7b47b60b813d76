// The Touchstone export against ngspice's S-parameter analysis: the circuits
// of the netlists in tests/data/touchstone, built here, analysed and
// exported, the files read back and compared with ngspice's S at every
// point. The exports are kept there too (NAME.s2p, for developers to read
// with other tools, see check_with_skrf.py); this test says when they are
// stale, and NODLUX_UPDATE_REFERENCE_EXPORTS=1 makes it write them anew.
#include "output/touchstone_writer.h"

#include "analysis/analysis_run.h"
#include "support/circuit_builder.h"
#include "support/temp_dir.h"
#include "support/touchstone_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using Complex = std::complex<double>;

// Ends in a slash: a case name plus .data gives ngspice's results, plus .s2p the kept export.
const std::string kData = std::string(NODLUX_TEST_DATA) + "/touchstone/";

// The order of s is also that of the reader's file.s and of kNames, so one index j serves all
// three.
struct ReferencePoint {
    double frequency;
    std::array<Complex, 4> s; // S11, S12, S21, S22
};

// ngspice's columns: frequency, then S11, S21, S12, S22 as real and
// imaginary parts.
std::vector<ReferencePoint> ReadReference(const std::string& name) {
    // A file that cannot be opened yields no points, which the caller's size check reports.
    std::ifstream in(kData + name + ".data");
    std::vector<ReferencePoint> points;
    std::string line;
    std::getline(in, line); // column names
    // The end of the data is found by failing to read another frequency.
    for (;;) {
        ReferencePoint p;
        double v[8];
        if (!(in >> p.frequency)) break;
        for (double& x : v) in >> x;
        // The file has S21 before S12, so v[4] and v[5] go to the second place and v[2] and v[3]
        // to the third.
        p.s = {Complex(v[0], v[1]), Complex(v[4], v[5]), Complex(v[2], v[3]), Complex(v[6], v[7])};
        points.push_back(p);
    }
    return points;
}

// One circuit with its sweep in Hz and its export settings. An empty z0 keeps the circuit's own
// references; a value renormalises both ports to it. version is what the file must declare: 1.0 if
// both ports share one reference, 2.0 if they differ.
struct ReferenceCase {
    const char* name;
    Circuit circuit;
    double start, end;
    int steps;
    TouchstoneFormat format;
    std::optional<double> z0;
    const char* version;
};

// Its references differ, 50 and 1000 ohms, so it exports as version 2.0 by itself and as 1.0 once
// z0 sets both ports to 75.
Circuit RcLowPass() {
    return CircuitBuilder()
        .description("RC low-pass")
        .resistor("R1", 1e3, 1, 2)
        .capacitor("C1", 100e-9, 2, 0)
        .generator(50)
        .load(1e3)
        .build();
}

std::vector<ReferenceCase> Cases() {
    std::vector<ReferenceCase> cases;
    cases.push_back({"rc_lowpass", RcLowPass(), 10, 100e3, 20, TouchstoneFormat::RealImaginary,
                     std::nullopt, "2.0"});
    cases.push_back(
        {"rc_lowpass_z75", RcLowPass(), 10, 100e3, 20, TouchstoneFormat::DecibelAngle, 75, "1.0"});
    CircuitBuilder ladder;
    ladder.description("LC band-pass ladder").linear().generator(50).load(50);
    ladder.resistor("RS", 50, 1, 3);
    // Each pass builds one section from node through node + 1 to tap, where the shunt pair LP and
    // CP goes to ground: 3-4-5, 5-6-7, 7-8-9, then 9-10-11. Node 2 stays free for the far end of
    // RL.
    const int taps[] = {5, 7, 9, 11};
    int node = 3;
    for (const int tap : taps) {
        ladder.inductor("LS", 2.2e-6, node, node + 1)
            .capacitor("CS", 1e-9, node + 1, tap)
            .inductor("LP", 470e-9, tap, 0)
            .capacitor("CP", 4.7e-9, tap, 0);
        // The next section starts where this one ended.
        node = tap;
    }
    ladder.resistor("RL", 50, 11, 2);
    cases.push_back({"lc_ladder", ladder.build(), 1e6, 20e6, 38, TouchstoneFormat::MagnitudeAngle,
                     std::nullopt, "1.0"});
    // The controlled source passes signals one way only, so S21 and S12 differ and an exchange of
    // the two would show.
    cases.push_back({"vccs_stage",
                     CircuitBuilder()
                         .description("VCCS stage")
                         .resistor("R1", 1e3, 1, 3)
                         .capacitor("C1", 1e-9, 3, 0)
                         .source("G1", 10e-3, 2, 0, 3, 0)
                         .resistor("R2", 10e3, 2, 0)
                         .capacitor("C2", 100e-12, 2, 0)
                         .generator(75)
                         .load(75)
                         .build(),
                     1e3, 100e6, 25, TouchstoneFormat::DecibelAngle, std::nullopt, "1.0"});
    // A 50 ohm line between 50 ohm references reflects practically nothing, so S11 and S22 fall
    // below the limit under which phases are not compared.
    cases.push_back({"line_matched",
                     CircuitBuilder()
                         .description("Matched line")
                         .line("T1", 100, 50, 2, 1, 2)
                         .generator(50)
                         .load(50)
                         .build(),
                     1e6, 1e9, 30, TouchstoneFormat::RealImaginary, std::nullopt, "1.0"});
    cases.push_back({"line_mismatch",
                     CircuitBuilder()
                         .description("Mismatched line")
                         .line("T1", 50, 75, 1, 1, 2)
                         .generator(50)
                         .load(200)
                         .build(),
                     1e6, 1e9, 30, TouchstoneFormat::MagnitudeAngle, std::nullopt, "2.0"});
    // This sweep starts at 0 Hz, a point that logarithmic spacing cannot reach, hence linear().
    cases.push_back({"rl_chain",
                     CircuitBuilder()
                         .description("RL chain")
                         .linear()
                         .resistor("R1", 1e3, 1, 3)
                         .inductor("L1", 10e-3, 3, 4)
                         .inductor("L2", 4.7e-3, 4, 2)
                         .resistor("R3", 2.2e3, 4, 0)
                         .resistor("R2", 1e3, 2, 0)
                         .generator(1e3)
                         .load(600)
                         .build(),
                     0, 20e3, 20, TouchstoneFormat::RealImaginary, std::nullopt, "2.0"});
    return cases;
}

// Difference of two angles in degrees, folded into -180 to 180.
double AngleDifference(double a, double b) {
    // std::remainder takes out the nearest multiple of 360: 179 against -179 differs by 358, which
    // becomes -2.
    return std::remainder(a - b, 360.0);
}

TEST(TouchstoneReference, ExportsAgreeWithNgspiceAtEveryPoint) {
    // The variable only has to exist; its value is not looked at.
    const bool update = std::getenv("NODLUX_UPDATE_REFERENCE_EXPORTS") != nullptr;
    for (const ReferenceCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<ReferencePoint> reference = ReadReference(c.name);
        // A sweep of n steps has n + 1 points, 21 for 20 steps. A failed ASSERT here or below ends
        // the whole test, so the cases after it do not run.
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(c.steps + 1));
        SweepSettings sweep;
        sweep.startFrequency = c.start;
        sweep.endFrequency = c.end;
        sweep.stepCount = static_cast<std::int16_t>(c.steps);
        // A new stream and store for each case keep its result independent of the cases before it.
        RandomStream stream;
        ResultStore store;
        ASSERT_TRUE(RunAnalysis(c.circuit, sweep, stream, store));
        TouchstoneOptions options;
        options.format = c.format;
        options.z0 = c.z0;
        options.description = c.circuit.description;
        // The date is part of the exported text, so it has to be fixed for the comparison with the
        // kept file to hold on another day.
        options.dateText = "Sunday December 20, 2026";
        auto written = TouchstoneText(store, options);
        ASSERT_TRUE(std::holds_alternative<std::string>(written));
        const std::string& text = std::get<std::string>(written);

        const std::string exportPath = kData + c.name + ".s2p";
        // Written before the comparison, which then reads back the new file. The check against
        // ngspice still follows, so an update with wrong values fails even though the file has
        // been replaced.
        if (update) testing::WriteBytes(exportPath, text);
        EXPECT_EQ(testing::ReadBytes(exportPath), text)
            << exportPath << " is not what the writer writes now; if the change is meant, "
            << "run this test with NODLUX_UPDATE_REFERENCE_EXPORTS=1";

        // Parses the text just made, not the kept file, so a stale export does not affect the
        // comparison with ngspice.
        auto read = testing::ReadTouchstone(text);
        ASSERT_TRUE(std::holds_alternative<testing::TouchstoneFile>(read))
            << std::get<std::string>(read);
        const testing::TouchstoneFile& file = std::get<testing::TouchstoneFile>(read);
        EXPECT_EQ(file.version, c.version);
        ASSERT_EQ(file.s.size(), reference.size());
        static const char* const kNames[] = {"S11", "S12", "S21", "S22"};
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const ReferencePoint& ref = reference[i];
            // The relative part is zero at 0 Hz; the added 1e-12 leaves a tolerance there.
            ASSERT_NEAR(file.frequencies[i], ref.frequency, 1e-9 * ref.frequency + 1e-12) << i;
            for (std::size_t j = 0; j < 4; ++j) {
                const Complex ours = file.s[i][j], theirs = ref.s[j];
                const std::string at =
                    std::string(kNames[j]) + " at " + std::to_string(ref.frequency) + " Hz";
                // The distance in the complex plane covers magnitude and phase together and still
                // works where S is zero.
                EXPECT_LE(std::abs(ours - theirs), 1e-6)
                    << at << ": " << ours << " against " << theirs;
                // A phase means something only where the magnitude does.
                if (std::abs(theirs) >= 1e-3) {
                    // Adds to the distance check for small values: at a magnitude of 1e-3, a
                    // distance of 1e-6 would allow about 0.057 degrees.
                    EXPECT_NEAR(AngleDifference(std::arg(ours) * 180 / std::numbers::pi,
                                                std::arg(theirs) * 180 / std::numbers::pi),
                                0, 0.001)
                        << at << ": " << ours << " against " << theirs;
                }
            }
        }
    }
}

} // namespace
} // namespace nodlux
