#include "analysis/stamps.h"

#include "analysis/lane_stamps.h"
#include "analysis/solver.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;

// The non-zero entries of both planes, for comparing whole matrices.
struct Entry {
    int row, column;
    double re, im;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> NonZero(const AdmittanceMatrix& matrix) {
    std::vector<Entry> entries;
    for (int r = 1; r <= kMatrixNodes; ++r)
        for (int c = 1; c <= kMatrixNodes; ++c)
            if (matrix.re(r, c) != 0 || matrix.im(r, c) != 0)
                entries.push_back({r, c, matrix.re(r, c), matrix.im(r, c)});
    return entries;
}

std::vector<Entry> Stamped(const Circuit& circuit, double omega, RandomStream* stream = nullptr) {
    AdmittanceMatrix matrix;
    RandomStream local;
    const Variation variation{stream ? *stream : local, stream != nullptr};
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, variation);
    return NonZero(matrix);
}

TEST(MapNode, OutputNodeTradesPlacesWithNode2) {
    const struct {
        int node, output, mapped;
    } cases[] = {{2, 2, 2}, {1, 2, 1}, {0, 5, 0}, {2, 5, 5}, {5, 5, 2},
                 {3, 5, 3}, {1, 1, 2}, {2, 1, 1}, {7, 1, 7}};
    for (const auto& c : cases) EXPECT_EQ(MapNode(c.node, c.output), c.mapped) << c.node;
}

TEST(Stamps, ElementaryPatterns) {
    AdmittanceMatrix matrix;
    const StampTarget target{matrix, 2};
    StampResistance(target, 1000, 1, 0);
    EXPECT_EQ(NonZero(matrix), (std::vector<Entry>{{1, 1, 0.001, 0}}));

    matrix.clear();
    StampSusceptance(target, 0.5, 1, 3);
    EXPECT_EQ(
        NonZero(matrix),
        (std::vector<Entry>{{1, 1, 0, 0.5}, {1, 3, 0, -0.5}, {3, 1, 0, -0.5}, {3, 3, 0, 0.5}}));

    // g (V(3) - V(4)) from node 1 to ground: +g at [1][3], -g at [1][4].
    matrix.clear();
    StampTransconductance(target, 0.02, 3, 4, 1, 0);
    EXPECT_EQ(NonZero(matrix), (std::vector<Entry>{{1, 3, 0.02, 0}, {1, 4, -0.02, 0}}));

    // A stamp between a node and itself, or ground and ground, adds nothing.
    matrix.clear();
    matrix.re(3, 3) = 0.1;
    StampResistance(target, 3, 3, 3);
    StampSusceptance(target, 7, 3, 3);
    StampResistance(target, 10, 0, 0);
    EXPECT_EQ(NonZero(matrix), (std::vector<Entry>{{3, 3, 0.1, 0}}));
}

TEST(Stamps, OutputNodeRenumbering) {
    // With output node 5, C between 2 and 5 lands between matrix nodes 5 and 2
    // (the same entries); C between 2 and 3 lands between 5 and 3.
    const double omega = 1000;
    const auto c25 = Stamped(CircuitBuilder().capacitor("C", 1e-6, 2, 5).output(5).build(), omega);
    const auto c52 = Stamped(CircuitBuilder().capacitor("C", 1e-6, 5, 2).output(5).build(), omega);
    EXPECT_EQ(c25, c52);
    const auto c23 = Stamped(
        CircuitBuilder().capacitor("C", 1e-6, 2, 3).resistor("R", 1, 5, 0).output(5).build(),
        omega);
    const double b = omega * CircuitBuilder().capacitor("C", 1e-6, 2, 3).build().entry(1).value();
    EXPECT_EQ(c23, (std::vector<Entry>{
                       {2, 2, 1, 0}, {3, 3, 0, b}, {3, 5, 0, -b}, {5, 3, 0, -b}, {5, 5, 0, b}}));
}

TEST(Stamps, DeletedEntryAddsAndDrawsNothing) {
    const Circuit circuit = CircuitBuilder().resistor("R1", 1000, 1, 2, 10).deleted().build();
    Circuit plain = circuit;
    plain.componentCount = 1;
    RandomStream a, b;
    EXPECT_EQ(Stamped(circuit, 10, &a), Stamped(plain, 10, &b));
    EXPECT_EQ(a.seed(), b.seed());
}

TEST(Stamps, LineAtOmegaZeroUsesTheSmallestTerm) {
    const auto entries = Stamped(CircuitBuilder().line("T1", 100, 50, 2.25, 1, 2).build(), 0);
    // Susceptance 1e-20 at each end, -1/1e-20 between them, and the 1e8 shunt.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].im, 1e-20 - 1e20);
    EXPECT_EQ(entries[1].im, 1e20);
    EXPECT_EQ(entries[3].im, 1e-20 - 1e20);
    EXPECT_DOUBLE_EQ(entries[1].re, -1e-8);
    EXPECT_DOUBLE_EQ(entries[0].re, 1e-8);
}

