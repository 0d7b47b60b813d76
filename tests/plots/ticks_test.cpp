/*
 * Checks how plot axes get their range, tick positions and label texts on logarithmic, linear and
 * phase scales. Tables of low and high limits go into the tick builders, and two helpers flatten
 * the returned AxisTicks into plain lists for comparison. The number formatter is tested by itself
 * first, since its prefixes turn up again in the axis labels. Expected axes reach outwards to
 * round values, so the given limits lie inside them or on their ends.
 */
#include "plots/ticks.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace nodlux {
namespace {

// A minor tick is written as "·", so unlabelled lines still count in a comparison and index i here
// is index i in axis.ticks.
std::vector<std::string> Labels(const AxisTicks& axis) {
    std::vector<std::string> labels;
    for (const Tick& tick : axis.ticks) labels.push_back(tick.major ? tick.label : "·");
    return labels;
}

std::vector<double> Values(const AxisTicks& axis) {
    std::vector<double> values;
    for (const Tick& tick : axis.ticks) values.push_back(tick.value);
    return values;
}

// Labels keep three significant digits without trailing zeros: 1591.55 Hz gives 1.59 kHz. Rounding
// can change the prefix, because 999.96 rounds to 1000 and must read 1k. Below a pico the prefix
// stays p, so 1e-13 is 0.1p. A negative value carries the sign U+2212, not the ASCII hyphen.
TEST(PlotTicks, EngineeringLabels) {
    const struct {
        double value;
        const char* unit;
        const char* label;
    } cases[] = {
        {0, "", "0"},
        {100, "", "100"},
        {1000, "", "1k"},
        {1500, "", "1.5k"},
        {999.96, "", "1k"},
        {47000, "", "47k"},
        {2.2e-6, "", "2.2µ"},
        {-0.02, "", "−20m"},
        {1e12, "", "1T"},
        {1e-13, "", "0.1p"},
        {10, "Hz", "10 Hz"},
        {1591.55, "Hz", "1.59 kHz"},
        {100e3, "Hz", "100 kHz"},
        {0, "Hz", "0 Hz"},
        {123456, "", "123k"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineeringLabel(c.value, c.unit), c.label) << c.value << " " << c.unit;
}

TEST(PlotTicks, LogAxesHaveDecadesWithMinorLinesAtTwoToNine) {
    const std::vector<std::string> decade = {"10 Hz", "·", "·", "·", "·", "·", "·", "·", "·"};
    const struct {
        double low, high;
        double first, last;
        // Nine ticks a decade, one labelled and eight minor, plus the tick that closes the axis:
        // 10 Hz to 100 kHz is four decades, so 37.
        std::size_t count;
        std::vector<std::string> labelsFromStart;
    } cases[] = {
        {10, 100e3, 10, 100e3, 4 * 9 + 1, decade},
        // Widened to whole decades.
        {15, 900, 10, 1000, 2 * 9 + 1, decade},
        // Less than a decade still has two.
        {20, 50, 10, 100, 9 + 1, decade},
        {1e6, 1e6, 1e6, 1e7, 9 + 1, {"1 MHz", "·"}},
    };
    for (const auto& c : cases) {
        const AxisTicks axis = LogTicks(c.low, c.high, "Hz");
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        EXPECT_DOUBLE_EQ(axis.low, c.first);
        EXPECT_DOUBLE_EQ(axis.high, c.last);
        ASSERT_EQ(axis.ticks.size(), c.count);
        const std::vector<std::string> labels = Labels(axis);
        for (std::size_t i = 0; i < c.labelsFromStart.size(); ++i)
            EXPECT_EQ(labels[i], c.labelsFromStart[i]) << i;
        // Minor ticks at 2 to 9 times their decade; only decades labelled.
        for (const Tick& tick : axis.ticks) {
            // Divides the tick by its own power of ten: 3000 has log10 3.477, floor 3, mantissa 3.
            // The added 1e-9 covers a logarithm that lands just under a whole number; 1000 could
            // otherwise floor to 2, give mantissa 10 and fail the major check.
            const double mantissa =
                tick.value / std::pow(10.0, std::floor(std::log10(tick.value) + 1e-9));
            EXPECT_NEAR(mantissa, std::round(mantissa), 1e-9);
            EXPECT_EQ(tick.major, std::fabs(mantissa - 1) < 1e-9) << tick.value;
            EXPECT_EQ(tick.label.empty(), !tick.major);
        }
    }
    // Indices 9 and 18 start the second and third decades. Their labels have no unit; it stands on
    // the first label, as in "10 Hz".
    EXPECT_EQ(Labels(LogTicks(10, 100e3, "Hz"))[9], "100");
    EXPECT_EQ(Labels(LogTicks(10, 100e3, "Hz"))[18], "1k");
    EXPECT_EQ(Labels(LogTicks(10, 100e3, "Hz")).back(), "100k");
}

// The expected step is the one that comes nearest to five intervals once both ends have moved out
// to multiples of it. For -36.2 to -6.02 a step of 10 gives four intervals, -40 to 0, while 5
// would give seven, -40 to -5. For -0.25 to 0.25 steps of 0.1 and 0.2 give six and four, equally
// near, and the finer is expected.
TEST(PlotTicks, LinearAxesStepOneTwoOrFiveTimesAPowerOfTen) {
    const struct {
        double low, high;
        bool engineering;
        std::vector<double> values;
        std::vector<std::string> labels;
    } cases[] = {
        {-36.2, -6.02, false, {-40, -30, -20, -10, 0}, {"−40", "−30", "−20", "−10", "0"}},
        {0, 1, false, {0, 0.2, 0.4, 0.6, 0.8, 1}, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {1.02, 1.9, false, {1, 1.2, 1.4, 1.6, 1.8, 2}, {"1", "1.2", "1.4", "1.6", "1.8", "2"}},
        // Six intervals of the finer step are nearer five than three of the coarser.
        {0,
         3e-4,
         true,
         {0, 50e-6, 100e-6, 150e-6, 200e-6, 250e-6, 300e-6},
         {"0", "50µ", "100µ", "150µ", "200µ", "250µ", "300µ"}},
        {2e-6, 3.1e-5, true, {0, 10e-6, 20e-6, 30e-6, 40e-6}, {"0", "10µ", "20µ", "30µ", "40µ"}},
        {1e6, 20e6, true, {0, 5e6, 10e6, 15e6, 20e6}, {"0", "5M", "10M", "15M", "20M"}},
        {-0.25,
         0.25,
         false,
         {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3},
         {"−0.3", "−0.2", "−0.1", "0", "0.1", "0.2", "0.3"}},
        // A tolerance run against a mask: the widest spread and the mask's
        // limits make the same axis as a narrower one, in the same steps.
        {-55.37,
         -5.5,
         false,
         {-60, -50, -40, -30, -20, -10, 0},
         {"−60", "−50", "−40", "−30", "−20", "−10", "0"}},
        {-55.75,
         -5.5,
         false,
         {-60, -50, -40, -30, -20, -10, 0},
         {"−60", "−50", "−40", "−30", "−20", "−10", "0"}},
        {-59.9,
         -0.1,
         false,
         {-60, -50, -40, -30, -20, -10, 0},
         {"−60", "−50", "−40", "−30", "−20", "−10", "0"}},
        // An empty range is widened around its value.
        {50, 50, false, {44, 46, 48, 50, 52, 54, 56}, {"44", "46", "48", "50", "52", "54", "56"}},
        {0, 0, false, {-1, -0.5, 0, 0.5, 1}, {"−1", "−0.5", "0", "0.5", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        const AxisTicks axis = LinearTicks(c.low, c.high, c.engineering);
        const std::vector<double> values = Values(axis);
        ASSERT_EQ(values.size(), c.values.size());
        // Multiples of a step such as 0.2 are not exact in binary, hence the tolerance.
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.values[i], 1e-12);
        EXPECT_EQ(Labels(axis), c.labels);
        EXPECT_DOUBLE_EQ(axis.low, c.values.front());
        EXPECT_DOUBLE_EQ(axis.high, c.values.back());
    }
}

// The finest step that needs at most nine ticks is expected. From -200 to 10, 30 degrees takes
// nine ticks, -210 to 30, where 15 would take sixteen. From -1500 to 0, 180 would take ten ticks
// from -1620, so the step grows to 270.
TEST(PlotTicks, PhaseAxesStepFifteenThirtyFortyFiveOrNinetyDegrees) {
    const struct {
        double low, high;
        double step;
        double first, last;
    } cases[] = {
        {-89.4, -0.36, 15, -90, 0}, {-120, 0, 15, -120, 0}, {-179, 179, 45, -180, 180},
        {-200, 10, 30, -210, 30},   {-20, -5, 15, -30, 0},  {-700, 0, 90, -720, 0},
        {-1500, 0, 270, -1620, 0},  {0, 0, 15, -15, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        const AxisTicks axis = PhaseTicks(c.low, c.high);
        EXPECT_DOUBLE_EQ(axis.low, c.first);
        EXPECT_DOUBLE_EQ(axis.high, c.last);
        ASSERT_GE(axis.ticks.size(), 2u);
        EXPECT_DOUBLE_EQ(axis.ticks[1].value - axis.ticks[0].value, c.step);
        EXPECT_LE(axis.ticks.size(), 9u);
    }
    EXPECT_EQ(Labels(PhaseTicks(-89, 0)),
              (std::vector<std::string>{"−90", "−75", "−60", "−45", "−30", "−15", "0"}));
}

} // namespace
} // namespace nodlux
