/*
 * Adds the admittances of a circuit's live components to a matrix, either straight from its
 * records or from a list decoded once for many frequency points. Both ways end in the stamp
 * function of the record's kind, run against an object that takes its values: MatrixStamps passes
 * them on to a matrix, DrawCount only counts variations. The stamped pattern and the number of
 * draws are thus found by running the real stamps, and follow any change made to them.
 */
#include "analysis/stamps.h"

#include "analysis/matrix_stamps.h"

#include <algorithm>

namespace nodlux {

namespace {

// A stamp run for its draws only: every variation is counted and adds
// nothing.
class DrawCount {
  public:
    double omega() const { return 1; } // the draws are the same at every frequency
    DeviceModels models() const { return DeviceModels::Stored; } // and under either model
    // The value comes back unchanged, and one call is one draw whatever the second argument is.
    double discrete(double v, double) {
        ++draws_;
        return v;
    }
    double continuous(double v, double) {
        ++draws_;
        return v;
    }
    void conductance(double, int, int) const {}
    void susceptance(double, int, int) const {}
    void entry(int, int, double) const {}
    void imaginaryEntry(int, int, double) const {}

    int draws() const { return draws_; }

  private:
    int draws_ = 0;
};

template <class M>
void StampDecoded(const DecodedRecord& record, double omega, const StampTargetOf<M>& target,
                  const Variation& variation, DeviceModels models) {
    // The variant's type picks the kind, so the record is neither decoded nor looked up by kind
    // again here.
    std::visit(
        [&]<class D>(const Decoded<D>& decoded) {
            MatrixStamps<M> s(target, omega, variation, models);
            D::stamp(decoded.fields, s);
        },
        record);
}

} // namespace

void StampResistance(const StampTarget& target, double r, int a, int b) {
    StampTwoTerminal<Plane::Real>(target, ConductanceOf(r), a, b);
}

void StampSusceptance(const StampTarget& target, double b, int nodeA, int nodeB) {
    StampTwoTerminal<Plane::Imag>(target, b, nodeA, nodeB);
}

void StampTransconductance(const StampTarget& target, double g, int cp, int cm, int op, int om) {
    RandomStream unused;
    MatrixStamps<AdmittanceMatrix> s(target, 0, Variation{unused, false});
    Transconductance(s, g, cp, cm, op, om);
}

void StampComponent(const ComponentRecord& record, double omega, const StampTarget& target,
                    const Variation& variation, DeviceModels models) {
    // DecodedCircuit skips deleted records too; the two must agree, or their draws would go to
    // different components.
    if (record.deleted() != 0) return;
    WithStampOf(record.kind(), [&]<class D>(std::type_identity<D>) {
        MatrixStamps<AdmittanceMatrix> s(target, omega, variation, models);
        D::stamp(D::decode(record), s);
    });
}

void StampCircuit(const Circuit& circuit, double omega, const StampTarget& target,
                  const Variation& variation, DeviceModels models) {
    // The table starts at 1. Its order decides which numbers of the random stream each component
    // gets, so another order would change a tolerance run.
    for (int i = 1; i <= circuit.componentCount; ++i)
        StampComponent(circuit.entry(i), omega, target, variation, models);
}

DecodedCircuit::DecodedCircuit(const Circuit& circuit, DeviceModels models)
    : outputNode_(circuit.outputNode), models_(models) {
    // A negative count, cast directly, would become a huge size; it reserves 0 instead, and the
    // loop below does not run. Deleted records make this an upper bound.
    records_.reserve(
        static_cast<std::size_t>(std::max(0, static_cast<int>(circuit.componentCount))));
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& r = circuit.entry(i);
        if (r.deleted() != 0) continue;
        WithStampOf(r.kind(), [&]<class D>(std::type_identity<D>) {
            records_.emplace_back(Decoded<D>{D::decode(r)});
        });
    }
}

void DecodedCircuit::stamp(double omega, AdmittanceMatrix& matrix,
                           const Variation& variation) const {
    const StampTarget target{matrix, outputNode_};
    for (const DecodedRecord& r : records_) StampDecoded(r, omega, target, variation, models_);
}

// The matrix is taken by value because a LaneMatrix is only a view: the copy's writes land in the
// solver's own storage.
void DecodedCircuit::stamp(double omega, LaneMatrix matrix, const Variation& variation) const {
    const StampTargetOf<LaneMatrix> target{matrix, outputNode_};
    for (const DecodedRecord& r : records_) StampDecoded(r, omega, target, variation, models_);
}

// Stamps into a matrix that keeps nothing, while the target's third member marks the entries. The
// frequency 1 and the stored models serve as well as others, as neither moves an entry.
EntryPattern StampedEntries(const DecodedCircuit& circuit) {
    DiscardingMatrix discarding;
    EntryPattern written;
    RandomStream unused;
    const StampTargetOf<DiscardingMatrix> target{discarding, circuit.outputNode(), &written};
    for (const DecodedRecord& record : circuit.records())
        StampDecoded(record, 1, target, Variation{unused, false}, DeviceModels::Stored);
    return written;
}

EntryPattern StampedEntries(const Circuit& circuit) {
    return StampedEntries(DecodedCircuit(circuit));
}

// One record of a kind without allLanes makes the whole circuit unsymmetric; a circuit without
// records counts as symmetric. A false yes would let a symmetric ReductionPlan read entries from
// the wrong half.
bool SymmetricStamps(const DecodedCircuit& circuit) {
    bool symmetric = true;
    for (const DecodedRecord& record : circuit.records())
        std::visit([&]<class D>(const Decoded<D>&) { symmetric &= D::allLanes; }, record);
    return symmetric;
}

bool SymmetricStamps(const Circuit& circuit) {
    return SymmetricStamps(DecodedCircuit(circuit));
}

int DrawsPerPoint(const DecodedCircuit& circuit) {
    int draws = 0;
    for (const DecodedRecord& record : circuit.records()) {
        std::visit(
            [&]<class D>(const Decoded<D>& decoded) {
                // A fresh counter for each record; a stamp that calls continuous twice adds 2.
                DrawCount count;
                D::stamp(decoded.fields, count);
                draws += count.draws();
            },
            record);
    }
    return draws;
}

int DrawsPerPoint(const Circuit& circuit) {
    return DrawsPerPoint(DecodedCircuit(circuit));
}

// Stays empty for a kind without a stamp. The deleted flag is not looked at, unlike in
// StampComponent.
std::optional<UnusableValue> UnusableValueOf(const ComponentRecord& record) {
    std::optional<UnusableValue> unusable;
    WithStampOf(record.kind(),
                [&]<class D>(std::type_identity<D>) { unusable = D::unusable(D::decode(record)); });
    return unusable;
}

} // namespace nodlux
