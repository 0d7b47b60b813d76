/*
 * Plans and draws the sequence of graphs for a computed result store, one screen per quantity.
 * RunGraphSequence opens graphics, puts the sample frequencies into a shared point set, then walks
 * the planned screens: each loads its upper and lower curve, may scale them, draws them through
 * PlotGraph and waits for a key. The point set and the GraphScreen are reused from screen to
 * screen, so x values, captions and label scales carry over unless they are set again. The
 * remaining functions give the screen titles, choose scaling units and say why graphs cannot be
 * shown.
 */
#include "graphs/graph_kinds.h"

#include "graphs/hard_copy.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nodlux {

namespace {

// How a screen's y values are prepared: Plain plots them as stored, Delay drops the first sample
// and scales the rest, Impedance keeps every sample and scales.
enum class Loading { Plain, Delay, Impedance };

// The captions of the axes whose values are scaled: the units themselves.
constexpr char kFrequencyCaption[] = " Hz";
// Captions name the base unit even though the plotted values are scaled, because the label scale
// multiplies each tick back before its multiplier letter is chosen.
constexpr char kDelayCaption[] = "s";
constexpr char kImpedanceCaption[] = "ohm";

// One screen of the sequence. The series is a pointer to a member, so a plan can be built, and its
// titles listed, without a store at hand.
struct ScreenPlan {
    const char* title;
    Loading loading;
    LimitPair ResultStore::*series;
    const char* caption; // nullptr: the caption of the screen before stays
};

// The impedance screens are titled by the form the impedances are held in.
std::vector<ScreenPlan> PlanScreens(bool impedances, bool returnLoss, ImpedanceFormat format) {
    std::vector<ScreenPlan> plan = {
        {" Magnitude vs Frequency ", Loading::Plain, &ResultStore::magnitude, "dB"},
        {" Phase vs Frequency ", Loading::Plain, &ResultStore::phase, "deg"},
        {" Time Delay vs Frequency ", Loading::Delay, &ResultStore::delay, nullptr},
    };
    if (impedances) {
        if (format == ImpedanceFormat::Polar) {
            plan.insert(plan.end(), {
                                        {" Input Impedance Magnitude vs Frequency ",
                                         Loading::Impedance, &ResultStore::zinP, nullptr},
                                        {" Input Impedance Phase vs Frequency ", Loading::Plain,
                                         &ResultStore::zinQ, "deg"},
                                        {" Output Impedance Magnitude vs Frequency ",
                                         Loading::Impedance, &ResultStore::zoutP, nullptr},
                                        {" Output Impedance Phase vs Frequency ", Loading::Plain,
                                         &ResultStore::zoutQ, "deg"},
                                    });
        } else {
            // In this form both parts are scaled as impedances; in the polar form the second part
            // is an angle and is plotted unscaled in degrees.
            plan.insert(plan.end(), {
                                        {" Input Impedance Real vs Frequency ", Loading::Impedance,
                                         &ResultStore::zinP, nullptr},
                                        {" Input Impedance Imaginary vs Frequency ",
                                         Loading::Impedance, &ResultStore::zinQ, nullptr},
                                        {" Output Impedance Real vs Frequency ", Loading::Impedance,
                                         &ResultStore::zoutP, nullptr},
                                        {" Output Impedance Imaginary vs Frequency ",
                                         Loading::Impedance, &ResultStore::zoutQ, nullptr},
                                    });
        }
    }
    // The order matters here: each output screen has no caption of its own and shows that of the
    // input screen before it, "dB" for return loss and blanks for VSWR.
    if (returnLoss) {
        plan.insert(
            plan.end(),
            {
                {" Input Return Loss vs Frequency ", Loading::Plain, &ResultStore::inputRl, "dB"},
                {" Output Return Loss vs Frequency ", Loading::Plain, &ResultStore::outputRl,
                 nullptr},
                {" Input VSWR vs Frequency ", Loading::Plain, &ResultStore::inputVswr, "  "},
                {" Output VSWR vs Frequency ", Loading::Plain, &ResultStore::outputVswr, nullptr},
            });
    }
    return plan;
}

// The screens over a store: a quantity needs its setting on now and the run
// to have computed it.
std::vector<ScreenPlan> PlanScreens(const Settings& settings, const ResultStore& store) {
    // The format comes from the store and not from the settings, since the titles must match the
    // form in which this run's numbers are held.
    return PlanScreens(settings.impedances && store.impedancesComputed,
                       settings.returnLoss && store.returnLossComputed, store.impedanceFormat);
}

double At(const PointArray& values, int i) {
    return values.at(static_cast<std::size_t>(i));
}

// Writes only the y values, the upper curve to points 1 to n and the lower to n + 1 to 2n. The x
// values must already be in place.
void LoadCurves(GraphPointSet& points, int n, const LimitPair& series) {
    for (int i = 1; i <= n; ++i) {
        points[i].y = At(series.upper, i);
        points[n + i].y = At(series.lower, i);
    }
}

void ScaleY(GraphPointSet& points, int count, double factor) {
    for (int i = 1; i <= count; ++i) points[i].y *= factor;
}

// The x of every sample: the frequency in the chosen unit, or its natural
// logarithm for a logarithmic sweep. A frequency that is not positive has no
// logarithm; it is put at the smallest logarithm of the run.
std::vector<double> SampleX(const ResultStore& store, int n, double divisor, SweepKind sweep) {
    // Element 0 stays unused so that indices match the samples, which count from 1.
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
    std::optional<double> smallestLog;
    for (int i = 1; i <= n; ++i) {
        const double f = At(store.frequency, i) / divisor;
        if (sweep == SweepKind::Linear) {
            x[static_cast<std::size_t>(i)] = f;
        } else if (f > 0) {
            x[static_cast<std::size_t>(i)] = std::log(f);
            smallestLog = std::min(smallestLog.value_or(x[static_cast<std::size_t>(i)]),
                                   x[static_cast<std::size_t>(i)]);
        }
    }
    // A second pass is needed because the smallest logarithm is known only after all samples are
    // seen. The negated test also catches a frequency that is not a number. With no positive
    // frequency at all, every x becomes 0.
    if (sweep == SweepKind::Logarithmic)
        for (int i = 1; i <= n; ++i)
            if (!(At(store.frequency, i) / divisor > 0))
                x[static_cast<std::size_t>(i)] = smallestLog.value_or(0.0);
    return x;
}

// Draws n points whose y values start after yOffset, while x always comes from points 1 to n, so
// the lower curve shares the upper one's x. The row is mirrored within the window: with y1 = 26
// and y2 = 183, a mapped 26 lands on row 183. Window and mapping must therefore belong together
// when this is called.
void DrawCurve(GraphScreen& screen, const GraphPointSet& points, int n, int yOffset) {
    auto row = [&](double y) {
        return screen.window.y1 + screen.window.y2 - MapY(screen.mapping, y);
    };
    screen.device.moveTo(MapX(screen.mapping, points[1].x), row(points[1 + yOffset].y));
    for (int i = 2; i <= n; ++i)
        screen.device.lineTo(MapX(screen.mapping, points[i].x), row(points[i + yOffset].y));
}

} // namespace

