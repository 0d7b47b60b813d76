#include "analysis/stamps.h"

#include "analysis/lane_values.h"

#include <cassert>
#include <cmath>

namespace nodlux {

int MapNode(int node, int outputNode) {
    if (node == 2) return outputNode;
    if (node == outputNode) return 2;
    return node;
}

namespace {

template <class M> void Mark(const StampTargetOf<M>& target, int row, int column) {
    if (target.written) target.written->insert(row, column);
}

enum class Plane { Real, Imag };

template <Plane plane, class M> double& At(M& m, int row, int column) {
    if constexpr (plane == Plane::Real)
        return m.re(row, column);
    else
        return m.im(row, column);
}

// Adds v to the two diagonal entries and subtracts it from the two
// off-diagonal ones of the mapped nodes.
template <Plane plane, class M>
void StampTwoTerminal(const StampTargetOf<M>& target, double v, int a, int b) {
    const int p = MapNode(a, target.outputNode);
    const int q = MapNode(b, target.outputNode);
    if (p == q) return;
    M& m = target.matrix;
    if (p != 0) {
        At<plane>(m, p, p) += v;
        Mark(target, p, p);
    }
    if (q != 0) {
        At<plane>(m, q, q) += v;
        Mark(target, q, q);
    }
    if (p != 0 && q != 0) {
        At<plane>(m, p, q) -= v;
        At<plane>(m, q, p) -= v;
        Mark(target, p, q);
        Mark(target, q, p);
    }
}

template <class M> void Resistance(const StampTargetOf<M>& target, double r, int a, int b) {
    const double g = r == 0 ? kShortCircuitAdmittance : 1 / r;
    StampTwoTerminal<Plane::Real>(target, g, a, b);
}

template <class M>
void Susceptance(const StampTargetOf<M>& target, double b, int nodeA, int nodeB) {
    StampTwoTerminal<Plane::Imag>(target, b, nodeA, nodeB);
}

template <class M>
void Transconductance(const StampTargetOf<M>& target, double g, int cp, int cm, int op, int om) {
    const int n = target.outputNode;
    const int controlPlus = MapNode(cp, n), controlMinus = MapNode(cm, n);
    const int outPlus = MapNode(op, n), outMinus = MapNode(om, n);
    const auto add = [&target](int row, int column, double v) {
        if (row == 0 || column == 0) return;
        target.matrix.re(row, column) += v;
        Mark(target, row, column);
    };
    add(outPlus, controlPlus, g);
    add(outMinus, controlMinus, g);
    add(outPlus, controlMinus, -g);
    add(outMinus, controlPlus, -g);
}

// The stamps of each kind read the record through its accessors: R is a
// ComponentRecord, or a DecodedRecord with the same fields decoded once. M is
// the matrix written: an AdmittanceMatrix, or one lane of a SparseSolver.
template <class R, class M>
void StampResistor(const R& r, const StampTargetOf<M>& target, const Variation& var) {
    const double resistance = PerturbDiscrete(r.value(), r.tolerance(), var);
    Resistance(target, resistance, r.fromNode(), r.toNode());
}

template <class R, class M>
void StampCapacitor(const R& r, double omega, const StampTargetOf<M>& target,
                    const Variation& var) {
    const double c = PerturbDiscrete(r.value(), r.tolerance(), var);
    Susceptance(target, omega * c, r.fromNode(), r.toNode());
}

template <class R, class M>
void StampInductor(const R& r, double omega, const StampTargetOf<M>& target, const Variation& var) {
    const double l = PerturbDiscrete(r.value(), r.tolerance(), var);
    const double reactance = omega * l;
    // At 0 Hz the inductor is a short circuit.
    const double b = reactance == 0 ? -kShortCircuitAdmittance : -1 / reactance;
    Susceptance(target, b, r.fromNode(), r.toNode());
    const double rp = PerturbDiscrete(kShuntResistance, r.tolerance(), var);
    Resistance(target, rp, r.fromNode(), r.toNode());
}

template <class R, class M>
void StampCurrentSource(const R& r, const StampTargetOf<M>& target, const Variation& var) {
    // The stored current in amperes acts as amperes per volt of control voltage.
    const double g = PerturbContinuous(r.current(), r.tolerance(), var);
    Transconductance(target, g, r.controlPlusNode(), r.controlMinusNode(), r.fromNode(),
                     r.toNode());
}

template <class R, class M>
void StampTransistor(const R& r, double omega, const StampTargetOf<M>& target,
                     const Variation& var) {
    const int b = r.baseNode(), c = r.collectorNode(), e = r.emitterNode();
    Resistance(target, r.hie(), b, e);
    Resistance(target, 1 / r.hoe(), c, e);
    const double h = r.hfe() / (r.hfe() * omega / r.omegaT() + 1);
    const double g = PerturbContinuous(h / r.hie(), r.tolerance(), var);
    Transconductance(target, g, b, e, c, e);
    const double diffusion =
        PerturbDiscrete(r.ic() / (r.omegaT() * kThermalVoltage), r.tolerance(), var);
    Susceptance(target, omega * diffusion, b, e);
}

template <class R, class M>
void StampOpamp(const R& r, double omega, const StampTargetOf<M>& target, const Variation& var) {
    const int plus = r.nonInvertingNode(), minus = r.invertingNode(), out = r.opampOutputNode();
    Resistance(target, r.rin(), plus, minus);
    Resistance(target, r.rout(), out, 0);
    const double a = r.openLoopGain() / (r.openLoopGain() * omega / r.omegaGbw() + 1);
    const double g = PerturbContinuous(a / r.rout(), r.tolerance(), var);
    // Inverting input as the positive control node: the output is +A (V+ - V-).
    Transconductance(target, g, minus, plus, out, 0);
}

template <class R, class M> void StampTransformer(const R& r, const StampTargetOf<M>& target) {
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
            Mark(target, nodes[a], nodes[b]);
        }
    }
}

