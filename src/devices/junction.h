#pragma once
// What the device models share: the physical constants SPICE uses, the
// junction-voltage limiting of the Newton iteration, the exponential junction
// with SPICE's reverse-bias form, and the depletion capacitance.
namespace nodlux {

inline constexpr double kBoltzmann = 1.38064852e-23; // J/K
inline constexpr double kCharge = 1.6021766208e-19;  // C
inline constexpr double kCelsiusToKelvin = 273.15;

inline double ThermalVoltage(double kelvin) {
    return kBoltzmann * kelvin / kCharge;
}

// The junction voltage above which the exponential is limited.
double CriticalVoltage(double vte, double saturationCurrent);

// SPICE's pnjlim: limits a junction voltage's step against the previous iterate.
double LimitJunction(double vnew, double vold, double vt, double vcrit, bool& limited);

// SPICE's fetlim: limits a gate voltage's step around the threshold.
double LimitGate(double vnew, double vold, double vto);

// SPICE's limvds: limits a drain-source voltage's step.
double LimitDrainSource(double vnew, double vold);

struct JunctionCurrent {
    double current = 0;
    double conductance = 0;
};

// saturation * (exp(v / vte) - 1), and below -3 vte SPICE's cubic approach to
// -saturation, which keeps the derivative small and continuous.
JunctionCurrent Junction(double v, double saturation, double vte);

// A graded junction's depletion capacitance, linear above fc * potential.
double DepletionCapacitance(double v, double czero, double potential, double grading, double fc);

} // namespace nodlux

namespace nodlux {

// A junction's potential and zero-bias capacitance moved from the nominal
// temperature to another, as SPICE moves them (kelvin both).
struct ScaledJunction {
    double potential = 0;
    double capacitance = 0;
};
ScaledJunction ScaleJunction(double potential, double czero, double grading, double kelvin,
                             double nominalKelvin);

} // namespace nodlux
