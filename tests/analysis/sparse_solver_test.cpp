// The sparse reduction and the stamps on lanes against the dense reference:
// the same two-port, bit for bit, and the same draws.
#include "analysis/sparse_solver.h"

#include "analysis/analysis_run.h"
#include "analysis/lane_stamps.h"
#include "analysis/stamps.h"
#include "support/circuit_builder.h"
#include "support/random_circuits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::RandomCircuits;
using testing::RandomCircuitShape;

bool SameBits(const TwoPort& a, const TwoPort& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Text(const TwoPort& twoPort) {
    std::ostringstream out;
    out.precision(17);
    for (const ComplexValue& value : {twoPort.y11, twoPort.y12, twoPort.y21, twoPort.y22})
        out << value.re << "," << value.im << " ";
    return out.str();
}

// The dense reference at one point: the records stamped as they are and the
// whole matrix reduced.
TwoPort DenseTwoPort(const Circuit& circuit, double omega, RandomStream& stream, bool varied) {
    AdmittanceMatrix matrix;
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, Variation{stream, varied});
    return ReduceToTwoPort(matrix, circuit.nodeCount);
}

struct LaneResult {
    std::array<TwoPort, kSolverLanes> twoPorts;
    std::array<std::uint32_t, kSolverLanes> endSeeds;
    std::uint32_t handedBack;
};

// The lanes at their points, as a tolerance pass stamps and reduces a group,
// with the reduction's vectors width doubles wide.
LaneResult LaneTwoPorts(const Circuit& circuit, const std::array<double, kSolverLanes>& omega,
                        const std::array<std::uint32_t, kSolverLanes>& seeds, bool varied,
                        int count, int width) {
    const CircuitPlan plan(circuit);
    SparseSolver solver(plan.reduction, width);
    LanePoints points;
    points.omega = omega;
    points.varied = varied;
    for (std::size_t l = 0; l < kSolverLanes; ++l) points.streams[l] = RandomStream(seeds[l]);
    solver.clear();
    plan.laneStamps.stamp(points, solver);
    LaneResult result;
    result.handedBack = solver.reduce(count, result.twoPorts);
    for (std::size_t l = 0; l < kSolverLanes; ++l) result.endSeeds[l] = points.streams[l].seed();
    return result;
}

// The points of a group: f and multiples of it, and 0 Hz.
std::array<double, kSolverLanes> GroupOmegas(double f) {
    std::array<double, kSolverLanes> omega{};
    for (std::size_t l = 0; l < kSolverLanes; ++l)
        omega[l] = l == 2 ? 0 : 2 * M_PI * f * std::pow(1.37, static_cast<double>(l) - 3);
    return omega;
}

// Compares every lane of a group with the dense reference at the same point
// and stream position, at every vector width. The circuits are finite, so
// no lane may be handed back to the dense form.
void ExpectLanesMatchDense(const Circuit& circuit, const std::array<double, kSolverLanes>& omega,
                           bool varied, std::uint32_t seed, int count, const std::string& what) {
    std::array<std::uint32_t, kSolverLanes> seeds{};
    for (std::size_t l = 0; l < kSolverLanes; ++l) seeds[l] = SeedAfter(seed, 1000 * l);
    for (const int width : AvailableVectorWidths()) {
        const LaneResult lanes = LaneTwoPorts(circuit, omega, seeds, varied, count, width);
        const std::string where = what + ", width " + std::to_string(width);
        EXPECT_EQ(lanes.handedBack, 0u) << where;
        for (int lane = 0; lane < count; ++lane) {
            const auto laneIndex = static_cast<std::size_t>(lane);
            RandomStream stream(seeds[laneIndex]);
            const TwoPort dense = DenseTwoPort(circuit, omega[laneIndex], stream, varied);
            EXPECT_TRUE(SameBits(lanes.twoPorts[laneIndex], dense))
                << where << " lane " << lane << " omega " << omega[laneIndex] << "\n sparse "
                << Text(lanes.twoPorts[laneIndex]) << "\n dense  " << Text(dense);
            EXPECT_EQ(lanes.endSeeds[laneIndex], stream.seed()) << where << " lane " << lane;
        }
    }
}

