#pragma once
// The junction FET, NJF and PJF, by SPICE's level 1 (Shichman-Hodges with
// the doping-tail parameter B).
#include "devices/device_build.h"

#include <span>

namespace nodlux {

std::span<const ParameterEntry> JfetParameters();
DeviceBuild BuildJfet(const DcElement& element, double kelvin, InternalNodes& nodes);

} // namespace nodlux
