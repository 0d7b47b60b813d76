#include "analysis/analysis_run.h"

#include "analysis/solver.h"
#include "analysis/stamps.h"
#include "model/printable_text.h"
#include "text/number_text.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;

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
    if (refs.generatorR == 0 && refs.generatorX == 0)
        return std::string("Cannot analyse: the generator reference impedance is 0");
    if (refs.loadR == 0 && refs.loadX == 0)
        return std::string("Cannot analyse: the load reference impedance is 0");
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& r = circuit.entry(i);
        if (r.deleted() != 0) continue;
        for (const int node : r.nodes()) {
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
    if (sweep.stepCount < 2 || sweep.stepCount > kMaxPoints - 1)
        return std::string("Number of steps must be 2 to 100");
    // A frequency below 0 Hz means nothing; a log sweep needs a start above 0.
    if (sweep.startFrequency < 0 && kind == SweepKind::Linear)
        return std::string("Start frequency must not be negative");
    if (sweep.endFrequency < 0) return std::string("End frequency must not be negative");
    if (kind == SweepKind::Linear) {
        if (!(sweep.endFrequency > sweep.startFrequency))
            return std::string("End frequency must be greater than start frequency");
    } else {
        if (!(sweep.startFrequency > 0))
            return std::string("Start frequency must be above 0 for a log sweep");
        if (!(sweep.endFrequency > 10 * sweep.startFrequency))
            return std::string("End frequency must be greater than 10 times start frequency");
    }
    return std::nullopt;
}

SweepPlan PlanSweep(const SweepSettings& sweep, SweepKind kind) {
    SweepPlan plan;
    if (kind == SweepKind::Logarithmic) {
        plan.multiplier =
            std::exp(std::log(sweep.endFrequency / sweep.startFrequency) / sweep.stepCount);
        plan.addend = 0;
    } else {
        plan.addend = (sweep.endFrequency - sweep.startFrequency) * 2 * kPi / sweep.stepCount;
        plan.multiplier = 1;
    }
    plan.startOmega = 2 * kPi * sweep.startFrequency;
    plan.endOmega = 2 * kPi * sweep.endFrequency;
    return plan;
}

namespace {

bool DerivePointResults(const TwoPort& twoPort, bool impedances, double omega,
                        const ReferenceAdmittances& references, RunState& state) {
    state.twoPort = twoPort;
    const Transfer transfer = ComputeTransfer(twoPort, references);
    if (!transfer.defined) {
        MarkPointUndefined(state.results, state.delay, omega);
        return false;
    }
    ComputeTransferQuantities(transfer, omega, state.results, state.delay);
    if (impedances) ComputeImpedances(twoPort, references, state.results);
    return true;
}

} // namespace

bool AnalysePoint(const Circuit& circuit, double omega, const ReferenceAdmittances& references,
                  const Variation& variation, AdmittanceMatrix& matrix, RunState& state,
                  DeviceModels models) {
    matrix.clear();
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, variation, models);
    const TwoPort twoPort = ReduceToTwoPort(matrix, circuit.nodeCount);
    return DerivePointResults(twoPort, circuit.settings.impedances, omega, references, state);
}

CircuitPlan::CircuitPlan(const Circuit& circuit, DeviceModels models, bool varied)
    : stamps(circuit, models),
      reduction(StampedEntries(stamps), circuit.nodeCount, SymmetricStamps(stamps)),
      laneStamps(stamps, reduction, varied),
      references(ComputeReferenceAdmittances(circuit.references)),
      impedances(circuit.settings.impedances), drawsPerPoint(DrawsPerPoint(stamps)) {}

namespace {

// The two-port of a point the solver hands back: the point stamped again,
// from where its stream stood before its stamps, and reduced by the dense
// form.
TwoPort DenseTwoPort(const CircuitPlan& plan, double omega, RandomStream stream, bool varied,
                     SparseSolver& solver) {
    AdmittanceMatrix& matrix = solver.denseMatrix();
    matrix.clear();
    plan.stamps.stamp(omega, matrix, Variation{stream, varied});
    return ReduceToTwoPort(matrix, plan.reduction.activeSize());
}

} // namespace

