// The Analyse command: the sweep form, the sweep and progress boxes around
// the analysis run, and the result tables at the end.
#include "analysis/analysis_run.h"
#include "editing/sweep_form.h"
#include "model/eng_value.h"
#include "model/printable_text.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/analysis_texts.h"
#include "shell/commands.h"
#include "shell/result_screens.h"
#include "ui/keys.h"

#include <chrono>
#include <string_view>

namespace nodlux {

using namespace colour;

namespace {

void ShowSweepBox(Toolkit& toolkit, std::uint8_t status, SweepKind kind, const SweepPlan& plan,
                  int stepCount) {
    toolkit.GrowFramedArea(20, 12, 60, 20, kWhite, status, FrameStyle::DoubleLines);
    toolkit.PutTextCentred(14, kWhite, status,
                           kind == SweepKind::Linear ? "Linear Sweep" : "Log Sweep");
    toolkit.PutText(24, 16, kWhite, status, "Start Frequency = ");
    toolkit.PutText(42, 16, kWhite, status, FrequencyText(plan.startOmega));
    toolkit.PutText(24, 17, kWhite, status, "End Frequency   = ");
    toolkit.PutText(42, 17, kWhite, status, FrequencyText(plan.endOmega));
    toolkit.PutText(24, 18, kWhite, status, "Number of Steps = " + IntToText(stepCount));
}

// The progress text is computed at every point; the terminal is shown it at
// most about 20 times a second, and always at the end.
class ProgressDisplay {
  public:
    ProgressDisplay(Toolkit& toolkit, std::uint8_t status)
        : toolkit_(toolkit), status_(status), last_(std::chrono::steady_clock::now()) {}
    void show(double percent) {
        // Millions of points may report; only a changed text is drawn.
        std::string text = ProgressText(percent);
        if (text != shown_) {
            toolkit_.PutText(39, 20, colour::kWhite, status_, text);
            shown_ = std::move(text);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ >= std::chrono::milliseconds(50)) {
            toolkit_.flush();
            last_ = now;
        }
    }

  private:
    Toolkit& toolkit_;
    std::uint8_t status_;
    std::chrono::steady_clock::time_point last_;
    std::string shown_;
};

// The run in its progress box, with the Monte Carlo pass on the status line;
// false when the run refused the sweep.
bool RunWithProgress(Toolkit& toolkit, std::uint8_t status, const Circuit& circuit,
                     const SweepSettings& sweep, const ModelChoices& choices, RandomStream& random,
                     ResultStore& results) {
    toolkit.GrowFramedArea(37, 19, 44, 21, kWhite, status, FrameStyle::Single);
    toolkit.PutText(39, 20, kWhite, status, " 0.0%");
    toolkit.flush();
    ProgressDisplay progress(toolkit, status);
    AnalysisObserver observer;
    observer.passStarted = [&](int pass, int passes) {
        if (passes > 1) toolkit.PutTextCentred(25, kWhite, status, MonteCarloRunText(pass, passes));
    };
    observer.progress = [&](double percent) { progress.show(percent); };
    if (!RunAnalysis(circuit, sweep, choices, random, results, observer)) return false;
    toolkit.flush();
    return true;
}

// The pause before the next table. Keys typed before it appeared (during
// the run) are dropped; the first key typed after it continues, Esc stops.
bool SpaceBarPause(Program& program) {
    constexpr std::string_view text = "Press SpaceBar to continue, Esc to stop";
    program.toolkit.discardTypedKeys();
    ClearStatusLine(program);
    program.toolkit.PutText((78 - static_cast<int>(text.size())) / 2 + 1, 25, kWhite,
                            program.screen.statusColour, text);
    const bool goOn = program.toolkit.ReadKeyCode() != keys::kEsc;
    ClearStatusLine(program);
    return goOn;
}

} // namespace

void AnalyseCommand(Program& program) {
    if (program.circuit.nodeCount == 0) {
        TimedMessage(program, kNoCircuitText);
        return;
    }
    if (const auto refusal = CheckCircuitForAnalysis(program.circuit)) {
        BeepThrice(program);
        StatusMessage(program, *refusal);
        program.toolkit.WaitOrKey(3000);
        return;
    }
    SetTitle(program, "Analyse Data");
    SweepSettings& sweep = program.sweep;
    if (!SweepFormFromLatestRun(program)) return;

    const SweepKind kind = program.circuit.settings.sweep;
    const SweepPlan plan = PlanSweep(sweep, kind);
    ShowSweepBox(program.toolkit, program.screen.statusColour, kind, plan, sweep.stepCount);
    sweep.startOmega = plan.startOmega;
    sweep.endOmega = plan.endOmega;
    SetTitle(program,
             "Analysing " + PrintableText(program.circuit.description) + " Circuit - Please Wait!");
    const std::uint32_t seed = program.random.seed();
    if (!RunWithProgress(program.toolkit, program.screen.statusColour, program.circuit, sweep,
                         program.choices, program.random, program.results))
        return;
    program.latestRun = LatestRun{program.circuit, sweep, program.choices.models, seed};
    // Keys typed while the run went on were not meant for the pauses of
    // tables not yet shown.
    program.toolkit.discardTypedKeys();

    // Esc at any pause ends the display.
    if (!ShowTransmissionTable(program) || !program.circuit.settings.impedances) return;
    if (!SpaceBarPause(program) || !ShowImpedanceTable(program)) return;
    if (program.circuit.settings.returnLoss && SpaceBarPause(program)) ShowReturnLossTable(program);
}

} // namespace nodlux