// Returns the first reason that applies, or an empty string when graphs can be shown. At least 4
// points are required: 4 - 1 is not below 3.
std::string GraphRefusal(const ResultStore& store, bool graphicsAvailable) {
    if (!store.resultsAvailable) return " No Results Avalable";
    if (store.overflowFlag) return " Overflow occurred in results...Unable to Plot";
    if (store.pointCount - 1 < 3) return " Not enough samples to plot a graph";
    if (!graphicsAvailable) return "Graphics Card absent or not configured..";
    return {};
}

std::vector<std::string> GraphScreenTitles(const Settings& settings) {
    std::vector<std::string> titles;
    for (const ScreenPlan& screen :
         PlanScreens(settings.impedances, settings.returnLoss, settings.format))
        titles.emplace_back(screen.title);
    return titles;
}

// Uses the same plan as RunGraphSequence, so the titles come in the order of its screens, but
// without the choices it may append.
std::vector<std::string> GraphScreenTitles(const Settings& settings, const ResultStore& store) {
    std::vector<std::string> titles;
    for (const ScreenPlan& screen : PlanScreens(settings, store)) titles.emplace_back(screen.title);
    return titles;
}

// The unit follows the largest frequency, and frequencies are divided by its divisor: 2500000
// becomes 2.5, and exactly 1000 already becomes 1 in the second unit.
FrequencyUnit ChooseFrequencyUnit(double largestFrequency) {
    if (largestFrequency >= 1000000) return {"Mhz", 1000000};
    if (largestFrequency >= 1000) return {"Khz", 1000};
    return {" Hz", 1};
}