TEST(Stamps, LineAtHalfWavelengthStaysFinite) {
    // cos theta = -1 exactly: moved off like cos theta = 1.
    const double er = 1;
    const double length = 100;
    const double omega = M_PI * 3.0e8 / ((length / 100) * std::sqrt(er));
    ASSERT_EQ(std::cos((length / 100) * omega * std::sqrt(er) / 3.0e8), -1);
    for (const Entry& entry :
         Stamped(CircuitBuilder().line("T1", length, 50, er, 1, 2).build(), omega)) {
        EXPECT_TRUE(std::isfinite(entry.re) && std::isfinite(entry.im))
            << entry.row << "," << entry.column;
    }
}

TEST(Stamps, DrawOrderPerKind) {
    // Each kind draws its discrete (integer) and continuous (uniform) numbers
    // in a fixed order; the same seed sequence replayed by hand must end at
    // the same seed, and a value's variation must use the draw at its place.
    struct Case {
        const char* kind;
        Circuit circuit;
        const char* draws; // D discrete, U continuous
    };
    const Case cases[] = {
        {"resistor", CircuitBuilder().resistor("R", 1e3, 1, 2, 5).build(), "D"},
        {"capacitor", CircuitBuilder().capacitor("C", 1e-9, 1, 2, 5).build(), "D"},
        {"inductor", CircuitBuilder().inductor("L", 1e-6, 1, 2, 5).build(), "DD"},
        {"source", CircuitBuilder().source("G", 0.01, 2, 0, 1, 0, 5).build(), "U"},
        {"transistor",
         CircuitBuilder().transistor("Q", 100, 2200, 2e-5, 1e9, 1, 1, 2, 0, 5).build(), "UD"},
        {"opamp", CircuitBuilder().opamp("U", 1e6, 75, 1e5, 6e6, 0, 1, 2, 5).build(), "U"},
        {"transformer", CircuitBuilder().transformer("X", 2, 1, 0, 2, 0).build(), ""},
        {"fet", CircuitBuilder().fet("J", 0.01, 5e-12, 2e-12, 1, 2, 0, 5).build(), "UDD"},
        {"line", CircuitBuilder().line("T", 50, 50, 2.25, 1, 2, 5).build(), "DDDD"},
    };
    for (const Case& c : cases) {
        RandomStream stream(12345);
        Stamped(c.circuit, 1e6, &stream);
        RandomStream replay(12345);
        for (const char* d = c.draws; *d; ++d)
            *d == 'D' ? replay.DrawInteger(100) : replay.DrawUniform();
        EXPECT_EQ(stream.seed(), replay.seed()) << c.kind;
        // The count a tolerance run jumps by.
        EXPECT_EQ(DrawsPerPoint(c.circuit), static_cast<int>(std::strlen(c.draws))) << c.kind;
    }
    // The count is that of the stamps as they run, whatever the tolerance and
    // the frequency; the kinds without a stamp (an empty slot, a header, an
    // unknown kind) draw nothing, and nothing is drawn outside a tolerance run.
    std::vector<Circuit> circuits;
    for (const Case& c : cases) circuits.push_back(c.circuit);
    for (const std::uint8_t kind : {8, 9, 11, 200}) {
        circuits.push_back(CircuitBuilder().resistor("R", 1e3, 1, 2, 5).build());
        circuits.back().entry(1).bytes()[13] = kind;
    }
    for (Circuit& circuit : circuits) {
        const int kind = circuit.entry(1).kindByte();
        for (const double tolerance : {0.0, 20.0}) {
            circuit.entry(1).setTolerance(tolerance);
            const auto counted = static_cast<std::uint64_t>(DrawsPerPoint(circuit));
            for (const double omega : {0.0, 1e3, 1e9}) {
                RandomStream varied(777), still(777);
                Stamped(circuit, omega, &varied);
                EXPECT_EQ(varied.seed(), SeedAfter(777, counted))
                    << "kind " << kind << " tolerance " << tolerance << " omega " << omega;
                AdmittanceMatrix matrix;
                StampCircuit(circuit, omega, {matrix, circuit.outputNode}, Variation{still, false});
                EXPECT_EQ(still.seed(), 777u) << "kind " << kind;
            }
        }
    }
    // Deleted entries draw nothing; the counts add up in table order.
    Circuit all = CircuitBuilder()
                      .resistor("R", 1e3, 1, 2, 5)
                      .deleted()
                      .fet("J", 0.01, 5e-12, 2e-12, 1, 2, 0, 5)
                      .line("T", 50, 50, 2.25, 1, 2, 5)
                      .build();
    RandomStream stream(99);
    Stamped(all, 1e6, &stream);
    EXPECT_EQ(DrawsPerPoint(all), 8);
    EXPECT_EQ(stream.seed(), SeedAfter(99, 8));
}

