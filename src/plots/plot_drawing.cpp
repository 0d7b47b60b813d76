/*
 * Lays out a plot as a flat list of paths and labels that the renderers draw in order, later items
 * over earlier ones. The layout first fixes the font, the margins and the frames of the panels and
 * the Smith chart, then a painter appends the items to the drawing. The painter maps frequencies
 * through the drawing's first panel frame, so the range and the frames must be stored before any
 * panel is painted. Most distances are multiples of the font size, so the layout scales with it.
 */
#include "plots/plot_drawing.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace nodlux {

namespace {

constexpr Colour kInk{0x20, 0x20, 0x20};
constexpr Colour kFrameColour{0x40, 0x40, 0x40};
constexpr Colour kMajorGrid{0xb4, 0xb4, 0xb4};
constexpr Colour kMinorGrid{0xe2, 0xe2, 0xe2};
// The curve, limit, band and region colours are used both in the panels and for the legend's
// samples, so the two match when a colour changes here.
constexpr Colour kNominal{0x10, 0x3c, 0x8c};
constexpr Colour kLimit{0x4a, 0x86, 0xd0};
constexpr double kLegendRow = 1.6; // the legend's rows apart, in fonts
constexpr Colour kBandFill{0xcf, 0xe0, 0xf6};
constexpr Colour kRegionFill{0xe0, 0x50, 0x40};
// Part of the grid and of any band below stays visible through a region.
constexpr double kRegionOpacity = 0.3;
constexpr Colour kRegionEdge{0xb0, 0x30, 0x28};
constexpr Colour kMarkColour{0xc0, 0x20, 0x20};
constexpr Colour kCursorColour{0x20, 0x90, 0x40};
constexpr Colour kSmithGrid{0xc8, 0xc8, 0xc8};

// Characters of a UTF-8 text, for its width.
double Characters(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "−90°" has 7 bytes but
    // 4 characters.
    return static_cast<double>(std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
    }));
}

// The width of a text at size, characterWidth ems a character.
double TextWidth(const std::string& text, double size, double characterWidth) {
    // An estimate, as no font is measured: 5 characters at size 10 and 0.5 ems take 25. Margins,
    // legend rows and label grounds all rest on it.
    return Characters(text) * size * characterWidth;
}

DrawnPath Line(DrawnRole role, DrawnPoint a, DrawnPoint b, Colour colour, double width,
               double value = 0) {
    DrawnPath path;
    path.role = role;
    // Exactly two points: the ASCII grid of the terminal cells takes only major grid lines of that
    // form.
    path.points = {a, b};
    path.stroke = colour;
    path.width = width;
    path.value = value;
    return path;
}

DrawnLabel Text(DrawnPoint at, std::string text, double size, TextAnchor anchor, std::string kind,
                Colour colour = kInk) {
    DrawnLabel drawn;
    drawn.at = at;
    drawn.text = std::move(text);
    drawn.size = size;
    drawn.anchor = anchor;
    drawn.colour = colour;
    // The kind steers later steps: the terminal cells leave out crowded labels of kind "tick" and
    // no others.
    drawn.kind = std::move(kind);
    return drawn;
}

