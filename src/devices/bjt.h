#pragma once
// The bipolar transistor, NPN and PNP, by the Gummel-Poon model of SPICE's
// level 1, with an area factor.
#include "devices/device_build.h"

#include <span>

namespace nodlux {

std::span<const ParameterEntry> BjtParameters();
DeviceBuild BuildBjt(const DcElement& element, double kelvin, InternalNodes& nodes);

} // namespace nodlux
