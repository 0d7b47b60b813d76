/*
 * Prepares a graphics screen for a graph: colours, window, world limits, frame, axes and tick
 * labels. OpenGraphics comes first and yields the GraphScreen that the drawing functions share.
 * The window is defined next, then the title, because defining a window clears it. FitWorld takes
 * the value ranges from the curve points, and DrawAxes draws the frame and leaves in the screen
 * the mapping that MapX and MapY need for plotting.
 */
#include "graphs/graph_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nodlux {

namespace {

constexpr int kAxisLeft = 48;     // x of the y axis
constexpr int kAxisTop = 26;      // top of the y axis
constexpr int kYTickSpacing = 7;  // pixels between y ticks, before spare pixels
constexpr int kXTickSpacing = 30; // at least this many pixels between x ticks

// Pixel steps of n ticks over span pixels, base pixels each; the spare pixels
// are spread by an accumulator that starts one share below zero, so the first
// step takes one. Kept in integers (a counts in units of 1/n) to be exact.
std::vector<int> SpreadSteps(int span, int n, int base, bool spareAtStartWhenEven) {
    std::vector<int> steps;
    // Example: span 23 with n 3 and base 7 leaves 2 spare pixels. The accumulator goes -2, 0 (take
    // one, now -3), -1, 1 (take one), giving steps 8, 7, 8, which add up to 23.
    const int spare = span - base * n;
    int a = -spare; // a / n is the accumulator
    for (int i = 1; i <= n; ++i) {
        a += spare;
        int extra = 0;
        // With no spare pixels the accumulator sits at 0 from the start, so the flag decides. When
        // it is set the first step gets one extra pixel and the steps add up to span + 1; when it
        // is clear they add up to span.
        if (a >= 0 && (spare > 0 || spareAtStartWhenEven)) {
            a -= n;
            extra = 1;
        }
        steps.push_back(base + extra);
    }
    return steps;
}

int Clamp16(double value) {
    // The limits are tested before the cast, because converting a double that does not fit an int
    // is undefined.
    if (!(value <= 32767.0)) return 32767; // also a value that is not a number
    if (value < -32767.0) return -32767;
    return static_cast<int>(value); // truncation towards zero
}

} // namespace

GraphColours ChooseGraphColours(bool colourScreen) {
    if (colourScreen) return GraphColours{};
    GraphColours mono;
    mono.colourScreen = false;
    mono.background = 0;
    mono.headerBar = 15;
    // Colour 0 lets the title stand out from the header bar, which is drawn in 15.
    mono.title = 0;
    mono.border = 15;
    mono.axes = 15;
    mono.tickLabels = 15;
    mono.singleCurve = 15;
    mono.upperCurve = 15;
    mono.lowerCurve = 15;
    return mono;
}

bool ProbeGraphics(GraphicsDevice& device) {
    if (!device.enter()) return false;
    device.leave();
    return true;
}

// On success the device stays entered, and leaving it is up to the caller; on failure there is
// nothing to leave.
std::optional<GraphScreen> OpenGraphics(GraphicsDevice& device, SweepKind sweep) {
    if (!device.enter()) return std::nullopt;
    GraphScreen screen(device);
    // These are the largest coordinates, not the sizes: a screen 640 pixels wide gives w = 639 and
    // c = 79 columns of 8 pixels.
    screen.w = device.maxX();
    screen.h = device.maxY();
    screen.c = screen.w / 8;
    screen.colours = ChooseGraphColours(device.maxColour() >= 15);
    if (screen.colours.colourScreen) device.setBackground(screen.colours.background);
    device.selectSmallFont(4);
    screen.sweep = sweep;
    return screen;
}

