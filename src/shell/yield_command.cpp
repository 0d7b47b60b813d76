// Results, Yield: the latest tolerance run's circuit against the mask file,
// each pass one circuit of per-circuit draws, with the sensitivities.
#include "analysis/analysis_run.h"
#include "analysis/sensitivity.h"
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "model/printable_text.h"
#include "output/yield_report.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"

#include <filesystem>

namespace nodlux {

namespace {

// Says why there is no yield to show, with the beeps of a refusal.
void Refuse(Program& program, std::string_view why) {
    BeepThrice(program);
    StatusMessage(program, why);
    program.toolkit.delay(2000);
}

} // namespace

// The checks come before the title or the output window is touched, so a refusal leaves both as
// they were and returns after its message. The long work starts once the mask is read and fits the
// run's frequencies.
void YieldCommand(Program& program) {
    if (!program.results.resultsAvailable) {
        Refuse(program, " No Results Available");
        return;
    }
    // The pass count alone does not settle it: latestRun is dereferenced further down, so it has
    // to be tested here as well.
    if (program.results.tolerancePasses < 2 || !program.latestRun) {
        Refuse(program, " Yield needs a tolerance run: analyse with more than one pass");
        return;
    }
    if (program.maskFile.empty()) {
        Refuse(program, " No Mask File: choose one in Config, Mask File");
        return;
    }
    const std::string maskName = std::filesystem::path(program.maskFile).filename().string();
    const auto read = ReadMaskFile(program.maskFile);
    if (const auto* error = std::get_if<MaskError>(&read)) {
        Refuse(program, MaskErrorText(*error, maskName));
        return;
    }
    // mask refers into read, so read has to live as long as mask is used, down to the reports.
    const Mask& mask = std::get<Mask>(read);
    const LatestRun& run = *program.latestRun;
    const std::vector<double> frequencies = SweepFrequencies(run.sweep, run.circuit.settings.sweep);
    if (const auto error = CheckMaskPoints(mask, frequencies)) {
        Refuse(program, MaskErrorText(*error, maskName));
        return;
    }
    SetTitle(program, "Yield Against " + maskName + " - Please Wait!");
    YieldOptions options;
    options.keepDraws = true; // for the ranking
    // Circuit, sweep, models and seed come from latestRun, the same source as the frequencies just
    // checked against the mask.
    const YieldResult result =
        RunYield(run.circuit, run.sweep, run.models, mask, run.seed, options);
    std::vector<RangeSensitivities> values;
    for (int r = 0; r < result.rangeCount; ++r) {
        const int worst = WorstPass(result, r);
        // The step recorded with the worst pass's margin indexes result.frequencies, so a step of
        // 4 takes the fifth frequency. The sensitivities are worked out there, and values gets one
        // entry per range, in range order.
        const double hertz =
            result.frequencies[static_cast<std::size_t>(result.margin(worst, r).step)];
        values.push_back({hertz, ValueSensitivities(run.circuit, run.models, hertz)});
    }

    SetTitle(program, "Yield Against " + maskName);
    DrawWorkArea(program);
    ClearOutputWindow(program);
    TextSink& sink = program.channel.sink();
    WriteYieldReport(sink, result, mask, {PrintableText(run.circuit.description), maskName});
    // The sink can be stopped during the first report; then neither the second report nor the
    // pause follows.
    if (!sink.stopped()) WriteSensitivityReport(sink, result, mask, SpreadShares(result), values);
    if (!sink.stopped()) PressAnyKeyPause(program);
}

} // namespace nodlux