TEST(SparseSolver, RandomCircuitsOfEveryKindMatchTheDenseFormBitForBit) {
    const struct {
        const char* what;
        RandomCircuitShape shape;
        int circuits;
    } shapes[] = {
        {"small, every kind", {6, 12, true, true, 10}, 60},
        {"medium, every kind", {30, 80, true, true, 20}, 40},
        {"large, gaps", {100, 250, true, true, 10}, 8},
        {"large, passive", {100, 300, false, false, 10}, 8},
        {"dense", {12, 400, false, true, 10}, 8},
        {"100 % tolerances", {10, 30, true, true, 100}, 20},
    };
    RandomCircuits random(20240611);
    for (const auto& shape : shapes) {
        for (int i = 0; i < shape.circuits; ++i) {
            const Circuit circuit = random.make(shape.shape);
            const std::string what = std::string(shape.what) + " #" + std::to_string(i);
            const double f = random.logBetween(1, 1e9);
            const std::array<double, kSolverLanes> omega = GroupOmegas(f);
            const auto seed = static_cast<std::uint32_t>(random.engine()());
            ExpectLanesMatchDense(circuit, omega, true, seed, kSolverLanes, what + " varied");
            ExpectLanesMatchDense(circuit, omega, false, seed, 1 + i % kSolverLanes, what);
        }
    }
}

TEST(SparseSolver, EveryPointOfEveryPassOfAToleranceRunMatchesTheDenseForm) {
    // The stream walked as a tolerance run walks it: at every point the
    // ignored draw and the stamps' draws, after every pass one more draw. The
    // dense form steps through it point by point; the lanes take four points
    // at a time, each lane's stream jumped to where its point starts.
    RandomCircuits random(555);
    const Circuit circuits[] = {random.make({40, 120, true, true, 20}),
                                random.make({8, 60, false, true, 100}),
                                random.make({100, 200, true, false, 10})};
    constexpr int kPasses = 5, kPoints = 41;
    for (std::size_t n = 0; n < std::size(circuits); ++n) {
        const Circuit& circuit = circuits[n];
        const CircuitPlan plan(circuit);
        SparseSolver solver(plan.reduction);
        const std::uint64_t perPoint = 1 + static_cast<std::uint64_t>(plan.drawsPerPoint);
        RandomStream dense(2024);
        std::uint32_t passSeed = 2024;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int first = 0; first < kPoints; first += kSolverLanes) {
                const int count = std::min(kSolverLanes, kPoints - first);
                LanePoints points;
                points.varied = true;
                for (int lane = 0; lane < kSolverLanes; ++lane) {
                    const auto laneIndex = static_cast<std::size_t>(lane);
                    points.omega[laneIndex] = 2 * M_PI * 1e3 * std::pow(1.3, first + lane);
                    points.streams[laneIndex] = RandomStream(
                        SeedAfter(passSeed, perPoint * static_cast<std::uint64_t>(first + lane)));
                    points.streams[laneIndex].DrawInteger(100);
                }
                solver.clear();
                plan.laneStamps.stamp(points, solver);
                std::array<TwoPort, kSolverLanes> twoPorts;
                solver.reduce(count, twoPorts);
                for (int lane = 0; lane < count; ++lane) {
                    const auto laneIndex = static_cast<std::size_t>(lane);
                    dense.DrawInteger(100);
                    const TwoPort reference =
                        DenseTwoPort(circuit, points.omega[laneIndex], dense, true);
                    ASSERT_TRUE(SameBits(twoPorts[laneIndex], reference))
                        << "circuit " << n << " pass " << pass << " point " << first + lane
                        << "\n sparse " << Text(twoPorts[laneIndex]) << "\n dense  "
                        << Text(reference);
                    ASSERT_EQ(points.streams[laneIndex].seed(), dense.seed());
                }
            }
            dense.DrawInteger(100);
            passSeed = SeedAfter(passSeed, perPoint * kPoints + 1);
            ASSERT_EQ(passSeed, dense.seed());
        }
    }
}

