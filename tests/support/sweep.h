#pragma once
// Sweep settings as the sweep form leaves them: frequencies in Hz, the count
// of steps and of tolerance passes.
#include "analysis/sweep_settings.h"

#include <cstdint>

namespace nodlux::testing {

inline SweepSettings Sweep(double startHz, double endHz, int steps = 10, int passes = 1) {
    SweepSettings s;
    s.startFrequency = startHz;
    s.endFrequency = endHz;
    s.stepCount = static_cast<std::int16_t>(steps);
    s.tolerancePasses = static_cast<std::int16_t>(passes);
    return s;
}

} // namespace nodlux::testing