std::vector<DrawnPoint> CirclePoints(DrawnPoint centre, double radius, int count = 24) {
    std::vector<DrawnPoint> points;
    for (int i = 0; i < count; ++i) {
        // The first point is not repeated at the end, so the mean of the points is the centre,
        // which the terminal cells use to place a mark.
        const double angle = 2 * std::numbers::pi * i / count;
        points.push_back(
            {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return points;
}

bool Jumps(const PlotPoint& a, const PlotPoint& b, double breakJump) {
    // A breakJump of 0 turns breaking off. The jump must be larger than the limit, not equal to
    // it.
    return breakJump > 0 && std::fabs(b.y - a.y) > breakJump;
}

// The runs of a curve between its breaks: undefined values, and jumps of a
// wrapped phase.
std::vector<std::vector<PlotPoint>> Pieces(const std::vector<PlotPoint>& points, double breakJump) {
    std::vector<std::vector<PlotPoint>> pieces(1);
    for (const PlotPoint& p : points) {
        // A new piece starts only when the current one has points, so a row of undefined values
        // makes one break and no empty pieces. With a breakJump of 180, the values 170, 175, -178
        // give {170, 175} and {-178}: the point after a jump opens the next piece.
        if (!pieces.back().empty() &&
            (!std::isfinite(p.y) || Jumps(pieces.back().back(), p, breakJump)))
            pieces.emplace_back();
        if (std::isfinite(p.y)) pieces.back().push_back(p);
    }
    // Only the last piece can be empty, after undefined values at the end or with no points at
    // all; in the latter case the result is empty.
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

// Whether a wrapped phase's limits lie on either side of the wrap at their
// frequency: some passes have wrapped and some not, so the limits stand near
// +180 and -180 and say nothing of the spread between them.
bool Straddles(const PlotPoint& upper, const PlotPoint& lower, double breakJump) {
    // With a breakJump of 180, limits of 179 and -178 differ by 357 and straddle, though the
    // phases are 3 degrees apart.
    return breakJump > 0 && std::fabs(upper.y - lower.y) > breakJump;
}

// The curve as drawn: a limit breaks where a band of the panel straddles the wrap.
std::vector<PlotPoint> DrawnPoints(const PlotPanel& panel, const PlotCurve& curve) {
    // Works on a copy, so the plot keeps its values. The undefined values put in here are what
    // makes Pieces break the line.
    std::vector<PlotPoint> points = curve.points;
    if (curve.role != CurveRole::Limit) return points;
    for (const PlotBand& band : panel.bands)
        for (std::size_t i = 0; i < band.upper.size() && i < band.lower.size(); ++i)
            if (Straddles(band.upper[i], band.lower[i], panel.breakJump))
                for (PlotPoint& p : points)
                    if (p.x == band.upper[i].x) p.y = std::numeric_limits<double>::quiet_NaN();
    return points;
}

// Where a legend entry starts: its x and its row, the first row 0.
struct LegendPlace {
    double x = 0;
    int row = 0;
};

// A mark's label beside its point, on a white ground.
struct MarkLabel {
    // Ground and text are kept apart because the panel paints them at different times, with the
    // curves between them.
    DrawnPoint point;
    DrawnPath ground;
    DrawnLabel text;
};

DrawnPath FrameBox(const PanelFrame& frame) {
    DrawnPath box;
    box.role = DrawnRole::Frame;
    // The first corner is repeated because the box has no fill, and only filled outlines are
    // closed by the terminal cells.
    box.points = {{frame.left, frame.top},
                  {frame.right, frame.top},
                  {frame.right, frame.bottom},
                  {frame.left, frame.bottom},
                  {frame.left, frame.top}};
    box.stroke = kFrameColour;
    box.width = 1.2;
    return box;
}

DrawnPath MarkDot(DrawnPoint centre, double font, const std::string& label) {
    DrawnPath dot;
    dot.role = DrawnRole::Mark;
    // Filled and without a stroke: in terminal cells such a mark becomes a single dot.
    dot.points = CirclePoints(centre, font * 0.3);
    dot.fill = kMarkColour;
    dot.label = label;
    return dot;
}

// The Smith chart's reflection coefficients in the drawing: the unit circle
// on the frame's largest centred circle.
struct SmithMap {
    DrawnPoint centre;
    double radius = 1;

    // A frame of 200 x 100 at the origin gives the centre (100, 50) and the radius 50.
    explicit SmithMap(const PanelFrame& frame)
        : centre{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2},
          radius(std::min(frame.right - frame.left, frame.bottom - frame.top) / 2) {}

    DrawnPoint operator()(std::complex<double> gamma) const {
        // The imaginary part is subtracted because y grows downwards in the drawing, so positive
        // reactance lies in the upper half.
        return {centre.x + radius * gamma.real(), centre.y - radius * gamma.imag()};
    }
};

std::complex<double> GammaOf(std::complex<double> z) {
    // z is relative to the reference impedance: 0 maps to -1, 1 to the centre and large values
    // towards 1. For a real part of 0 or more the result stays in the unit circle; z = -1 would
    // divide by zero, and the grid never asks for it.
    return (z - 1.0) / (z + 1.0);
}

DrawnPath SmithGridPath(std::vector<DrawnPoint> points, double value) {
    DrawnPath grid;
    grid.role = DrawnRole::SmithGrid;
    grid.points = std::move(points);
    grid.stroke = kSmithGrid;
    grid.width = 1;
    grid.value = value;
    return grid;
}

constexpr Colour kSmithLabel{0x70, 0x70, 0x70};

// Constant resistance: z = r + jx over all x, with its value where it meets
// the real axis; the outer one is r = 0.
std::vector<DrawnItem> ResistanceCircles(const SmithMap& map, double font) {
    std::vector<DrawnItem> items;
    for (const double r : {0.0, 0.2, 0.5, 1.0, 2.0, 5.0}) {
        std::vector<DrawnPoint> points;
        for (int i = -180; i <= 180; ++i) {
            // Dividing by 181 keeps the angle short of 90 degrees, where the tangent has no finite
            // value. The factor 1 + r spaces the points evenly around each circle, about one
            // degree apart, whatever its size.
            const double x = std::tan(i / 181.0 * std::numbers::pi / 2) * (1 + r);
            points.push_back(map(GammaOf({r, x})));
        }
        // Reactance reaches this point only at infinity, so it is added by hand to finish the
        // circle.
        points.push_back(map({1, 0}));
        items.emplace_back(SmithGridPath(std::move(points), r));
        // The circle for 0 is the rim itself and has no label. For r = 2 the label stands just
        // right of gamma = 1/3.
        if (r > 0)
            items.emplace_back(
                Text({map(GammaOf({r, 0})).x + font * 0.15, map.centre.y - font * 0.25},
                     DecimalLabel(r, 1), font * 0.75, TextAnchor::Start, "smith", kSmithLabel));
    }
    return items;
}

// Constant reactance: z = r + jx over r from 0 outward, with its value at
// the rim.
std::vector<DrawnItem> ReactanceArcs(const SmithMap& map, double font) {
    std::vector<DrawnItem> items;
    for (const double magnitude : {0.2, 0.5, 1.0, 2.0, 5.0})
        for (const double x : {magnitude, -magnitude}) {
            std::vector<DrawnPoint> points;
            for (int i = 0; i < 120; ++i) {
                // The angle runs from 0 to 89.25 degrees, so r starts at the rim and stays finite.
                // Scaling by the reactance's size spreads the points along large and small arcs
                // alike.
                const double r = std::tan(i / 120.0 * std::numbers::pi / 2) * std::fabs(x);
                points.push_back(map(GammaOf({r, x})));
            }
            points.push_back(map({1, 0}));
            items.emplace_back(SmithGridPath(std::move(points), x));
            const DrawnPoint rim = map(GammaOf({0, x}));
            // Labels stand outside the circle: for j0.5, gamma is -0.6 + 0.8j, so the text ends
            // left of the rim, and for j2 it is 0.6 + 0.8j, so it starts right of it. Those of
            // positive reactance are raised, the others lowered.
            const double outward = rim.x >= map.centre.x ? 1 : -1;
            items.emplace_back(
                Text({rim.x + outward * font * 0.3, rim.y + (x > 0 ? -font * 0.2 : font * 0.8)},
                     (x < 0 ? "−j" : "j") + DecimalLabel(magnitude, 1), font * 0.75,
                     outward > 0 ? TextAnchor::Start : TextAnchor::End, "smith", kSmithLabel));
        }
    return items;
}

// Markers at the chart's marks, in order; a label that would cover one
// placed before it is left out.
std::vector<DrawnItem> SmithMarkers(const SmithChart& chart, const SmithMap& map, double font,
                                    double characterWidth) {
    std::vector<DrawnItem> items;
    std::vector<DrawnPoint> placed;
    for (const SmithPoint& mark : chart.marks) {
        const DrawnPoint p = map(mark.gamma);
        const std::string label = EngineeringLabel(mark.frequency, "Hz");
        // The dot is added before the test below, so a mark whose label is left out still shows.
        items.emplace_back(MarkDot(p, font, label));
        const DrawnPoint at{p.x + font * 0.5, p.y - font * 0.4};
        const double width = TextWidth(label, font * 0.8, characterWidth);
        // Compares the starting points of the labels. With font 10 and 0.5 ems, a label of 5
        // characters is 20 wide and is dropped if an earlier one starts within 23 across and 10
        // down. Dropped labels are not recorded and block nothing.
        if (std::any_of(placed.begin(), placed.end(), [&](const DrawnPoint& other) {
                return std::fabs(other.x - at.x) < width + font * 0.3 &&
                       std::fabs(other.y - at.y) < font;
            }))
            continue;
        placed.push_back(at);
        items.emplace_back(Text(at, label, font * 0.8, TextAnchor::Start, "mark", kMarkColour));
    }
    return items;
}

// Appends items to a drawing it does not own, so plot and drawing must outlive it. The order of
// the calls is the order of painting. It reads the drawing as well: the panels' frames must be in
// place before a panel is painted, because positions along the frequency axis come from the first
// one.
class Painter {
  public:
    Painter(const Plot& plot, Drawing& drawing, double characterWidth)
        : plot_(plot), drawing_(drawing), characterWidth_(characterWidth) {}

    double textWidth(const std::string& text, double size) const {
        return TextWidth(text, size, characterWidth_);
    }

    void path(DrawnPath path) { drawing_.items.emplace_back(std::move(path)); }
    void text(DrawnLabel text) { drawing_.items.emplace_back(std::move(text)); }
    void add(std::vector<DrawnItem> items) {
        for (DrawnItem& item : items) drawing_.items.push_back(std::move(item));
    }

    void panel(const PlotPanel& panel, const PanelFrame& frame, double font, bool bottom,
               std::optional<double> cursor);
    void smith(const SmithChart& chart, const PanelFrame& frame, double font);
    std::vector<LegendPlace> legendPlaces(double left, double right, double font) const;
    void legend(const std::vector<LegendPlace>& places, double y, double font);

  private:
    DrawnPoint at(const PlotPanel& panel, const PanelFrame& frame, const PlotPoint& p) const {
        // x comes from the first panel's frame and y from the given one, which works because the
        // panels share their left and right edges. Neither is limited to the frame.
        return {drawing_.xOf(p.x), PanelY(panel, frame, p.y)};
    }

    std::vector<DrawnItem> grid(const PlotPanel& panel, const PanelFrame& frame, double font,
                                bool bottom) const;
    DrawnPath region(const PlotPanel& panel, const PanelFrame& frame,
                     const ShadedRegion& region) const;
    std::vector<DrawnPath> band(const PlotPanel& panel, const PanelFrame& frame,
                                const PlotBand& band) const;
    std::vector<MarkLabel> markLabels(const PlotPanel& panel, const PanelFrame& frame,
                                      double font) const;
    std::vector<DrawnPath> curves(const PlotPanel& panel, const PanelFrame& frame) const;
    DrawnLabel title(const PlotPanel& panel, const PanelFrame& frame, double font) const;

    const Plot& plot_;
    Drawing& drawing_;
    double characterWidth_;
};

// The grid lines of both axes with their tick labels; the frequency's labels
// under the bottom panel only.
std::vector<DrawnItem> Painter::grid(const PlotPanel& panel, const PanelFrame& frame, double font,
                                     bool bottom) const {
    std::vector<DrawnItem> items;
    // The vertical lines go in before the horizontal ones; the ASCII cells show the earlier line
    // where two cross.
    for (const Tick& tick : plot_.frequency.ticks.ticks) {
        const double x = drawing_.xOf(tick.value);
        items.emplace_back(Line(tick.major ? DrawnRole::GridMajor : DrawnRole::GridMinor,
                                {x, frame.top}, {x, frame.bottom},
                                tick.major ? kMajorGrid : kMinorGrid, tick.major ? 1.2 : 1,
                                tick.value));
        // The panels share one frequency axis, so its numbers appear once. Minor ticks may come
        // without a label.
        if (bottom && !tick.label.empty())
            items.emplace_back(
                Text({x, frame.bottom + font * 1.3}, tick.label, font, TextAnchor::Middle, "tick"));
    }
    for (const Tick& tick : panel.y.ticks.ticks) {
        const double y = PanelY(panel, frame, tick.value);
        items.emplace_back(Line(DrawnRole::GridMajor, {frame.left, y}, {frame.right, y}, kMajorGrid,
                                1.2, tick.value));
        // The text ends left of the frame, and the shift of 0.35 fonts puts the middle of the
        // digits, not their baseline, on the line.
        items.emplace_back(Text({frame.left - font * 0.4, y + font * 0.35}, tick.label, font,
                                TextAnchor::End, "tick"));
    }
    return items;
}

DrawnPath Painter::region(const PlotPanel& panel, const PanelFrame& frame,
                          const ShadedRegion& region) const {
    DrawnPath shape;
    shape.role = DrawnRole::Region;
    shape.fill = kRegionFill;
    shape.fillOpacity = kRegionOpacity;
    // Its edges drawn, so that a narrow window between two regions shows.
    shape.stroke = kRegionEdge;
    shape.width = 1;
    shape.label = region.label;
    // The outline is not closed here; the fill marks it as a closed shape.
    for (const PlotPoint& p : region.outline) shape.points.push_back(at(panel, frame, p));
    return shape;
}

// One shape per stretch where both limits are defined and on the same side
// of a phase's wrap.
std::vector<DrawnPath> Painter::band(const PlotPanel& panel, const PanelFrame& frame,
                                     const PlotBand& band) const {
    std::vector<DrawnPath> shapes;
    std::vector<PlotPoint> upper, lower;
    const auto flush = [&] {
        // Limits defined at a single frequency enclose no area and give no shape.
        if (upper.size() >= 2) {
            DrawnPath shape;
            shape.role = DrawnRole::Band;
            shape.fill = kBandFill;
            shape.label = band.label;
            for (const PlotPoint& p : upper) shape.points.push_back(at(panel, frame, p));
            // The lower limit is followed backwards so that the outline runs around the band: u0,
            // u1, l1, l0. In forward order its sides would cross.
            for (auto p = lower.rbegin(); p != lower.rend(); ++p)
                shape.points.push_back(at(panel, frame, *p));
            shapes.push_back(std::move(shape));
        }
        upper.clear();
        lower.clear();
    };
    for (std::size_t i = 0; i < band.upper.size() && i < band.lower.size(); ++i) {
        if (std::isfinite(band.upper[i].y) && std::isfinite(band.lower[i].y) &&
            !Straddles(band.upper[i], band.lower[i], panel.breakJump)) {
            // A jump of either limit ends the stretch before the new point is added, so that point
            // opens the next one. Both lists grow and empty together, so checking one for points
            // is enough.
            if (!upper.empty() && (Jumps(upper.back(), band.upper[i], panel.breakJump) ||
                                   Jumps(lower.back(), band.lower[i], panel.breakJump)))
                flush();
            upper.push_back(band.upper[i]);
            lower.push_back(band.lower[i]);
        } else {
            flush();
        }
    }
    // The last stretch has no break after it to close it.
    flush();
    return shapes;
}

// Each mark's label beside its point: above it unless that leaves the
// panel, to the right unless the mark asks for the left or the right has
// no room.
std::vector<MarkLabel> Painter::markLabels(const PlotPanel& panel, const PanelFrame& frame,
                                           double font) const {
    std::vector<MarkLabel> labels;
    for (const PlotMark& mark : panel.marks) {
        const DrawnPoint p = at(panel, frame, mark.at);
        const double size = font * 0.9;
        const double width = textWidth(mark.label, size);
        // With font 10, a right edge at 300, a point at 280 and a label 36 wide, the label would
        // reach 323, past 297, so it goes left. A wish for the left counts only if the label fits
        // there.
        const bool leftOf =
            (mark.labelLeft && p.x - font * 0.7 - width > frame.left + font * 0.3) ||
            p.x + font * 0.7 + width > frame.right - font * 0.3;
        double y = p.y - font * 0.7;
        // With font 10 and the frame's top at 46, a point at 55 has its label's baseline at 48;
        // its top would be 39, above the limit of 48, so the baseline moves below the point, to
        // 70.
        if (y - size < frame.top + font * 0.2) y = p.y + font * 1.5;
        const double x = leftOf ? p.x - font * 0.7 : p.x + font * 0.7;
        // The ground needs the text's left edge whichever side it is anchored on.
        const double x0 = leftOf ? x - width : x;
        DrawnPath ground;
        ground.role = DrawnRole::Text;
        ground.fill = Colour{0xff, 0xff, 0xff};
        ground.points = {{x0 - font * 0.2, y - size * 0.95},
                         {x0 + width + font * 0.2, y - size * 0.95},
                         {x0 + width + font * 0.2, y + size * 0.3},
                         {x0 - font * 0.2, y + size * 0.3}};
        labels.push_back({p, std::move(ground),
                          Text({x, y}, mark.label, size,
                               leftOf ? TextAnchor::End : TextAnchor::Start, "mark", kMarkColour)});
    }
    return labels;
}

// The limits first, the nominal (or single) curve over them.
std::vector<DrawnPath> Painter::curves(const PlotPanel& panel, const PanelFrame& frame) const {
    std::vector<DrawnPath> lines;
    for (const bool limits : {true, false})
        for (const PlotCurve& curve : panel.curves) {
            // Two passes over the same curves, so the order in which the plot lists them does not
            // decide which is on top.
            if ((curve.role == CurveRole::Limit) != limits) continue;
            for (const auto& piece : Pieces(DrawnPoints(panel, curve), panel.breakJump)) {
                DrawnPath line;
                line.role = limits ? DrawnRole::LimitCurve : DrawnRole::Curve;
                line.stroke = limits ? kLimit : kNominal;
                line.width = limits ? 1.5 : 2.5;
                line.label = curve.label;
                for (const PlotPoint& p : piece) line.points.push_back(at(panel, frame, p));
                // A lone point between two breaks is doubled, since a line is drawn between pairs
                // of points and one point would leave nothing.
                if (line.points.size() == 1) line.points.push_back(line.points.front());
                lines.push_back(std::move(line));
            }
        }
    return lines;
}

// The panel's axis title, read upward; a title longer than a short panel
// is set smaller.
DrawnLabel Painter::title(const PlotPanel& panel, const PanelFrame& frame, double font) const {
    // The width at size 1 is the title's length in ems: 20 characters at 0.5 are 10 ems, so a
    // panel 80 high sets it at size 8 when the font is 10. The lower bound of 1 keeps an empty
    // title from dividing by zero.
    const double titleSize =
        std::min(font, (frame.bottom - frame.top) / std::max(1.0, textWidth(panel.y.title, 1)));
    DrawnLabel title = Text({font * 1.8, (frame.top + frame.bottom) / 2}, panel.y.title, titleSize,
                            TextAnchor::Middle, "axis");
    title.vertical = true;
    // Terminal cells cannot shrink a text, so they cut the title to this room instead.
    title.room = frame.bottom - frame.top;
    return title;
}

void Painter::panel(const PlotPanel& panel, const PanelFrame& frame, double font, bool bottom,
                    std::optional<double> cursor) {
    add(grid(panel, frame, font, bottom));
    // The frame under the bands, regions and curves, so that a curve along an edge shows.
    path(FrameBox(frame));
    for (const PlotBand& shaded : panel.bands)
        for (DrawnPath& shape : band(panel, frame, shaded)) path(std::move(shape));
    for (const ShadedRegion& shaded : panel.regions) path(region(panel, frame, shaded));
    // The marks' labels on their white ground over the grid but under the
    // curves, their dots and texts over the curves.
    const std::vector<MarkLabel> labels = markLabels(panel, frame, font);
    for (const MarkLabel& label : labels) path(label.ground);
    for (DrawnPath& line : curves(panel, frame)) path(std::move(line));
    for (const MarkLabel& label : labels) {
        path(MarkDot(label.point, font, label.text.text));
        text(label.text);
    }
    // The cursor runs over the curves and marks, through the full height of each panel, at the
    // same x in all of them.
    if (cursor) {
        const double x = drawing_.xOf(*cursor);
        path(Line(DrawnRole::Cursor, {x, frame.top}, {x, frame.bottom}, kCursorColour, 1.5,
                  *cursor));
    }
    text(title(panel, frame, font));
}

void Painter::smith(const SmithChart& chart, const PanelFrame& frame, double font) {
    const SmithMap map(frame);
    add(ResistanceCircles(map, font));
    add(ReactanceArcs(map, font));
    // The real axis, where reactance is 0, completes the grid as a straight line across the
    // circle.
    path(SmithGridPath({map({-1, 0}), map({1, 0})}, 0));
    text(Text({map.centre.x, frame.top - font * 0.9}, chart.title, font, TextAnchor::Middle,
              "axis"));
    DrawnPath locus;
    locus.role = DrawnRole::SmithLocus;
    locus.stroke = kNominal;
    locus.width = 2.5;
    locus.label = "locus";
    for (const SmithPoint& p : chart.locus) locus.points.push_back(map(p.gamma));
    // A locus of one point is doubled so that it still forms a line; an empty one adds no path.
    if (locus.points.size() == 1) locus.points.push_back(locus.points.front());
    if (!locus.points.empty()) path(std::move(locus));
    add(SmithMarkers(chart, map, font, characterWidth_));
}

// The entries side by side from left, a gap between them; one that would
// pass right starts a new row.
std::vector<LegendPlace> Painter::legendPlaces(double left, double right, double font) const {
    std::vector<LegendPlace> places;
    double x = left;
    int row = 0;
    for (const LegendEntry& entry : plot_.legend) {
        // 2.6 fonts are the sample of 2.2 and the space of 0.4 that legend() draws before the
        // text. The 3.8 below adds a gap of 1.2 after it, so these numbers must change together.
        const double end = x + font * 2.6 + textWidth(entry.label, font);
        // The first entry of a row stays there even if it is too wide; otherwise it would move
        // down without end or leave an empty row.
        if (x > left && end > right) {
            x = left;
            ++row;
        }
        places.push_back({x, row});
        x += font * 3.8 + textWidth(entry.label, font);
    }
    return places;
}

// The entries at their places, the last row's baseline at y.
void Painter::legend(const std::vector<LegendPlace>& places, double bottomY, double font) {
    const int rows = places.empty() ? 0 : places.back().row + 1;
    for (std::size_t i = 0; i < plot_.legend.size() && i < places.size(); ++i) {
        const LegendEntry& entry = plot_.legend[i];
        const double x = places[i].x;
        // Rows are counted up from the bottom: with font 10, two rows and a bottomY of 200, row 0
        // stands at 184 and row 1 at 200.
        const double y = bottomY - kLegendRow * font * (rows - 1 - places[i].row);
        const double sample = font * 2.2;
        if (entry.symbol == LegendSymbol::Fill || entry.symbol == LegendSymbol::Region) {
            const bool region = entry.symbol == LegendSymbol::Region;
            DrawnPath swatch;
            swatch.role = region ? DrawnRole::Region : DrawnRole::Band;
            swatch.fill = region ? kRegionFill : kBandFill;
            // The swatch has the same role, fill and opacity as the shape it explains, so
            // renderers that go by role treat both alike.
            swatch.fillOpacity = region ? kRegionOpacity : 1;
            swatch.label = entry.label;
            swatch.points = {{x, y - font * 0.7},
                             {x + sample, y - font * 0.7},
                             {x + sample, y + font * 0.1},
                             {x, y + font * 0.1}};
            path(std::move(swatch));
        } else {
            const bool limit = entry.symbol == LegendSymbol::LimitLine;
            DrawnPath line =
                Line(limit ? DrawnRole::LimitCurve : DrawnRole::Curve, {x, y - font * 0.3},
                     {x + sample, y - font * 0.3}, limit ? kLimit : kNominal, limit ? 1.5 : 2.5);
            line.label = entry.label;
            path(std::move(line));
        }
        text(Text({x + sample + font * 0.4, y}, entry.label, font, TextAnchor::Start, "legend"));
    }
}

} // namespace

double Drawing::xOf(double frequency) const {
    if (panels.empty()) return 0;
    const PanelFrame& frame = panels.front();
    // On a logarithmic axis from 10 to 1000, a frequency of 100 gives t = 0.5, the middle of the
    // frame. Frequencies outside the range land outside the frame. Without panels there is no
    // axis, and the result is 0.
    const double t = scale == AxisScale::Logarithmic
                         ? std::log(frequency / low) / std::log(high / low)
                         : (frequency - low) / (high - low);
    return frame.left + t * (frame.right - frame.left);
}

double Drawing::frequencyAt(double x) const {
    if (panels.empty()) return low;
    const PanelFrame& frame = panels.front();
    // The inverse of xOf, with the same frame and range; a change to one needs the same change in
    // the other.
    const double t = (x - frame.left) / (frame.right - frame.left);
    return scale == AxisScale::Logarithmic ? low * std::pow(high / low, t) : low + t * (high - low);
}

double PanelY(const PlotPanel& panel, const PanelFrame& frame, double value) {
    const double low = panel.y.ticks.low, high = panel.y.ticks.high;
    // A range without height puts its values in the middle instead of dividing by zero. For a
    // range of -20 to 20 in a frame from 50 to 250, the value 10 gives t = 0.75 and y = 100.
    const double t = high > low ? (value - low) / (high - low) : 0.5;
    return frame.bottom - t * (frame.bottom - frame.top);
}

Drawing DrawPlot(const Plot& plot, double width, double height, std::optional<double> cursor,
                 const PlotMetrics& metrics) {
    Drawing drawing;
    // The smallest size also replaces the arguments, so the margins below are worked out from the
    // size that the drawing reports.
    drawing.width = width = std::max(width, 40.0);
    drawing.height = height = std::max(height, 30.0);
    drawing.scale = plot.frequency.scale;
    drawing.low = plot.frequency.ticks.low;
    // An empty frequency range is widened to a decade, as xOf divides by its extent.
    drawing.high =
        plot.frequency.ticks.high > drawing.low ? plot.frequency.ticks.high : drawing.low * 10;
    Painter painter(plot, drawing, metrics.characterWidth);
    // A font given by the caller is used as it is; terminal cells do this to make a text one cell
    // high. Otherwise 800 x 600 gives min(500, 600) / 50 = 10.
    const double font =
        metrics.font > 0 ? metrics.font : std::clamp(std::min(width / 1.6, height) / 50, 7.0, 28.0);

    painter.text(Text({font, font * 1.6}, plot.title, font * 1.35, TextAnchor::Start, "title"));
    std::string notes;
    for (const std::string& note : plot.notes) notes += (notes.empty() ? "" : "  ·  ") + note;
    painter.text(
        Text({font, font * 3.0}, notes, font * 0.8, TextAnchor::Start, "note", {0x55, 0x55, 0x55}));

    double widest = 0;
    for (const PlotPanel& panel : plot.panels)
        for (const Tick& tick : panel.y.ticks.ticks)
            widest = std::max(widest, painter.textWidth(tick.label, font));
    const double top = font * 4.6;
    // The left margin holds the vertical title and the widest tick label of all panels, so that
    // their frames line up. With font 10 and labels 20 wide it is 64.
    const double left = plot.panels.empty() ? font : std::max(widest, font * 2) + font * 4.4;
    // The legend is placed before the panels because its number of rows decides where they end;
    // the same places are used again when it is drawn.
    const std::vector<LegendPlace> legend = painter.legendPlaces(left, width - font * 0.5, font);
    const int legendRows = legend.empty() ? 0 : legend.back().row + 1;
    // With font 10, a height of 600 and two legend rows, the panels end at 600 - 70 = 530; without
    // a legend they end at 564.
    const double bottom =
        height - font * (plot.legend.empty() ? 3.6 : 5.4 + kLegendRow * (legendRows - 1));
    double right = width - font * 1.5;
    if (plot.smith) {
        // The chart to the right of the panels, or alone.
        const double side =
            std::min(bottom - top - font * 1.5,
                     plot.panels.empty() ? width - 2 * font : (width - left) * 0.42);
        const double chartRight = width - font * 2.5;
        PanelFrame frame{chartRight - side, top + font * 1.5, chartRight, top + font * 1.5 + side};
        if (plot.panels.empty()) {
            frame.left = (width - side) / 2;
            frame.right = frame.left + side;
        }
        drawing.smith = frame;
        // Moves the panels' right edge, so it must come before their frames are made. The 4 fonts
        // leave room for the labels left of the circle.
        right = frame.left - font * 4;
    }
    if (!plot.panels.empty()) {
        const double gap = font * 1.8;
        const double count = static_cast<double>(plot.panels.size());
        // Two panels between 46 and 530 with a gap of 18 are 233 high each; the second starts at
        // 297.
        const double each = (bottom - top - gap * (count - 1)) / count;
        for (std::size_t i = 0; i < plot.panels.size(); ++i) {
            const double panelTop = top + static_cast<double>(i) * (each + gap);
            // The frames are all stored before painting starts: without the first of them xOf
            // would return 0 for each frequency.
            drawing.panels.push_back({left, panelTop, right, panelTop + each});
        }
        for (std::size_t i = 0; i < plot.panels.size(); ++i)
            painter.panel(plot.panels[i], drawing.panels[i], font, i + 1 == plot.panels.size(),
                          cursor);
        painter.text(Text({(left + right) / 2, bottom + font * 2.7}, plot.frequency.title, font,
                          TextAnchor::Middle, "axis"));
    }
    if (plot.smith) painter.smith(*plot.smith, *drawing.smith, font);
    if (!plot.legend.empty()) painter.legend(legend, height - font * 1.2, font);
    return drawing;
}

} // namespace nodlux