TEST(SparseSolver, SinglePointMatchesTheDensePointResults) {
    RandomCircuits random(7);
    for (int i = 0; i < 40; ++i) {
        const Circuit circuit = random.make({25, 60, true, true, 15});
        const CircuitPlan plan(circuit);
        SparseSolver solver(plan.reduction);
        AdmittanceMatrix matrix;
        RunState sparseState, denseState;
        RandomStream sparseStream(99 + i), denseStream(99 + i);
        for (const double omega : {0.0, 1e3, 1e6, 1e9}) {
            const bool sparse =
                AnalysePoint(plan, omega, Variation{sparseStream, true}, solver, sparseState);
            const bool dense = AnalysePoint(circuit, omega, plan.references,
                                            Variation{denseStream, true}, matrix, denseState);
            EXPECT_EQ(sparse, dense) << i;
            EXPECT_EQ(
                std::memcmp(&sparseState.results, &denseState.results, sizeof sparseState.results),
                0)
                << i << " at " << omega;
        }
        EXPECT_EQ(sparseStream.seed(), denseStream.seed()) << i;
    }
}

TEST(SparseSolver, NonFiniteEntriesHandTheLaneBackToTheDenseForm) {
    // Five nodes in a chain 1-3-4-5-2 with every node also tied to node 3,
    // and node 6 on its own.
    // Each lane holds a matrix of its own; where a pivot, row or column entry
    // is infinite or NaN (given, or made by a pivot whose square underflows
    // to zero while the products do not), leaving out the products with zero
    // entries would be wrong (0 times infinity), so that lane is handed back
    // for the dense form, at every vector width. The other lanes are the
    // dense form's bit for bit. The solver is used twice, the cases moved to
    // other lanes: the second group must not see what the first left.
    EntryPattern pattern;
    const int links[][2] = {{1, 3}, {3, 4}, {4, 5}, {5, 2}, {2, 3}, {3, 5}};
    for (int n = 1; n <= 6; ++n) pattern.insert(n, n);
    for (const auto& link : links) {
        pattern.insert(link[0], link[1]);
        pattern.insert(link[1], link[0]);
    }
    const ReductionPlan plan(pattern, 6);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct LaneCase {
        const char* what;
        int row, column;
        double re, im;
        bool dense; // handed back to the dense form
    };
    const LaneCase cases[kSolverLanes] = {
        {"finite", 0, 0, 0, 0, false},
        {"infinite pivot", 4, 4, inf, 1, true},
        {"NaN in a row", 3, 5, nan, 0, true},
        {"pivot squared underflows", 5, 5, 1e-170, 0, true},
        {"infinite two-port entry only", 1, 1, -inf, 0, false},
        {"finite", 0, 0, 0, 0, false},
        {"infinite column entry", 4, 3, 0, inf, true},
        {"infinite pivot of a node on its own", 6, 6, inf, 0, true},
    };
    for (const int width : AvailableVectorWidths()) {
        SparseSolver solver(plan, width);
        for (const int shift : {0, 3}) {
            solver.clear();
            std::array<AdmittanceMatrix, kSolverLanes> dense;
            std::uint32_t expectedHandedBack = 0;
            for (int lane = 0; lane < kSolverLanes; ++lane) {
                const auto laneIndex = static_cast<std::size_t>(lane);
                LaneMatrix matrix = solver.lane(lane);
                double value = 1;
                for (int r = 1; r <= 6; ++r) {
                    for (int c = 1; c <= 6; ++c) {
                        if (!pattern.contains(r, c)) continue;
                        value = -value * 1.25;
                        const double re = r == c ? 10 + r : value, im = r == c ? 0.5 : value / 3;
                        matrix.re(r, c) = dense[laneIndex].re(r, c) = re;
                        matrix.im(r, c) = dense[laneIndex].im(r, c) = im;
                    }
                }
                const LaneCase& laneCase = cases[(laneIndex + shift) % kSolverLanes];
                if (laneCase.row != 0) {
                    matrix.re(laneCase.row, laneCase.column) =
                        dense[laneIndex].re(laneCase.row, laneCase.column) = laneCase.re;
                    matrix.im(laneCase.row, laneCase.column) =
                        dense[laneIndex].im(laneCase.row, laneCase.column) = laneCase.im;
                }
                if (laneCase.dense) expectedHandedBack |= std::uint32_t{1} << lane;
            }
            std::array<TwoPort, kSolverLanes> twoPorts;
            const std::uint32_t handedBack = solver.reduce(kSolverLanes, twoPorts);
            EXPECT_EQ(handedBack, expectedHandedBack) << "width " << width << " shift " << shift;
            for (int lane = 0; lane < kSolverLanes; ++lane) {
                const auto laneIndex = static_cast<std::size_t>(lane);
                if (handedBack & (std::uint32_t{1} << lane)) continue;
                const TwoPort reference = ReduceToTwoPort(dense[laneIndex], 6);
                EXPECT_TRUE(SameBits(twoPorts[laneIndex], reference))
                    << cases[(laneIndex + shift) % kSolverLanes].what << ", width " << width
                    << "\n sparse " << Text(twoPorts[laneIndex]) << "\n dense  " << Text(reference);
            }
        }
    }
}