// Takes pixels but stores x in columns of 8 pixels and y in pixels. With w = 639 and c = 79, px1 =
// 48 gives 5.93 and is cut to column 5, while px2 = 631 gives 78.01 and is rounded to column 78.
// The 0.001 keeps a quotient that falls just short of a whole number from losing one.
void DefineGraphWindow(GraphScreen& screen, int px1, int py1, int px2, int py2) {
    const double w = screen.w, h = screen.h, c = screen.c;
    const GraphWindow candidate{
        static_cast<int>(std::trunc(c * px1 / w + 0.001)),
        static_cast<int>(std::trunc(h * (py1 / h) + 0.001)),
        static_cast<int>(std::trunc(c * px2 / w + 0.5)),
        static_cast<int>(std::trunc(h * (py2 / h) + 0.5)),
    };
    // A window with corners out of order or beyond the limits is ignored and the former one stays
    // in force. The title is cleared in both cases.
    if (0 <= candidate.x1 && candidate.x1 <= candidate.x2 && candidate.x2 <= screen.w &&
        0 <= candidate.y1 && candidate.y1 <= candidate.y2 && candidate.y2 <= screen.h)
        screen.window = candidate;
    screen.title.clear();
}

void SetGraphTitle(GraphScreen& screen, std::string_view title) {
    screen.title = std::string(title.substr(0, 80));
}

// Points count from 1 and the first one seeds all three extremes, so count must be at least 1.
GraphExtremes FindExtremes(const GraphPointSet& points, int count) {
    GraphExtremes extremes{points[1].x, points[1].y, points[1].y};
    for (int i = 2; i <= count; ++i) {
        extremes.largestX = std::max(extremes.largestX, points[i].x);
        extremes.smallestY = std::min(extremes.smallestY, points[i].y);
        extremes.largestY = std::max(extremes.largestY, points[i].y);
    }
    return extremes;
}

void FitWorld(GraphWorld& world, const GraphPointSet& points, int count) {
    // The sign of count is ignored. Fewer than two points leave the world as it was.
    count = std::abs(count);
    if (count < 2) return;
    double xLow = points[1].x, xHigh = points[1].x;
    double yLow = points[1].y, yHigh = points[1].y;
    for (int i = 2; i <= count; ++i) {
        const GraphPoint& p = points[i];
        if (p.x > xHigh)
            xHigh = p.x;
        else if (p.x < xLow)
            xLow = p.x;
        if (p.y > yHigh)
            yHigh = p.y;
        else if (p.y < yLow)
            yLow = p.y;
    }
    // A constant curve would have no height to divide by in ComputeMapping. A constant 5 is spread
    // to 4.5 and 5.5 and ends as 4 to 6; a constant 0 is not spread here but gets -1 to 0 from the
    // rounding below.
    if (yLow == yHigh) {
        yHigh *= 1.1;
        yLow *= 0.9;
        if (yLow > yHigh) std::swap(yLow, yHigh); // a negative constant
    }
    // The y limits move outwards to whole numbers, so 2.3 to 7.8 becomes 2 to 8. The x limits stay
    // exact, so the curve spans the full width of the window.
    world.yMin = yLow > 0 ? std::trunc(yLow) : std::trunc(yLow) - 1;
    world.yMax = yHigh > 0 ? std::trunc(yHigh) + 1 : std::trunc(yHigh);
    world.xMin = xLow;
    world.xMax = xHigh;
}

// The world must have a width and a height other than 0, as both are divisors. The window's x is
// in columns, and the 7 takes in the last pixel of the right one: columns 5 to 78 put xMin at
// pixel 40 and xMax at 631. In y, yMin falls on y1 and yMax on y2.
GraphMapping ComputeMapping(const GraphWindow& window, const GraphWorld& world) {
    GraphMapping mapping;
    mapping.ax = ((window.x2 - window.x1) * 8 + 7) / (world.xMax - world.xMin);
    mapping.bx = 8 * window.x1 - world.xMin * mapping.ax;
    mapping.ay = (window.y2 - window.y1) / (world.yMax - world.yMin);
    mapping.by = window.y1 - world.yMin * mapping.ay;
    return mapping;
}

int MapX(const GraphMapping& mapping, double x) {
    return Clamp16(mapping.ax * x + mapping.bx);
}
int MapY(const GraphMapping& mapping, double y) {
    return Clamp16(mapping.ay * y + mapping.by);
}

