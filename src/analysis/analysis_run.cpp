/*
 * Runs a frequency sweep of a circuit, once with nominal values or in repeated tolerance passes,
 * and fills a ResultStore. RunAnalysis refuses a bad circuit or sweep before it writes anything,
 * plans the frequency points, and then runs the passes on several threads or one after another.
 * Each point is stamped, reduced to a two-port and turned into results in a RunState, which
 * carries over to the next point. The dense and sparse forms must agree bit for bit, so the number
 * and order of draws from the shared random stream are part of the result: a draw added, dropped
 * or moved changes every tolerance run after it.
 */
#include "analysis/analysis_run.h"

#include "analysis/parallel_run.h"
#include "analysis/solver.h"
#include "analysis/sparse_pass.h"
#include "analysis/stamps.h"
#include "model/printable_text.h"
#include "text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;

// Gives text such as "component 3 (R1)". The number identifies the record even when its name is
// blank or repeated.
std::string ComponentText(const Circuit& circuit, int i) {
    return "component " + std::to_string(i) + " (" + PrintableText(circuit.entry(i).name()) + ")";
}

// A value of a live record that the stamps cannot use.
std::optional<std::string> CheckValues(const Circuit& circuit, int i) {
    const std::optional<UnusableValue> unusable = UnusableValueOf(circuit.entry(i));
    if (!unusable) return std::nullopt;
    return "Cannot analyse: " + ComponentText(circuit, i) + " has " + unusable->field + " = " +
           MessageNumber(unusable->value);
}

} // namespace

