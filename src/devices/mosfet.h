#pragma once
// The MOSFET, NMOS and PMOS, by Shichman-Hodges (SPICE's level 1),
// Grove-Frohman (level 2) or SPICE's semi-empirical level 3, with Meyer's
// gate capacitances.
#include "devices/device_build.h"

#include <span>

namespace nodlux {

std::span<const ParameterEntry> MosfetParameters();
DeviceBuild BuildMosfet(const DcElement& element, double kelvin, InternalNodes& nodes);

} // namespace nodlux
