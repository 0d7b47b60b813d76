#pragma once
// Sweep settings as the sweep form leaves them: frequencies in Hz, the count
// of steps and of tolerance passes.
#include "analysis/sweep_settings.h"

#include <cstdint>

namespace nodlux::testing {

inline SweepSettings Sweep(double startHz, double endHz, int steps = 10, int passes = 1) {
    SweepSettings sweep;
    sweep.startFrequency = startHz;
    sweep.endFrequency = endHz;
    sweep.stepCount = steps;
    sweep.tolerancePasses = static_cast<std::int16_t>(passes);
    return sweep;
}

} // namespace nodlux::testing
