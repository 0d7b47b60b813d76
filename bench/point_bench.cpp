// Per-point cost of the analysis: tolerance passes of 101 points on one
// thread, with the dense reference reduction and with the sparse one (at the
// widest vectors, and for the ladder at every width the processor has). The
// figure is the time per point, stamping, reduction and results included;
// the sparse form runs more passes, so that making its plan, once per run,
// weighs as little as in a long run. The sparse benchmarks also count the
// divisions of the reduction per point, and the divider benchmarks measure
// what one division costs when nothing else is done, at each width: the two
// give the division limit of a point on this machine.
#include "analysis/analysis_run.h"
#include "bench_circuits.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace nodlux::bench {
namespace {

constexpr int kDensePasses = 2;
constexpr int kSparsePasses = 32;
constexpr int kPoints = 101;

// A single sweep of the same span with this many points: a long sweep has
// no passes to fill the lanes, its frequency points fill them.
constexpr int kLongPoints = 10001;

SweepSettings BenchSweep(int passes, int points = kPoints) {
    SweepSettings sweep;
    sweep.startFrequency = 1; // the sweep of the whole-process benchmarks
    sweep.endFrequency = 10e3;
    sweep.stepCount = points - 1;
    sweep.tolerancePasses = static_cast<std::int16_t>(passes);
    return sweep;
}

// The divisions of the sparse reduction at one point: two for every update
// of every step, whatever the update's terms.
double ReductionDivisions(const Circuit& circuit) {
    const CircuitPlan plan(circuit);
    return 2.0 * static_cast<double>(plan.reduction.targets().size());
}

// Independent divisions in vectors of W doubles, kValues at a time, in the
// reduction's way (GCC vector extensions, a target attribute per width).
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr std::size_t kValues = 64;
constexpr int kRounds = 256;
template <int W> struct DivisionVector;
template <> struct DivisionVector<2> { using Type = double __attribute__((vector_size(16))); };
template <> struct DivisionVector<4> { using Type = double __attribute__((vector_size(32))); };
template <> struct DivisionVector<8> { using Type = double __attribute__((vector_size(64))); };
template <int W>
[[gnu::always_inline]] inline void DivideRounds(double* values, const double* divisors) {
    using V = typename DivisionVector<W>::Type;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kValues; i += W) {
            V x, d;
            std::memcpy(&x, values + i, sizeof x);
            std::memcpy(&d, divisors + i, sizeof d);
            x = x / d;
            std::memcpy(values + i, &x, sizeof x);
        }
    }
}
void DividePortable(double* values, const double* divisors) {
    DivideRounds<2>(values, divisors);
}
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void DivideAvx2(double* values, const double* divisors) {
    DivideRounds<4>(values, divisors);
}
[[gnu::target("avx512f")]] void DivideAvx512(double* values, const double* divisors) {
    DivideRounds<8>(values, divisors);
}
#endif

void Divider(benchmark::State& state, int width) {
    void (*divide)(double*, const double*) = DividePortable;
#if defined(__x86_64__) || defined(__i386__)
    if (width == 4) divide = DivideAvx2;
    if (width == 8) divide = DivideAvx512;
#endif
    std::array<double, kValues> values{}, divisors{};
    for (std::size_t i = 0; i < kValues; ++i) {
        values[i] = 1 + static_cast<double>(i);
        divisors[i] = 1 + 1e-9 * static_cast<double>(i + 1); // the values stay normal
    }
    for (auto _ : state) {
        divide(values.data(), divisors.data());
        benchmark::DoNotOptimize(values);
    }
    state.counters["per_division"] = benchmark::Counter(
        static_cast<double>(kValues) * kRounds,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The CSV report wants every counter in every row.
    state.counters["per_point"] = 0;
    state.counters["divisions"] = 0;
}

void Run(benchmark::State& state, const Circuit& circuit, const RunOptions& options, int passes,
         int points = kPoints) {
    const SweepSettings sweep = BenchSweep(passes, points);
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
        benchmark::Counter(passes * points, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    // The CSV report wants every counter in every row; the sparse benchmarks
    // set their divisions.
    state.counters["divisions"] = 0;
    state.counters["per_division"] = 0;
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
        const double divisions = ReductionDivisions(named.circuit);
        benchmark::RegisterBenchmark(("fast/" + named.name).c_str(), [circuit, divisions](
                                                                         benchmark::State& state) {
            RunOptions options;
            options.threads = 1;
            Run(state, *circuit, options, kSparsePasses);
            state.counters["divisions"] = divisions;
        })->Unit(benchmark::kMillisecond);
        if (named.name != "rc_ladder_100") continue;
        benchmark::RegisterBenchmark(("single/" + named.name).c_str(),
                                     [circuit](benchmark::State& state) {
                                         RunOptions options;
                                         options.threads = 1;
                                         Run(state, *circuit, options, 1, kLongPoints);
                                     })
            ->Unit(benchmark::kMillisecond);
        for (const int width : AvailableVectorWidths()) {
            benchmark::RegisterBenchmark(
                ("fast_w" + std::to_string(width) + "/" + named.name).c_str(),
                [circuit, width](benchmark::State& state) {
                    RunOptions options;
                    options.threads = 1;
                    options.vectorWidth = width;
                    Run(state, *circuit, options, kSparsePasses);
                })
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const int width : AvailableVectorWidths())
        benchmark::RegisterBenchmark(("divider/w" + std::to_string(width)).c_str(),
                                     [width](benchmark::State& state) { Divider(state, width); });
    return 0;
}();

} // namespace
} // namespace nodlux::bench

BENCHMARK_MAIN();
