/*
 * Draws circuits from one seeded engine: make repeats draw until the result has a node, and draw
 * feeds random parts to a CircuitBuilder. The public helpers use the same engine, so a value a
 * test draws for itself changes the circuits that follow. A seed repeats its circuits only for the
 * same calls in the same order, and only with the same compiler and standard library, since these
 * settle the distributions' results and the order in which arguments such as the node numbers are
 * drawn.
 */
#pragma once
// Random circuits for comparing the engine's forms: every component kind,
// deleted entries, gaps in the node numbering, any output node, sparse and
// dense, all accepted by CheckCircuitForAnalysis.
#include "model/circuit.h"
#include "support/circuit_builder.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nodlux::testing {

struct RandomCircuitShape {
    int maxNode = 20;      // the highest node number that may be used
    int components = 40;   // live and deleted entries, at most 500
    bool gaps = true;      // leave some node numbers unused
    bool allKinds = true;  // else resistors, capacitors and inductors only
    double tolerance = 10; // the largest tolerance drawn, percent
};

class RandomCircuits {
  public:
    explicit RandomCircuits(std::uint32_t seed) : random_(seed) {}

    // A circuit of the shape with at least one node and its output node
    // among its nodes.
    Circuit make(const RandomCircuitShape& shape) {
        // The loop ends only when a draw has a node, so the shape must make that possible. Each
        // rejected draw still moves the engine on.
        for (;;) {
            Circuit circuit = draw(shape);
            if (circuit.nodeCount < 1) continue;
            // The output node is drawn from the numbers on offer, not from those in use: with 17
            // nodes and a drawn 20 it becomes 17.
            if (circuit.outputNode > circuit.nodeCount) circuit.outputNode = circuit.nodeCount;
            return circuit;
        }
    }

    std::mt19937& engine() { return random_; }
    double between(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    // Uniform in the logarithm, so every decade is equally likely: from 1 to 1e6 a sixth of the
    // draws lie below 10. Both bounds must be above zero, so callers negate the result for a
    // negative value.
    double logBetween(double low, double high) {
        return std::exp(between(std::log(low), std::log(high)));
    }
    bool chance(double p) { return between(0, 1) < p; }
    // The distribution includes both ends, hence count - 1. A count of 0 would wrap round to a
    // huge range.
    int uniformIndex(std::size_t count) {
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, count - 1)(random_));
    }

  private:
    Circuit draw(const RandomCircuitShape& shape) {
        // Nodes 1 and 2 are on offer whatever maxNode says. With gaps, each number between them
        // and maxNode stays with probability 0.8, while maxNode itself is kept.
        std::vector<int> nodes{1, 2};
        for (int n = 3; n <= shape.maxNode; ++n)
            if (!shape.gaps || chance(0.8) || n == shape.maxNode) nodes.push_back(n);
        // Returns 0, the ground, in 30% or 10% of the draws, else a listed node. Two terminals of
        // one component may get the same node.
        const auto node = [&](bool groundOften) {
            if (chance(groundOften ? 0.3 : 0.1)) return 0;
            return nodes[uniformIndex(nodes.size())];
        };
        CircuitBuilder builder;
        for (int i = 0; i < shape.components; ++i) {
            const std::string name = "X" + std::to_string(i % 1000);
            // 20% of the entries get 0, a twentieth of the rest (4%) get 100 whatever the shape's
            // tolerance, and the other 76% lie between 0 and that tolerance.
            const double tol = chance(0.2) ? 0 : chance(0.05) ? 100 : between(0, shape.tolerance);
            // Kinds 10 and 11 have no case of their own and reach the default, while a draw from 3
            // stays within the first three cases.
            const int kind = shape.allKinds ? uniformIndex(12) : uniformIndex(3);
            switch (kind) {
            case 0:
                builder.resistor(name, chance(0.03) ? -between(1, 1e4) : logBetween(1, 1e6),
                                 node(false), node(true), tol);
                break;
            case 1:
                builder.capacitor(name,
                                  chance(0.03) ? -logBetween(1e-12, 1e-6) : logBetween(1e-12, 1e-4),
                                  node(false), node(true), tol);
                break;
            case 2:
                builder.inductor(name, logBetween(1e-9, 1e-1), node(false), node(true), tol);
                break;
            case 3:
                builder.source(name, between(-0.1, 0.1), node(false), node(true), node(false),
                               node(true), tol);
                break;
            case 4:
                builder.transistor(name, between(20, 400), logBetween(100, 1e4),
                                   logBetween(1e-6, 1e-4), logBetween(1e7, 1e10), between(0.1, 10),
                                   node(false), node(false), node(true), tol);
                break;
            case 5:
                builder.opamp(name, logBetween(1e4, 1e9), between(10, 200), logBetween(1e3, 1e6),
                              logBetween(1e5, 1e8), node(false), node(false), node(false), tol);
                break;
            case 6:
                // No tolerance is passed here, so the one drawn above goes unused.
                builder.transformer(name, between(0.1, 10), node(false), node(true), node(false),
                                    node(true));
                break;
            case 7:
                builder.fet(name, between(1e-3, 2e-2), logBetween(1e-13, 1e-10),
                            logBetween(1e-13, 1e-10), node(false), node(false), node(true), tol);
                break;
            case 8:
                builder.line(name, between(1, 200), between(25, 300), between(1, 10), node(false),
                             node(true), tol);
                break;
            case 9:
                builder.deleted();
                break;
            default: // more of the common kinds
                builder.passive(static_cast<ComponentKind>(uniformIndex(3)), name,
                                logBetween(1e-9, 1e5), node(false), node(true), tol);
                break;
            }
        }
        builder.output(nodes[uniformIndex(nodes.size())]);
        builder.generator(logBetween(10, 1e3), chance(0.3) ? between(-100, 100) : 0);
        builder.load(logBetween(10, 1e8), chance(0.3) ? between(-100, 100) : 0);
        // Each option is drawn independently, so they occur in any combination.
        if (chance(0.5)) builder.impedances();
        if (chance(0.3)) builder.returnLoss();
        if (chance(0.3)) builder.cartesian();
        if (chance(0.3)) builder.linear();
        return builder.build();
    }

    std::mt19937 random_;
};

} // namespace nodlux::testing