// Every vector width the processor has, with and without varied values.
std::vector<std::pair<int, bool>> WidthsAndVariation() {
    std::vector<std::pair<int, bool>> cases;
    for (const int width : AvailableVectorWidths())
        for (const bool varied : {false, true}) cases.emplace_back(width, varied);
    return cases;
}

TEST(LaneStamps, EveryKindOnEveryLaneIsItsStampBitForBit) {
    // Each kind alone, and all of them around an output node that is not 2,
    // at the points of a group: every entry of every lane is what the stamp
    // adds at that lane's point, drawing what it draws there. The passive
    // kinds go on all lanes at once; 0 ohms and 100 % tolerances make short
    // circuits, as do 0 Hz and 0 H for an inductor. A resistor from a node
    // to itself adds nothing but still draws. The solver holds the stamps
    // and the reduction of another group before: stamp() must set every
    // entry, at every vector width.
    const Circuit all = CircuitBuilder()
                            .resistor("R", 470, 3, 3, 50)
                            .resistor("R", 1e3, 1, 3, 100)
                            .resistor("R", 0, 3, 4)
                            .capacitor("C", 1e-9, 4, 0, 100)
                            .inductor("L", 1e-6, 3, 2, 100)
                            .inductor("L", 0, 4, 5, 10)
                            .source("G", 0.01, 5, 0, 1, 3, 100)
                            .transistor("Q", 100, 2200, 2e-5, 1e9, 1, 3, 4, 0, 100)
                            .opamp("U", 1e6, 75, 1e5, 6e6, 4, 5, 6, 100)
                            .transformer("X", 2, 6, 0, 7, 0)
                            .fet("J", 0.01, 5e-12, 2e-12, 7, 3, 0, 100)
                            .line("T", 50, 50, 2.25, 7, 2, 100)
                            .output(5)
                            .build();
    const struct {
        const char* what;
        Circuit circuit;
    } cases[] = {
        {"resistors",
         CircuitBuilder().resistor("R", 1e3, 1, 2, 100).resistor("R", 0, 2, 0).build()},
        {"capacitor", CircuitBuilder().capacitor("C", 1e-9, 1, 2, 100).build()},
        {"inductors",
         CircuitBuilder().inductor("L", 1e-6, 1, 2, 100).inductor("L", 0, 2, 0).build()},
        {"source", CircuitBuilder().source("G", 0.01, 2, 0, 1, 0, 100).build()},
        {"transistor",
         CircuitBuilder().transistor("Q", 100, 2200, 2e-5, 1e9, 1, 1, 2, 0, 100).build()},
        {"opamp", CircuitBuilder().opamp("U", 1e6, 75, 1e5, 6e6, 0, 1, 2, 100).build()},
        {"transformer", CircuitBuilder().transformer("X", 2, 1, 0, 2, 0).build()},
        {"fet", CircuitBuilder().fet("J", 0.01, 5e-12, 2e-12, 1, 2, 0, 100).build()},
        {"line", CircuitBuilder().line("T", 50, 50, 2.25, 1, 2, 100).build()},
        // Five and ten half wavelengths at 2 GHz: the ends coupled 1 : -1 and 1 : 1.
        {"lines at half wavelengths", CircuitBuilder()
                                          .line("T", 25, 50, 2.25, 1, 3, 100)
                                          .line("T", 50, 75, 2.25, 3, 2, 100)
                                          .build()},
        {"every kind, output node 5", all},
    };
    const std::array<double, kSolverLanes> omega = {0,
                                                    2 * M_PI * 50,
                                                    2 * M_PI * 1.3e6,
                                                    2 * M_PI * 2e9,
                                                    2 * M_PI * 1e-3,
                                                    2 * M_PI * 7.7e3,
                                                    2 * M_PI * 4.4e7,
                                                    2 * M_PI * 1e12};
    static_assert(kSolverLanes == 8);
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto& c : cases) {
        const Circuit& circuit = c.circuit;
        const DecodedCircuit decoded(circuit);
        const EntryPattern stamped = StampedEntries(circuit);
        // The passive kinds also for a symmetric reduction, which reads only
        // the entries on and below the diagonal.
        for (const bool symmetric : {false, true}) {
            if (symmetric && !SymmetricStamps(circuit)) continue;
            const ReductionPlan plan(stamped, circuit.nodeCount, symmetric);
            ASSERT_EQ(plan.symmetric(), symmetric);
            const LaneStamps laneStamps(decoded, plan);
            for (const auto& [width, varied] : WidthsAndVariation()) {
                SparseSolver solver(plan, width);
                LanePoints before;
                before.omega.fill(2 * M_PI * 3e5);
                before.varied = true;
                laneStamps.stamp(before, solver);
                std::array<TwoPort, kSolverLanes> twoPorts;
                solver.reduce(kSolverLanes, twoPorts);
                LanePoints points;
                points.omega = omega;
                points.varied = varied;
                for (std::size_t l = 0; l < kSolverLanes; ++l)
                    points.streams[l] = RandomStream(static_cast<std::uint32_t>(1000 + 77 * l));
                laneStamps.stamp(points, solver);
                for (int lane = 0; lane < kSolverLanes; ++lane) {
                    const auto laneIndex = static_cast<std::size_t>(lane);
                    SCOPED_TRACE(std::string(c.what) + (varied ? " varied" : "") +
                                 (symmetric ? " symmetric" : "") + " width " +
                                 std::to_string(width) + " lane " + std::to_string(lane));
                    AdmittanceMatrix dense;
                    RandomStream stream(static_cast<std::uint32_t>(1000 + 77 * laneIndex));
                    StampCircuit(circuit, omega[laneIndex], {dense, circuit.outputNode},
                                 Variation{stream, varied});
                    EXPECT_EQ(points.streams[laneIndex].seed(), stream.seed());
                    const LaneMatrix matrix = solver.lane(lane);
                    for (int row = 1; row <= circuit.nodeCount; ++row) {
                        for (int column = 1; column <= (symmetric ? row : circuit.nodeCount);
                             ++column) {
                            // The fill-in is the reduction's to write first.
                            if (!stamped.contains(row, column)) {
                                EXPECT_TRUE(dense.re(row, column) == 0 &&
                                            dense.im(row, column) == 0);
                                continue;
                            }
                            EXPECT_TRUE(sameBits(matrix.re(row, column), dense.re(row, column)) &&
                                        sameBits(matrix.im(row, column), dense.im(row, column)))
                                << "[" << row << "][" << column << "] lanes "
                                << matrix.re(row, column) << ", " << matrix.im(row, column)
                                << " stamp " << dense.re(row, column) << ", "
                                << dense.im(row, column);
                        }
                    }
                }
            }
        }
    }
}

