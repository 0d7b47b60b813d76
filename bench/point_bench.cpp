// Per-point cost of the analysis: tolerance passes of 101 points on one
// thread, with the dense reference reduction and with the sparse one. The
// figure is the time per point, stamping, reduction and results included;
// the sparse form runs more passes, so that making its plan, once per run,
// weighs as little as in a long run.
#include "analysis/analysis_run.h"
#include "bench_circuits.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace nodlux::bench {
namespace {

constexpr int kDensePasses = 2;
constexpr int kSparsePasses = 32;
constexpr int kPoints = 101;

SweepSettings BenchSweep(int passes) {
    SweepSettings sweep;
    sweep.startFrequency = 1; // the sweep of the whole-process benchmarks
    sweep.endFrequency = 10e3;
    sweep.stepCount = kPoints - 1;
    sweep.tolerancePasses = static_cast<std::int16_t>(passes);
    return sweep;
}

void Run(benchmark::State& state, const Circuit& circuit, const RunOptions& options, int passes) {
    const SweepSettings sweep = BenchSweep(passes);
    RandomStream stream;
    ResultStore store;
    for (auto _ : state) {
        if (!RunAnalysis(circuit, sweep, stream, store, {}, options)) {
            state.SkipWithError("the analysis was refused");
            return;
        }
        benchmark::DoNotOptimize(store.magnitude.upper[1]);
    }
    state.counters["per_point"] =
        benchmark::Counter(passes * kPoints, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

const int kRegistered = [] {
    static const std::vector<NamedCircuit> kCircuits = BenchCircuits();
    for (const NamedCircuit& named : kCircuits) {
        const Circuit* circuit = &named.circuit;
        benchmark::RegisterBenchmark(("plain/" + named.name).c_str(), [circuit](
                                                                          benchmark::State& state) {
            RunOptions options;
            options.denseReference = true;
            Run(state, *circuit, options, kDensePasses);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("fast/" + named.name).c_str(), [circuit](
                                                                         benchmark::State& state) {
            RunOptions options;
            options.threads = 1;
            Run(state, *circuit, options, kSparsePasses);
        })->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

} // namespace
} // namespace nodlux::bench

BENCHMARK_MAIN();
