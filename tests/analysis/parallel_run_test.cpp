// Tolerance runs shared out between threads against the same run on one
// thread with the dense reference reduction: the same store, bit for bit, the
// same stream afterwards and the same progress reports.
#include "analysis/analysis_run.h"

#include "model/circuit_file.h"
#include "shell/analysis_texts.h"
#include "support/circuit_builder.h"
#include "support/random_circuits.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::RandomCircuits;
using testing::RandomCircuitShape;
using testing::Sweep;

// The first difference between two stores, or empty: every array over all
// its indexes, bit for bit, and the flags and counts.
std::string StoreDifference(const ResultStore& a, const ResultStore& b) {
    const auto arrays = [](const ResultStore& store) {
        std::vector<std::pair<const char*, const PointArray*>> list{
            {"frequency", &store.frequency}};
        const std::pair<const char*, const LimitPair*> pairs[] = {
            {"magnitude", &store.magnitude},
            {"phase", &store.phase},
            {"delay", &store.delay},
            {"zinP", &store.zinP},
            {"zinQ", &store.zinQ},
            {"zoutP", &store.zoutP},
            {"zoutQ", &store.zoutQ},
            {"inputRl", &store.inputRl},
            {"outputRl", &store.outputRl},
            {"inputVswr", &store.inputVswr},
            {"outputVswr", &store.outputVswr}};
        for (const auto& [name, pair] : pairs) {
            list.emplace_back(name, &pair->upper);
            list.emplace_back(name, &pair->lower);
        }
        return list;
    };
    const auto left = arrays(a), right = arrays(b);
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (std::size_t k = 0; k < left[i].second->size(); ++k) {
            const double x = (*left[i].second)[k], y = (*right[i].second)[k];
            if (std::memcmp(&x, &y, sizeof x) != 0)
                return std::string(left[i].first) + (i % 2 == 1 ? " upper" : " lower") + "[" +
                       std::to_string(k) + "]: " + std::to_string(x) + " against " +
                       std::to_string(y);
        }
    }
    if (a.resultsAvailable != b.resultsAvailable) return "resultsAvailable";
    if (a.overflowFlag != b.overflowFlag) return "overflowFlag";
    if (a.pointCount != b.pointCount) return "pointCount";
    if (a.tolerancePasses != b.tolerancePasses) return "tolerancePasses";
    if (a.impedancesComputed != b.impedancesComputed) return "impedancesComputed";
    if (a.returnLossComputed != b.returnLossComputed) return "returnLossComputed";
    if (a.impedanceFormat != b.impedanceFormat) return "impedanceFormat";
    if (a.choices != b.choices) return "choices";
    return {};
}

RunOptions Threads(int count, int vectorWidth = 0) {
    RunOptions options;
    options.threads = count;
    options.vectorWidth = vectorWidth;
    return options;
}

RunOptions DenseReference() {
    RunOptions options;
    options.denseReference = true;
    return options;
}

// Runs the sweep twice in a row, the stream carrying on, with the dense
// reference and with each thread count at each vector width of the sparse
// reduction, and compares stores and streams.
void ExpectSameAsDenseReference(const Circuit& circuit, const SweepSettings& sweep,
                                const std::vector<int>& threadCounts, const std::string& what,
                                std::uint32_t seed = 0, const ModelChoices& choices = {}) {
    ResultStore reference;
    RandomStream referenceStream(seed);
    std::vector<ResultStore> referenceRuns;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(
            RunAnalysis(circuit, sweep, choices, referenceStream, reference, {}, DenseReference()))
            << what;
        referenceRuns.push_back(reference);
    }
    for (const int width : AvailableVectorWidths()) {
        for (const int threads : threadCounts) {
            const std::string where =
                what + ", " + std::to_string(threads) + " threads, width " + std::to_string(width);
            ResultStore store;
            RandomStream stream(seed);
            for (int run = 0; run < 2; ++run) {
                ASSERT_TRUE(RunAnalysis(circuit, sweep, choices, stream, store, {},
                                        Threads(threads, width)))
                    << where;
                EXPECT_EQ(StoreDifference(store, referenceRuns[static_cast<std::size_t>(run)]), "")
                    << where << ", run " << run + 1;
            }
            EXPECT_EQ(stream.seed(), referenceStream.seed()) << where;
        }
    }
}

