// The analysis and the Results, File body against the expected outputs of the
// fixture runs, byte for byte.
#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "output/result_tables.h"
#include "support/fixture_runs.h"
#include "support/recording_sink.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nodlux {
namespace {

using namespace nodlux::testing;

// The directory of the circuit files, of runs.json and of the expected outputs. The callers add
// the slash.
const std::string kFixtures = NODLUX_FIXTURES;

// Takes one fixture run from its circuit file through the analysis to the text of the results. The
// caller owns the random stream, so it decides whether the draws start afresh or carry on from an
// earlier run.
std::string RunAndWrite(const FixtureRun& run, RandomStream& stream, const RunOptions& options = {},
                        const ModelChoices& choices = {}) {
    const CircuitFileResult loaded =
        ReadCircuitFile(kFixtures + "/" + CircuitFileName(run.circuit));
    // Points into loaded, which must outlive every use of the circuit below.
    const auto* circuitRead = std::get_if<Circuit>(&loaded);
    if (!circuitRead) {
        ADD_FAILURE() << std::get<CircuitFileError>(loaded).message;
        return {};
    }
    const Circuit& circuit = *circuitRead;
    const SweepSettings sweep =
        testing::Sweep(ParseEngValue(run.start), ParseEngValue(run.end), run.steps, run.passes);
    ResultStore store;
    // A failed analysis is recorded without stopping, because the fatal assertions of GoogleTest
    // need a function that returns void.
    EXPECT_TRUE(RunAnalysis(circuit, sweep, choices, stream, store, {}, options)) << run.out;
    RecordingSink sink;
    WriteResultsFileBody(sink, store, circuit.settings, circuit.description);
    return sink.text();
}

TEST(FixtureResults, EveryRunReproducesItsExpectedFile) {
    const auto runs = ReadFixtureRuns(kFixtures + "/runs.json");
    // Fixes the number of runs, so that an empty or shortened list can't pass by comparing too
    // little.
    ASSERT_EQ(runs.size(), 7u);
    for (const FixtureRun& run : runs) {
        RandomStream fresh;
        const std::string expected = ReadBytes(kFixtures + "/" + run.out);
        // An empty expected text would equal the one RunAndWrite returns when a circuit fails to
        // load.
        ASSERT_FALSE(expected.empty()) << run.out;
        EXPECT_EQ(RunAndWrite(run, fresh), expected) << run.out;
    }
}

TEST(FixtureResults, EveryFormOfTheEngineReproducesEveryRun) {
    // The dense reference on one thread, and the sparse form on one thread
    // and shared out between several.
    RunOptions dense;
    dense.denseReference = true;
    // The dense form and the sparse one on 1, 2 and 5 threads make four forms, each named for the
    // failure message.
    std::vector<std::pair<std::string, RunOptions>> forms{{"dense", dense}};
    for (const int threads : {1, 2, 5}) {
        RunOptions options;
        options.threads = threads;
        forms.emplace_back("sparse on " + std::to_string(threads) + " threads", options);
    }
    for (const FixtureRun& run : ReadFixtureRuns(kFixtures + "/runs.json")) {
        const std::string expected = ReadBytes(kFixtures + "/" + run.out);
        for (const auto& [name, options] : forms) {
            // A new stream for each form: the tolerance draws must come out the same however many
            // threads share the work.
            RandomStream fresh;
            EXPECT_EQ(RunAndWrite(run, fresh, options), expected) << run.out << ", " << name;
        }
    }
}

// The choices change exactly what they model: the single-pole models the
// runs of circuits with a transistor or an opamp, per-circuit draws the
// tolerance runs; the defaults change nothing (above).
TEST(FixtureResults, OtherChoicesChangeTheRunsTheyModel) {
    for (const FixtureRun& run : ReadFixtureRuns(kFixtures + "/runs.json")) {
        const std::string expected = ReadBytes(kFixtures + "/" + run.out);
        // Throws if the circuit did not load, which fails the test.
        const Circuit circuit =
            std::get<Circuit>(ReadCircuitFile(kFixtures + "/" + CircuitFileName(run.circuit)));
        // Deleted components keep their place in the list, so a transistor or an opamp counts only
        // if it is still in use.
        bool active = false;
        for (int i = 1; i <= circuit.componentCount; ++i) {
            const ComponentRecord& r = circuit.entry(i);
            active = active || (r.deleted() == 0 && (r.kind() == ComponentKind::Transistor ||
                                                     r.kind() == ComponentKind::Opamp));
        }
        // Separate new streams, so that a difference comes from the choice and not from draws
        // already used up.
        RandomStream singlePoleStream, perCircuitStream;
        const std::string singlePole = RunAndWrite(
            run, singlePoleStream, {}, {DeviceModels::SinglePole, ToleranceDraws::PerPoint});
        const std::string perCircuit = RunAndWrite(
            run, perCircuitStream, {}, {DeviceModels::Stored, ToleranceDraws::PerCircuit});
        // Checked in both directions: a circuit with an active device must give other text, and
        // one without must match byte for byte. Likewise, per-circuit draws must leave a run of
        // one pass unchanged.
        EXPECT_EQ(singlePole == expected, !active) << run.out;
        EXPECT_EQ(perCircuit == expected, run.passes == 1) << run.out;
    }
}

TEST(FixtureResults, ToleranceRunRepeatsFromAFreshStreamAndDiffersWhenItCarriesOn) {
    const auto runs = ReadFixtureRuns(kFixtures + "/runs.json");
    const auto run = std::find_if(runs.begin(), runs.end(),
                                  [](const FixtureRun& candidate) { return candidate.passes > 1; });
    ASSERT_NE(run, runs.end());
    RandomStream first, second;
    // Leaves first advanced past the draws of this run, which the last check relies on.
    const std::string fresh = RunAndWrite(*run, first);
    EXPECT_EQ(RunAndWrite(*run, second), fresh);
    EXPECT_NE(RunAndWrite(*run, first), fresh); // the stream carries on
}

} // namespace
} // namespace nodlux