TEST(Stamps, ToleranceVariesTheRightQuantity) {
    // The FET's second draw varies Cgs: with a seed that makes it r = 0 and
    // 100 % tolerance, Cgs vanishes and only Cgd remains in ImagPlane[1][1].
    // Searching a seed keeps the test independent of the generator's numbers.
    std::uint32_t seed = 0;
    for (;; ++seed) {
        RandomStream probe(seed);
        probe.DrawUniform();
        if (probe.DrawInteger(100) == 0) {
            if (probe.DrawInteger(100) == 50) break;
        }
    }
    const Circuit circuit = CircuitBuilder().fet("J", 0.01, 5e-12, 2e-12, 1, 3, 0, 100).build();
    AdmittanceMatrix matrix;
    RandomStream stream(seed);
    StampCircuit(circuit, 1e6, {matrix, 2}, Variation{stream, true});
    EXPECT_DOUBLE_EQ(matrix.im(1, 1), 1e6 * circuit.entry(1).cgd());
}

TEST(Stamps, TransformerHoldsTheSecondaryAtNTimesThePrimary) {
    // Primary driven between node 1 and ground, secondary open at node 2.
    const Circuit circuit = CircuitBuilder().transformer("X1", 2, 1, 0, 2, 0).build();
    AdmittanceMatrix matrix;
    RandomStream stream;
    StampCircuit(circuit, 1, {matrix, 2}, Variation{stream, false});
    const TwoPort twoPort = ReduceToTwoPort(matrix, circuit.nodeCount);
    // Open secondary: V2 / V1 = -Y21 / Y22.
    EXPECT_NEAR(-twoPort.y21.re / twoPort.y22.re, 2.0, 2e-8);
}

TEST(Stamps, ShortCircuitsForZeroResistanceAndInductorAtZeroHertz) {
    AdmittanceMatrix matrix;
    StampResistance({matrix, 2}, 0, 1, 0);
    EXPECT_EQ(matrix.re(1, 1), kShortCircuitAdmittance);
    const auto entries = Stamped(CircuitBuilder().inductor("L", 1e-3, 1, 0).build(), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].im, -kShortCircuitAdmittance);
    EXPECT_DOUBLE_EQ(entries[0].re, 1e-8);
}

} // namespace
} // namespace nodlux