template <class R, class M>
void StampFet(const R& r, double omega, const StampTargetOf<M>& target, const Variation& var) {
    const int g = r.gateNode(), d = r.drainNode(), s = r.sourceNode();
    const double gm = PerturbContinuous(r.gm(), r.tolerance(), var);
    Transconductance(target, gm, g, s, d, s);
    const double cgs = PerturbDiscrete(r.cgs(), r.tolerance(), var);
    Susceptance(target, omega * cgs, g, s);
    const double cgd = PerturbDiscrete(r.cgd(), r.tolerance(), var);
    Susceptance(target, omega * cgd, g, d);
}

template <class R, class M>
void StampTransmissionLine(const R& r, double omega, const StampTargetOf<M>& target,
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
    Susceptance(target, b, r.fromNode(), 0);
    PerturbDiscrete(b, r.tolerance(), var);
    Susceptance(target, b, r.toNode(), 0);
    PerturbDiscrete(-1 / s, r.tolerance(), var);
    Susceptance(target, -1 / s, r.fromNode(), r.toNode());
    const double rp = PerturbDiscrete(kShuntResistance, r.tolerance(), var);
    Resistance(target, rp, r.fromNode(), r.toNode());
}

} // namespace

void StampResistance(const StampTarget& target, double r, int a, int b) {
    Resistance(target, r, a, b);
}

void StampSusceptance(const StampTarget& target, double b, int nodeA, int nodeB) {
    Susceptance(target, b, nodeA, nodeB);
}

void StampTransconductance(const StampTarget& target, double g, int cp, int cm, int op, int om) {
    Transconductance(target, g, cp, cm, op, om);
}