// Reports the first problem found. The order matters: the node count is checked before it bounds
// the output node, and the component count before the loop uses it to index records.
std::optional<std::string> CheckCircuitForAnalysis(const Circuit& circuit) {
    if (circuit.nodeCount == 0) return std::string("Cannot analyse: the circuit has no nodes");
    if (circuit.nodeCount < 0 || circuit.nodeCount > kMatrixNodes)
        return "Cannot analyse: node count " + std::to_string(circuit.nodeCount) +
               " is outside 1 to 100";
    if (circuit.componentCount < 0 || circuit.componentCount > kMaxComponents)
        return "Cannot analyse: component count " + std::to_string(circuit.componentCount) +
               " is outside 0 to 500";
    if (circuit.outputNode < 1 || circuit.outputNode > circuit.nodeCount)
        return "Cannot analyse: output node " + std::to_string(circuit.outputNode) +
               " is not a node of the circuit";
    const ReferenceImpedances& refs = circuit.references;
    // Only an impedance with both parts 0 is refused; 0 + j50 passes.
    if (refs.generatorR == 0 && refs.generatorX == 0)
        return std::string("Cannot analyse: the generator reference impedance is 0");
    if (refs.loadR == 0 && refs.loadX == 0)
        return std::string("Cannot analyse: the load reference impedance is 0");
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& r = circuit.entry(i);
        // A deleted record is passed over, so its nodes and values cannot block the analysis.
        if (r.deleted() != 0) continue;
        for (const int node : r.nodes()) {
            // The limit is the size of the matrix, not the circuit's node count: node 40 in a
            // circuit of 10 nodes passes here, while node 101 would index outside the planes.
            if (node < 0 || node > kMatrixNodes)
                return "Cannot analyse: " + ComponentText(circuit, i) + " uses node " +
                       std::to_string(node);
        }
        if (auto refusal = CheckValues(circuit, i)) return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> SweepCheck(const SweepSettings& sweep, SweepKind kind) {
    if (sweep.tolerancePasses < 1) return std::string("Tolerance passes must be 1 to 32767");
    if (sweep.stepCount < 2 || sweep.stepCount > kMaxSweepSteps)
        return "Number of steps must be 2 to " + std::to_string(kMaxSweepSteps);
    // A frequency below 0 Hz means nothing; a log sweep needs a start above 0.
    if (sweep.startFrequency < 0 && kind == SweepKind::Linear)
        return std::string("Start frequency must not be negative");
    if (sweep.endFrequency < 0) return std::string("End frequency must not be negative");
    // A log sweep with a negative start gets this message, since the check further up covers
    // linear sweeps only. Written as a negation, the test refuses NaN as well.
    if (kind == SweepKind::Logarithmic && !(sweep.startFrequency > 0))
        return std::string("Start frequency must be above 0 for a log sweep");
    // Equal frequencies are refused too, and so is a NaN on either side.
    if (!(sweep.endFrequency > sweep.startFrequency))
        return std::string("End frequency must be greater than start frequency");
    return std::nullopt;
}

// Needs a sweep that SweepCheck accepts: it divides by stepCount and, for a log sweep, by the
// start frequency. Both kinds fit the one recurrence omega * multiplier + addend, with the unused
// term neutral.
SweepPlan PlanSweep(const SweepSettings& sweep, SweepKind kind) {
    SweepPlan plan;
    if (kind == SweepKind::Logarithmic) {
        // The multiplier is the stepCount-th root of the frequency ratio: 10 Hz to 1000 Hz in 2
        // steps gives exp(ln(100) / 2) = 10, so the points are 10, 100 and 1000 Hz.
        plan.multiplier =
            std::exp(std::log(sweep.endFrequency / sweep.startFrequency) / sweep.stepCount);
        plan.addend = 0;
    } else {
        // From 100 Hz to 200 Hz in 4 steps the addend is 25 Hz times 2 pi, which gives five
        // points.
        plan.addend = (sweep.endFrequency - sweep.startFrequency) * 2 * kPi / sweep.stepCount;
        plan.multiplier = 1;
    }
    plan.startOmega = 2 * kPi * sweep.startFrequency;
    plan.endOmega = 2 * kPi * sweep.endFrequency;
    return plan;
}

bool AnalysePoint(const Circuit& circuit, double omega, const ReferenceAdmittances& references,
                  const Variation& variation, AdmittanceMatrix& matrix, RunState& state,
                  DeviceModels models) {
    // Stamps add to the entries, so what the previous point left has to go first.
    matrix.clear();
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, variation, models);
    // The reduction is told only the node count; the output node takes effect earlier, in the
    // target handed to StampCircuit.
    const TwoPort twoPort = ReduceToTwoPort(matrix, circuit.nodeCount);
    return DerivePointResults(twoPort, circuit.settings.impedances, omega, references, state);
}

// Members are built in the order the struct declares them, not the order written here. The
// reduction reads stamps, and laneStamps reads both, so moving those fields in the struct would
// use members before they exist.
CircuitPlan::CircuitPlan(const Circuit& circuit, DeviceModels models, bool varied)
    : stamps(circuit, models),
      reduction(StampedEntries(stamps), circuit.nodeCount, SymmetricStamps(stamps)),
      laneStamps(stamps, reduction, varied),
      references(ComputeReferenceAdmittances(circuit.references)),
      impedances(circuit.settings.impedances), drawsPerPoint(DrawsPerPoint(stamps)) {}

bool AnalysePoint(const CircuitPlan& plan, double omega, const Variation& variation,
                  SparseSolver& solver, RunState& state) {
    // A copy from before the stamping, which moves variation.stream on. The dense fallback below
    // draws from it, so it stamps the same varied values and the run's own stream is not advanced
    // twice.
    const RandomStream before = variation.stream;
    solver.clear();
    plan.stamps.stamp(omega, solver.lane(0), variation);
    std::array<TwoPort, SparseSolver::kLanes> twoPorts;
    // A non-zero answer means the sparse result of this point cannot be used, so the point is
    // worked out again in the dense form.
    if (solver.reduce(1, twoPorts) != 0)
        twoPorts[0] = DenseTwoPort(plan, omega, before, variation.active, solver);
    return DerivePointResults(twoPorts[0], plan.impedances, omega, plan.references, state);
}

