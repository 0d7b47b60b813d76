#include "plots/ticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace nodlux {

namespace {

// The text of value with at most `digits` decimals, trailing zeros and a
// lone point removed, and no "-0".
std::string TrimmedDecimal(double value, int digits) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", digits, value);
    std::string text = buffer.data();
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

// The typographic minus in place of the hyphen.
std::string WithMinusSign(std::string text) {
    if (!text.empty() && text.front() == '-') text.replace(0, 1, "−");
    return text;
}

// A value that differs from a whole step by rounding alone is that step.
double Snapped(double value, double step) {
    const double whole = std::round(value / step) * step;
    return std::fabs(value - whole) < step * 1e-9 ? whole : value;
}

// The leading digit of a 1-2-5 step: 1, 2 or 5.
int Mantissa(double step) {
    return static_cast<int>(
        std::lround(step / std::pow(10.0, std::floor(std::log10(step) + 1e-9))));
}

} // namespace

std::string DecimalLabel(double value, int decimals) {
    return WithMinusSign(TrimmedDecimal(value, decimals));
}

std::string EngineeringLabel(double value, std::string_view unit) {
    static constexpr std::array<const char*, 9> kPrefixes{"p", "n", "µ", "m", "",
                                                          "k", "M", "G", "T"};
    std::string text;
    if (value == 0 || !std::isfinite(value)) {
        text = value == 0 ? "0" : "?";
    } else {
        // Round to three significant digits first, so that 999.9 becomes 1k.
        const double magnitude = std::fabs(value);
        const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        const double scale = std::pow(10.0, exponent - 2);
        const double rounded = std::round(magnitude / scale) * scale;
        int group = static_cast<int>(std::floor(std::log10(rounded) / 3 + 1e-12));
        group = std::clamp(group, -4, 4);
        const double mantissa = rounded / std::pow(1000.0, group);
        const int integerDigits = mantissa >= 100 ? 3 : mantissa >= 10 ? 2 : 1;
        text = (value < 0 ? "−" : "") + TrimmedDecimal(mantissa, std::max(0, 3 - integerDigits)) +
               (unit.empty() ? "" : " ") + kPrefixes[static_cast<std::size_t>(group + 4)];
        return text + std::string(unit);
    }
    if (!unit.empty()) text += " " + std::string(unit);
    return text;
}

AxisTicks LogTicks(double low, double high, std::string_view unit) {
    AxisTicks axis;
    const int first = static_cast<int>(std::floor(std::log10(low) + 1e-9));
    int last = static_cast<int>(std::ceil(std::log10(high) - 1e-9));
    if (last <= first) last = first + 1;
    axis.low = std::pow(10.0, first);
    axis.high = std::pow(10.0, last);
    bool unitGiven = false;
    for (int decade = first; decade <= last; ++decade) {
        const double base = std::pow(10.0, decade);
        axis.ticks.push_back({base, EngineeringLabel(base, unitGiven ? "" : unit), true});
        unitGiven = true;
        if (decade == last) break;
        for (int minor = 2; minor <= 9; ++minor) axis.ticks.push_back({minor * base, "", false});
    }
    return axis;
}

AxisTicks LinearTicks(double low, double high, bool engineering, int targetCount) {
    if (low > high) std::swap(low, high);
    if (high - low <= std::max(std::fabs(high), 1e-300) * 1e-9) {
        const double around = std::fabs(low) > 0 ? std::fabs(low) * 0.1 : 1;
        low -= around;
        high += around;
    }
    const double rough = (high - low) / std::max(targetCount, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough * (1 - 1e-9)) {
            step = factor * power;
            break;
        }
    // The next finer step where its whole steps hold the range in no more
    // intervals than a step above the rough one may give (one more than the
    // target), and nearer the target: a range just past a multiple of the
    // finer step keeps that step rather than jumping to one twice as coarse
    // over the same axis.
    const auto intervals = [&](double s) {
        return std::ceil(high / s - 1e-9) - std::floor(low / s + 1e-9);
    };
    const double target = std::max(targetCount, 1);
    const double finer = step * (Mantissa(step) == 5 ? 0.4 : 0.5);
    if (intervals(finer) <= target + 1 &&
        std::fabs(intervals(finer) - target) < std::fabs(intervals(step) - target))
        step = finer;
    AxisTicks axis;
    axis.low = Snapped(std::floor(low / step + 1e-9) * step, step);
    axis.high = Snapped(std::ceil(high / step - 1e-9) * step, step);
    // Decimals enough for the step: 0.25 needs two.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    const long count = std::lround((axis.high - axis.low) / step);
    for (long i = 0; i <= count; ++i) {
        double value = Snapped(axis.low + static_cast<double>(i) * step, step);
        if (std::fabs(value) < step * 1e-9) value = 0;
        axis.ticks.push_back(
            {value, engineering ? EngineeringLabel(value) : DecimalLabel(value, decimals), true});
    }
    return axis;
}

AxisTicks PhaseTicks(double low, double high, int maxIntervals) {
    const double most = std::max(maxIntervals, 2) + 1e-9;
    if (low > high) std::swap(low, high);
    if (high - low < 1e-9) {
        low -= 15;
        high += 15;
    }
    double step = 90;
    for (const double candidate : {15.0, 30.0, 45.0, 90.0})
        if ((high - low) / candidate <= most) {
            step = candidate;
            break;
        }
    while ((high - low) / step > most) step += 90; // unwrapped phase over many turns
    AxisTicks axis;
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    for (double value = axis.low; value <= axis.high + step * 1e-9; value += step)
        axis.ticks.push_back({value, DecimalLabel(value, 0), true});
    return axis;
}

} // namespace nodlux
