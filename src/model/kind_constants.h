#pragma once
// Physical constants of the component kinds, in one place for the stamps,
// the deck writer and the netlist import.

namespace nodlux {

// The shunt the model puts across every inductor and line, ohms.
inline constexpr double kShuntResistance = 1.0e8;
// The speed of light in a line of Er 1, m/s.
inline constexpr double kSpeedOfLight = 3.0e8;

} // namespace nodlux