bool AnalysePoint(const CircuitPlan& plan, double omega, const Variation& variation,
                  SparseSolver& solver, RunState& state) {
    const RandomStream before = variation.stream;
    solver.clear();
    plan.stamps.stamp(omega, solver.lane(0), variation);
    std::array<TwoPort, SparseSolver::kLanes> twoPorts;
    if (solver.reduce(1, twoPorts) != 0)
        twoPorts[0] = DenseTwoPort(plan, omega, before, variation.active, solver);
    return DerivePointResults(twoPorts[0], plan.impedances, omega, plan.references, state);
}

int AnalysisThreads() {
    if (const char* text = std::getenv("NODLUX_THREADS")) {
        int value = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, value);
        if (error == std::errc() && stop == end && value >= 1)
            return std::min(value, kMaxAnalysisThreads);
        if (error == std::errc::result_out_of_range && stop == end && text[0] != '-')
            return kMaxAnalysisThreads;
    }
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                      kMaxAnalysisThreads);
}

namespace {

// The sweep and pass counts of one run, when it draws, and the percent of
// its progress text.
struct RunShape {
    SweepPlan sweep;
    int stepCount;
    int passCount;
    ToleranceDraws draws = ToleranceDraws::PerPoint;

    double passPercent(int step) const {
        return step / (static_cast<double>(stepCount) * passCount) * 100;
    }
};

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
    for (int step = 0; step <= shape.stepCount; ++step) {
        stream.DrawInteger(100);
        if (step == 0) passDraws = stream;
        bool defined;
        if (perCircuit) {
            RandomStream replay = passDraws;
            defined = point(omega, state, Variation{replay, true});
            stream.skip(static_cast<std::uint64_t>(drawsPerPoint));
        } else {
            defined = point(omega, state, Variation{stream, varied});
        }
        onPoint(step, omega, defined);
        omega = omega * shape.sweep.multiplier + shape.sweep.addend;
    }
}

// The same pass with the sparse reduction: the points in groups, one per
// lane, each lane drawing from the stream where the point before it leaves
// off; each group stamped and reduced together, then its results derived and
// handed on point by point.
template <class OnPoint>
void RunSparsePass(const RunShape& shape, const CircuitPlan& plan, RandomStream& stream,
                   bool varied, SparseSolver& solver, RunState& state, const OnPoint& onPoint) {
    constexpr int kLanes = SparseSolver::kLanes;
    // The ignored draw and, in a tolerance run, the stamps' draws.
    const std::uint64_t drawsPerPoint = 1 + (varied ? plan.drawsPerPoint : 0);
    const StreamSkip nextPoint(drawsPerPoint);
    const bool perCircuit = varied && shape.draws == ToleranceDraws::PerCircuit;
    RandomStream passDraws; // where the first point's draws start
    LanePoints points;
    points.varied = varied;
    std::array<TwoPort, kLanes> twoPorts;
    double omega = shape.sweep.startOmega;
    for (int first = 0; first <= shape.stepCount; first += kLanes) {
        const int count = std::min(kLanes, shape.stepCount + 1 - first);
        for (int lane = 0; lane < kLanes; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            points.streams[l] = lane == 0 ? stream : nextPoint.after(points.streams[l - 1]);
            points.omega[l] = omega;
            if (lane + 1 < count) omega = omega * shape.sweep.multiplier + shape.sweep.addend;
        }
        for (RandomStream& s : points.streams) s.DrawInteger(100); // made at every point
        if (first == 0) passDraws = points.streams[0];
        if (perCircuit) {
            // Every lane draws the first point's values; the stream moves on
            // as the lanes' own draws would have moved it.
            stream = points.streams[static_cast<std::size_t>(count - 1)];
            stream.skip(static_cast<std::uint64_t>(plan.drawsPerPoint));
            points.streams.fill(passDraws);
        }
        const std::array<RandomStream, kLanes> beforeStamps = points.streams;
        plan.laneStamps.stamp(points, solver); // clears what it does not write
        if (!perCircuit) stream = points.streams[static_cast<std::size_t>(count - 1)];
        const std::uint32_t handedBack = solver.reduce(count, twoPorts);
        for (int lane = 0; lane < count; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            if (handedBack & (std::uint32_t{1} << lane))
                twoPorts[l] = DenseTwoPort(plan, points.omega[l], beforeStamps[l], varied, solver);
            const bool defined = DerivePointResults(twoPorts[l], plan.impedances, points.omega[l],
                                                    plan.references, state);
            onPoint(first + lane, points.omega[l], defined);
        }
        omega = omega * shape.sweep.multiplier + shape.sweep.addend;
    }
}

