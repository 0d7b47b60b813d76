#include "bench_circuits.h"

#include <cstdint>
#include <string_view>

namespace nodlux::bench {

namespace {

std::int16_t Node(int n) {
    return static_cast<std::int16_t>(n);
}

ComponentRecord& Add(Circuit& c, ComponentKind kind, std::string_view name, double tolerance) {
    ++c.componentCount;
    const int i = c.componentCount;
    ComponentRecord& r = c.entry(i);
    r = ComponentRecord::blank();
    r.setKind(kind);
    r.setTolerance(tolerance);
    c.setName(i, name);
    return r;
}

void Passive(Circuit& c, ComponentKind kind, std::string_view name, double value, int from, int to,
             double tolerance) {
    ComponentRecord& r = Add(c, kind, name, tolerance);
    r.setValue(value);
    r.setFromNode(Node(from));
    r.setToNode(Node(to));
}

std::string Numbered(char letter, int n) {
    return letter + std::to_string(n);
}

Circuit Finish(Circuit c, int outputNode, std::string_view description) {
    c.description = description;
    c.outputNode = Node(outputNode);
    c.recountNodes();
    c.outputNode = Node(outputNode);
    return c;
}

} // namespace

Circuit RcLadder(int nodes) {
    Circuit c;
    for (int i = 1; i < nodes; ++i) {
        Passive(c, ComponentKind::Resistor, Numbered('R', i), 1e3, i, i + 1, 5);
        Passive(c, ComponentKind::Capacitor, Numbered('C', i), 10e-9, i + 1, 0, 10);
    }
    return Finish(c, nodes, "RC ladder");
}

Circuit LcLadder(int nodes) {
    Circuit c;
    c.references.generatorR = 50;
    c.references.loadR = 50;
    Passive(c, ComponentKind::Resistor, "RS", 50, 1, 3, 1);
    int node = 3;
    for (int section = 1; node + 1 <= nodes; ++section) {
        Passive(c, ComponentKind::Inductor, Numbered('L', section), 2.2e-6, node, node + 1, 5);
        Passive(c, ComponentKind::Capacitor, Numbered('C', section), 1e-9, node + 1, 0, 5);
        ++node;
    }
    Passive(c, ComponentKind::Resistor, "RL", 50, node, 2, 1);
    c.settings.impedances = true;
    c.settings.returnLoss = true;
    return Finish(c, 2, "LC ladder");
}

Circuit MixedChain() {
    Circuit c;
    c.settings.impedances = true;
    Passive(c, ComponentKind::Resistor, "RIN", 600, 1, 3, 1);
    int node = 3;
    for (int stage = 1; stage <= 6; ++stage) {
        const int base = node, collector = node + 1, emitter = node + 2;
        ComponentRecord& q = Add(c, ComponentKind::Transistor, Numbered('Q', stage), 10);
        q.setHfe(150);
        q.setHie(2.5e3);
        q.setHoe(1e-5);
        q.setOmegaT(2 * 3.14159 * 250e6);
        q.setIc(1);
        q.setBaseNode(Node(base));
        q.setCollectorNode(Node(collector));
        q.setEmitterNode(Node(emitter));
        Passive(c, ComponentKind::Resistor, Numbered('C', stage), 4.7e3, collector, 0, 5);
        Passive(c, ComponentKind::Resistor, Numbered('E', stage), 100, emitter, 0, 5);
        Passive(c, ComponentKind::Capacitor, Numbered('K', stage), 1e-6, collector, node + 3, 10);
        Passive(c, ComponentKind::Resistor, Numbered('B', stage), 47e3, node + 3, 0, 5);
        node += 3;
    }
    ComponentRecord& j = Add(c, ComponentKind::Fet, "J1", 10);
    j.setGm(5e-3);
    j.setCgs(5e-12);
    j.setCgd(2e-12);
    j.setGateNode(Node(node));
    j.setDrainNode(Node(node + 1));
    j.setSourceNode(0);
    Passive(c, ComponentKind::Resistor, "RD", 2.2e3, node + 1, 0, 5);
    ComponentRecord& u = Add(c, ComponentKind::Opamp, "U1", 20);
    u.setRin(1e6);
    u.setRout(75);
    u.setOpenLoopGain(2e5);
    u.setOmegaGbw(2 * 3.14159 * 1e6);
    u.setInvertingNode(Node(node + 2));
    u.setNonInvertingNode(Node(node + 1));
    u.setOpampOutputNode(Node(node + 3));
    Passive(c, ComponentKind::Resistor, "RF", 10e3, node + 3, node + 2, 1);
    Passive(c, ComponentKind::Resistor, "RG", 1e3, node + 2, 0, 1);
    ComponentRecord& t = Add(c, ComponentKind::TransmissionLine, "T1", 0);
    t.setLength(50);
    t.setZ0(50);
    t.setEr(2.3);
    t.setFromNode(Node(node + 3));
    t.setToNode(Node(node + 4));
    ComponentRecord& x = Add(c, ComponentKind::Transformer, "X1", 0);
    x.setTurnsRatio(2);
    x.setPrimaryFromNode(Node(node + 4));
    x.setPrimaryToNode(0);
    x.setSecondaryFromNode(Node(node + 5));
    x.setSecondaryToNode(0);
    Passive(c, ComponentKind::Resistor, "RL", 1e3, node + 5, 2, 1);
    Passive(c, ComponentKind::Resistor, "RO", 1e3, 2, 0, 1);
    return Finish(c, 2, "Mixed chain");
}

Circuit DenseMesh(int nodes) {
    Circuit c;
    int n = 0;
    for (int a = 1; a <= nodes && c.componentCount < kMaxComponents; ++a) {
        for (int b = a + 1; b <= nodes && c.componentCount < kMaxComponents; ++b) {
            ++n;
            if (n % 2 == 0)
                Passive(c, ComponentKind::Resistor, Numbered('R', n), 1e3 * (1 + n % 7), a, b, 5);
            else
                Passive(c, ComponentKind::Capacitor, Numbered('C', n), 1e-9 * (1 + n % 5), a, b, 5);
        }
    }
    return Finish(c, 2, "Dense mesh");
}

std::vector<NamedCircuit> BenchCircuits() {
    return {{"rc_ladder_100", RcLadder(100)},
            {"lc_ladder_40", LcLadder(40)},
            {"mixed_chain", MixedChain()},
            {"dense_mesh_30", DenseMesh(30)}};
}

} // namespace nodlux::bench
