#pragma once
// The ticks of a plot's axes: decades with minor lines at 2 to 9 on a
// logarithmic axis, round steps of 1, 2 or 5 times a power of ten on a linear
// one, steps of 15, 30, 45 or 90 degrees on a phase axis, and the labels in
// engineering form.
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

struct Tick {
    double value = 0;
    std::string label; // empty for a minor tick
    bool major = true;
};

// The axis range the ticks were chosen for (widened to whole steps on a
// linear axis) and the ticks inside it, lowest first.
struct AxisTicks {
    double low = 0;
    double high = 0;
    std::vector<Tick> ticks;
};

// "1.5k", "100", "2.2µ", "0", "−20m": up to three significant digits with an
// SI prefix from p to T; with a unit, the prefix goes before it after a space
// ("10 Hz", "1.59 kHz"). Negative numbers take the minus sign U+2212.
std::string EngineeringLabel(double value, std::string_view unit = {});

// value with at most `decimals` decimals, trailing zeros dropped ("−2.5").
std::string DecimalLabel(double value, int decimals);

// Decades from the one at or below low to the one at or above high; the
// first labelled tick carries the unit. low and high are positive.
AxisTicks LogTicks(double low, double high, std::string_view unit);

// A 1-2-5 step giving about targetCount intervals over [low, high], the range
// widened outward to whole steps. engineering labels with prefixes (for
// seconds and ohms), else plain decimals (dB, ratios). An empty range is
// widened around its value first.
AxisTicks LinearTicks(double low, double high, bool engineering, int targetCount = 5);

// Phase in degrees: the step of 15, 30, 45 or 90 (or a multiple of 90 for
// unwrapped phase) giving at most maxIntervals intervals.
AxisTicks PhaseTicks(double low, double high, int maxIntervals = 8);

} // namespace nodlux
