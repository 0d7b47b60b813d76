#pragma once
// The small-signal stamps of the components: each live component adds its
// admittance pattern to the matrix at the angular frequency omega.
#include "analysis/admittance_matrix.h"
#include "analysis/kind_stamps.h"
#include "analysis/random_stream.h"
#include "analysis/sparse_solver.h"
#include "model/circuit.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace nodlux {

// The output node trades places with node 2, so that the generator drives
// matrix node 1 and the output is read at matrix node 2.
inline int MapNode(int node, int outputNode) {
    if (node == 2) return outputNode;
    if (node == outputNode) return 2;
    return node;
}

// Where stamps go: the matrix and the output node that MapNode needs; when
// written is given, every entry a stamp adds to is marked in it.
template <class Matrix> struct StampTargetOf {
    Matrix& matrix;
    int outputNode;
    EntryPattern* written = nullptr;
};
using StampTarget = StampTargetOf<AdmittanceMatrix>;

// Entries of node 0 are never touched; a two-terminal stamp between a node
// and itself adds nothing.
void StampResistance(const StampTarget& target, double r, int a, int b);
void StampSusceptance(const StampTarget& target, double b, int nodeA, int nodeB);
// A current g (V(cp) - V(cm)) through the element from node op to node om.
void StampTransconductance(const StampTarget& target, double g, int cp, int cm, int op, int om);

// The stamps of one record (nothing for a deleted entry or a kind without a
// model) under the device models; its perturbations draw from variation in a
// fixed order, the same under either model.
void StampComponent(const ComponentRecord& record, double omega, const StampTarget& target,
                    const Variation& variation, DeviceModels models = DeviceModels::Stored);

// Every entry 1 to componentCount in table order.
void StampCircuit(const Circuit& circuit, double omega, const StampTarget& target,
                  const Variation& variation, DeviceModels models = DeviceModels::Stored);

// A live record's fields as its kind's stamp reads them, decoded once: a run
// stamps the same records at every point and need not read their Real6 bytes
// each time.
using DecodedRecord = DecodedOf<StampedKinds>::type;

// The live records of a circuit decoded once; stamp() adds exactly what
// StampCircuit adds under the same models, drawing the same numbers in the
// same order.
class DecodedCircuit {
  public:
    explicit DecodedCircuit(const Circuit& circuit, DeviceModels models = DeviceModels::Stored);
    void stamp(double omega, AdmittanceMatrix& matrix, const Variation& variation) const;
    void stamp(double omega, LaneMatrix matrix, const Variation& variation) const;

    const std::vector<DecodedRecord>& records() const { return records_; }
    int outputNode() const { return outputNode_; }
    DeviceModels models() const { return models_; }

  private:
    int outputNode_;
    DeviceModels models_;
    std::vector<DecodedRecord> records_;
};

// The entries the circuit's stamps write: the same at every frequency and in
// every pass, since where a stamp goes depends on its nodes only. (Of a
// circuit decoded already, without decoding it again.)
EntryPattern StampedEntries(const Circuit& circuit);
EntryPattern StampedEntries(const DecodedCircuit& circuit);

// Whether every stamp of the circuit adds the same values to [a][b] and
// [b][a]: its live records are all of the kinds stamped on all lanes at once,
// a conductance or susceptance between two nodes.
bool SymmetricStamps(const Circuit& circuit);
bool SymmetricStamps(const DecodedCircuit& circuit);

// The draws StampCircuit makes at one point of a tolerance run: the draws of
// each entry's stamp, counted by running it.
int DrawsPerPoint(const Circuit& circuit);
int DrawsPerPoint(const DecodedCircuit& circuit);

// The first value of a record that its kind's stamp cannot use (a division
// by it, or a square root), if any.
[[nodiscard]] std::optional<UnusableValue> UnusableValueOf(const ComponentRecord& record);

} // namespace nodlux
