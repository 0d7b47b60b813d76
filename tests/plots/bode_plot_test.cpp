/*
 * Checks how a stored run becomes a Plot and then a Drawing or an SVG: where curves and bands
 * break, which values are plotted, and what titles and notes say. WrappingRun and StraddlingRun
 * build small stores by hand, so the expected pieces can be counted from their values. BuildPlot
 * turns a store and a request into panels with points in data units, and DrawPlot lays these out
 * in pixels, with one path for each unbroken stretch. Most tests therefore check the points first
 * and then count or inspect the paths. The last test covers the reader of panel lists.
 */
#include "plots/bode_plot.h"
#include "plots/plot_drawing.h"
#include "plots/plot_svg.h"
#include "support/svg_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// A run of one pass over 100 Hz to 10 kHz whose phase passes -180 degrees.
ResultStore WrappingRun() {
    ResultStore store;
    store.pointCount = 5;
    // The step from -170 to 170 is a wrap: the phase really falls by 20 degrees, to -190.
    const double phases[] = {-150, -170, 170, 150, 130};
    for (int k = 1; k <= 5; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Two points to a decade: 100, 316, 1000, 3162 and 10000 Hz.
        store.frequency[i] = 100 * std::pow(10.0, (k - 1) / 2.0);
        // With a single pass the upper and lower limits are the same value.
        store.magnitude.upper[i] = store.magnitude.lower[i] = -static_cast<double>(k);
        store.phase.upper[i] = store.phase.lower[i] = phases[k - 1];
        // The store keeps the slope with its sign, so a falling phase gives negative numbers, and
        // 0 at the first point, which has no slope.
        store.delay.upper[i] = store.delay.lower[i] = k == 1 ? 0 : -1e-3 * k;
    }
    // Point 4 has no usable magnitude, which must leave a gap in the gain curve only.
    store.magnitude.upper[4] = store.magnitude.lower[4] = kOverflowMarker;
    store.resultsAvailable = true;
    return store;
}

// Counts the paths of one role. As a broken curve is drawn as several paths, this gives the number
// of its pieces.
int Drawn(const Drawing& drawing, DrawnRole role) {
    int count = 0;
    for (const DrawnItem& item : drawing.items)
        if (const auto* path = std::get_if<DrawnPath>(&item)) count += path->role == role;
    return count;
}

TEST(BodePlot, WrappedPhaseBreaksAtTheJumpAndUnwrappedRunsOn) {
    const ResultStore run = WrappingRun();
    const struct {
        bool unwrap;
        std::vector<double> phases;
        // Wrapped, the curve falls into points 1 to 2 and 3 to 5. Unwrapped, 360 is taken off from
        // point 3 on, 170 - 360 = -190, and one piece is left.
        int pieces;
    } cases[] = {
        {false, {-150, -170, 170, 150, 130}, 2},
        {true, {-150, -170, -190, -210, -230}, 1},
    };
    for (const auto& c : cases) {
        PlotRequest request;
        request.panels = {"phase"};
        request.unwrapPhase = c.unwrap;
        // The nullptr is the place of the nominal run, which a plot may go without.
        const Plot plot = BuildPlot(request, {run, nullptr, "Wraps", SweepKind::Logarithmic, ""});
        ASSERT_EQ(plot.panels.size(), 1u);
        const std::vector<PlotPoint>& points = plot.panels[0].curves.at(0).points;
        ASSERT_EQ(points.size(), c.phases.size());
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_DOUBLE_EQ(points[i].y, c.phases[i]);
        // The axis has to follow the unwrapped phase down to -230, beyond the usual -180.
        EXPECT_LE(plot.panels[0].y.ticks.low, *std::min_element(c.phases.begin(), c.phases.end()));
        EXPECT_EQ(Drawn(DrawPlot(plot, 800, 500), DrawnRole::Curve), c.pieces) << c.unwrap;
    }
}

// A tolerance run whose passes wrap across +-180 degrees one by one: at the
// middle points some have wrapped and some not, so the upper limit is near
// +180 and the lower near -180 although the spread is a few degrees.
ResultStore StraddlingRun() {
    ResultStore store;
    store.pointCount = 6;
    store.tolerancePasses = 50;
    // At points 3 and 4 the limits lie on opposite sides of the wrap: 179 and -178 are 357 apart
    // as numbers but only 3 degrees apart as angles, and 178 and -176 only 6.
    const double upper[] = {160, 175, 179, 178, -170, -160};
    const double lower[] = {150, 165, -178, -176, -178, -170};
    for (int k = 1; k <= 6; ++k) {
        const auto i = static_cast<std::size_t>(k);
        store.frequency[i] = 1e6 * std::pow(10.0, (k - 1) / 5.0);
        store.magnitude.upper[i] = store.magnitude.lower[i] = -static_cast<double>(k);
        store.phase.upper[i] = upper[k - 1];
        store.phase.lower[i] = lower[k - 1];
    }
    store.resultsAvailable = true;
    return store;
}

