/*
 * Turns a run's result arrays into a Plot value that a back end can draw. BuildPlot sets the
 * title, notes and frequency axis first. For each panel key it then asks Quantities which arrays
 * to read, has Series turn them into points, and derives the value axis, mask regions and marks
 * from those points. The Smith chart and the legend come after, because they read the finished
 * axis and panels. Result arrays are read from index 1 to pointCount, and NaN stands for an
 * undefined value throughout, so ranges, peaks and crossings pass over it.
 */
#include "plots/bode_plot.h"

#include "analysis/quantities.h"
#include "model/printable_text.h"
#include "text/utf8.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numbers>

namespace nodlux {

namespace {

// NaN compares unequal to everything, itself included, so code here tests for it with
// std::isfinite.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// ReadPanelList accepts exactly these words. A new name also needs a branch in Quantities and a
// place in the error text of ReadPanelList.
constexpr std::string_view kPanelNames[] = {"gain", "phase", "delay", "zin", "zout", "rl", "vswr"};

// One panel's quantity: its title, which limits it reads and how its axis
// steps.
enum class Steps { Plain, Engineering, Phase };
struct PanelQuantity {
    std::string title;
    // A run of one pass is drawn from the upper limit alone; a tolerance run uses both.
    LimitPair pair;
    Steps steps = Steps::Plain;
    // When this is set and no unwrapping is asked for, BuildPlot gives the panel a break jump
    // instead.
    bool phase = false; // unwrapped on request
    // Values that stand for an infinite result (the return loss and VSWR of
    // a match): the curve breaks there.
    double infinite = kUndefined;
};

// Returns one entry for each panel the key produces: gain, phase and delay give one, the others
// two. The result is empty when the run did not compute what the key needs, and BuildPlot then
// adds no panel for it.
std::vector<PanelQuantity> Quantities(const std::string& key, const ResultStore& s) {
    const bool polar = s.impedanceFormat == ImpedanceFormat::Polar;
    // The two stored arrays mean magnitude and angle in polar format, real and imaginary part
    // otherwise. PanelShows matches the start of the polar title, so rewording it would detach a
    // mask's impedance limits from the panel.
    const auto impedance = [&](const char* name, const LimitPair& p, const LimitPair& q) {
        if (polar)
            return std::vector<PanelQuantity>{
                {std::string("|") + name + "| (Ω)", p, Steps::Engineering},
                {std::string("∠") + name + " (°)", q, Steps::Phase, true}};
        return std::vector<PanelQuantity>{
            {std::string("Re ") + name + " (Ω)", p, Steps::Engineering},
            {std::string("Im ") + name + " (Ω)", q, Steps::Engineering}};
    };
    if (key == "gain") return {{"Magnitude (dB)", s.magnitude}};
    if (key == "phase") return {{"Phase (°)", s.phase, Steps::Phase, true}};
    if (key == "delay") return {{"Group delay (s)", GroupDelay(s), Steps::Engineering}};
    if (key == "zin" && s.impedancesComputed) return impedance("Zin", s.zinP, s.zinQ);
    if (key == "zout" && s.impedancesComputed) return impedance("Zout", s.zoutP, s.zoutQ);
    // The titles must go on starting with "Input" and "Output", since PanelShows tells the two
    // panels apart by that word.
    if (key == "rl" && s.returnLossComputed)
        return {{"Input return loss (dB)", s.inputRl, Steps::Plain, false, kReturnLossLimit},
                {"Output return loss (dB)", s.outputRl, Steps::Plain, false, kReturnLossLimit}};
    if (key == "vswr" && s.returnLossComputed)
        return {{"Input VSWR", s.inputVswr, Steps::Plain, false, kVswrLimit},
                {"Output VSWR", s.outputVswr, Steps::Plain, false, kVswrLimit}};
    return {};
}

// The delays' first point has no slope to take.
bool FirstPointUndefined(const std::string& key) {
    return key == "delay";
}

// Makes one point for every result, defined or not. An unusable value becomes NaN instead of being
// dropped, so the upper and lower series of a band stay matched frequency by frequency.
std::vector<PlotPoint> Series(const ResultStore& store, const PointArray& values,
                              const PanelQuantity& quantity, bool skipFirst, bool unwrap) {
    std::vector<PlotPoint> points;
    double offset = 0, previous = kUndefined;
    for (int k = 1; k <= store.pointCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        double value = values[i];
        // The sign is ignored when comparing with the value that stands for infinity. For a
        // quantity without one, infinite is NaN and that comparison is false.
        if ((skipFirst && k == 1) || value == kOverflowMarker || !std::isfinite(value) ||
            std::fabs(value) == quantity.infinite)
            value = kUndefined;
        // Offset gathers the whole turns that keep each value within 180 of the one before. After
        // 170, a value of -170 differs by -340, so offset grows to 360 and the point becomes 190.
        // Previous holds the shifted value and outlives undefined points, so unwrapping carries on
        // across a gap.
        if (unwrap && std::isfinite(value)) {
            if (std::isfinite(previous)) {
                while (value + offset - previous > 180) offset -= 360;
                while (value + offset - previous < -180) offset += 360;
            }
            value += offset;
            previous = value;
        }
        points.push_back({store.frequency[i], value});
    }
    return points;
}

// Widens a range the caller has already started. BuildPlot starts with low at plus infinity and
// high at minus infinity, so low stays above high if no point is finite.
void Extend(double& low, double& high, const std::vector<PlotPoint>& points) {
    for (const PlotPoint& p : points)
        if (std::isfinite(p.y)) {
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
}

// Interpolating between converted values follows the straight line seen on the axis. A logarithmic
// axis needs frequencies above zero.
double ToAxis(double x, AxisScale scale) {
    return scale == AxisScale::Logarithmic ? std::log10(x) : x;
}
double FromAxis(double x, AxisScale scale) {
    return scale == AxisScale::Logarithmic ? std::pow(10.0, x) : x;
}

// On a tolerance panel the limit curves come first and are skipped in favour of the nominal one.
// Null means there is nothing to mark. The pointer refers into panel.curves, so it lasts only
// until that vector changes.
const PlotCurve* MainCurve(const PlotPanel& panel) {
    for (const PlotCurve& curve : panel.curves)
        if (curve.role != CurveRole::Limit) return &curve;
    return nullptr;
}

std::string Frequency(double hz) {
    return EngineeringLabel(hz, "Hz");
}

std::string Fixed(double value, int decimals) {
    std::array<char, 48> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    std::string text = buffer.data();
    // The minus sign takes several bytes in UTF-8, so the hyphen is replaced as a substring rather
    // than by assigning one character.
    if (text.front() == '-') text.replace(0, 1, "−");
    return text;
}

// Up to six significant digits, with a minus sign.
std::string Significant(double value) {
    std::array<char, 48> buffer{};
    // This format drops trailing zeros, so 0.5 stays "0.5", and it changes to an exponent for
    // large values: 1234567 gives "1.23457e+06".
    std::snprintf(buffer.data(), buffer.size(), "%.6g", value);
    std::string text = buffer.data();
    if (text.front() == '-') text.replace(0, 1, "−");
    return text;
}

// Marks the highest finite point and each place where the curve passes 3 dB below it. The
// comparison is strict, so the first of several equal peaks is taken.
void AddGainMarks(PlotPanel& panel, AxisScale scale) {
    const PlotCurve* curve = MainCurve(panel);
    if (!curve) return;
    const PlotPoint* peak = nullptr;
    for (const PlotPoint& p : curve->points)
        if (std::isfinite(p.y) && (!peak || p.y > peak->y)) peak = &p;
    if (!peak) return;
    panel.marks.push_back({*peak, "peak " + Fixed(peak->y, 2) + " dB at " + Frequency(peak->x)});
    // A peak of 20 dB at 1 kHz gives a level of 17 dB. A crossing at 100 Hz gets its label on the
    // left, one at 10 kHz on the right, which keeps both labels outside the hump.
    const double level = peak->y - 3;
    for (const double f : Crossings(curve->points, level, scale))
        panel.marks.push_back({{f, level}, "−3 dB at " + Frequency(f), f < peak->x});
}

// The level is compared with the points as the panel holds them, that is, after any unwrapping.
void AddPhaseMarks(PlotPanel& panel, double degrees, AxisScale scale) {
    const PlotCurve* curve = MainCurve(panel);
    if (!curve) return;
    for (const double f : Crossings(curve->points, degrees, scale))
        panel.marks.push_back({{f, degrees}, DecimalLabel(degrees, 2) + "° at " + Frequency(f)});
}

// In polar format q is in degrees, while std::polar expects radians. A p of 50 with a q of 90
// gives about 0 + 50j.
std::complex<double> Impedance(double p, double q, ImpedanceFormat format) {
    if (format == ImpedanceFormat::Cartesian) return {p, q};
    return std::polar(p, q * std::numbers::pi / 180);
}

// The sweep's ends first, then the point nearest each labelled frequency tick.
std::vector<SmithPoint> TickMarks(const std::vector<SmithPoint>& locus, const PlotAxis& frequency) {
    // The locus must not be empty, or size() - 1 would wrap around. BuildSmith returns before
    // calling this in that case.
    std::vector<std::size_t> labelled{0, locus.size() - 1};
    for (const Tick& tick : frequency.ticks.ticks) {
        if (tick.label.empty()) continue;
        // Nearness is measured as a ratio, not in Hz. For a tick at 1000, a point at 1800 beats
        // one at 500, because a factor of 1.8 is less than a factor of 2.
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < locus.size(); ++i)
            if (std::fabs(std::log(locus[i].frequency / tick.value)) <
                std::fabs(std::log(locus[nearest].frequency / tick.value)))
                nearest = i;
        labelled.push_back(nearest);
    }
    // Several ticks may choose the same point, and std::unique removes only neighbouring equals,
    // so the indices are sorted first.
    std::sort(labelled.begin(), labelled.end());
    labelled.erase(std::unique(labelled.begin(), labelled.end()), labelled.end());
    // Marks placed earlier keep their labels when two collide, so the ends go to the front. With
    // ten points, 0, 3, 7, 9 becomes 0, 9, 3, 7.
    std::stable_partition(labelled.begin(), labelled.end(),
                          [&](std::size_t i) { return i == 0 || i + 1 == locus.size(); });
    std::vector<SmithPoint> marks;
    for (const std::size_t i : labelled) marks.push_back(locus[i]);
    return marks;
}

// The locus at each chosen frequency, in the order given, interpolated
// between its points in the frequency axis's scale; one outside the locus
// is left out.
std::vector<SmithPoint> MarksAt(const std::vector<SmithPoint>& locus,
                                const std::vector<double>& frequencies, AxisScale scale) {
    std::vector<SmithPoint> marks;
    for (const double f : frequencies)
        for (std::size_t i = 0; i < locus.size(); ++i) {
            const SmithPoint& a = locus[i];
            // The last point is paired with itself, which makes a segment of no width. It lets a
            // locus of one point still match its own frequency.
            const SmithPoint& b = i + 1 < locus.size() ? locus[i + 1] : a;
            // Taking the minimum and maximum makes this work for a locus that runs down in
            // frequency too.
            if (f < std::min(a.frequency, b.frequency) || f > std::max(a.frequency, b.frequency))
                continue;
            const double span = ToAxis(b.frequency, scale) - ToAxis(a.frequency, scale);
            // On a logarithmic axis, 1 kHz between 100 Hz and 10 kHz gives (3 - 2) / (4 - 2) =
            // 0.5. A zero span would divide by zero, so it takes the first point.
            const double t = span == 0 ? 0 : (ToAxis(f, scale) - ToAxis(a.frequency, scale)) / span;
            marks.push_back({f, a.gamma + t * (b.gamma - a.gamma)});
            // A frequency that falls on a point belongs to two segments; stopping here gives it
            // one mark.
            break;
        }
    return marks;
}

// The title is set in every case. The locus and marks stay empty when the run has no impedances or
// no usable point.
SmithChart BuildSmith(SmithSide side, const ResultStore& store, const PlotAxis& frequency,
                      const std::vector<double>& marks) {
    const bool input = side == SmithSide::Input;
    const std::complex<double> z0 =
        input ? std::complex<double>(store.references.generatorR, store.references.generatorX)
              : std::complex<double>(store.references.loadR, store.references.loadX);
    SmithChart chart;
    // A purely resistive reference carries its unit directly. Otherwise the unit is left off here
    // and follows the bracket around the complex value, whose sign is written apart from the
    // magnitude of the reactance.
    std::string reference = EngineeringLabel(z0.real(), z0.imag() == 0 ? "Ω" : "");
    if (z0.imag() != 0)
        reference = "(" + reference + (z0.imag() < 0 ? " − j" : " + j") +
                    EngineeringLabel(std::fabs(z0.imag())) + ") Ω";
    chart.title = std::string(input ? "Input" : "Output") + " reflection, Z0 = " + reference;
    if (!store.impedancesComputed) return chart;
    const LimitPair& p = input ? store.zinP : store.zoutP;
    const LimitPair& q = input ? store.zinQ : store.zoutQ;
    for (int k = 1; k <= store.pointCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Only p is checked here. A q that is not finite shows up in gamma and is dropped by the
        // test below.
        if (p.upper[i] == kOverflowMarker || !std::isfinite(p.upper[i])) continue;
        const std::complex<double> z = Impedance(p.upper[i], q.upper[i], store.impedanceFormat);
        // An impedance equal to the reference gives 0, the centre of the chart; 100 Ω against 50 Ω
        // gives 50 / 150, about 0.33. Where z + z0 is zero the quotient is not finite and the
        // point is left out, so locus indices need not match those of the store.
        const std::complex<double> gamma = (z - z0) / (z + z0);
        if (std::isfinite(gamma.real()) && std::isfinite(gamma.imag()))
            chart.locus.push_back({store.frequency[i], gamma});
    }
    if (chart.locus.empty()) return chart;
    chart.marks = marks.empty() ? TickMarks(chart.locus, frequency)
                                : MarksAt(chart.locus, marks, frequency.scale);
    return chart;
}

// One limit of a mask's range on a panel: values above an upper limit, or
// below a lower one, are forbidden.
struct PanelLimit {
    // Points into the mask's own list of ranges, so the mask has to outlive the limit.
    const MaskRange* range = nullptr;
    double value = 0;
    bool upper = false;
};

// Whether the panel shows the range's quantity: by its key, and for the
// keys of two panels by its title.
bool PanelShows(const PlotPanel& panel, MaskQuantity quantity) {
    // Reads the panel's title, which BuildPlot therefore sets before it collects the limits. In
    // Cartesian format no title starts with "|Zin|" or "|Zout|", so an impedance limit is not
    // shown.
    const auto titled = [&](const char* key, const char* start) {
        return panel.key == key && panel.y.title.starts_with(start);
    };
    switch (quantity) {
    case MaskQuantity::Gain:
        return panel.key == "gain";
    case MaskQuantity::Phase:
        return panel.key == "phase";
    case MaskQuantity::Delay:
        return panel.key == "delay";
    case MaskQuantity::Zin:
        return titled("zin", "|Zin|");
    case MaskQuantity::Zout:
        return titled("zout", "|Zout|");
    case MaskQuantity::InputRl:
    case MaskQuantity::InputVswr:
        return titled(quantity == MaskQuantity::InputRl ? "rl" : "vswr", "Input");
    case MaskQuantity::OutputRl:
    case MaskQuantity::OutputVswr:
        return titled(quantity == MaskQuantity::OutputRl ? "rl" : "vswr", "Output");
    }
    return false;
}

// The mask's limits the panel shows. A mask limits the time delay, which
// the panel shows negated as the group delay: its limits change places.
std::vector<PanelLimit> PanelLimits(const PlotPanel& panel, const Mask& mask) {
    std::vector<PanelLimit> limits;
    for (const MaskRange& range : mask.ranges) {
        if (!PanelShows(panel, range.quantity)) continue;
        // Negating turns the order round. A largest time delay of 0.002 s becomes a group delay
        // limit of -0.002 s with the forbidden values below it, so it is stored as a lower limit.
        const bool negated = range.quantity == MaskQuantity::Delay;
        if (range.max) limits.push_back({&range, negated ? -*range.max : *range.max, !negated});
        if (range.min) limits.push_back({&range, negated ? -*range.min : *range.min, negated});
    }
    return limits;
}

// The forbidden regions of the limits over the panel's axis, each between
// its range's ends inside the sweep from low to high Hz.
std::vector<ShadedRegion> LimitRegions(const PlotPanel& panel,
                                       const std::vector<PanelLimit>& limits, double low,
                                       double high) {
    std::vector<ShadedRegion> regions;
    for (const PanelLimit& limit : limits) {
        const double from = std::max(limit.range->from, low), to = std::min(limit.range->to, high);
        // A range wholly outside the sweep ends up with its ends crossed and gives no region.
        if (from > to) continue;
        // The region runs from the limit to the edge of the value axis, so the panel's ticks must
        // be set before this is called.
        const double edge = limit.upper ? panel.y.ticks.high : panel.y.ticks.low;
        std::string unit(MaskQuantityUnit(limit.range->quantity));
        const double value =
            limit.range->quantity == MaskQuantity::Delay ? -limit.value : limit.value;
        regions.push_back({MaskRangeText(*limit.range) + (limit.upper ? ": above " : ": below ") +
                               Significant(value) + (unit.empty() ? "" : " " + unit),
                           {{from, limit.value}, {to, limit.value}, {to, edge}, {from, edge}}});
    }
    return regions;
}

// "yield 87.5 % against MASK (175 of 200 passes)", or for one pass whether
// it meets the mask.
std::string YieldTitle(const PlotMask& mask) {
    // Also covers a count of zero, which would otherwise be a divisor below.
    if (mask.passes <= 1) return (mask.met > 0 ? "meets " : "fails ") + mask.name;
    std::array<char, 32> percent{};
    // The factor 100.0 comes first so that the division is not done in integers: 17500.0 / 200
    // gives 87.5.
    std::snprintf(percent.data(), percent.size(), "%.1f", 100.0 * mask.met / mask.passes);
    return "yield " + std::string(percent.data()) + " % against " + mask.name + " (" +
           std::to_string(mask.met) + " of " + std::to_string(mask.passes) + " passes)";
}

// Declared ahead because TitledPlot calls it before its definition.
std::string SweepNote(const ResultStore& store, SweepKind sweep);

// A plot with its title (the circuit's description) and notes.
Plot TitledPlot(const PlotSources& sources) {
    Plot plot;
    // A file's description may hold control characters and bytes that are not UTF-8.
    for (const char32_t c : DecodeUtf8(PrintableText(sources.description)))
        AppendUtf8(plot.title, c);
    // Covers a circuit without a description, so the plot still has a heading.
    if (plot.title.empty()) plot.title = "Circuit";
    plot.notes.push_back(SweepNote(sources.run, sources.sweep));
    if (const std::string choices = ChoicesTitle(sources.run.choices); !choices.empty())
        plot.notes.push_back(choices);
    if (!sources.date.empty()) plot.notes.push_back(sources.date);
    return plot;
}

// The legend of a tolerance run's panels, and of a mask's regions.
std::vector<LegendEntry> Legend(const Plot& plot, const ResultStore& run,
                                const ResultStore* nominal, const PlotMask* mask) {
    std::vector<LegendEntry> legend;
    // The band and limit entries describe panels, so a plot with only a Smith chart gets none of
    // them.
    if (run.tolerancePasses > 1 && !plot.panels.empty()) {
        if (nominal) legend.push_back({"nominal", LegendSymbol::Line});
        legend.push_back({"upper and lower limits", LegendSymbol::LimitLine});
        legend.push_back({"tolerance band, " + std::to_string(run.tolerancePasses) + " passes",
                          LegendSymbol::Fill});
    }
    // A mask whose ranges touch no panel has no entry. This looks at the finished regions, so the
    // panels must be built first.
    if (mask && std::any_of(plot.panels.begin(), plot.panels.end(),
                            [](const PlotPanel& panel) { return !panel.regions.empty(); }))
        legend.push_back({"outside " + mask->name, LegendSymbol::Region});
    return legend;
}

// Reads the first and the last frequency, so the store must hold at least one point.
std::string SweepNote(const ResultStore& store, SweepKind sweep) {
    std::string note = "Sweep " + Frequency(store.frequency[1]) + " to " +
                       Frequency(store.frequency[static_cast<std::size_t>(store.pointCount)]) +
                       ", " + std::to_string(store.pointCount) + " points, " +
                       (sweep == SweepKind::Linear ? "linear" : "logarithmic");
    if (store.tolerancePasses > 1)
        note += "; tolerance run of " + std::to_string(store.tolerancePasses) + " passes";
    return note;
}

} // namespace

// Keeps the order given and drops repeats, so "gain,phase,gain" gives gain and phase. The first
// unknown word ends the reading, and the string alternative is returned in place of the list.
std::variant<std::vector<std::string>, std::string> ReadPanelList(std::string_view text) {
    std::vector<std::string> panels;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // Without a comma, find gives npos and substr takes the rest of the text. Spaces are not
        // trimmed, so " phase" is refused, as is an empty word between two commas.
        const std::string_view word = text.substr(0, comma);
        if (std::find(std::begin(kPanelNames), std::end(kPanelNames), word) ==
            std::end(kPanelNames))
            return "\"" + std::string(word) +
                   "\" is not a panel: gain, phase, delay, zin, zout, rl or vswr";
        if (std::find(panels.begin(), panels.end(), word) == panels.end())
            panels.emplace_back(word);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return panels;
}

// Return loss counts as needing the impedances as well, so a request for rl or vswr alone answers
// yes to both questions.
bool RequestNeedsImpedances(const PlotRequest& request) {
    return request.smith || RequestNeedsReturnLoss(request) ||
           std::any_of(request.panels.begin(), request.panels.end(),
                       [](const std::string& key) { return key == "zin" || key == "zout"; });
}

bool RequestNeedsReturnLoss(const PlotRequest& request) {
    return std::any_of(request.panels.begin(), request.panels.end(),
                       [](const std::string& key) { return key == "rl" || key == "vswr"; });
}

PlotAxis FrequencyAxis(double start, double end, AxisScale scale) {
    PlotAxis axis;
    axis.title = "Frequency";
    axis.scale = scale;
    // A sweep may run downwards; the axis still goes from low to high.
    if (start > end) std::swap(start, end);
    // A tick that rounding puts just beyond an end of the sweep is still kept.
    const double slack = (end - start) * 1e-9;
    AxisTicks all = scale == AxisScale::Logarithmic ? LogTicks(start, end, "Hz")
                                                    : LinearTicks(start, end, true, 8);
    // The range is the sweep's own, not the one the tick functions return, which is why ticks
    // outside it are filtered out below.
    axis.ticks.low = start;
    axis.ticks.high = end;
    for (const Tick& tick : all.ticks)
        if (tick.value >= start - slack && tick.value <= end + slack)
            axis.ticks.ticks.push_back(tick);
    const long labelled = std::count_if(axis.ticks.ticks.begin(), axis.ticks.ticks.end(),
                                        [](const Tick& tick) { return !tick.label.empty(); });
    // Less than two decades labelled inside the sweep: label the minor lines
    // too; under three decades, those at 2 and 5.
    if (scale == AxisScale::Logarithmic && end < start * 1000)
        for (Tick& tick : axis.ticks.ticks) {
            // Dividing by the decade leaves the leading factor: 2000 / 1000 is 2. The small
            // addition keeps a logarithm that comes out just under a whole number from falling
            // into the decade below.
            const double mantissa =
                tick.value / std::pow(10.0, std::floor(std::log10(tick.value) + 1e-9));
            const bool twoOrFive = std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6;
            // The text is a placeholder that only marks the tick as labelled; the loop below
            // replaces it.
            if (tick.label.empty() && (labelled < 2 || twoOrFive)) tick.label = "x";
        }
    // The unit goes on the first labelled tick alone, and the labels made by the tick functions
    // are rewritten to match.
    bool unitGiven = false;
    for (Tick& tick : axis.ticks.ticks) {
        if (tick.label.empty()) continue;
        tick.label = EngineeringLabel(tick.value, unitGiven ? "" : "Hz");
        unitGiven = true;
    }
    return axis;
}

// Works segment by segment, and a segment with an undefined end is passed over. Flat segments are
// skipped too, which keeps the divisor below from being zero.
std::vector<double> Crossings(const std::vector<PlotPoint>& points, double level, AxisScale scale) {
    std::vector<double> found;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const PlotPoint& a = points[i];
        const PlotPoint& b = points[i + 1];
        if (!std::isfinite(a.y) || !std::isfinite(b.y) || a.y == b.y) continue;
        // A point exactly on the level is counted by the segment that starts there, and the
        // curve's last point by the segment that ends there, so a touch is not reported by both
        // neighbours.
        const bool crosses = (a.y - level) * (b.y - level) < 0 ||
                             (b.y == level && i + 2 == points.size()) || a.y == level;
        if (!crosses) continue;
        // From 0 dB at 1 kHz to -6 dB at 4 kHz, the level -3 gives t = 0.5. That is 2 kHz on a
        // logarithmic axis and 2.5 kHz on a linear one.
        const double t = (level - a.y) / (b.y - a.y);
        const double x = ToAxis(a.x, scale) + t * (ToAxis(b.x, scale) - ToAxis(a.x, scale));
        const double f = FromAxis(x, scale);
        if (found.empty() || found.back() != f) found.push_back(f);
    }
    return found;
}

