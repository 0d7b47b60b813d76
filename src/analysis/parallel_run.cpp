#include "analysis/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;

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
    // Indexes 1 to the points of the run.
    std::vector<std::uint8_t> carriedIn;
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
    const auto size = static_cast<std::size_t>(shape.stepCount) + 2;
    batch.carriedIn.assign(size, 0);
    for (LimitPair* pair :
         {&batch.limits.phase, &batch.limits.magnitude, &batch.limits.delay, &batch.limits.zinP,
          &batch.limits.zinQ, &batch.limits.zoutP, &batch.limits.zoutQ}) {
        pair->upper.assign(size, runStart ? 0 : -std::numeric_limits<double>::infinity());
        pair->lower.assign(size, runStart ? 0 : std::numeric_limits<double>::infinity());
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

} // namespace

// The passes in batches on worker threads; the calling thread merges the
// batches in pass order as they come in and reports their progress. A
// finished batch waits for its merge in a ring, and only while it waits does
// it take memory; a worker as far ahead of the merge as the ring is long
// waits too, so the memory of a run does not grow with its passes. The ring
// is long enough that a worker the system holds back for a while (a shared
// machine) rarely stops the others. A batch holds limits for every point, so
// a long sweep runs on fewer threads, and one that leaves a single thread
// room is refused (false) for the caller to run in turn.
bool RunPassesInParallel(const RunShape& shape, int threads, int vectorWidth,
                         const CircuitPlan& plan, RandomStream& stream, ResultStore& store,
                         const AnalysisObserver& observer) {
    const std::uint64_t pointCount = static_cast<std::uint64_t>(shape.stepCount) + 1;
    // The ignored draw and the components' draws at every point, and the
    // ignored draw after the pass.
    const std::uint64_t drawsPerPass =
        pointCount * (1 + static_cast<std::uint64_t>(plan.drawsPerPoint)) + 1;
    const int passCount = shape.passCount;
    // The batches at work and waiting, together.
    constexpr std::size_t kBatchesBytes = std::size_t{32} << 20;
    const std::size_t batchBytes =
        sizeof(BatchResult) + (pointCount + 1) * (14 * sizeof(double) + 1);
    const int batchesFit = static_cast<int>(kBatchesBytes / batchBytes);
    threads = std::min(threads, batchesFit / 3);
    if (threads < 2) return false;
    const int batchSize = std::clamp(passCount / (threads * 8), 1, 64);
    const int batchCount = (passCount + batchSize - 1) / batchSize;
    threads = std::min(threads, batchCount);
    const std::uint32_t startSeed = stream.seed();

    std::mutex mutex;
    std::condition_variable batchDone, slotFree;
    constexpr std::size_t kRingBytes = std::size_t{2} << 20; // at most, all waiting
    const int ringSize =
        std::clamp(std::min(32 * threads, static_cast<int>(kRingBytes / batchBytes)), 2 * threads,
                   batchesFit - threads);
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

} // namespace nodlux