// The factor multiplies the delays. A smallest delay of 0.0000025 is above 0.000001 but not above
// 0.001, so the factor is 1000000 and it plots as 2.5. The sign is ignored, and zero falls into
// the first case.
ValueUnit ChooseDelayUnit(double smallestDelay) {
    const double magnitude = std::fabs(smallestDelay);
    if (magnitude <= 1e-9) return {"pS", 1e12};
    if (magnitude <= 0.000001) return {"nS", 1e9};
    if (magnitude <= 0.001) return {"uS", 1000000};
    return {" mS", 1000};
}

ValueUnit ChooseImpedanceUnit(double smallestValue) {
    const double magnitude = std::fabs(smallestValue);
    if (magnitude >= 1000000) return {"Meg", 0.000001};
    if (magnitude >= 1000) return {"K", 0.001};
    return {"ohm", 1};
}

// The unit must be chosen before scaling, from both curves together. A smallest value of 1500
// gives the factor 0.001 and is plotted as 1.5; the caller inverts the factor to get the label
// scale of 1000.
ValueUnit LoadImpedanceCurves(GraphPointSet& points, int n, const LimitPair& series) {
    LoadCurves(points, n, series);
    const ValueUnit unit = ChooseImpedanceUnit(FindExtremes(points, 2 * n).smallestY);
    ScaleY(points, 2 * n, unit.factor);
    return unit;
}

// Here n is the number of points per curve and also the distance from the upper to the lower one,
// so the set must be packed for exactly that n. The world is fitted to both curves, which keeps
// them on one scale.
void PlotGraph(GraphScreen& screen, const GraphPointSet& points, int n, bool toleranceRun) {
    GraphicsDevice& device = screen.device;
    FitWorld(screen.world, points, 2 * n);
    screen.mapping = ComputeMapping(screen.window, screen.world);
    DrawAxes(screen);

    device.setColour(screen.colours.tickLabels);
    device.text(4 * screen.c, screen.h - 8, screen.xUnit);
    device.text(25, 15, screen.yUnit);

    // The curves map into the plot area between the axes.
    const GraphWindow graphWindow = screen.window;
    // DrawAxes has left its own window current, so the inner plot window is set only now. The
    // mapping has to be recomputed at each change of window, here and when the outer one is put
    // back.
    screen.window = GraphWindow{6, 26, screen.c - 2, screen.h - 16};
    screen.mapping = ComputeMapping(screen.window, screen.world);
    device.setColour(toleranceRun ? screen.colours.upperCurve : screen.colours.singleCurve);
    DrawCurve(screen, points, n, 0);
    device.setColour(toleranceRun ? screen.colours.lowerCurve : screen.colours.singleCurve);
    DrawCurve(screen, points, n, n);
    screen.window = graphWindow;
    screen.mapping = ComputeMapping(screen.window, screen.world);
}

