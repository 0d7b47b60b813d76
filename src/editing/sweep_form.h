#pragma once
// The sweep setup form: start and end frequency, number of steps and number
// of tolerance passes, confirmed before every analysis run.
#include "analysis/sweep_settings.h"
#include "model/circuit.h"

#include <string>

namespace nodlux {

class Program;

// What the form makes of the sweep after F10. The analysis run's own check
// decides; where the form's check (passes, steps and the end frequency
// against the start) holds but the run's refuses (a logarithmic sweep from
// 0 Hz or below, more steps than the run has points), and for a negative
// frequency, the reason is shown.
struct SweepVerdict {
    bool accepted = true;
    std::string reason; // empty: the bell alone
};
SweepVerdict CheckSweepForm(SweepKind kind, const SweepSettings& sweep);

// Places and binds form table 1 (at start-up, with empty fields allowed).
void DefineSweepTable(Program& program);

// Runs the form on program.sweep; returns false when it was left with Esc, true
// when F10 confirmed a sweep that passes CheckSweepForm.
bool SweepForm(Program& program);

} // namespace nodlux