// Thirty capacitors in a row from node 1 to the output, each varied by
// 100 %: a capacitor drawn as 0 F cuts the path, so about a quarter of all
// points are undefined, among them first points of passes and whole passes.
Circuit BreakingChain(bool impedances) {
    CircuitBuilder builder;
    int node = 1;
    for (int i = 0; i < 30; ++i) {
        const int next = i == 29 ? 2 : i + 3;
        builder.capacitor("C", 1e-9, node, next, 100).resistor("R", 1e4, next, 0, 5);
        node = next;
    }
    builder.resistor("RS", 50, 1, 0, 5).generator(50).load(1e3);
    if (impedances) builder.impedances();
    return builder.build();
}

TEST(ParallelRun, RandomCircuitsGiveTheDenseSequentialStoreAndStream) {
    RandomCircuits random(31337);
    const int passCounts[] = {2, 3, 17, 50};
    for (int i = 0; i < 24; ++i) {
        const Circuit circuit = random.make({12, 30, true, true, 20});
        const int passes = passCounts[i % 4];
        const SweepSettings sweep =
            circuit.settings.sweep == SweepKind::Linear
                ? Sweep(0, random.logBetween(1e3, 1e9), 1 + i % 9 + 1, passes)
                : Sweep(random.logBetween(1, 1e3), 1e8, 2 + i % 30, passes);
        ExpectSameAsDenseReference(circuit, sweep, {1, 2, 3, 8, 64},
                                   "random circuit " + std::to_string(i), 1000u * i);
    }
}

TEST(ParallelRun, ImpedancesCarriedOverUndefinedPointsAndPasses) {
    // With Impedances on, an undefined point repeats the latest impedance
    // phases, even from the pass before; with Impedances off, the magnitudes
    // are 0 until the first undefined point of the run and the marker after
    // it. Many short passes, so batches start and end on undefined points.
    for (const bool impedances : {true, false}) {
        const Circuit circuit = BreakingChain(impedances);
        for (const int steps : {2, 4}) {
            const SweepSettings sweep = Sweep(1e3, 1e6, steps, 300);
            const std::string what = std::string(impedances ? "Impedances on" : "Impedances off") +
                                     ", " + std::to_string(steps) + " steps";
            ExpectSameAsDenseReference(circuit, sweep, {1, 2, 5, 64}, what, 4242);
            // The case is what it claims: some points undefined, some not.
            ResultStore store;
            RandomStream stream(4242);
            ASSERT_TRUE(RunAnalysis(circuit, sweep, stream, store));
            EXPECT_TRUE(store.overflowFlag) << what;
            EXPECT_EQ(store.magnitude.lower[1], kOverflowMarker) << what;
            EXPECT_NE(store.magnitude.upper[1], kOverflowMarker) << what;
        }
    }
}

TEST(ParallelRun, LongSweepsOnFewerThreadsGiveTheDenseSequentialStore) {
    // A capacitor varied by 100 %: some points undefined, so that carried
    // impedances cross the batches. 20000 steps leave room for a few of the
    // threads asked for, 50000 for one, which runs the passes in turn.
    const Circuit circuit = CircuitBuilder()
                                .capacitor("C1", 1e-9, 1, 2, 100)
                                .resistor("R1", 1e4, 2, 0, 5)
                                .resistor("RS", 50, 1, 0, 5)
                                .generator(50)
                                .load(1e3)
                                .impedances()
                                .build();
    ExpectSameAsDenseReference(circuit, Sweep(1e3, 1e6, 20000, 5), {8}, "20000 steps", 5);
    ExpectSameAsDenseReference(circuit, Sweep(1e3, 1e6, 50000, 3), {8}, "50000 steps", 6);
}