namespace {

template <class R, class M>
void StampByKind(const R& record, double omega, const StampTargetOf<M>& target,
                 const Variation& variation) {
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

} // namespace

void StampComponent(const ComponentRecord& record, double omega, const StampTarget& target,
                    const Variation& variation) {
    if (record.deleted() != 0) return;
    StampByKind(record, omega, target, variation);
}

DecodedRecord::DecodedRecord(const ComponentRecord& r)
    : kind_(r.kind()), tolerance_(r.tolerance()) {
    switch (kind_) {
    case ComponentKind::Resistor:
    case ComponentKind::Capacitor:
    case ComponentKind::Inductor:
        real_ = {r.value()};
        node_ = {r.fromNode(), r.toNode()};
        break;
    case ComponentKind::CurrentSource:
        real_ = {r.current()};
        node_ = {r.fromNode(), r.toNode(), r.controlPlusNode(), r.controlMinusNode()};
        break;
    case ComponentKind::Transistor:
        real_ = {r.hfe(), r.hie(), r.hoe(), r.omegaT(), r.ic()};
        node_ = {r.baseNode(), r.collectorNode(), r.emitterNode()};
        break;
    case ComponentKind::Opamp:
        real_ = {r.rin(), r.rout(), r.openLoopGain(), r.omegaGbw()};
        node_ = {r.invertingNode(), r.nonInvertingNode(), r.opampOutputNode()};
        break;
    case ComponentKind::Transformer:
        real_ = {r.turnsRatio()};
        node_ = {r.primaryFromNode(), r.primaryToNode(), r.secondaryFromNode(),
                 r.secondaryToNode()};
        break;
    case ComponentKind::Fet:
        real_ = {r.gm(), r.cgs(), r.cgd()};
        node_ = {r.gateNode(), r.drainNode(), r.sourceNode()};
        break;
    case ComponentKind::TransmissionLine:
        real_ = {r.length(), r.z0(), r.er()};
        node_ = {r.fromNode(), r.toNode()};
        break;
    default:
        break;
    }
}

DecodedCircuit::DecodedCircuit(const Circuit& circuit) : outputNode_(circuit.outputNode) {
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& r = circuit.entry(i);
        if (r.isLive()) records_.emplace_back(r);
    }
}

void DecodedCircuit::stamp(double omega, AdmittanceMatrix& matrix,
                           const Variation& variation) const {
    const StampTarget target{matrix, outputNode_};
    for (const DecodedRecord& r : records_) StampByKind(r, omega, target, variation);
}

void DecodedCircuit::stamp(double omega, LaneMatrix matrix, const Variation& variation) const {
    const StampTargetOf<LaneMatrix> target{matrix, outputNode_};
    for (const DecodedRecord& r : records_) StampByKind(r, omega, target, variation);
}

namespace {

using lanes::Broadcast;
using lanes::Quad;

// The stamps of resistors, capacitors and inductors on all lanes at once:
// the formulas of StampResistor, StampCapacitor and StampInductor, lane by
// lane the same operations in the same order.
Quad LanesDiscrete(double v, double tol, LanePoints& points) {
    if (!points.varied) return Broadcast(v);
    double twiceR[kSolverLanes];
    for (int l = 0; l < kSolverLanes; ++l)
        twiceR[l] = 2 * points.streams[static_cast<std::size_t>(l)].DrawInteger(100);
    // v - v tol/100 + (2 r) v tol/10000, as PerturbDiscrete evaluates it.
    return Broadcast(v - v * tol / 100) +
           lanes::LoadQuad(twiceR) * Broadcast(v) * Broadcast(tol) / Broadcast(10000);
}

template <class Entries>
void LanesTwoTerminal(SparseSolver& solver, const Entries& entries, bool imaginary, const Quad& v) {
    const std::size_t part = imaginary ? kSolverLanes : 0;
    for (int i = 0; i < entries.addedCount; ++i) {
        double* at = solver.lanesAt(entries.added[static_cast<std::size_t>(i)]) + part;
        lanes::StoreQuad(at, lanes::LoadQuad(at) + v);
    }
    for (int i = 0; i < entries.subtractedCount; ++i) {
        double* at = solver.lanesAt(entries.subtracted[static_cast<std::size_t>(i)]) + part;
        lanes::StoreQuad(at, lanes::LoadQuad(at) - v);
    }
}

Quad LanesConductance(const Quad& r) {
    return lanes::SelectWhereZero(r, Broadcast(kShortCircuitAdmittance), Broadcast(1) / r);
}

} // namespace