// All passes one after another on the calling thread; runPass(state, onPoint)
// runs one pass.
template <class PassRunner>
void RunPassesInTurn(const RunShape& shape, RandomStream& stream, ResultStore& store,
                     const AnalysisObserver& observer, const PassRunner& runPass) {
    RunState state;
    double completedPercent = 0;
    for (int pass = 0; pass < shape.passCount; ++pass) {
        if (observer.passStarted) observer.passStarted(pass + 1, shape.passCount);
        double passPercent = 0;
        runPass(state, [&](int step, double omega, bool defined) {
            if (!defined) store.overflowFlag = true;
            passPercent = shape.passPercent(step);
            if (observer.progress) observer.progress(passPercent + completedPercent);
            StoreLimits(store, step + 1, state.results, pass == 0);
            store.frequency[static_cast<std::size_t>(step + 1)] = omega / (2 * kPi);
            if (shape.passCount == 1)
                store.twoPorts[static_cast<std::size_t>(step + 1)] = state.twoPort;
        });
        if (pass + 1 < shape.passCount) {
            completedPercent += passPercent;
            state.delay.restart();
        }
        if (shape.passCount > 1) stream.DrawInteger(100);
    }
}

// The impedance values of PointResults: the ones that carry over from point to
// point (and from pass to pass) when a point does not compute them.
enum ImpedanceBit : std::uint8_t { ZinP = 1, ZinQ = 2, ZoutP = 4, ZoutQ = 8, AllFour = 15 };

// Which of them a point writes: all four when it computes the impedances,
// the two magnitudes when it is undefined (they become the marker).
std::uint8_t WrittenImpedances(bool defined, bool impedances) {
    if (!defined) return ZinP | ZoutP;
    return impedances ? AllFour : 0;
}

// The seven limit pairs of a batch, as StoreLimits writes them in a store:
// all a batch keeps of its points until it is merged.
struct BatchLimits {
    LimitPair phase, magnitude, delay, zinP, zinQ, zoutP, zoutQ;
};

struct ImpedanceField {
    std::uint8_t bit;
    double PointResults::*value;
    LimitPair ResultStore::*limits;
    LimitPair BatchLimits::*batchLimits;
};
constexpr ImpedanceField kImpedanceFields[] = {
    {ZinP, &PointResults::zinP, &ResultStore::zinP, &BatchLimits::zinP},
    {ZinQ, &PointResults::zinQ, &ResultStore::zinQ, &BatchLimits::zinQ},
    {ZoutP, &PointResults::zoutP, &ResultStore::zoutP, &BatchLimits::zoutP},
    {ZoutQ, &PointResults::zoutQ, &ResultStore::zoutQ, &BatchLimits::zoutQ},
};
struct TransferField {
    double PointResults::*value;
    LimitPair ResultStore::*limits;
    LimitPair BatchLimits::*batchLimits;
};
constexpr TransferField kTransferFields[] = {
    {&PointResults::phaseDeg, &ResultStore::phase, &BatchLimits::phase},
    {&PointResults::magnitudeDb, &ResultStore::magnitude, &BatchLimits::magnitude},
    {&PointResults::delay, &ResultStore::delay, &BatchLimits::delay},
};

// The limits of one batch of consecutive passes. Every batch but the first
// starts without limits (the upper at -infinity, the lower at +infinity) and
// without knowing the impedances carried in from the passes before it. Until
// the batch writes an impedance value itself, every point stores the carried
// value, which is the same at all of them: the batch skips it and notes the
// point, and the merge stores the carried value there before the batch's own.
struct BatchResult {
    BatchLimits limits;
    std::array<std::uint8_t, kMaxPoints + 1> carriedIn{};
    PointResults last;        // the impedance values at the end of the batch
    std::uint8_t written = 0; // which of them the batch wrote
    bool overflow = false;
    std::uint32_t endSeed = 0;
};

void StoreStrictly(LimitPair& pair, std::size_t k, double value) {
    if (value > pair.upper[k]) pair.upper[k] = value;
    if (value < pair.lower[k]) pair.lower[k] = value;
}

