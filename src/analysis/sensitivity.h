#pragma once
// Which part drives the spread. Deterministic: how far the gain (dB) and the
// phase (degrees) move for a 1 % change of each value of each component, from
// the circuit without tolerances: the change of each value's stamps over a
// small relative step (a central difference), carried to the transfer to
// first order through one factorisation of the nodal matrix a point (the
// adjoint form), in place of two whole reductions a value.
// Statistical: how much of the spread of a yield run's worst margins each
// drawn value explains across the passes.
#include "analysis/model_choices.h"
#include "analysis/yield_run.h"
#include "model/circuit.h"

#include <memory>
#include <string>
#include <vector>

namespace nodlux {

struct ValueSensitivity {
    int index = 0;       // entry of the circuit
    std::string label;   // "R1", "Q1 hfe", "U1 GBW"
    double gainDb = 0;   // dB per 1 % of the value
    double phaseDeg = 0; // degrees per 1 %
};

// Every value of every live component at the frequency (Hz), in the
// circuit's order; a value of 0 and the transfer where it has no value give
// 0. The circuit must have passed CheckCircuitForAnalysis.
std::vector<ValueSensitivity> ValueSensitivities(const Circuit& circuit, DeviceModels models,
                                                 double hertz);
// The same point by point, for a sweep: what does not change with the
// frequency (the decoded values, the rows and their labels, where the
// matrix has entries) is worked out once, and the space of one point is
// used again for the next.
class SensitivitySweep {
  public:
    SensitivitySweep(const Circuit& circuit, DeviceModels models); // circuit outlives it
    ~SensitivitySweep();
    SensitivitySweep(const SensitivitySweep&) = delete;
    SensitivitySweep& operator=(const SensitivitySweep&) = delete;
    // The rows at the frequency (Hz), valid until the next call.
    const std::vector<ValueSensitivity>& at(double hertz);

  private:
    struct Work;
    std::unique_ptr<Work> work_;
};

// The share (0 to 1) of the spread of one range's worst result that one
// drawn value explains: the squared correlation, over the passes where it
// has a value, of the drawn value with the result at the pass's worst point.
// Against one limit that is the worst margin's own spread; against a window
// the margin folds the result's spread at the window's centre, which no
// straight line through the draws could follow.
struct SpreadShare {
    int component = 0; // into YieldResult::drawn
    double share = 0;
};

// For each range of the run (which kept its draws), the components by
// share, largest first.
std::vector<std::vector<SpreadShare>> SpreadShares(const YieldResult& result);

} // namespace nodlux
