#pragma once
// The analysis run: every tolerance pass sweeps every frequency point,
// builds and reduces the admittance matrix, derives the results and stores
// them as upper and lower limits. Pure: the Analyse command draws the screen
// around it.
#include "analysis/admittance_matrix.h"
#include "analysis/lane_stamps.h"
#include "analysis/model_choices.h"
#include "analysis/quantities.h"
#include "analysis/random_stream.h"
#include "analysis/result_store.h"
#include "analysis/sparse_solver.h"
#include "analysis/stamps.h"
#include "analysis/sweep_settings.h"
#include "model/circuit.h"

#include <functional>
#include <optional>
#include <string>

namespace nodlux {

// Why the circuit cannot be analysed, or empty: no nodes, a node outside the
// matrix, or a value that would divide by zero (a zero Value, hie, hoe,
// fT, input or output impedance, gain bandwidth or Zo, a negative Er, a reference impedance of
// 0), which a circuit file can bring past the entry forms.
[[nodiscard]] std::optional<std::string> CheckCircuitForAnalysis(const Circuit& circuit);

// Why the sweep cannot be run, or empty: at least one pass, 2 to
// kMaxSweepSteps steps, no frequency below 0, an end frequency above the
// start, and for a logarithmic sweep a start above 0. The sweep form and the
// batch commands both use it.
[[nodiscard]] std::optional<std::string> SweepCheck(const SweepSettings& sweep, SweepKind kind);

// The frequency points: point k has omega = startOmega * multiplier^k +
// k * addend, produced by repeated multiplication and addition.
struct SweepPlan {
    double startOmega = 0; // rad/s
    double endOmega = 0;   // rad/s
    double multiplier = 1; // logarithmic sweep
    double addend = 0;     // linear sweep, rad/s
};
SweepPlan PlanSweep(const SweepSettings& sweep, SweepKind kind);

// What carries from point to point within a run: the latest results (the
// impedances of an undefined point, or of a run without Impedances, repeat
// the latest values), the time-delay state, which restarts every pass, and
// the two-port of the latest point.
struct RunState {
    PointResults results;
    DelayState delay;
    TwoPort twoPort; // of the latest point
};

// One frequency point: stamps the circuit into the matrix under the device
// models, reduces it with the dense reference form and derives the results
// into state. Returns false for an undefined point.
bool AnalysePoint(const Circuit& circuit, double omega, const ReferenceAdmittances& references,
                  const Variation& variation, AdmittanceMatrix& matrix, RunState& state,
                  DeviceModels models = DeviceModels::Stored);

// What a run works out once about its circuit and shares between its threads:
// the decoded records, the reduction plan and the draws of a tolerance pass.
struct CircuitPlan {
    // varied: the plan serves a tolerance run (the lane stamps then look up
    // their discrete variations).
    explicit CircuitPlan(const Circuit& circuit, DeviceModels models = DeviceModels::Stored,
                         bool varied = true);
    CircuitPlan(const CircuitPlan&) = delete; // laneStamps refers to stamps
    CircuitPlan& operator=(const CircuitPlan&) = delete;

    DecodedCircuit stamps;
    ReductionPlan reduction;
    LaneStamps laneStamps;
    ReferenceAdmittances references;
    bool impedances;
    int drawsPerPoint; // in a tolerance run
};

// The same point with the decoded records and the sparse reduction of the
// plan: bit for bit the results of the dense form.
bool AnalysePoint(const CircuitPlan& plan, double omega, const Variation& variation,
                  SparseSolver& solver, RunState& state);

struct AnalysisObserver {
    // At the start of every pass, passNumber from 1.
    std::function<void(int passNumber, int passCount)> passStarted;
    // After every point: the progress of the whole run in percent.
    std::function<void(double percent)> progress;
};

// How a run does its work; every choice gives the same results, bit for bit.
struct RunOptions {
    // Threads of a tolerance run, at most kMaxAnalysisThreads; 0:
    // AnalysisThreads().
    int threads = 0;
    // The dense reduction on one thread: the reference the others are tested
    // against.
    bool denseReference = false;
    // The vector width of the sparse reduction, one of
    // AvailableVectorWidths(); 0: the widest.
    int vectorWidth = 0;
};

// The most threads a tolerance run starts.
inline constexpr int kMaxAnalysisThreads = 256;

// The threads a tolerance run uses: NODLUX_THREADS when it holds a whole
// number from 1 up, else as many as the machine runs at once; at most
// kMaxAnalysisThreads.
int AnalysisThreads();

// Runs the sweep of the circuit from sweep.startFrequency to endFrequency (Hz,
// as the sweep form leaves them) and fills the store, recording the point and
// pass counts of the run; the stream carries on from where the previous run
// left it. Returns false, changing nothing, when the circuit or the sweep is
// refused by the checks above.
//
// The passes of a tolerance run are shared out between threads, each starting
// its passes where the stream would be after the passes before them (every
// pass draws the same number of times), and their limits are merged in pass
// order, so the store and the stream end as the passes one after another
// leave them. The observer is called on the calling thread with the same
// values in the same order, a batch of passes at a time.
bool RunAnalysis(const Circuit& circuit, const SweepSettings& sweep, RandomStream& stream,
                 ResultStore& store, const AnalysisObserver& observer = {},
                 const RunOptions& options = {});

// The same run under the choices, which the store records. Per circuit, the
// stream advances as it does per point, draw for draw, and every point of a
// pass is stamped with the draws of the pass's first point; so a run's first
// point, and the stream after the run, are the same under both.
bool RunAnalysis(const Circuit& circuit, const SweepSettings& sweep, const ModelChoices& choices,
                 RandomStream& stream, ResultStore& store, const AnalysisObserver& observer = {},
                 const RunOptions& options = {});

} // namespace nodlux