BatchResult RunBatch(const RunShape& shape, std::uint32_t seed, int firstPass, int endPass,
                     const CircuitPlan& plan, SparseSolver& solver) {
    BatchResult batch;
    const bool runStart = firstPass == 0;
    if (!runStart) {
        for (LimitPair* pair :
             {&batch.limits.phase, &batch.limits.magnitude, &batch.limits.delay, &batch.limits.zinP,
              &batch.limits.zinQ, &batch.limits.zoutP, &batch.limits.zoutQ}) {
            pair->upper.fill(-std::numeric_limits<double>::infinity());
            pair->lower.fill(std::numeric_limits<double>::infinity());
        }
    }
    // At the start of the run the carried values are known: those of a fresh
    // RunState.
    batch.written = runStart ? AllFour : 0;
    RandomStream stream(seed);
    RunState state;
    for (int pass = firstPass; pass < endPass; ++pass) {
        RunSparsePass(shape, plan, stream, true, solver, state,
                      [&](int step, double, bool defined) {
                          const auto k = static_cast<std::size_t>(step + 1);
                          if (!defined) batch.overflow = true;
                          batch.written |= WrittenImpedances(defined, plan.impedances);
                          const PointResults& r = state.results;
                          if (pass == 0) { // as StoreLimits in the first pass
                              for (const TransferField& f : kTransferFields)
                                  (batch.limits.*f.batchLimits).upper[k] =
                                      (batch.limits.*f.batchLimits).lower[k] = r.*f.value;
                              for (const ImpedanceField& f : kImpedanceFields)
                                  (batch.limits.*f.batchLimits).upper[k] =
                                      (batch.limits.*f.batchLimits).lower[k] = r.*f.value;
                              return;
                          }
                          for (const TransferField& f : kTransferFields)
                              StoreStrictly(batch.limits.*f.batchLimits, k, r.*f.value);
                          for (const ImpedanceField& f : kImpedanceFields) {
                              if (batch.written & f.bit)
                                  StoreStrictly(batch.limits.*f.batchLimits, k, r.*f.value);
                              else
                                  batch.carriedIn[k] |= f.bit;
                          }
                      });
        state.delay.restart();
        stream.DrawInteger(100);
    }
    batch.last = state.results;
    batch.endSeed = stream.seed();
    return batch;
}

void MergeLimits(LimitPair& pair, std::size_t k, const LimitPair& batch) {
    if (batch.upper[k] > pair.upper[k]) pair.upper[k] = batch.upper[k];
    if (batch.lower[k] < pair.lower[k]) pair.lower[k] = batch.lower[k];
}

// Merges the next batch, in pass order, into the store; carried holds the
// impedance values the passes before it left. The first batch of the run
// holds the limits of its passes as they are.
void MergeBatch(const BatchResult& batch, bool runStart, int pointCount, ResultStore& store,
                PointResults& carried) {
    for (int step = 1; step <= pointCount; ++step) {
        const auto k = static_cast<std::size_t>(step);
        for (const TransferField& f : kTransferFields) {
            LimitPair& pair = store.*f.limits;
            const LimitPair& batchPair = batch.limits.*f.batchLimits;
            if (runStart) {
                pair.upper[k] = batchPair.upper[k];
                pair.lower[k] = batchPair.lower[k];
            } else {
                MergeLimits(pair, k, batchPair);
            }
        }
        for (const ImpedanceField& f : kImpedanceFields) {
            LimitPair& pair = store.*f.limits;
            const LimitPair& batchPair = batch.limits.*f.batchLimits;
            if (runStart) {
                pair.upper[k] = batchPair.upper[k];
                pair.lower[k] = batchPair.lower[k];
                continue;
            }
            if (batch.carriedIn[k] & f.bit) StoreStrictly(pair, k, carried.*f.value);
            MergeLimits(pair, k, batchPair);
        }
    }
    for (const ImpedanceField& f : kImpedanceFields)
        if (batch.written & f.bit) carried.*f.value = batch.last.*f.value;
    store.overflowFlag = store.overflowFlag || batch.overflow;
}

// The progress the passes one after another would report, pass by pass.
class ProgressReplay {
  public:
    ProgressReplay(const RunShape& shape, const AnalysisObserver& observer)
        : shape_(shape), observer_(observer) {}

    void passDone(int pass) {
        if (observer_.passStarted) observer_.passStarted(pass + 1, shape_.passCount);
        for (int step = 0; step <= shape_.stepCount; ++step)
            if (observer_.progress) observer_.progress(shape_.passPercent(step) + completed_);
        if (pass + 1 < shape_.passCount) completed_ += shape_.passPercent(shape_.stepCount);
    }

  private:
    const RunShape& shape_;
    const AnalysisObserver& observer_;
    double completed_ = 0;
};