double ValueAt(const std::vector<PlotPoint>& points, double frequency, AxisScale scale) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const PlotPoint& a = points[i];
        const PlotPoint& b = points[i + 1];
        if (frequency < std::min(a.x, b.x) || frequency > std::max(a.x, b.x)) continue;
        // Returning the stored value at a point avoids rounding, and keeps a defined point
        // readable when its neighbour is NaN.
        if (frequency == a.x) return a.y;
        if (frequency == b.x) return b.y;
        const double t = (ToAxis(frequency, scale) - ToAxis(a.x, scale)) /
                         (ToAxis(b.x, scale) - ToAxis(a.x, scale));
        // If either end is NaN the result is NaN, which is how a break is reported.
        return a.y + t * (b.y - a.y);
    }
    // A curve of one point has no segment, so it is checked separately.
    return points.size() == 1 && points[0].x == frequency ? points[0].y : kUndefined;
}

// The run needs at least one point, as its first and last frequencies set the axis.
Plot BuildPlot(const PlotRequest& request, const PlotSources& sources) {
    const ResultStore& run = sources.run;
    const bool tolerance = run.tolerancePasses > 1;
    // A nominal store passed along with a run of one pass is ignored.
    const ResultStore* nominal = tolerance ? sources.nominal : nullptr;
    const AxisScale scale =
        sources.sweep == SweepKind::Linear ? AxisScale::Linear : AxisScale::Logarithmic;

    Plot plot = TitledPlot(sources);
    plot.frequency = FrequencyAxis(run.frequency[1],
                                   run.frequency[static_cast<std::size_t>(run.pointCount)], scale);

    // Counts panels rather than keys, since one key can give two or none.
    std::size_t panelCount = 0;
    for (const std::string& key : request.panels) panelCount += Quantities(key, run).size();
    // Fewer ticks on the shorter panels of a tall stack.
    const int linearTarget =
        std::max(2, 10 / static_cast<int>(std::max<std::size_t>(panelCount, 1)));
    // Two panels get a target of 5 linear steps and 8 phase intervals; six panels get 2 of each,
    // the floor. The inner maximum prevents a division by zero when there are no panels.
    const int phaseIntervals =
        std::max(2, 16 / static_cast<int>(std::max<std::size_t>(panelCount, 1)));
    for (const std::string& key : request.panels) {
        std::vector<PanelQuantity> quantities = Quantities(key, run);
        std::vector<PanelQuantity> nominalQuantities;
        if (nominal) nominalQuantities = Quantities(key, *nominal);
        for (std::size_t n = 0; n < quantities.size(); ++n) {
            const PanelQuantity& quantity = quantities[n];
            const bool unwrap = quantity.phase && request.unwrapPhase;
            const bool skipFirst = FirstPointUndefined(key) && !sources.firstDelayDefined;
            PlotPanel panel;
            panel.key = key;
            if (tolerance) {
                // The limit curves copy the band's points, so they have to be made before the band
                // is moved into the panel.
                PlotBand band{"tolerance band",
                              Series(run, quantity.pair.upper, quantity, skipFirst, unwrap),
                              Series(run, quantity.pair.lower, quantity, skipFirst, unwrap)};
                panel.curves.push_back({"upper limit", CurveRole::Limit, band.upper});
                panel.curves.push_back({"lower limit", CurveRole::Limit, band.lower});
                panel.bands.push_back(std::move(band));
                // The nominal run may have computed fewer quantities than the tolerance run; the
                // panel then goes without a nominal curve.
                if (n < nominalQuantities.size())
                    panel.curves.push_back({"nominal", CurveRole::Nominal,
                                            Series(*nominal, nominalQuantities[n].pair.upper,
                                                   nominalQuantities[n], skipFirst, unwrap)});
            } else {
                panel.curves.push_back(
                    {quantity.title, CurveRole::Single,
                     Series(run, quantity.pair.upper, quantity, skipFirst, unwrap)});
            }
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            for (const PlotCurve& curve : panel.curves) Extend(low, high, curve.points);
            panel.y.title = quantity.title;
            // The axis reaches the mask's limits too.
            const std::vector<PanelLimit> limits =
                sources.mask ? PanelLimits(panel, sources.mask->mask) : std::vector<PanelLimit>{};
            // Extend reads only y, so the 0 given for x has no effect.
            for (const PanelLimit& limit : limits) Extend(low, high, {{0, limit.value}});
            // With nothing finite to show, the infinities are replaced before they reach the tick
            // functions.
            if (low > high) low = high = 0;
            panel.y.ticks =
                quantity.steps == Steps::Phase
                    ? PhaseTicks(low, high, phaseIntervals)
                    : LinearTicks(low, high, quantity.steps == Steps::Engineering, linearTarget);
            panel.regions =
                LimitRegions(panel, limits, plot.frequency.ticks.low, plot.frequency.ticks.high);
            if (quantity.phase && !unwrap) panel.breakJump = 180;
            if (request.marks && key == "gain") AddGainMarks(panel, scale);
            // Applies to the phase key alone; the angle panels of zin and zout get no such marks.
            if (request.markPhase && key == "phase")
                AddPhaseMarks(panel, *request.markPhase, scale);
            plot.panels.push_back(std::move(panel));
        }
    }
    // One locus is drawn, so a tolerance run uses its nominal store when there is one.
    if (request.smith)
        plot.smith = BuildSmith(*request.smith, nominal ? *nominal : run, plot.frequency,
                                request.smithMarks);
    plot.legend = Legend(plot, run, nominal, sources.mask);
    if (sources.mask) plot.title += "  ·  " + YieldTitle(*sources.mask);
    return plot;
}

std::string TodaysDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills a local structure rather than the buffer shared by std::localtime, so concurrent calls
    // do not overwrite each other.
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

} // namespace nodlux
