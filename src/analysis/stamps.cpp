#include "analysis/stamps.h"

#include <cmath>

namespace nodlux {

int MapNode(int node, int outputNode) {
    if (node == 2) return outputNode;
    if (node == outputNode) return 2;
    return node;
}

namespace {

// Adds v to the two diagonal entries and subtracts it from the two
// off-diagonal ones of the mapped nodes.
void StampTwoTerminal(double& (AdmittanceMatrix::*plane)(int, int), const StampTarget& target,
                      double v, int a, int b) {
    const int p = MapNode(a, target.outputNode);
    const int q = MapNode(b, target.outputNode);
    if (p == q) return;
    AdmittanceMatrix& m = target.matrix;
    if (p != 0) (m.*plane)(p, p) += v;
    if (q != 0) (m.*plane)(q, q) += v;
    if (p != 0 && q != 0) {
        (m.*plane)(p, q) -= v;
        (m.*plane)(q, p) -= v;
    }
}

void StampResistor(const ComponentRecord& r, const StampTarget& target, const Variation& var) {
    const double resistance = PerturbDiscrete(r.value(), r.tolerance(), var);
    StampResistance(target, resistance, r.fromNode(), r.toNode());
}

void StampCapacitor(const ComponentRecord& r, double omega, const StampTarget& target,
                    const Variation& var) {
    const double c = PerturbDiscrete(r.value(), r.tolerance(), var);
    StampSusceptance(target, omega * c, r.fromNode(), r.toNode());
}

void StampInductor(const ComponentRecord& r, double omega, const StampTarget& target,
                   const Variation& var) {
    const double l = PerturbDiscrete(r.value(), r.tolerance(), var);
    const double reactance = omega * l;
    // At 0 Hz the inductor is a short circuit.
    const double b = reactance == 0 ? -kShortCircuitAdmittance : -1 / reactance;
    StampSusceptance(target, b, r.fromNode(), r.toNode());
    const double rp = PerturbDiscrete(kShuntResistance, r.tolerance(), var);
    StampResistance(target, rp, r.fromNode(), r.toNode());
}

void StampCurrentSource(const ComponentRecord& r, const StampTarget& target, const Variation& var) {
    // The stored current in amperes acts as amperes per volt of control voltage.
    const double g = PerturbContinuous(r.current(), r.tolerance(), var);
    StampTransconductance(target, g, r.controlPlusNode(), r.controlMinusNode(), r.fromNode(),
                          r.toNode());
}

void StampTransistor(const ComponentRecord& r, double omega, const StampTarget& target,
                     const Variation& var) {
    const int b = r.baseNode(), c = r.collectorNode(), e = r.emitterNode();
    StampResistance(target, r.hie(), b, e);
    StampResistance(target, 1 / r.hoe(), c, e);
    const double h = r.hfe() / (r.hfe() * omega / r.omegaT() + 1);
    const double g = PerturbContinuous(h / r.hie(), r.tolerance(), var);
    StampTransconductance(target, g, b, e, c, e);
    const double diffusion =
        PerturbDiscrete(r.ic() / (r.omegaT() * kThermalVoltage), r.tolerance(), var);
    StampSusceptance(target, omega * diffusion, b, e);
}

void StampOpamp(const ComponentRecord& r, double omega, const StampTarget& target,
                const Variation& var) {
    const int plus = r.nonInvertingNode(), minus = r.invertingNode(), out = r.opampOutputNode();
    StampResistance(target, r.rin(), plus, minus);
    StampResistance(target, r.rout(), out, 0);
    const double a = r.openLoopGain() / (r.openLoopGain() * omega / r.omegaGbw() + 1);
    const double g = PerturbContinuous(a / r.rout(), r.tolerance(), var);
    // Inverting input as the positive control node: the output is +A (V+ - V-).
    StampTransconductance(target, g, minus, plus, out, 0);
}

void StampTransformer(const ComponentRecord& r, const StampTarget& target) {
    // A penalty holding the secondary at n times the primary voltage.
    const double n = r.turnsRatio();
    const int nodes[4] = {MapNode(r.primaryFromNode(), target.outputNode),
                          MapNode(r.primaryToNode(), target.outputNode),
                          MapNode(r.secondaryFromNode(), target.outputNode),
                          MapNode(r.secondaryToNode(), target.outputNode)};
    const double weights[4] = {n, -n, -1, 1};
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            if (nodes[a] == 0 || nodes[b] == 0) continue;
            target.matrix.re(nodes[a], nodes[b]) +=
                kTransformerConductance * weights[a] * weights[b];
        }
    }
}

