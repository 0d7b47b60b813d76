#include "analysis/stamps.h"

#include "analysis/solver.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
std::vector<Entry> NonZero(const AdmittanceMatrix& m) {
    std::vector<Entry> entries;
    for (int r = 1; r <= kMatrixNodes; ++r)
        for (int c = 1; c <= kMatrixNodes; ++c)
            if (m.re(r, c) != 0 || m.im(r, c) != 0)
                entries.push_back({r, c, m.re(r, c), m.im(r, c)});
    return entries;
}

std::vector<Entry> Stamped(const Circuit& circuit, double omega, RandomStream* stream = nullptr) {
    AdmittanceMatrix m;
    RandomStream local;
    const Variation variation{stream ? *stream : local, stream != nullptr};
    StampCircuit(circuit, omega, {m, circuit.outputNode}, variation);
    return NonZero(m);
}

TEST(MapNode, OutputNodeTradesPlacesWithNode2) {
    const struct {
        int node, output, mapped;
    } cases[] = {{2, 2, 2}, {1, 2, 1}, {0, 5, 0}, {2, 5, 5}, {5, 5, 2},
                 {3, 5, 3}, {1, 1, 2}, {2, 1, 1}, {7, 1, 7}};
    for (const auto& c : cases) EXPECT_EQ(MapNode(c.node, c.output), c.mapped) << c.node;
}

TEST(Stamps, ElementaryPatterns) {
    AdmittanceMatrix m;
    const StampTarget target{m, 2};
    StampResistance(target, 1000, 1, 0);
    EXPECT_EQ(NonZero(m), (std::vector<Entry>{{1, 1, 0.001, 0}}));

    m.clear();
    StampSusceptance(target, 0.5, 1, 3);
    EXPECT_EQ(NonZero(m), (std::vector<Entry>{
                              {1, 1, 0, 0.5}, {1, 3, 0, -0.5}, {3, 1, 0, -0.5}, {3, 3, 0, 0.5}}));

    // g (V(3) - V(4)) from node 1 to ground: +g at [1][3], -g at [1][4].
    m.clear();
    StampTransconductance(target, 0.02, 3, 4, 1, 0);
    EXPECT_EQ(NonZero(m), (std::vector<Entry>{{1, 3, 0.02, 0}, {1, 4, -0.02, 0}}));

    // A stamp between a node and itself, or ground and ground, adds nothing.
    m.clear();
    m.re(3, 3) = 0.1;
    StampResistance(target, 3, 3, 3);
    StampSusceptance(target, 7, 3, 3);
    StampResistance(target, 10, 0, 0);
    EXPECT_EQ(NonZero(m), (std::vector<Entry>{{3, 3, 0.1, 0}}));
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
    const Circuit c = CircuitBuilder().resistor("R1", 1000, 1, 2, 10).deleted().build();
    Circuit plain = c;
    plain.componentCount = 1;
    RandomStream a, b;
    EXPECT_EQ(Stamped(c, 10, &a), Stamped(plain, 10, &b));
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
    for (const Entry& e :
         Stamped(CircuitBuilder().line("T1", length, 50, er, 1, 2).build(), omega)) {
        EXPECT_TRUE(std::isfinite(e.re) && std::isfinite(e.im)) << e.row << "," << e.column;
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
    const Circuit c = CircuitBuilder().fet("J", 0.01, 5e-12, 2e-12, 1, 3, 0, 100).build();
    AdmittanceMatrix m;
    RandomStream stream(seed);
    StampCircuit(c, 1e6, {m, 2}, Variation{stream, true});
    EXPECT_DOUBLE_EQ(m.im(1, 1), 1e6 * c.entry(1).cgd());
}

TEST(Stamps, TransformerHoldsTheSecondaryAtNTimesThePrimary) {
    // Primary driven between node 1 and ground, secondary open at node 2.
    const Circuit c = CircuitBuilder().transformer("X1", 2, 1, 0, 2, 0).build();
    AdmittanceMatrix m;
    RandomStream stream;
    StampCircuit(c, 1, {m, 2}, Variation{stream, false});
    const TwoPort tp = ReduceToTwoPort(m, c.nodeCount);
    // Open secondary: V2 / V1 = -Y21 / Y22.
    EXPECT_NEAR(-tp.y21.re / tp.y22.re, 2.0, 2e-8);
}

TEST(Stamps, ShortCircuitsForZeroResistanceAndInductorAtZeroHertz) {
    AdmittanceMatrix m;
    StampResistance({m, 2}, 0, 1, 0);
    EXPECT_EQ(m.re(1, 1), kShortCircuitAdmittance);
    const auto entries = Stamped(CircuitBuilder().inductor("L", 1e-3, 1, 0).build(), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].im, -kShortCircuitAdmittance);
    EXPECT_DOUBLE_EQ(entries[0].re, 1e-8);
}

} // namespace
} // namespace nodlux