// The points of an SVG path's d attribute ("M x,y L x,y ... Z").
std::vector<DrawnPoint> PathPoints(const std::string& d) {
    // Letters and commas become blanks, so the stream yields plain pairs of numbers until it runs
    // out. Where one subpath ends and the next begins is lost, and only the commands M, L and Z
    // are understood.
    std::string text = d;
    std::replace_if(
        text.begin(), text.end(),
        [](char ch) { return ch == 'M' || ch == 'L' || ch == 'Z' || ch == ','; }, ' ');
    std::istringstream in(text);
    std::vector<DrawnPoint> points;
    DrawnPoint p;
    while (in >> p.x >> p.y) points.push_back(p);
    return points;
}

TEST(BodePlot, ABandWhoseLimitsStraddleTheWrapBreaksThereAndNeverFillsAcrossIt) {
    PlotRequest request;
    request.panels = {"phase"};
    const ResultStore run = StraddlingRun();
    // The same store serves as the nominal run too.
    const Plot plot = BuildPlot(request, {run, &run, "Wraps", SweepKind::Logarithmic, ""});
    const Drawing drawing = DrawPlot(plot, 1000, 625);
    const PanelFrame& frame = drawing.panels.at(0);
    // Turns a height in pixels back into degrees, so the band can be judged in the units of the
    // phase whatever range the axis chose.
    const double degreesPerPixel =
        (plot.panels[0].y.ticks.high - plot.panels[0].y.ticks.low) / (frame.bottom - frame.top);
    const testing::ParsedSvg svg = testing::ParseSvg(PlotSvg(drawing, 160));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    int bands = 0;
    for (const testing::Element& element : svg.elements) {
        const auto kind = element.attributes.find("class");
        // Elements without a class are passed over before kind is used.
        if (element.name != "path" || kind == element.attributes.end()) continue;
        const auto label = element.attributes.find("data-label");
        const std::string name = label == element.attributes.end() ? "" : label->second;
        const std::vector<DrawnPoint> points = PathPoints(element.attributes.at("d"));
        if (kind->second == "band" && name == "tolerance band") {
            ++bands;
            // The band's extent at each of its frequencies.
            std::map<long, std::pair<double, double>> extent;
            for (const DrawnPoint& p : points) {
                // Keyed by x in hundredths of a pixel, so the upper and lower edges meet in one
                // entry despite small differences in the printed numbers. The first point at an x
                // sets both ends of the span, later ones widen it.
                auto [at, added] = extent.try_emplace(std::lround(p.x * 100), p.y, p.y);
                at->second = {std::min(at->second.first, p.y), std::max(at->second.second, p.y)};
            }
            // A band filled across the wrap would span 357 degrees at point 3. The true spreads,
            // at most 10 degrees, stay far below the bound.
            for (const auto& [x, span] : extent)
                EXPECT_LE((span.second - span.first) * degreesPerPixel, 180)
                    << "at x " << x / 100.0;
        }
        // No limit line runs from one limit's side of the wrap to the other's.
        if (kind->second != "limit") continue;
        // Points 3 and 4 are the straddling ones, so no limit line may have a vertex at their x;
        // the margin of 0.01 pixel allows for rounding in the SVG text.
        for (const DrawnPoint& p : points) {
            EXPECT_FALSE(std::fabs(p.x - drawing.xOf(run.frequency[3])) < 0.01 ||
                         std::fabs(p.x - drawing.xOf(run.frequency[4])) < 0.01)
                << name << " drawn where the limits straddle the wrap";
        }
    }
    // The stretches on either side of the wrap.
    EXPECT_EQ(bands, 2);
}