void StampFet(const ComponentRecord& r, double omega, const StampTarget& target,
              const Variation& var) {
    const int g = r.gateNode(), d = r.drainNode(), s = r.sourceNode();
    const double gm = PerturbContinuous(r.gm(), r.tolerance(), var);
    StampTransconductance(target, gm, g, s, d, s);
    const double cgs = PerturbDiscrete(r.cgs(), r.tolerance(), var);
    StampSusceptance(target, omega * cgs, g, s);
    const double cgd = PerturbDiscrete(r.cgd(), r.tolerance(), var);
    StampSusceptance(target, omega * cgd, g, d);
}

void StampTransmissionLine(const ComponentRecord& r, double omega, const StampTarget& target,
                           const Variation& var) {
    // Lossless pi section; Length in centimetres.
    double theta = (r.length() / 100) * omega * std::sqrt(r.er()) / kSpeedOfLight;
    if (std::cos(theta) == 1 || std::cos(theta) == -1 || std::sin(theta) == 0)
        theta = kLineAngleFactor * theta;
    double s = r.z0() * std::sin(theta);
    double b = (std::sin(theta) / r.z0()) / (std::cos(theta) + 1); // tan(theta/2) / Z0
    if (s == 0) s = kSmallestLineTerm;
    if (b == 0) b = kSmallestLineTerm;
    // The line's susceptances are never varied, but each stamp draws.
    PerturbDiscrete(b, r.tolerance(), var);
    StampSusceptance(target, b, r.fromNode(), 0);
    PerturbDiscrete(b, r.tolerance(), var);
    StampSusceptance(target, b, r.toNode(), 0);
    PerturbDiscrete(-1 / s, r.tolerance(), var);
    StampSusceptance(target, -1 / s, r.fromNode(), r.toNode());
    const double rp = PerturbDiscrete(kShuntResistance, r.tolerance(), var);
    StampResistance(target, rp, r.fromNode(), r.toNode());
}

} // namespace

void StampResistance(const StampTarget& target, double r, int a, int b) {
    const double g = r == 0 ? kShortCircuitAdmittance : 1 / r;
    StampTwoTerminal(&AdmittanceMatrix::re, target, g, a, b);
}

void StampSusceptance(const StampTarget& target, double b, int nodeA, int nodeB) {
    StampTwoTerminal(&AdmittanceMatrix::im, target, b, nodeA, nodeB);
}

void StampTransconductance(const StampTarget& target, double g, int cp, int cm, int op, int om) {
    const int n = target.outputNode;
    const int controlPlus = MapNode(cp, n), controlMinus = MapNode(cm, n);
    const int outPlus = MapNode(op, n), outMinus = MapNode(om, n);
    AdmittanceMatrix& m = target.matrix;
    const auto add = [&m](int row, int column, double v) {
        if (row != 0 && column != 0) m.re(row, column) += v;
    };
    add(outPlus, controlPlus, g);
    add(outMinus, controlMinus, g);
    add(outPlus, controlMinus, -g);
    add(outMinus, controlPlus, -g);
}

void StampComponent(const ComponentRecord& record, double omega, const StampTarget& target,
                    const Variation& variation) {
    if (record.deleted() != 0) return;
    switch (record.kind()) {
    case ComponentKind::Resistor:
        StampResistor(record, target, variation);
        break;
    case ComponentKind::Capacitor:
        StampCapacitor(record, omega, target, variation);
        break;
    case ComponentKind::Inductor:
        StampInductor(record, omega, target, variation);
        break;
    case ComponentKind::CurrentSource:
        StampCurrentSource(record, target, variation);
        break;
    case ComponentKind::Transistor:
        StampTransistor(record, omega, target, variation);
        break;
    case ComponentKind::Opamp:
        StampOpamp(record, omega, target, variation);
        break;
    case ComponentKind::Transformer:
        StampTransformer(record, target);
        break;
    case ComponentKind::Fet:
        StampFet(record, omega, target, variation);
        break;
    case ComponentKind::TransmissionLine:
        StampTransmissionLine(record, omega, target, variation);
        break;
    default:
        break;
    }
}

void StampCircuit(const Circuit& circuit, double omega, const StampTarget& target,
                  const Variation& variation) {
    for (int i = 1; i <= circuit.componentCount; ++i)
        StampComponent(circuit.entry(i), omega, target, variation);
}

} // namespace nodlux
