// The Export netlist item of the File menu: the circuit as an ngspice deck
// over the sweep the sweep form confirms.
#include "analysis/analysis_run.h"
#include "editing/sweep_form.h"
#include "model/file_io.h"
#include "model/file_names.h"
#include "output/spice_deck.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace nodlux {

namespace {

void Tell(Program& program, const std::string& message, bool failed) {
    if (failed) BeepThrice(program);
    // The status line holds 78 characters: a long path shows its end.
    StatusMessage(program,
                  message.size() <= 78 ? message : "..." + message.substr(message.size() - 75));
    program.toolkit.WaitOrKey(2000);
}

} // namespace

LatestAnswer ExportNetlistCommand(Program& program) {
    if (program.circuit.nodeCount == 0) {
        TimedMessage(program, "Nothing To Export");
        return std::nullopt;
    }
    if (const auto refusal = CheckCircuitForAnalysis(program.circuit)) {
        Tell(program, *refusal, true);
        return std::nullopt;
    }
    SetTitle(program, "Export Netlist");
    // The sweep form proposes the latest run's sweep, as Analyse does.
    SweepSettings& sweep = program.sweep;
    if (!SweepFormFromLatestRun(program)) return std::nullopt;
    const SweepPlan plan = PlanSweep(sweep, program.circuit.settings.sweep);
    sweep.startOmega = plan.startOmega;
    sweep.endOmega = plan.endOmega;

    const std::optional<std::string> name = AskFileName(program, "SP");
    DrawWorkArea(program);
    if (!name) return true;
    const std::filesystem::path path = ResolveUserPath(*name, program.startDirectory);
    // A file already there (a netlist of the user's own, perhaps the one this
    // circuit was imported from) is replaced only after a yes, as Save asks.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        bool overwrite = true;
        program.toolkit.AskYesNo(24, 12, "File Already Exists, Overwrite? ", FrameStyle::Single,
                                 overwrite);
        DrawWorkArea(program);
        if (!overwrite) return true;
    }
    const std::string failure = ReplaceFileContents(
        path, SpiceDeckText(program.circuit, sweep, program.choices.models), program.writeFault);
    if (failure.empty())
        Tell(program, "Netlist written to " + path.string(), false);
    else
        Tell(program, "Not exported: " + failure, true);
    return true;
}

} // namespace nodlux