TEST(ParallelRun, LargeLadderAndEveryFixtureCircuit) {
    CircuitBuilder ladder;
    for (int i = 1; i < 100; ++i)
        ladder.resistor("R", 1e3, i, i + 1, 5).capacitor("C", 10e-9, i + 1, 0, 10);
    ladder.output(100).impedances();
    ExpectSameAsDenseReference(ladder.build(), Sweep(1, 1e4, 20, 6), {1, 2, 4}, "ladder");

    for (const char* name :
         {"DIVIDER", "RC_LOWPASS", "ALL_KINDS", "JUNK_BYTES", "LC_LADDER", "OPEN_OUTPUT"}) {
        const CircuitFileResult loaded =
            ReadCircuitFile(std::string(NODLUX_FIXTURES) + "/" + name + ".CIR");
        ASSERT_TRUE(std::holds_alternative<Circuit>(loaded)) << name;
        const Circuit& circuit = std::get<Circuit>(loaded);
        const SweepSettings sweep = circuit.settings.sweep == SweepKind::Linear
                                        ? Sweep(1e6, 2e7, 38, 9)
                                        : Sweep(1e3, 1e8, 40, 9);
        ExpectSameAsDenseReference(circuit, sweep, {1, 3, 16}, name, 77);
    }
}

TEST(ParallelRun, LinesAtWholeNumbersOfHalfWavelengthsAreTheDenseFormsToo) {
    // 200 and 400 MHz are one and two half wavelengths of the 2.5 ns line,
    // where its ends are coupled rather than stamped as a pi section.
    const Circuit circuit = CircuitBuilder()
                                .linear()
                                .resistor("RS", 50, 1, 3, 5)
                                .line("T1", 75, 100, 1, 3, 2, 5)
                                .resistor("RL", 200, 2, 0, 5)
                                .build();
    ExpectSameAsDenseReference(circuit, Sweep(0, 400e6, 8, 5), {1, 3}, "half-wave line", 31);
}

TEST(ParallelRun, EveryChoiceOfModelsAndDrawsGivesTheDenseSequentialStore) {
    RandomCircuits random(2718);
    const ModelChoices choices[] = {{DeviceModels::Stored, ToleranceDraws::PerCircuit},
                                    {DeviceModels::SinglePole, ToleranceDraws::PerPoint},
                                    {DeviceModels::SinglePole, ToleranceDraws::PerCircuit}};
    for (int i = 0; i < 12; ++i) {
        const Circuit circuit = random.make({12, 30, true, true, 20});
        const ModelChoices& chosen = choices[i % 3];
        const SweepSettings sweep = circuit.settings.sweep == SweepKind::Linear
                                        ? Sweep(0, random.logBetween(1e3, 1e9), 3 + i % 7, 23)
                                        : Sweep(random.logBetween(1, 1e3), 1e8, 2 + i % 30, 23);
        ExpectSameAsDenseReference(circuit, sweep, {1, 2, 3, 8},
                                   "random circuit " + std::to_string(i) + ", " +
                                       std::string(ModelsWord(chosen.models)) + ", " +
                                       std::string(DrawsWord(chosen.draws)),
                                   500u * i, chosen);
    }
    const Circuit chain = BreakingChain(true);
    ExpectSameAsDenseReference(chain, Sweep(1e3, 1e6, 4, 300), {1, 2, 5, 64}, "breaking chain",
                               4242, choices[0]);
}