AxisLayout ComputeAxisLayout(int w, int h) {
    AxisLayout layout;
    const int c = w / 8;
    layout.labelEvery = h >= 300 ? 4 : 2;
    layout.xRight = 8 * c - 9;
    layout.yLastRow = h - 16;
    // On a screen too small for readable ticks the axes go without ticks and labels, and the lists
    // stay empty.
    layout.ticks = layout.xRight - kAxisLeft >= 150 && h - 42 >= 35;
    if (!layout.ticks) return layout;

    // The 42 is the 16 pixels below the x axis plus the 26 of kAxisTop. For h = 479 the span is
    // 437, which gives 62 ticks; the rows climb from 463 and the last one lands on 26.
    const int ySpan = h - 42;
    const int yCount = ySpan / kYTickSpacing;
    int y = h - 16;
    for (const int step : SpreadSteps(ySpan, yCount, kYTickSpacing, true)) {
        y -= step;
        layout.yRows.push_back(y);
    }
    layout.yLastRow = y;

    // The x ticks divide the axis from the corner to Xr evenly, so each tick
    // stands where its value is plotted.
    const int xCount = (8 * (c - 10) - 41) / kXTickSpacing;
    if (xCount > 0) {
        const int xSpan = layout.xRight - kAxisLeft;
        int x = kAxisLeft;
        // The flag is false here so that the steps add up to exactly xSpan and the last tick
        // stands on xRight. With w = 639 that is 17 ticks over 575 pixels, ending at 623.
        for (const int step : SpreadSteps(xSpan, xCount, xSpan / xCount, false)) {
            x += step;
            layout.xColumns.push_back(x);
        }
    }
    return layout;
}

std::string TickLabelText(double value, double resolution) {
    resolution = std::fabs(resolution);
    // A tick that should be 0 may miss it by a rounding error.
    if (!(std::fabs(value) > resolution * 1e-6)) return "0";
    char buffer[64];
    if (!std::isfinite(value)) {
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    const double magnitude = std::fabs(value);
    // The exponent is rounded down to a multiple of 3 to match a unit letter: 0.05 gets -3 and
    // reads "50m". Values from 0.1 up to 1 are kept without a letter, so 0.25 does not turn into
    // "250m".
    int exponent = 3 * static_cast<int>(std::floor(std::log10(magnitude) / 3));
    if (exponent == -3 && magnitude >= 0.1) exponent = 0;
    if (exponent < -12 || exponent > 12) {
        std::snprintf(buffer, sizeof buffer, "%.3g", value);
        return buffer;
    }
    std::string text;
    for (;;) {
        const double scale = std::pow(10.0, exponent);
        const double mantissa = value / scale;
        // Starts from three significant digits, then adds decimals if neighbouring ticks would
        // otherwise look alike. For 12340 with a resolution of 50 the mantissa 12.34 would get one
        // decimal, but the step of 0.05 asks for two: "12.34k". The 1e-9 stops a step that is an
        // exact power of ten from being given one decimal too many.
        int decimals = 2 - static_cast<int>(std::floor(std::log10(std::fabs(mantissa))));
        if (resolution > 0)
            decimals = std::max(
                decimals, static_cast<int>(std::ceil(-std::log10(resolution / scale) - 1e-9)));
        decimals = std::clamp(decimals, 0, 3);
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, mantissa);
        text = buffer;
        // Rounding up to 1000 goes on to the next letter.
        if (std::fabs(std::strtod(buffer, nullptr)) < 1000 || exponent == 12) break;
        // Example: 999999 first prints as "1000" with k in view; the next pass, with M, prints
        // "1.000", which ends as "1M". At exponent 12 there is no further letter, so the loop
        // stops there.
        exponent += 3;
    }
    // Zeros are stripped only behind a decimal point, otherwise "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    static constexpr const char* kLetters[] = {"p", "n", "u", "m", "", "k", "M", "G", "T"};
    // The exponent is a multiple of 3 from -12 to 12, giving an index from 0 to 8; 3 gives 5, the
    // "k".
    return text + kLetters[(exponent + 12) / 3];
}

// Leaves the device in the label colour, so a caller that goes on drawing axis lines has to set
// the axes colour again.
void DrawTickLabel(GraphScreen& screen, int x, int y, double value, double resolution) {
    screen.device.setColour(screen.colours.tickLabels);
    screen.device.text(x, y - 3, TickLabelText(value, resolution));
}

void DrawGraphFrame(GraphScreen& screen) {
    GraphicsDevice& device = screen.device;
    device.setColour(screen.colours.headerBar);
    for (int row = 0; row <= 10; ++row) device.line(0, row, screen.w, row);
    device.setColour(screen.colours.title);
    // Centring is not switched off afterwards, so it is still set when DrawAxes writes its labels.
    device.setTextCentred(true);
    device.text(screen.w / 2, 3, screen.title);
    device.setColour(screen.colours.border);
    device.rectangle(0, 0, screen.w, screen.h);
}