int AnalysisThreads() {
    if (const char* text = std::getenv("NODLUX_THREADS")) {
        int value = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, value);
        // The whole text has to be a number: "8" counts, while "8x", " 8", "0" and an empty text
        // fall through to the machine's own count.
        if (error == std::errc() && stop == end && value >= 1)
            return std::min(value, kMaxAnalysisThreads);
        // A number too large for int still asks for many threads, so it gives the maximum; one too
        // far below zero is ignored like any other negative number.
        if (error == std::errc::result_out_of_range && stop == end && text[0] != '-')
            return kMaxAnalysisThreads;
    }
    // hardware_concurrency may return 0 when the count is unknown, which the lower bound turns
    // into one thread.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                      kMaxAnalysisThreads);
}

namespace {

// One pass: every point in turn, each handed to onPoint(step, omega, defined)
// with its results in state; point(omega, state, variation) stamps with the
// variation given. The ignored draw comes first at every point. Per circuit,
// every point draws from where the first point's draws start and the stream
// moves on by the drawsPerPoint it would have drawn.
template <class Point, class OnPoint>
void RunPass(const RunShape& shape, RandomStream& stream, bool varied, int drawsPerPoint,
             RunState& state, const Point& point, const OnPoint& onPoint) {
    const bool perCircuit = varied && shape.draws == ToleranceDraws::PerCircuit;
    RandomStream passDraws;
    double omega = shape.sweep.startOmega;
    // The bound is inclusive: stepCount steps have stepCount + 1 points.
    for (int step = 0; step <= shape.stepCount; ++step) {
        stream.DrawInteger(100);
        // Taken after the ignored draw, so it marks where the first point's own draws begin.
        if (step == 0) passDraws = stream;
        bool defined;
        if (perCircuit) {
            // A fresh copy for each point, so every point of the pass sees the same component
            // values.
            RandomStream replay = passDraws;
            defined = point(omega, state, Variation{replay, true});
            // With 3 draws per point the stream moves on by the ignored draw and 3 more, just as
            // it does when each point draws for itself.
            stream.skip(static_cast<std::uint64_t>(drawsPerPoint));
        } else {
            defined = point(omega, state, Variation{stream, varied});
        }
        onPoint(step, omega, defined);
        // Computed step by step; a closed formula for point k would round differently and change
        // the last bits of the results.
        omega = omega * shape.sweep.multiplier + shape.sweep.addend;
    }
}

// All passes one after another on the calling thread; runPass(state, onPoint)
// runs one pass.
template <class PassRunner>
void RunPassesInTurn(const RunShape& shape, RandomStream& stream, ResultStore& store,
                     const AnalysisObserver& observer, const PassRunner& runPass) {
    // One state serves all passes, so the latest results survive from one pass into the next; only
    // the delay is restarted in between.
    RunState state;
    double completedPercent = 0;
    for (int pass = 0; pass < shape.passCount; ++pass) {
        if (observer.passStarted) observer.passStarted(pass + 1, shape.passCount);
        double passPercent = 0;
        runPass(state, [&](int step, double omega, bool defined) {
            // An undefined point raises the flag for the whole run, but it is still stored below
            // with whatever results the state holds.
            if (!defined) store.overflowFlag = true;
            passPercent = shape.passPercent(step);
            if (observer.progress) observer.progress(passPercent + completedPercent);
            // The store numbers its points from 1, so step 0 goes to index 1.
            StoreLimits(store, step + 1, state.results, pass == 0);
            store.frequency[static_cast<std::size_t>(step + 1)] = omega / (2 * kPi);
            // Two-ports are kept only for a single pass, the condition twoPortsStored records at
            // the end of RunAnalysis.
            if (shape.passCount == 1)
                store.twoPorts[static_cast<std::size_t>(step + 1)] = state.twoPort;
        });
        if (pass + 1 < shape.passCount) {
            completedPercent += passPercent;
            // Without the restart, the first point of the next pass would carry on from the last
            // frequency of this one.
            state.delay.restart();
        }
        // Drawn after the last pass too, so it also affects where the stream stands for the next
        // run.
        if (shape.passCount > 1) stream.DrawInteger(100);
    }
}

} // namespace