bool RunGraphSequence(GraphicsDevice& device, const ResultStore& store, const Settings& settings,
                      const std::function<int()>& showScreenAndReadKey,
                      const std::function<void(const std::vector<std::uint8_t>&)>& printHardCopy) {
    const int n = store.pointCount;
    if (n < 2) return false;
    std::optional<GraphScreen> opened = OpenGraphics(device, settings.sweep);
    if (!opened) return false;
    GraphScreen& screen = *opened;
    DefineGraphWindow(screen, 0, 10, screen.w, screen.h);

    GraphPointSet points(std::max(2 * n, kGraphPoints));
    // The unrounded frequencies go in first only so that the largest can be found; the scaled or
    // logarithmic x values replace them below.
    for (int i = 1; i <= n; ++i) points[i].x = points[n + i].x = At(store.frequency, i);
    const FrequencyUnit unit = ChooseFrequencyUnit(FindExtremes(points, 2 * n).largestX);
    screen.xUnit = kFrequencyCaption;
    screen.xLabelScale = unit.divisor;
    const std::vector<double> sampleX = SampleX(store, n, unit.divisor, settings.sweep);
    for (int i = 1; i <= n; ++i)
        points[i].x = points[n + i].x = sampleX[static_cast<std::size_t>(i)];

    const bool toleranceRun = store.tolerancePasses > 1;
    bool first = true;
    for (const ScreenPlan& plan : PlanScreens(settings, store)) {
        if (!first) device.clear();
        first = false;
        // Results made under choices other than the default say so.
        const std::string choices = ChoicesTitle(store.choices);
        SetGraphTitle(screen, choices.empty() ? std::string(plan.title)
                                              : std::string(plan.title) + "- " + choices + " ");
        if (plan.caption) screen.yUnit = plan.caption;
        // Without this reset, a phase screen in degrees would inherit the scale of the impedance
        // magnitude screen before it, and its labels might be multiplied by 1000.
        screen.yLabelScale = 1;
        const LimitPair& series = store.*plan.series;

        switch (plan.loading) {
        case Loading::Plain:
            LoadCurves(points, n, series);
            PlotGraph(screen, points, n, toleranceRun);
            break;
        case Loading::Impedance:
            screen.yLabelScale = 1 / LoadImpedanceCurves(points, n, series).factor;
            screen.yUnit = kImpedanceCaption;
            PlotGraph(screen, points, n, toleranceRun);
            break;
        case Loading::Delay: {
            // The first sample has no delay; the lower half keeps its x values,
            // so the world still spans every frequency.
            const int delayPoints = n - 1;
            // Sample i + 1 moves to point i, and the lower curve starts right after the n - 1
            // upper points. With n = 5, points 1 to 4 take samples 2 to 5, and points 6 to 8 still
            // hold the x of samples 1 to 3.
            for (int i = 1; i <= delayPoints; ++i) {
                points[i] = {sampleX[static_cast<std::size_t>(i) + 1], At(series.upper, i + 1)};
                points[delayPoints + i].y = At(series.lower, i + 1);
            }
            const ValueUnit delayUnit =
                ChooseDelayUnit(FindExtremes(points, 2 * delayPoints).smallestY);
            screen.yUnit = kDelayCaption;
            screen.yLabelScale = 1 / delayUnit.factor;
            ScaleY(points, 2 * delayPoints, delayUnit.factor);
            PlotGraph(screen, points, delayPoints, toleranceRun);
            // Later screens plot all n samples and load only y values, so the shifted x values
            // must be undone here.
            for (int i = 1; i <= n; ++i) points[i].x = sampleX[static_cast<std::size_t>(i)];
            break;
        }
        }

        const int key = showScreenAndReadKey();
        // The copy is taken before the next pass clears the screen. After it the sequence moves
        // on, unless the same key also stops it.
        if (IsHardCopyKey(key)) printHardCopy(PrintGraphHardCopy(device, screen.colours));
        if (key == kStopGraphsKey) break;
    }
    device.leave();
    return true;
}

} // namespace nodlux
