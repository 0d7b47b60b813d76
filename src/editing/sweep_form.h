#pragma once
// The sweep setup form: start and end frequency, number of steps and number
// of tolerance passes, confirmed before every analysis run.
#include "analysis/sweep_settings.h"
#include "model/circuit.h"

namespace nodlux {

class Program;

enum class SweepRefusal {
    None,
    // No passes, fewer than two steps, or an end frequency not above the
    // start (linear) or not above ten times the start (logarithmic).
    Settings,
    // A logarithmic sweep has no first point at 0 Hz or below.
    LogarithmicStart,
};

SweepRefusal CheckSweep(SweepKind kind, const SweepSettings& sweep);

// The text of the LogarithmicStart refusal on the status line.
inline constexpr char kLogarithmicStartRefusal[] =
    "Logarithmic Sweep Must Start Above 0 Hz - press any key";

// Places and binds form table 1 (at start-up, with empty fields allowed).
void DefineSweepTable(Program& p);

// Runs the form on p.sweep; afterwards p.forms.LastFormKey() is Esc when it
// was cancelled, else the sweep passes CheckSweep.
void SweepForm(Program& p);

} // namespace nodlux