TEST(BodePlot, UndefinedValuesBreakTheCurveAndTheGroupDelayIsTheDelaysNegative) {
    const ResultStore run = WrappingRun();
    PlotRequest request;
    request.panels = {"gain", "delay"};
    const Plot plot = BuildPlot(request, {run, nullptr, "", SweepKind::Logarithmic, ""});
    ASSERT_EQ(plot.panels.size(), 2u);
    const auto& gain = plot.panels[0].curves.at(0).points;
    // Index 3 is point 4 of the store, as plotted points count from 0.
    EXPECT_TRUE(std::isnan(gain[3].y)); // the overflow marker
    const auto& delay = plot.panels[1].curves.at(0).points;
    EXPECT_TRUE(std::isnan(delay[0].y)); // no slope at the first point
    // Point 2 is stored as -2e-3 and must be plotted as 2e-3, and so on up to 5e-3.
    for (std::size_t i = 1; i < delay.size(); ++i)
        EXPECT_DOUBLE_EQ(delay[i].y, 1e-3 * static_cast<double>(i + 1));
    EXPECT_EQ(plot.panels[1].y.title, "Group delay (s)");
    // The gain's two stretches; the delay's one.
    EXPECT_EQ(Drawn(DrawPlot(plot, 800, 500), DrawnRole::Curve), 3);
    // An empty description falls back to this title.
    EXPECT_EQ(plot.title, "Circuit");
}

TEST(BodePlot, ShadedRegionsAreDrawnUnderTheCurvesWithTheirLabel) {
    const ResultStore run = WrappingRun();
    PlotRequest request;
    request.panels = {"gain"};
    Plot plot = BuildPlot(request, {run, nullptr, "", SweepKind::Logarithmic, ""});
    // The corners are in data units, hertz and decibels, and are added before DrawPlot, which
    // converts them to pixels.
    plot.panels[0].regions.push_back({"mask", {{100, -2}, {1000, -2}, {1000, -4}, {100, -4}}});
    const Drawing drawing = DrawPlot(plot, 800, 500);
    // The start values make a missing item fail the last check: without a region its index stays
    // past the end, and without a curve the other stays 0.
    std::size_t region = drawing.items.size(), curve = 0;
    for (std::size_t i = 0; i < drawing.items.size(); ++i)
        if (const auto* path = std::get_if<DrawnPath>(&drawing.items[i])) {
            if (path->role == DrawnRole::Region) {
                region = i;
                EXPECT_EQ(path->label, "mask");
                ASSERT_EQ(path->points.size(), 4u);
                EXPECT_TRUE(path->fill.has_value());
                EXPECT_DOUBLE_EQ(path->points[0].x, drawing.xOf(100));
                EXPECT_DOUBLE_EQ(path->points[0].y, PanelY(plot.panels[0], drawing.panels[0], -2));
            }
            if (path->role == DrawnRole::Curve) curve = i;
        }
    EXPECT_LT(region, curve);
}

TEST(BodePlot, TheNotesGiveTheSweepTheChoicesOtherThanTheDefaultsAndTheDate) {
    ResultStore run = WrappingRun();
    const PlotRequest request;
    // Builds the plot anew on each call and captures the run by reference, so changes made to it
    // below show in the next notes.
    const auto notes = [&] {
        return BuildPlot(request,
                         {run, nullptr, "RC\x1b[2J", SweepKind::Logarithmic, "2027-01-03"});
    };
    // With default choices there is no line for them; the date follows the sweep directly.
    EXPECT_EQ(notes().notes, (std::vector<std::string>{
                                 "Sweep 100 Hz to 10 kHz, 5 points, logarithmic", "2027-01-03"}));
    EXPECT_EQ(notes().title, "RC?[2J"); // no control character reaches a file
    run.choices.models = DeviceModels::SinglePole;
    run.tolerancePasses = 3;
    // The passes extend the sweep's line, while the changed model adds a line of its own before
    // the date, naming the tolerance draws as well.
    EXPECT_EQ(notes().notes,
              (std::vector<std::string>{
                  "Sweep 100 Hz to 10 kHz, 5 points, logarithmic; tolerance run of 3 passes",
                  "Single pole, Per point", "2027-01-03"}));
}

TEST(BodePlot, PanelListsAreReadOrRefusedByTheirWord) {
    // The second "gain" is dropped and the order of first mention kept.
    const auto read = ReadPanelList("gain,phase,delay,gain");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(read));
    EXPECT_EQ(std::get<std::vector<std::string>>(read),
              (std::vector<std::string>{"gain", "phase", "delay"}));
    // An empty word between two commas is refused, not skipped, and the result then holds the
    // message instead of the list.
    const auto refused = ReadPanelList("gain,,phase");
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused),
              "\"\" is not a panel: gain, phase, delay, zin, zout, rl or vswr");
}

} // namespace
} // namespace nodlux
