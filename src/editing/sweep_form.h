#pragma once
// The sweep setup form: start and end frequency, number of steps and number
// of tolerance passes, confirmed before every analysis run.
#include "analysis/sweep_settings.h"
#include "model/circuit.h"

#include <string>
#include <string_view>

namespace nodlux {

class Program;

// The most steps the form takes: the result tables and graphs of the screen
// are laid out for 101 points. The batch commands take longer sweeps.
inline constexpr int kSweepFormMaxSteps = kMaxScreenSweepSteps;

// What the form makes of the sweep after F10: accepted, or the field the
// cursor goes back to and why ("Start must be below End"). The texts of the
// two frequencies are given as typed; one that reads as no number is
// refused by name. The analysis run's own check (SweepCheck) holds for every
// sweep accepted.
struct SweepVerdict {
    bool accepted = true;
    int field = 0;
    std::string reason;
};
SweepVerdict CheckSweepForm(SweepKind kind, const SweepSettings& sweep,
                            std::string_view startText = {}, std::string_view endText = {});

// Places and binds form table 1 (at start-up, with empty fields allowed).
void DefineSweepTable(Program& program);

// Runs the form on program.sweep; returns false when it was left with Esc, true
// when F10 confirmed a sweep that passes CheckSweepForm.
bool SweepForm(Program& program);

// The sweep form on the whole screen, proposing the latest run's sweep with
// one pass (Analyse and Export netlist ask this way); as SweepForm returns.
bool SweepFormFromLatestRun(Program& program);

} // namespace nodlux
