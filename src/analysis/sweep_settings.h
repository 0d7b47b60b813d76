#pragma once
#include "model/circuit.h"

#include <cstdint>

namespace nodlux {

// The frequency sweep of the Analyse command; kept between runs.
struct SweepSettings {
    double startOmega = 0;     // rad/s
    double endOmega = 0;       // rad/s
    double startFrequency = 0; // Hz, as the sweep form edits it
    double endFrequency = 0;   // Hz
    // Up to kMaxSweepSteps.
    std::int32_t stepCount = 0;
    std::int16_t tolerancePasses = 1;
};

} // namespace nodlux