TEST(ParallelRun, PointsWithInfiniteEntriesAreTheDenseFormsToo) {
    // Node 4 has nothing but an inductor to ground. At the lowest frequencies
    // its reactance is below the smallest double whose reciprocal is finite:
    // the pivot is infinite, and where the sparse reduction leaves its empty
    // row and column out, the dense form multiplies them by it (0 times
    // infinity) and the point is undefined. The sparse reduction hands such
    // points back, and they are stamped again and reduced by the dense
    // form. Higher up the points are finite.
    const Circuit circuit = CircuitBuilder()
                                .resistor("R1", 50, 1, 3, 10)
                                .capacitor("C1", 1e-9, 3, 0, 10)
                                .resistor("R3", 100, 3, 2, 10)
                                .resistor("R2", 1e3, 2, 0, 10)
                                .inductor("L4", 1e-6, 4, 0, 10)
                                .build();
    const double startHz = 1e-305, endHz = 1e-290;
    for (const int passes : {1, 7})
        ExpectSameAsDenseReference(circuit, Sweep(startHz, endHz, 30, passes), {1, 3},
                                   "inductor below the smallest reactance", 99);
    // The case is what it claims: the first point is undefined, the last not.
    ResultStore store;
    RandomStream stream;
    ASSERT_TRUE(RunAnalysis(circuit, Sweep(startHz, endHz, 30), stream, store));
    EXPECT_EQ(store.magnitude.upper[1], kOverflowMarker);
    EXPECT_NE(store.magnitude.upper[31], kOverflowMarker);
}

TEST(ParallelRun, ProgressIsReportedOnTheCallingThreadAsInTurn) {
    struct Call {
        int passNumber, passCount; // 0, 0 for a progress call
        double percent;
        bool operator==(const Call&) const = default;
    };
    const auto record = [](const RunOptions& options, std::vector<Call>& calls, bool& otherThread) {
        const std::thread::id caller = std::this_thread::get_id();
        AnalysisObserver observer;
        observer.passStarted = [&](int pass, int of) {
            calls.push_back({pass, of, 0});
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        observer.progress = [&](double percent) {
            calls.push_back({0, 0, percent});
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        const Circuit circuit =
            CircuitBuilder().resistor("R1", 1e3, 1, 2, 5).capacitor("C1", 1e-7, 2, 0, 10).build();
        ResultStore store;
        RandomStream stream;
        EXPECT_TRUE(RunAnalysis(circuit, Sweep(10, 1e5, 4, 150), stream, store, observer, options));
    };
    std::vector<Call> inTurn, shared;
    bool inTurnElsewhere = false, sharedElsewhere = false;
    record(DenseReference(), inTurn, inTurnElsewhere);
    record(Threads(2), shared, sharedElsewhere); // batches of several passes
    EXPECT_EQ(shared, inTurn);
    EXPECT_FALSE(sharedElsewhere);
    EXPECT_FALSE(inTurnElsewhere);
    ASSERT_EQ(inTurn.size(), 150u * 6);
    EXPECT_EQ(ProgressText(inTurn.back().percent), "100.0%");
}

TEST(AnalysisThreads, TakesNodluxThreadsWhenItIsAWholeNumberFromOne) {
    const char* saved = std::getenv("NODLUX_THREADS");
    const std::string savedText = saved ? saved : "";
    unsetenv("NODLUX_THREADS");
    const int machine = AnalysisThreads();
    EXPECT_GE(machine, 1);
    EXPECT_LE(machine, kMaxAnalysisThreads);
    const struct {
        const char* text;
        int threads;
    } cases[] = {{"3", 3},
                 {"1", 1},
                 {"64", 64},
                 {"5000", kMaxAnalysisThreads},
                 {"99999999999", kMaxAnalysisThreads},
                 {"0", machine},
                 {"-2", machine},
                 {"abc", machine},
                 {"4x", machine},
                 {"", machine}};
    for (const auto& c : cases) {
        setenv("NODLUX_THREADS", c.text, 1);
        EXPECT_EQ(AnalysisThreads(), c.threads) << '"' << c.text << '"';
    }
    if (saved)
        setenv("NODLUX_THREADS", savedText.c_str(), 1);
    else
        unsetenv("NODLUX_THREADS");
}

} // namespace
} // namespace nodlux