bool RunAnalysis(const Circuit& circuit, const SweepSettings& sweep, RandomStream& stream,
                 ResultStore& store, const AnalysisObserver& observer, const RunOptions& options) {
    return RunAnalysis(circuit, sweep, ModelChoices{}, stream, store, observer, options);
}

bool RunAnalysis(const Circuit& circuit, const SweepSettings& sweep, const ModelChoices& choices,
                 RandomStream& stream, ResultStore& store, const AnalysisObserver& observer,
                 const RunOptions& options) {
    const SweepKind kind = circuit.settings.sweep;
    // Both checks come before the first write, so a refusal leaves the store and the stream
    // untouched. The reason is dropped here; a caller that wants the text calls the checks itself.
    if (CheckCircuitForAnalysis(circuit) || SweepCheck(sweep, kind)) return false;

    const RunShape shape{PlanSweep(sweep, kind), sweep.stepCount, sweep.tolerancePasses,
                         choices.draws};
    // More than one pass is what makes a tolerance run; a single pass stamps the values as stored.
    const Variation variation{stream, shape.passCount > 1};
    // The pass loop only ever raises this flag, so it has to be cleared for each run.
    store.overflowFlag = false;
    store.growTo(shape.stepCount + 1, shape.passCount == 1);
    if (options.denseReference) {
        AdmittanceMatrix matrix;
        const ReferenceAdmittances references = ComputeReferenceAdmittances(circuit.references);
        const int drawsPerPoint = DrawsPerPoint(circuit);
        const auto point = [&](double omega, RunState& state, const Variation& drawn) {
            return AnalysePoint(circuit, omega, references, drawn, matrix, state, choices.models);
        };
        RunPassesInTurn(shape, stream, store, observer, [&](RunState& state, const auto& onPoint) {
            RunPass(shape, stream, variation.active, drawsPerPoint, state, point, onPoint);
        });
    } else {
        const CircuitPlan plan(circuit, choices.models, variation.active);
        // A single pass runs on this thread: it need not ask how many there are.
        const int threads = shape.passCount == 1  ? 1
                            : options.threads > 0 ? std::min(options.threads, kMaxAnalysisThreads)
                                                  : AnalysisThreads();
        // A false result sends the whole run through the loop below from its first pass, which
        // gives the right draws only if the stream has not moved.
        const bool done = threads > 1 && RunPassesInParallel(shape, threads, options.vectorWidth,
                                                             plan, stream, store, observer);
        if (!done) {
            SparseSolver solver(plan.reduction, options.vectorWidth);
            RunPassesInTurn(
                shape, stream, store, observer, [&](RunState& state, const auto& onPoint) {
                    RunSparsePass(shape, plan, stream, variation.active, solver, state, onPoint);
                });
        }
    }

    store.pointCount = shape.stepCount + 1;
    store.tolerancePasses = shape.passCount;
    store.impedancesComputed = circuit.settings.impedances;
    store.returnLossComputed = circuit.settings.returnLoss;
    store.impedanceFormat = circuit.settings.format;
    store.references = circuit.references;
    store.twoPortsStored = shape.passCount == 1;
    store.choices = choices;
    // Return loss is worked out while the store still holds the impedances as the points left
    // them; after the conversion it would read Cartesian values.
    if (circuit.settings.returnLoss) ComputeReturnLoss(store, circuit.references, store.pointCount);
    if (circuit.settings.format == ImpedanceFormat::Cartesian)
        ConvertToCartesian(store, store.pointCount);
    store.resultsAvailable = true;
    return true;
}

} // namespace nodlux
