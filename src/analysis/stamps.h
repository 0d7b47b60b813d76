#pragma once
// The small-signal stamps of the components: each live component adds its
// admittance pattern to the matrix at the angular frequency omega.
#include "analysis/admittance_matrix.h"
#include "analysis/random_stream.h"
#include "analysis/sparse_solver.h"
#include "model/circuit.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nodlux {

inline constexpr double kShuntResistance = 1.0e8;        // across inductors and lines, ohms
inline constexpr double kTransformerConductance = 15000; // siemens
inline constexpr double kThermalVoltage = 26;            // millivolts (Ic in milliamperes)
inline constexpr double kSpeedOfLight = 3.0e8;           // m/s
inline constexpr double kLineAngleFactor = 0.999;        // moves a line off a zero of its sine
inline constexpr double kSmallestLineTerm = 1.0e-20;     // replaces a line term that is 0
// A short circuit: a resistance of 0 ohms (a value varied by 100 %) and an
// inductor at 0 Hz. A power of two, so that the large terms of shorted nodes
// cancel exactly in the reduction.
inline constexpr double kShortCircuitAdmittance = 0x1p64; // siemens

// The output node trades places with node 2, so that the generator drives
// matrix node 1 and the output is read at matrix node 2.
int MapNode(int node, int outputNode);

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
// model); its perturbations draw from variation in a fixed order.
void StampComponent(const ComponentRecord& record, double omega, const StampTarget& target,
                    const Variation& variation);

// Every entry 1 to componentCount in table order.
void StampCircuit(const Circuit& circuit, double omega, const StampTarget& target,
                  const Variation& variation);

// A live record's fields as its stamps read them, decoded once, under the
// accessor names of ComponentRecord: a run stamps the same records at every
// point and need not read their Real6 bytes each time.
class DecodedRecord {
  public:
    explicit DecodedRecord(const ComponentRecord& record);

    ComponentKind kind() const { return kind_; }
    double tolerance() const { return tolerance_; }

    // The reals of each kind in the order of its record layout.
    double value() const { return real_[0]; }
    double current() const { return real_[0]; }
    double hfe() const { return real_[0]; }
    double hie() const { return real_[1]; }
    double hoe() const { return real_[2]; }
    double omegaT() const { return real_[3]; }
    double ic() const { return real_[4]; }
    double rin() const { return real_[0]; }
    double rout() const { return real_[1]; }
    double openLoopGain() const { return real_[2]; }
    double omegaGbw() const { return real_[3]; }
    double turnsRatio() const { return real_[0]; }
    double gm() const { return real_[0]; }
    double cgs() const { return real_[1]; }
    double cgd() const { return real_[2]; }
    double length() const { return real_[0]; }
    double z0() const { return real_[1]; }
    double er() const { return real_[2]; }

    // The nodes of each kind in the order of its record layout.
    int fromNode() const { return node_[0]; }
    int toNode() const { return node_[1]; }
    int controlPlusNode() const { return node_[2]; }
    int controlMinusNode() const { return node_[3]; }
    int baseNode() const { return node_[0]; }
    int collectorNode() const { return node_[1]; }
    int emitterNode() const { return node_[2]; }
    int invertingNode() const { return node_[0]; }
    int nonInvertingNode() const { return node_[1]; }
    int opampOutputNode() const { return node_[2]; }
    int primaryFromNode() const { return node_[0]; }
    int primaryToNode() const { return node_[1]; }
    int secondaryFromNode() const { return node_[2]; }
    int secondaryToNode() const { return node_[3]; }
    int gateNode() const { return node_[0]; }
    int drainNode() const { return node_[1]; }
    int sourceNode() const { return node_[2]; }

  private:
    ComponentKind kind_;
    double tolerance_;
    std::array<double, 5> real_{};
    std::array<int, 4> node_{};
};

// The points of a group, one per lane of a SparseSolver: the angular
// frequency of each and the stream its draws come from.
struct LanePoints {
    std::array<double, kSolverLanes> omega{};
    std::array<RandomStream, kSolverLanes> streams{};
    bool varied = false; // a tolerance run
};

// The live records of a circuit decoded once; stamp() adds exactly what
// StampCircuit adds, drawing the same numbers in the same order.
class DecodedCircuit {
  public:
    explicit DecodedCircuit(const Circuit& circuit);
    void stamp(double omega, AdmittanceMatrix& matrix, const Variation& variation) const;
    void stamp(double omega, LaneMatrix matrix, const Variation& variation) const;

    const std::vector<DecodedRecord>& records() const { return records_; }
    int outputNode() const { return outputNode_; }

  private:
    int outputNode_;
    std::vector<DecodedRecord> records_;
};

// The stamps of a decoded circuit on every lane of a SparseSolver at its own
// point, each lane drawing from its own stream what DecodedCircuit::stamp
// would draw there. Resistors, capacitors and inductors are stamped on all
// lanes at once, into the slots the plan gives their entries; the other kinds
// lane by lane.
class LaneStamps {
  public:
    LaneStamps(const DecodedCircuit& circuit, const ReductionPlan& plan);
    void stamp(LanePoints& points, SparseSolver& solver) const;

  private:
    // Where a two-terminal stamp between mapped nodes p and q goes: v is
    // added at [p][p] and [q][q], subtracted at [p][q] and [q][p]; entries
    // of node 0 are left out.
    struct TwoTerminal {
        std::array<std::uint32_t, 2> added{};
        std::array<std::uint32_t, 2> subtracted{};
        int addedCount = 0, subtractedCount = 0;
    };
    struct Item {
        std::size_t record; // into the circuit's records
        bool allLanes;      // a resistor, capacitor or inductor
        TwoTerminal entries;
    };

    const DecodedCircuit* circuit_;
    std::vector<Item> items_;
};

// The entries the circuit's stamps write: the same at every frequency and in
// every pass, since where a stamp goes depends on its nodes only.
EntryPattern StampedEntries(const Circuit& circuit);

// The draws StampCircuit makes at one point of a tolerance run: a fixed
// number per live component of each kind.
int DrawsPerPoint(const Circuit& circuit);

} // namespace nodlux
