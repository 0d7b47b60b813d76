#pragma once
// The junction diode (SPICE's level 1): IS N RS CJO VJ M TT FC BV IBV.
#include "devices/device_build.h"

#include <span>

namespace nodlux {

std::span<const ParameterEntry> DiodeParameters();
DeviceBuild BuildDiode(const DcElement& element, double kelvin, InternalNodes& nodes);

} // namespace nodlux