LaneStamps::LaneStamps(const DecodedCircuit& circuit, const ReductionPlan& plan)
    : circuit_(&circuit) {
    const std::vector<DecodedRecord>& records = circuit.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DecodedRecord& r = records[i];
        Item item{i, false, {}};
        switch (r.kind()) {
        case ComponentKind::Resistor:
        case ComponentKind::Capacitor:
        case ComponentKind::Inductor: {
            item.allLanes = true;
            // The entries of StampTwoTerminal, in its order.
            const int p = MapNode(r.fromNode(), circuit.outputNode());
            const int q = MapNode(r.toNode(), circuit.outputNode());
            TwoTerminal& e = item.entries;
            if (p != q) {
                if (p != 0) e.added[static_cast<std::size_t>(e.addedCount++)] = plan.slotOf(p, p);
                if (q != 0) e.added[static_cast<std::size_t>(e.addedCount++)] = plan.slotOf(q, q);
                if (p != 0 && q != 0) {
                    e.subtracted = {plan.slotOf(p, q), plan.slotOf(q, p)};
                    e.subtractedCount = 2;
                }
            }
            // The plan was made from these stamps: none of them is slot 0.
            for (int k = 0; k < e.addedCount; ++k)
                assert(e.added[static_cast<std::size_t>(k)] != 0);
            for (int k = 0; k < e.subtractedCount; ++k)
                assert(e.subtracted[static_cast<std::size_t>(k)] != 0);
            break;
        }
        default:
            break;
        }
        items_.push_back(item);
    }
}

void LaneStamps::stamp(LanePoints& points, SparseSolver& solver) const {
    const Quad omega = lanes::LoadQuad(points.omega.data());
    const std::vector<DecodedRecord>& records = circuit_->records();
    for (const Item& item : items_) {
        const DecodedRecord& r = records[item.record];
        if (!item.allLanes) {
            for (int l = 0; l < kSolverLanes; ++l) {
                const auto lane = static_cast<std::size_t>(l);
                LaneMatrix matrix = solver.lane(l);
                const StampTargetOf<LaneMatrix> one{matrix, circuit_->outputNode()};
                StampByKind(r, points.omega[lane], one,
                            Variation{points.streams[lane], points.varied});
            }
            continue;
        }
        const Quad value = LanesDiscrete(r.value(), r.tolerance(), points);
        switch (r.kind()) {
        case ComponentKind::Resistor:
            LanesTwoTerminal(solver, item.entries, false, LanesConductance(value));
            break;
        case ComponentKind::Capacitor:
            LanesTwoTerminal(solver, item.entries, true, omega * value);
            break;
        default: { // inductor
            const Quad reactance = omega * value;
            const Quad b = lanes::SelectWhereZero(reactance, Broadcast(-kShortCircuitAdmittance),
                                                  Broadcast(-1) / reactance);
            LanesTwoTerminal(solver, item.entries, true, b);
            const Quad rp = LanesDiscrete(kShuntResistance, r.tolerance(), points);
            LanesTwoTerminal(solver, item.entries, false, LanesConductance(rp));
            break;
        }
        }
    }
}

void StampCircuit(const Circuit& circuit, double omega, const StampTarget& target,
                  const Variation& variation) {
    for (int i = 1; i <= circuit.componentCount; ++i)
        StampComponent(circuit.entry(i), omega, target, variation);
}

EntryPattern StampedEntries(const Circuit& circuit) {
    AdmittanceMatrix scratch;
    EntryPattern written;
    RandomStream unused;
    StampCircuit(circuit, 1, {scratch, circuit.outputNode, &written}, Variation{unused, false});
    return written;
}

int DrawsPerPoint(const Circuit& circuit) {
    int draws = 0;
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& r = circuit.entry(i);
        if (r.deleted() != 0) continue;
        switch (r.kind()) {
        case ComponentKind::Resistor:
        case ComponentKind::Capacitor:
        case ComponentKind::CurrentSource:
        case ComponentKind::Opamp:
            draws += 1;
            break;
        case ComponentKind::Inductor:
        case ComponentKind::Transistor:
            draws += 2;
            break;
        case ComponentKind::Fet:
            draws += 3;
            break;
        case ComponentKind::TransmissionLine:
            draws += 4;
            break;
        default:
            break;
        }
    }
    return draws;
}

} // namespace nodlux