// The passes in batches on worker threads; the calling thread merges the
// batches in pass order as they come in and reports their progress. A
// finished batch waits for its merge in a ring, and only while it waits does
// it take memory; a worker as far ahead of the merge as the ring is long
// waits too, so the memory of a run does not grow with its passes. The ring
// is long enough that a worker the system holds back for a while (a shared
// machine) rarely stops the others.
bool RunPassesInParallel(const RunShape& shape, int threads, int vectorWidth,
                         const CircuitPlan& plan, RandomStream& stream, ResultStore& store,
                         const AnalysisObserver& observer) {
    const std::uint64_t pointCount = static_cast<std::uint64_t>(shape.stepCount) + 1;
    // The ignored draw and the components' draws at every point, and the
    // ignored draw after the pass.
    const std::uint64_t drawsPerPass =
        pointCount * (1 + static_cast<std::uint64_t>(plan.drawsPerPoint)) + 1;
    const int passCount = shape.passCount;
    const int batchSize = std::clamp(passCount / (threads * 8), 1, 64);
    const int batchCount = (passCount + batchSize - 1) / batchSize;
    threads = std::min(threads, batchCount);
    const std::uint32_t startSeed = stream.seed();

    std::mutex mutex;
    std::condition_variable batchDone, slotFree;
    constexpr std::size_t kRingBytes = std::size_t{2} << 20; // at most, all waiting
    const int ringSize = std::max(
        2 * threads, std::min(32 * threads, static_cast<int>(kRingBytes / sizeof(BatchResult))));
    std::vector<std::unique_ptr<BatchResult>> ring(static_cast<std::size_t>(ringSize));
    int merged = 0; // batches merged so far, under mutex
    std::atomic<int> nextBatch{0};
    const auto work = [&] {
        SparseSolver solver(plan.reduction, vectorWidth);
        for (int b; (b = nextBatch.fetch_add(1)) < batchCount;) {
            const int first = b * batchSize, end = std::min(passCount, first + batchSize);
            const std::uint32_t seed =
                SeedAfter(startSeed, static_cast<std::uint64_t>(first) * drawsPerPass);
            auto result =
                std::make_unique<BatchResult>(RunBatch(shape, seed, first, end, plan, solver));
            {
                std::unique_lock lock(mutex);
                slotFree.wait(lock, [&] { return b < merged + ringSize; });
                ring[static_cast<std::size_t>(b % ringSize)] = std::move(result);
            }
            batchDone.notify_one();
        }
    };
    std::vector<std::jthread> workers;
    try {
        for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for; with none, the caller runs the passes.
        if (workers.empty()) return false;
    }

    PointResults carried;
    ProgressReplay progress(shape, observer);
    for (int b = 0; b < batchCount; ++b) {
        std::unique_ptr<BatchResult> batch;
        {
            std::unique_lock lock(mutex);
            auto& slot = ring[static_cast<std::size_t>(b % ringSize)];
            batchDone.wait(lock, [&] { return slot != nullptr; });
            batch.swap(slot);
            merged = b + 1; // its slot is free once it is taken
        }
        slotFree.notify_all();
        const int first = b * batchSize, end = std::min(passCount, first + batchSize);
        assert(batch->endSeed ==
               SeedAfter(startSeed, static_cast<std::uint64_t>(end) * drawsPerPass));
        MergeBatch(*batch, b == 0, shape.stepCount + 1, store, carried);
        for (int pass = first; pass < end; ++pass) progress.passDone(pass);
    }
    double omega = shape.sweep.startOmega;
    for (int step = 0; step <= shape.stepCount; ++step) {
        store.frequency[static_cast<std::size_t>(step + 1)] = omega / (2 * kPi);
        omega = omega * shape.sweep.multiplier + shape.sweep.addend;
    }
    stream.skip(static_cast<std::uint64_t>(passCount) * drawsPerPass);
    return true;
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
    if (CheckCircuitForAnalysis(circuit) || SweepCheck(sweep, kind)) return false;

    const RunShape shape{PlanSweep(sweep, kind), sweep.stepCount, sweep.tolerancePasses,
                         choices.draws};
    const Variation variation{stream, shape.passCount > 1};
    store.overflowFlag = false;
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
    if (circuit.settings.returnLoss) ComputeReturnLoss(store, circuit.references, store.pointCount);
    if (circuit.settings.format == ImpedanceFormat::Cartesian)
        ConvertToCartesian(store, store.pointCount);
    store.resultsAvailable = true;
    return true;
}

} // namespace nodlux