TEST(SparseSolver, TwoBanksReducedTogetherAreEachTheDenseForm) {
    // A chain 1-3-4-...-20-2 with every node to ground, reduced as a
    // symmetric plan: the steps of a ladder, each waiting on the one before.
    // The two banks hold different matrices, with lanes that go to the
    // dense form in each (an infinite pivot, a NaN on the chain), and are
    // reduced together; each lane is the dense form's, at every width,
    // and bank by bank alike.
    constexpr int kNodes = 20;
    std::vector<int> chain{1};
    for (int n = 3; n <= kNodes; ++n) chain.push_back(n);
    chain.push_back(2);
    EntryPattern pattern;
    for (int n = 1; n <= kNodes; ++n) pattern.insert(n, n);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        pattern.insert(chain[i], chain[i + 1]);
        pattern.insert(chain[i + 1], chain[i]);
    }
    const ReductionPlan plan(pattern, kNodes, true);
    ASSERT_TRUE(plan.symmetric());
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const int width : AvailableVectorWidths()) {
        SparseSolver solver(plan, width);
        std::array<std::array<AdmittanceMatrix, kSolverLanes>, SparseSolver::kBanks> dense;
        std::array<std::uint32_t, SparseSolver::kBanks> expected{};
        for (int bank = 0; bank < SparseSolver::kBanks; ++bank) {
            for (int lane = 0; lane < kSolverLanes; ++lane) {
                LaneMatrix matrix = solver.lane(lane, bank);
                AdmittanceMatrix& reference =
                    dense[static_cast<std::size_t>(bank)][static_cast<std::size_t>(lane)];
                const double scale = 1 + 0.37 * lane + 0.11 * bank;
                for (int r = 1; r <= kNodes; ++r) {
                    for (int c = 1; c <= r; ++c) {
                        if (!pattern.contains(r, c)) continue;
                        const double re = r == c ? 3 * scale : -scale / (r + c);
                        const double im = r == c ? 1e-3 * r * scale : 1e-4 * c;
                        // The symmetric plan reads the entries on and below the diagonal.
                        matrix.re(r, c) = reference.re(r, c) = reference.re(c, r) = re;
                        matrix.im(r, c) = reference.im(r, c) = reference.im(c, r) = im;
                    }
                }
                const bool infinitePivot = lane == 2 + bank, nanOnTheChain = lane == 5 - bank;
                if (infinitePivot) matrix.re(9, 9) = reference.re(9, 9) = inf;
                if (nanOnTheChain) {
                    matrix.im(12, 11) = reference.im(12, 11) = reference.im(11, 12) = nan;
                }
                if (infinitePivot || nanOnTheChain)
                    expected[static_cast<std::size_t>(bank)] |= std::uint32_t{1} << lane;
            }
        }
        SparseSolver::BankTwoPorts twoPorts;
        const std::array<std::uint32_t, 2> handedBack =
            solver.reduceBanks({kSolverLanes, kSolverLanes - 1}, twoPorts);
        for (int bank = 0; bank < SparseSolver::kBanks; ++bank) {
            const auto b = static_cast<std::size_t>(bank);
            const std::string where =
                "width " + std::to_string(width) + " bank " + std::to_string(bank);
            // The last lane of bank 1 is not asked for.
            const std::uint32_t asked = bank == 0 ? 0xFFu : 0x7Fu;
            EXPECT_EQ(handedBack[b], expected[b] & asked) << where;
            for (int lane = 0; lane < kSolverLanes - bank; ++lane) {
                const auto l = static_cast<std::size_t>(lane);
                if (handedBack[b] & (std::uint32_t{1} << lane)) continue;
                const TwoPort reference = ReduceToTwoPort(dense[b][l], kNodes);
                EXPECT_TRUE(SameBits(twoPorts[b][l], reference))
                    << where << " lane " << lane << "\n sparse " << Text(twoPorts[b][l])
                    << "\n dense  " << Text(reference);
            }
        }
    }
}

