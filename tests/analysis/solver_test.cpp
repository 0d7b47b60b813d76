/*
 * Checks the dense reduction of a stamped admittance matrix to the two-port seen at nodes 1 and 2.
 * Small circuits are built, stamped at one angular frequency and reduced, then compared with hand
 * formulas or with an equivalent circuit. Exact comparisons are used where both sides should
 * undergo the same arithmetic or none, and tolerances where a formula rounds differently.
 */
#include "analysis/solver.h"

#include "analysis/stamps.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

using testing::CircuitBuilder;

// Stamps at nominal values: the stream is there because Variation needs one, and with variation
// off it does not affect the result.
TwoPort Reduce(const Circuit& circuit, double omega = 1) {
    AdmittanceMatrix matrix;
    RandomStream stream;
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, Variation{stream, false});
    return ReduceToTwoPort(matrix, circuit.nodeCount);
}

// Eliminating node 4 (pivot 2) leaves y33 = 1.5, y32 = -0.5 and y22 = 0.5; eliminating node 3 then
// gives y11 = 1 - 1/1.5 = 1/3 and y12 = -0.5/1.5 = -1/3.
TEST(Solver, ThreeOneOhmResistorsInARow) {
    const TwoPort twoPort = Reduce(CircuitBuilder()
                                       .resistor("R1", 1, 1, 3)
                                       .resistor("R2", 1, 3, 4)
                                       .resistor("R3", 1, 4, 2)
                                       .build());
    EXPECT_NEAR(twoPort.y11.re, 1.0 / 3, 1e-15);
    EXPECT_NEAR(twoPort.y22.re, 1.0 / 3, 1e-15);
    EXPECT_NEAR(twoPort.y12.re, -1.0 / 3, 1e-15);
    EXPECT_NEAR(twoPort.y21.re, -1.0 / 3, 1e-15);
    EXPECT_EQ(twoPort.y11.im, 0);
}

TEST(Solver, TwoNodesAreTheStampedMatrixItself) {
    const Circuit circuit =
        CircuitBuilder().resistor("R1", 1000, 1, 2).capacitor("C1", 1e-6, 2, 0).build();
    AdmittanceMatrix matrix;
    RandomStream stream;
    StampCircuit(circuit, 1000, {matrix, 2}, Variation{stream, false});
    // Copied before the reduction, so the comparison holds against the stamped entries whatever
    // the call does to matrix.
    const AdmittanceMatrix before = matrix;
    const TwoPort twoPort = ReduceToTwoPort(matrix, 2);
    EXPECT_EQ(twoPort.y11, before.at(1, 1));
    EXPECT_EQ(twoPort.y12, before.at(1, 2));
    EXPECT_EQ(twoPort.y21, before.at(2, 1));
    EXPECT_EQ(twoPort.y22, before.at(2, 2));
}

TEST(Solver, UnusedNodeIsEliminatedWithoutEffect) {
    // Node 3 is a gap in the numbering: zero row, column and pivot.
    const Circuit gap = CircuitBuilder()
                            .resistor("R1", 10, 1, 4)
                            .capacitor("C1", 1e-6, 4, 2)
                            .resistor("R2", 50, 2, 0)
                            .build();
    const Circuit packed = CircuitBuilder()
                               .resistor("R1", 10, 1, 3)
                               .capacitor("C1", 1e-6, 3, 2)
                               .resistor("R2", 50, 2, 0)
                               .build();
    // nodeCount follows the highest node number, so the gap at 3 is counted and the reduction has
    // to pass over its zero pivot. Dividing by it would put NaN into the two-port and fail the
    // equalities below.
    ASSERT_EQ(gap.nodeCount, 4);
    const TwoPort a = Reduce(gap, 1e4), b = Reduce(packed, 1e4);
    EXPECT_EQ(a.y11, b.y11);
    EXPECT_EQ(a.y12, b.y12);
    EXPECT_EQ(a.y21, b.y21);
    EXPECT_EQ(a.y22, b.y22);
}

TEST(Solver, HighestNodeFirstAndComplexPivot) {
    // R from 1 to 3, C from 3 to 2: Y21 = -1/(R + 1/(jwC)), checked exactly
    // against the complex formula.
    const double r = 100, c = 1e-6, omega = 1e4;
    const TwoPort twoPort =
        Reduce(CircuitBuilder().resistor("R", r, 1, 3).capacitor("C", c, 3, 2).build(), omega);
    // The capacitance is read back from a built circuit, so any rounding in how the entry holds
    // its value enters both sides alike.
    const double b = omega * CircuitBuilder().capacitor("C", c, 1, 2).build().entry(1).value();
    // Series admittance G jB / (G + jB).
    const double g = 1 / r;
    // Multiplying by the conjugate G - jB splits the formula into its parts. Here g and b are both
    // about 0.01, so re and im both come to about 0.005.
    const double re = g * b * b / (g * g + b * b), im = g * g * b / (g * g + b * b);
    EXPECT_NEAR(twoPort.y11.re, re, 1e-15);
    EXPECT_NEAR(twoPort.y11.im, im, 1e-15);
    EXPECT_NEAR(twoPort.y21.re, -re, 1e-15);
    EXPECT_NEAR(twoPort.y21.im, -im, 1e-15);
}

TEST(Solver, NodeCountOneLeavesRowOneEmpty) {
    // Everything between node 1 and ground with output node 1: after the
    // renumbering the stamps sit at matrix node 2.
    const Circuit circuit = CircuitBuilder().resistor("R1", 1000, 1, 0).output(1).build();
    const TwoPort twoPort = Reduce(circuit);
    // Row one stays exactly zero because no stamp reaches it, while the 1000 ohm to ground appears
    // as 0.001 in y22.
    EXPECT_EQ(twoPort.y11, (ComplexValue{}));
    EXPECT_EQ(twoPort.y21, (ComplexValue{}));
    EXPECT_DOUBLE_EQ(twoPort.y22.re, 0.001);
}

} // namespace
} // namespace nodlux
