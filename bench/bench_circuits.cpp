/*
 * Builds fixed, repeatable circuits for the benchmarks by appending component records one at a
 * time to an empty Circuit. Each builder sends its parts through Add, directly or by way of
 * Passive, which writes the record, its tolerance and its name under the next index. Node numbers
 * are plain ints here, and Node narrows them only as they are stored. Node 0 is ground. Once the
 * last component is in, Finish sets the description and output node and recounts the nodes, so it
 * has to come last.
 */
#include "bench_circuits.h"

#include <cstdint>
#include <string_view>

namespace nodlux::bench {

namespace {

std::int16_t Node(int node) {
    return static_cast<std::int16_t>(node);
}

// Entries count from 1: the count is raised first, so the first component lands at index 1. The
// returned reference points into the circuit, and callers use it to fill in the nodes and values
// that depend on the kind. There is no test against kMaxComponents here, so a builder that could
// reach the limit has to test before it calls.
ComponentRecord& Add(Circuit& circuit, ComponentKind kind, std::string_view name,
                     double tolerance) {
    ++circuit.componentCount;
    const int index = circuit.componentCount;
    ComponentRecord& record = circuit.entry(index);
    // Clearing comes before the setters, because it replaces the whole record and would wipe a
    // kind or tolerance set earlier.
    record = ComponentRecord::blank();
    record.setKind(kind);
    record.setTolerance(tolerance);
    circuit.setName(index, name);
    return record;
}

void Passive(Circuit& circuit, ComponentKind kind, std::string_view name, double value, int from,
             int to, double tolerance) {
    ComponentRecord& record = Add(circuit, kind, name, tolerance);
    record.setValue(value);
    record.setFromNode(Node(from));
    record.setToNode(Node(to));
}

std::string Numbered(char letter, int number) {
    return letter + std::to_string(number);
}

Circuit Finish(Circuit circuit, int outputNode, std::string_view description) {
    circuit.description = description;
    circuit.outputNode = Node(outputNode);
    circuit.recountNodes();
    // Set once more after the recount, so that the returned circuit carries the requested node
    // whatever the recount leaves there.
    circuit.outputNode = Node(outputNode);
    return circuit;
}

} // namespace

Circuit RcLadder(int nodes) {
    Circuit circuit;
    // Gives nodes - 1 sections and two components for each: 100 nodes make 99 resistors and 99
    // capacitors, 198 records.
    for (int i = 1; i < nodes; ++i) {
        Passive(circuit, ComponentKind::Resistor, Numbered('R', i), 1e3, i, i + 1, 5);
        Passive(circuit, ComponentKind::Capacitor, Numbered('C', i), 10e-9, i + 1, 0, 10);
    }
    return Finish(circuit, nodes, "RC ladder");
}

Circuit LcLadder(int nodes) {
    Circuit circuit;
    circuit.references.generatorR = 50;
    circuit.references.loadR = 50;
    Passive(circuit, ComponentKind::Resistor, "RS", 50, 1, 3, 1);
    // Node 1 is the input and node 2 is kept for the output, so the inner nodes start at 3. With
    // 40 nodes the loop runs 37 times and ends with node at 40, where RL leads back to node 2;
    // with 3 nodes it adds no section and RS and RL meet at node 3.
    int node = 3;
    for (int section = 1; node + 1 <= nodes; ++section) {
        Passive(circuit, ComponentKind::Inductor, Numbered('L', section), 2.2e-6, node, node + 1,
                5);
        Passive(circuit, ComponentKind::Capacitor, Numbered('C', section), 1e-9, node + 1, 0, 5);
        ++node;
    }
    Passive(circuit, ComponentKind::Resistor, "RL", 50, node, 2, 1);
    circuit.settings.impedances = true;
    circuit.settings.returnLoss = true;
    return Finish(circuit, 2, "LC ladder");
}

Circuit MixedChain() {
    Circuit circuit;
    circuit.settings.impedances = true;
    Passive(circuit, ComponentKind::Resistor, "RIN", 600, 1, 3, 1);
    int node = 3;
    for (int stage = 1; stage <= 6; ++stage) {
        // A stage takes three nodes, and its coupling capacitor ends on node + 3, the base of the
        // next stage. Stage 1 uses 3, 4 and 5 and feeds 6; after six stages node is 21, which
        // becomes the gate of the FET.
        const int base = node, collector = node + 1, emitter = node + 2;
        ComponentRecord& transistor =
            Add(circuit, ComponentKind::Transistor, Numbered('Q', stage), 10);
        transistor.setHfe(150);
        transistor.setHie(2.5e3);
        transistor.setHoe(1e-5);
        transistor.setOmegaT(2 * 3.14159 * 250e6);
        transistor.setIc(1);
        transistor.setBaseNode(Node(base));
        transistor.setCollectorNode(Node(collector));
        transistor.setEmitterNode(Node(emitter));
        // The letter in a name is only a label. C1 here is the collector resistor and K1 the
        // capacitor; the kind argument decides what is stored.
        Passive(circuit, ComponentKind::Resistor, Numbered('C', stage), 4.7e3, collector, 0, 5);
        Passive(circuit, ComponentKind::Resistor, Numbered('E', stage), 100, emitter, 0, 5);
        Passive(circuit, ComponentKind::Capacitor, Numbered('K', stage), 1e-6, collector, node + 3,
                10);
        Passive(circuit, ComponentKind::Resistor, Numbered('B', stage), 47e3, node + 3, 0, 5);
        node += 3;
    }
    ComponentRecord& fet = Add(circuit, ComponentKind::Fet, "J1", 10);
    fet.setGm(5e-3);
    fet.setCgs(5e-12);
    fet.setCgd(2e-12);
    fet.setGateNode(Node(node));
    fet.setDrainNode(Node(node + 1));
    fet.setSourceNode(0);
    Passive(circuit, ComponentKind::Resistor, "RD", 2.2e3, node + 1, 0, 5);
    ComponentRecord& opamp = Add(circuit, ComponentKind::Opamp, "U1", 20);
    opamp.setRin(1e6);
    opamp.setRout(75);
    opamp.setOpenLoopGain(2e5);
    opamp.setOmegaGbw(2 * 3.14159 * 1e6);
    // RF from output to this input and RG from it to ground give a non-inverting stage with an
    // ideal gain of 1 + 10k / 1k = 11.
    opamp.setInvertingNode(Node(node + 2));
    opamp.setNonInvertingNode(Node(node + 1));
    opamp.setOpampOutputNode(Node(node + 3));
    Passive(circuit, ComponentKind::Resistor, "RF", 10e3, node + 3, node + 2, 1);
    Passive(circuit, ComponentKind::Resistor, "RG", 1e3, node + 2, 0, 1);
    ComponentRecord& line = Add(circuit, ComponentKind::TransmissionLine, "T1", 0);
    line.setLength(50);
    line.setZ0(50);
    line.setEr(2.3);
    line.setFromNode(Node(node + 3));
    line.setToNode(Node(node + 4));
    ComponentRecord& x = Add(circuit, ComponentKind::Transformer, "X1", 0);
    x.setTurnsRatio(2);
    x.setPrimaryFromNode(Node(node + 4));
    x.setPrimaryToNode(0);
    x.setSecondaryFromNode(Node(node + 5));
    x.setSecondaryToNode(0);
    Passive(circuit, ComponentKind::Resistor, "RL", 1e3, node + 5, 2, 1);
    Passive(circuit, ComponentKind::Resistor, "RO", 1e3, 2, 0, 1);
    return Finish(circuit, 2, "Mixed chain");
}

Circuit DenseMesh(int nodes) {
    Circuit circuit;
    int count = 0;
    // Both loops test the limit, so a mesh with too many pairs stops early instead of overrunning
    // the entries. 30 nodes need 30 * 29 / 2 = 435 components and 32 need 496.
    for (int a = 1; a <= nodes && circuit.componentCount < kMaxComponents; ++a) {
        for (int b = a + 1; b <= nodes && circuit.componentCount < kMaxComponents; ++b) {
            ++count;
            // One counter numbers both kinds and varies the values: pair 1-2 is C1 with 2 nF, pair
            // 1-3 is R2 with 3 kOhm.
            if (count % 2 == 0)
                Passive(circuit, ComponentKind::Resistor, Numbered('R', count),
                        1e3 * (1 + count % 7), a, b, 5);
            else
                Passive(circuit, ComponentKind::Capacitor, Numbered('C', count),
                        1e-9 * (1 + count % 5), a, b, 5);
        }
    }
    return Finish(circuit, 2, "Dense mesh");
}

Circuit GridMesh() {
    Circuit circuit;
    constexpr int kSide = 10;
    const auto node = [](int row, int column) { return row * kSide + column + 1; };
    int count = 0;
    const auto link = [&](int a, int b) {
        ++count;
        if (count % 3 == 0)
            Passive(circuit, ComponentKind::Capacitor, Numbered('C', count), 1e-9 * (1 + count % 4),
                    a, b, 10);
        else
            Passive(circuit, ComponentKind::Resistor, Numbered('R', count), 1e3 * (1 + count % 5),
                    a, b, 5);
    };
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const int here = node(row, column);
            // Links go only right, down and along the two downward diagonals, so no pair of
            // neighbours is tied twice. From node 1 they are R1 to node 2, R2 to node 11 and C3 to
            // node 12.
            if (column + 1 < kSide) link(here, node(row, column + 1));
            if (row + 1 < kSide) link(here, node(row + 1, column));
            if (row + 1 < kSide && column + 1 < kSide) link(here, node(row + 1, column + 1));
            if (row + 1 < kSide && column > 0) link(here, node(row + 1, column - 1));
            Passive(circuit, ComponentKind::Capacitor, Numbered('G', here), 1e-10, here, 0, 10);
        }
    }
    // The grid has 342 links and 100 capacitors to ground, so a limit of 500 leaves 58 long links.
    // Each joins node i to the one 37 further on, as 1 to 38; the modulo wraps past 100, and the
    // offset never ties a node to itself.
    for (int i = 1; circuit.componentCount < kMaxComponents; ++i) link(i, (i + 36) % 100 + 1);
    return Finish(circuit, kSide * kSide, "Grid mesh");
}

// The names become part of the benchmark names, and point_bench.cpp looks for "rc_ladder_100" to
// add its runs per vector width, so renaming that entry drops them. The number in a name is the
// node count, except for the grid, where it is the component count.
std::vector<NamedCircuit> BenchCircuits() {
    return {{"rc_ladder_100", RcLadder(100)}, {"lc_ladder_40", LcLadder(40)},
            {"mixed_chain", MixedChain()},    {"dense_mesh_30", DenseMesh(30)},
            {"dense_mesh_32", DenseMesh(32)}, {"grid_mesh_500", GridMesh()}};
}

} // namespace nodlux::bench