TEST(SparseSolver, PlanKeepsStampedEntriesAndAddsTheFillIn) {
    // A star: node 3 joins nodes 1, 2 and 4; eliminating 4 adds nothing,
    // eliminating 3 couples 1 and 2.
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 1, 1, 3)
                                .resistor("R2", 1, 3, 2)
                                .resistor("R3", 1, 3, 4)
                                .build();
    const EntryPattern stamped = StampedEntries(circuit);
    EXPECT_FALSE(stamped.contains(1, 2));
    const ReductionPlan plan(stamped, circuit.nodeCount);
    EXPECT_TRUE(plan.pattern().contains(1, 2));
    EXPECT_TRUE(plan.pattern().contains(2, 1));
    EXPECT_FALSE(plan.pattern().contains(1, 4));
    EXPECT_EQ(plan.slotOf(1, 4), 0u);
    EXPECT_NE(plan.slotOf(3, 3), 0u);
    // 1-1 1-3 2-2 2-3 3-1 3-2 3-3 3-4 4-3 4-4 and the fill 1-2 2-1, and slot 0.
    EXPECT_EQ(plan.slotCount(), 13u);
}

TEST(SparseSolver, OnlyPassiveCircuitsReduceTheLowerTriangleAlone) {
    // Resistors, capacitors and inductors stamp [a][b] and [b][a] alike, so
    // their plan updates each entry pair once, below the diagonal; any other
    // kind makes the full plan. Either way the two-port is the dense form's
    // (the random circuits above), here for a circuit whose [1][2] and [2][1]
    // come only from the fill-in.
    const struct {
        const char* what;
        Circuit circuit;
        bool symmetric;
    } cases[] = {
        {"star of resistors, capacitor and inductor",
         CircuitBuilder()
             .resistor("R1", 1e3, 1, 3, 5)
             .capacitor("C1", 1e-9, 3, 2, 10)
             .inductor("L1", 1e-3, 3, 4, 5)
             .resistor("R2", 50, 4, 0)
             .build(),
         true},
        {"with a current source",
         CircuitBuilder()
             .resistor("R1", 1e3, 1, 3, 5)
             .resistor("R2", 1e3, 3, 2, 5)
             .source("G", 0.01, 2, 0, 1, 0, 10)
             .build(),
         false},
        {"with a transformer",
         CircuitBuilder().resistor("R1", 1e3, 1, 3, 5).transformer("X", 2, 3, 0, 2, 0).build(),
         false},
        {"with a line",
         CircuitBuilder().resistor("R1", 50, 1, 3).line("T", 10, 50, 1, 3, 2, 5).build(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CircuitPlan plan(c.circuit);
        EXPECT_EQ(plan.reduction.symmetric(), c.symmetric);
        // Every pair of a step's n rows and n columns, or the n (n + 1) / 2
        // on and below the diagonal.
        std::size_t updates = 0;
        for (const ReductionPlan::Step& step : plan.reduction.steps()) {
            const std::size_t n = step.rowsEnd - step.rowsBegin;
            EXPECT_EQ(step.columnsEnd - step.columnsBegin, n);
            updates += c.symmetric ? n * (n + 1) / 2 : n * n;
        }
        const std::vector<std::uint32_t>& targets = plan.reduction.targets();
        EXPECT_EQ(targets.size(), updates);
        for (const std::uint32_t target : targets) {
            const std::uint32_t slot = target & ~ReductionPlan::kFillsIn;
            bool below = false;
            for (int r = 1; r <= c.circuit.nodeCount; ++r)
                for (int col = 1; col <= r; ++col) below |= plan.reduction.slotOf(r, col) == slot;
            EXPECT_TRUE(below || !c.symmetric) << "slot " << slot;
        }
        const std::array<double, kSolverLanes> omega = GroupOmegas(1e4);
        ExpectLanesMatchDense(c.circuit, omega, true, 99, kSolverLanes, c.what);
    }
}

} // namespace
} // namespace nodlux