// The window and the world must be set before this call. The frame is drawn first because its
// header bar and border would cover later drawing.
void DrawAxes(GraphScreen& screen) {
    GraphicsDevice& device = screen.device;
    const int h = screen.h;
    const AxisLayout layout = ComputeAxisLayout(screen.w, h);
    const GraphWorld& world = screen.world;
    const int axisY = h - 16;

    DrawGraphFrame(screen);
    device.setColour(screen.colours.axes);
    device.line(kAxisLeft, axisY, kAxisLeft, kAxisTop);
    device.line(kAxisLeft, axisY, 8 * screen.c - 8, axisY);

    if (layout.ticks) {
        device.line(kAxisLeft, axisY, kAxisLeft - 4, axisY);
        device.line(kAxisLeft, axisY, kAxisLeft, axisY + 4);

        // Each label shows its own tick's value, in the caption's unit.
        const int yCount = static_cast<int>(layout.yRows.size());
        const double yScale = screen.yLabelScale;
        // The value between two ticks goes to TickLabelText as the resolution. yCount cannot be 0
        // here, since ticks need a span of at least 35 pixels and so give at least 5 rows.
        const double yStep = (world.yMax - world.yMin) / yCount * yScale;
        auto yLabel = [&](int x, int y, double value) {
            DrawTickLabel(screen, x, y, value * yScale, yStep);
        };
        for (int i = 1; i <= yCount; ++i) {
            const int y = layout.yRows[static_cast<std::size_t>(i - 1)];
            // Rows this close to the top are left to the yMax tick drawn after the loop, so that
            // two labels do not overlap.
            if (y <= 27) continue;
            device.line(kAxisLeft, y, kAxisLeft - 4, y);
            if (i % layout.labelEvery == 0) {
                // The 3 added here cancels the 3 that DrawTickLabel subtracts, so these labels are
                // drawn at the tick's own row.
                yLabel(20, y + 3, world.yMin + i * (world.yMax - world.yMin) / yCount);
                device.setColour(screen.colours.axes);
            }
        }
        device.line(kAxisLeft, layout.yLastRow, kAxisLeft - 4, layout.yLastRow);
        yLabel(20, layout.yLastRow, world.yMax);
        device.setColour(screen.colours.axes);
        device.line(kAxisLeft, axisY, kAxisLeft, kAxisTop);
        yLabel(20, h - 16, world.yMin);

        // Logarithmic sweeps plot ln(f), so their labels show e to the value,
        // and the step between ticks is a ratio.
        const int xCount = static_cast<int>(layout.xColumns.size());
        const double xStep = (world.xMax - world.xMin) / std::max(xCount, 1);
        auto xLabel = [&](int x, int y, double value) {
            const double scale = screen.xLabelScale;
            if (screen.sweep == SweepKind::Logarithmic) {
                const double label = std::exp(value) * scale;
                // The resolution is the distance down to the previous tick. With xStep 0.693 each
                // tick doubles the frequency, so a label of 1000 gets a resolution of about 500.
                DrawTickLabel(screen, x, y, label, label * (1 - std::exp(-xStep)));
            } else {
                DrawTickLabel(screen, x, y, value * scale, xStep * scale);
            }
        };
        for (int i = 1; i <= xCount; ++i) {
            const int x = layout.xColumns[static_cast<std::size_t>(i - 1)];
            device.setColour(screen.colours.axes);
            if (x < 8 * screen.c - 7) device.line(x, axisY, x, axisY + 4);
            if (i % 3 == 0) xLabel(x + 24, h - 6, world.xMin + i * xStep);
        }
        xLabel(38, h - 6, world.xMin);
        device.setColour(screen.colours.axes);
        device.line(layout.xRight, axisY, layout.xRight, axisY + 4);
        xLabel(layout.xRight - 10, h - 6, world.xMax);
    }
    // Computed even when no ticks were drawn, because plotting the curves depends on it.
    screen.mapping = ComputeMapping(screen.window, screen.world);
}

} // namespace nodlux
