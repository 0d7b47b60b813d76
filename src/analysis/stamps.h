#pragma once
// The small-signal stamps of the components: each live component adds its
// admittance pattern to the matrix at the angular frequency omega.
#include "analysis/admittance_matrix.h"
#include "analysis/random_stream.h"
#include "model/circuit.h"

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

// Where stamps go: the matrix and the output node that MapNode needs.
struct StampTarget {
    AdmittanceMatrix& matrix;
    int outputNode;
};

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

} // namespace nodlux
