#pragma once
// The circuits the benchmarks run, built record by record as the entry forms
// would store them.
#include "model/circuit.h"

#include <string>
#include <vector>

namespace nodlux::bench {

// n nodes: 1 kOhm (5 %) from node i to i + 1 and 10 nF (10 %) from node
// i + 1 to ground; the output is node n.
Circuit RcLadder(int nodes);

// An LC band-pass ladder of sections between 50 ohm ends, nodes nodes.
Circuit LcLadder(int nodes);

// Common-emitter stages in a chain, coupled by capacitors, with a
// transformer at the output: transistors, FET, opamp and lines mixed in.
Circuit MixedChain();

// Every node tied to every other by a resistor or a capacitor: no zero entry
// in the matrix, the worst case for a sparse reduction.
Circuit DenseMesh(int nodes);

// A 10 x 10 grid of nodes tied to their neighbours across and along the
// diagonals, each node to ground, and long links up to 500 components; the
// output is the far corner.
Circuit GridMesh();

struct NamedCircuit {
    std::string name;
    Circuit circuit;
};
std::vector<NamedCircuit> BenchCircuits();

} // namespace nodlux::bench
