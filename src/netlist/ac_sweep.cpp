/*
 * Turns the words of an .ac line into a start, an end and a number of steps. The word count and
 * the kind are checked first, then the three numbers are evaluated in order, and the first fault
 * ends the reading with one error. A sweep with too few or too many steps is still returned, with
 * its step count clamped and a warning.
 */
#include "netlist/ac_sweep.h"

#include "model/real6.h"
#include "netlist/netlist_text.h"

#include <algorithm>
#include <cmath>

namespace nodlux::netlist {

std::optional<NetlistSweep> ReadSweep(const Statement& statement,
                                      const std::vector<std::string>& words, const Scope& scope,
                                      NetlistImport& result) {
    const std::string where = statement.where() + ": .ac";
    if (words.size() != 5 || (words[1] != "lin" && words[1] != "dec" && words[1] != "oct")) {
        result.errors.push_back(where + ": lin, dec or oct, a number of points and two "
                                        "frequencies are needed");
        return std::nullopt;
    }
    double numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::string reason;
        numbers[i] = Evaluate(words[static_cast<std::size_t>(i) + 2], scope, reason);
        if (!reason.empty()) {
            result.errors.push_back(where + ": " + Quoted(words[static_cast<std::size_t>(i) + 2]) +
                                    ": " + reason);
            return std::nullopt;
        }
    }
    const double points = numbers[0], start = numbers[1], end = numbers[2];
    NetlistSweep sweep;
    sweep.kind = words[1] == "lin" ? SweepKind::Linear : SweepKind::Logarithmic;
    // The comparisons are negated so that a NaN fails them too. A logarithmic sweep needs a start
    // above 0 because the step counts below divide by it.
    if (!(points >= 1) || !(start >= 0) || !(end > start) ||
        (sweep.kind == SweepKind::Logarithmic && !(start > 0))) {
        result.errors.push_back(where + ": " + MessageNumber(points) + " points from " +
                                MessageNumber(start) + " Hz to " + MessageNumber(end) +
                                " Hz is not a sweep");
        return std::nullopt;
    }
    // The points as ngspice places them: a decade sweep takes the whole
    // steps that fit and stretches them to end on the end frequency; an
    // octave sweep keeps its ratio and ends at the last point within the end
    // (within ngspice's tolerance of a thousandth of a step).
    const double perUnit = std::round(points);
    double last = end;
    double steps = perUnit - 1;
    if (words[1] == "dec") {
        // With dec 10 from 10 to 50, log10(5) * 10 is 6.99, so 6 steps still end on 50.
        steps = std::floor(std::fabs(std::log10(end / start)) * perUnit);
    } else if (words[1] == "oct") {
        const double ratio = std::exp(std::log(2.0) / perUnit);
        // With oct 1 from 1 to 10 the ratio is 2 and log2(10.02) is 3.32, so 3 steps end on 8.
        steps = std::floor(std::log(end * (1 + ratio * 1e-3) / start) / std::log(ratio));
        // Below 2 steps the count is raised to 2 instead, and the end asked for stays.
        if (steps >= 2) last = start * std::exp2(steps / perUnit);
    }
    sweep.startFrequency = RoundToReal6(start).value_or(0);
    sweep.endFrequency = RoundToReal6(last).value_or(0);
    // Clamped while still a double, since a value beyond int's range cannot be cast.
    sweep.stepCount = static_cast<int>(std::clamp(steps, 2.0, double{kMaxSweepSteps}));
    if (steps > kMaxSweepSteps || steps < 2)
        result.warnings.push_back(where + ": " + MessageNumber(steps + 1) +
                                  " points; a run takes " + std::to_string(sweep.stepCount + 1));
    return sweep;
}

} // namespace nodlux::netlist
