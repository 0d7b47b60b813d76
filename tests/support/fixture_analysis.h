#pragma once
// The fixture runs analysed: the circuit file loaded and swept as runs.json
// says, from a fresh random stream.
#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "support/fixture_runs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nodlux::testing {

struct AnalysedFixture {
    FixtureRun run;
    Circuit circuit;
    ResultStore store;
};

// The run of runs.json for the circuit with that many passes; fails the test
// when there is none or it does not load and run.
inline std::optional<AnalysedFixture> AnalyseFixture(const std::string& circuit, int passes = 1) {
    const std::string fixtures = NODLUX_FIXTURES;
    for (const FixtureRun& run : ReadFixtureRuns(fixtures + "/runs.json")) {
        if (run.circuit != circuit || run.passes != passes) continue;
        const CircuitFileResult loaded = ReadCircuitFile(fixtures + "/" + CircuitFileName(circuit));
        const auto* read = std::get_if<Circuit>(&loaded);
        if (!read) {
            ADD_FAILURE() << std::get<CircuitFileError>(loaded).message;
            return std::nullopt;
        }
        AnalysedFixture analysed{run, *read, {}};
        SweepSettings sweep;
        sweep.startFrequency = ParseEngValue(run.start);
        sweep.endFrequency = ParseEngValue(run.end);
        sweep.stepCount = static_cast<std::int16_t>(run.steps);
        sweep.tolerancePasses = static_cast<std::int16_t>(run.passes);
        RandomStream fresh;
        if (!RunAnalysis(analysed.circuit, sweep, fresh, analysed.store)) {
            ADD_FAILURE() << "the run of " << run.out << " was refused";
            return std::nullopt;
        }
        return analysed;
    }
    ADD_FAILURE() << "runs.json has no run of " << circuit << " with " << passes << " passes";
    return std::nullopt;
}

} // namespace nodlux::testing
