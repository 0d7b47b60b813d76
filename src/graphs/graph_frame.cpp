#include "graphs/graph_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

namespace {

// The multiplier letters from p (10^-12) to T (10^12).
constexpr const char* kLetters[] = {"p", "n", "u", "m", "", "k", "M", "G", "T"};

// Whether a tick value is 0 for the step between ticks: a tick that should
// be 0 may miss it by a rounding error.
bool IsZeroTick(double value, double resolution) {
    return !(std::fabs(value) > std::fabs(resolution) * 1e-6);
}

// The value to 12 significant digits: a tick worked out as 1000 - 1e-13
// reads as 1000, not as three digits short of it.
double Snapped(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12g", value);
    return std::strtod(buffer, nullptr);
}

// The power of 1000 a value is written with, from 10^-12 to 10^12: values
// below 1p are so many p, above 1000T so many T.
int EngineeringExponent(double magnitude) {
    int exponent = 3 * static_cast<int>(std::floor(std::log10(magnitude) / 3));
    if (exponent == -3 && magnitude >= 0.1) exponent = 0;
    return std::clamp(exponent, -12, 12);
}

int IntegerDigits(double mantissa) {
    return std::max(1, 1 + static_cast<int>(std::floor(std::log10(std::fabs(mantissa)))));
}

// The digits before the point of mantissa rounded to decimals.
int RoundedIntegerDigits(double mantissa, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(mantissa));
    const std::string_view text(buffer);
    return static_cast<int>(std::min(text.find('.'), text.size()));
}

// The decimals that show mantissa with digits significant digits (from 0 to
// 3), counted after rounding: 9.9996 to four digits is 10.00.
int DecimalsForDigits(double mantissa, int digits) {
    const int decimals = std::clamp(digits - IntegerDigits(mantissa), 0, 3);
    if (decimals > 0 && RoundedIntegerDigits(mantissa, decimals) > IntegerDigits(mantissa))
        return decimals - 1;
    return decimals;
}

// The decimals a value needs: three significant digits, or as many decimals
// as the step between ticks needs at its scale; from 0 to 3.
int NeededDecimals(double value, int exponent, double resolution) {
    const double scale = std::pow(10.0, exponent);
    int decimals = 2 - static_cast<int>(std::floor(std::log10(std::fabs(value / scale))));
    if (resolution > 0)
        decimals =
            std::max(decimals, static_cast<int>(std::ceil(-std::log10(resolution / scale) - 1e-9)));
    return std::clamp(decimals, 0, 3);
}

// The value at exponent with decimalsAt(exponent) decimals and its letter; a
// mantissa that rounds to 1000 goes on to the next letter.
template <class Decimals>
std::string EngineeringText(double value, int exponent, const Decimals& decimalsAt,
                            bool trimZeros) {
    char buffer[64];
    std::string text;
    for (;;) {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimalsAt(exponent),
                      value / std::pow(10.0, exponent));
        text = buffer;
        if (std::fabs(std::strtod(buffer, nullptr)) < 1000 || exponent == 12) break;
        exponent += 3;
    }
    if (trimZeros && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text + kLetters[(exponent + 12) / 3];
}

} // namespace

std::string TickLabelText(double value, double resolution) {
    resolution = std::fabs(resolution);
    if (IsZeroTick(value, resolution)) return "0";
    if (!std::isfinite(value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    return EngineeringText(
        value, EngineeringExponent(std::fabs(value)),
        [&](int exponent) { return NeededDecimals(value, exponent, resolution); }, true);
}

std::vector<std::string> TickLabelSet(const std::vector<TickValue>& ticks, std::size_t maxLength) {
    // A set of whole numbers (at their letters) is written as TickLabelText
    // writes each: 4, 8, 12; 200, 400, 1k.
    std::vector<TickValue> snapped;
    for (const auto& [value, step] : ticks) snapped.push_back({Snapped(value), step});
    std::vector<std::string> whole;
    for (const auto& [value, step] : snapped) whole.push_back(TickLabelText(value, step));
    const bool allWhole = std::ranges::none_of(
        whole, [](const std::string& text) { return text.find('.') != std::string::npos; });
    std::size_t longest = 0;
    for (const std::string& text : whole) longest = std::max(longest, text.size());
    if (allWhole && (maxLength == 0 || longest <= maxLength)) return whole;
    // Otherwise every label but 0 with the significant digits the most
    // demanding one needs, trailing zeros kept.
    int digits = 1;
    for (const auto& [value, step] : snapped) {
        const double resolution = std::fabs(step);
        if (IsZeroTick(value, resolution) || !std::isfinite(value)) continue;
        const int exponent = EngineeringExponent(std::fabs(value));
        digits = std::max(digits, IntegerDigits(value / std::pow(10.0, exponent)) +
                                      NeededDecimals(value, exponent, resolution));
    }
    for (;; --digits) {
        std::vector<std::string> texts;
        longest = 0;
        for (const TickValue& tick : snapped) {
            // A plain local: a lambda below takes it (not a structured binding).
            const double value = tick.value, step = tick.resolution;
            if (IsZeroTick(value, step) || !std::isfinite(value)) {
                texts.push_back(TickLabelText(value, step));
            } else {
                const auto decimalsAt = [&](int exponent) {
                    return DecimalsForDigits(value / std::pow(10.0, exponent), digits);
                };
                texts.push_back(EngineeringText(value, EngineeringExponent(std::fabs(value)),
                                                decimalsAt, false));
            }
            longest = std::max(longest, texts.back().size());
        }
        if (maxLength == 0 || longest <= maxLength || digits <= 2) return texts;
    }
}

namespace {

// The characters of a y label that fit left of the ticks on a screen of
// character cells (8 pixels each, the ticks from x = 44).
constexpr std::size_t kYLabelLength = 5;

void DrawLabelText(GraphScreen& screen, int x, int y, const std::string& text) {
    screen.device.setColour(screen.colours.tickLabels);
    screen.device.text(x, y - 3, text);
}

// Which x labels to draw, centred at at: the last two (the ends) always,
// every other one when it leaves a character's width free to its neighbours
// drawn before it and to the ends, counted in the character cells of a
// screen w pixels wide (80 columns), where labels take the most room.
std::vector<bool> SpacedLabels(const std::vector<std::string>& texts, const std::vector<int>& at,
                               int w) {
    const double cell = w / 80.0;
    const auto half = [&](std::size_t k) { return texts[k].size() * cell / 2; };
    const auto apart = [&](std::size_t a, std::size_t b) {
        return std::abs(at[a] - at[b]) >= half(a) + half(b) + cell;
    };
    const std::size_t count = texts.size();
    std::vector<bool> shown(count, true);
    for (std::size_t k = 0; k + 2 < count; ++k) {
        shown[k] = apart(k, count - 2) && apart(k, count - 1);
        for (std::size_t j = 0; j < k && shown[k]; ++j)
            if (shown[j] && !apart(j, k)) shown[k] = false;
    }
    return shown;
}

} // namespace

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

namespace {

// The y ticks and their labels, written as one set.
void DrawYTicks(GraphScreen& screen, const AxisLayout& layout) {
    GraphicsDevice& device = screen.device;
    const GraphWorld& world = screen.world;
    const int h = screen.h;
    const int axisY = h - 16;
    // Each label shows its own tick's value, in the caption's unit; the
    // labels of an axis are written as one set.
    const int yCount = static_cast<int>(layout.yRows.size());
    const double yScale = screen.yLabelScale;
    const double yStep = (world.yMax - world.yMin) / yCount * yScale;
    std::vector<TickValue> yTicks;
    for (int i = 1; i <= yCount; ++i)
        if (layout.yRows[static_cast<std::size_t>(i - 1)] > 27 && i % layout.labelEvery == 0)
            yTicks.push_back(
                {(world.yMin + i * (world.yMax - world.yMin) / yCount) * yScale, yStep});
    yTicks.push_back({world.yMax * yScale, yStep});
    yTicks.push_back({world.yMin * yScale, yStep});
    // Left of the ticks there is room for kYLabelLength characters.
    const std::vector<std::string> yTexts = TickLabelSet(yTicks, kYLabelLength);
    std::size_t yLabel = 0;
    const auto drawYLabel = [&](int y) { DrawLabelText(screen, 20, y, yTexts[yLabel++]); };
    for (int i = 1; i <= yCount; ++i) {
        const int y = layout.yRows[static_cast<std::size_t>(i - 1)];
        if (y <= 27) continue;
        device.line(kAxisLeft, y, kAxisLeft - 4, y);
        if (i % layout.labelEvery == 0) {
            drawYLabel(y + 3);
            device.setColour(screen.colours.axes);
        }
    }
    device.line(kAxisLeft, layout.yLastRow, kAxisLeft - 4, layout.yLastRow);
    drawYLabel(layout.yLastRow);
    device.setColour(screen.colours.axes);
    device.line(kAxisLeft, axisY, kAxisLeft, kAxisTop);
    drawYLabel(h - 16);
}

// The x ticks and their labels, written as one set, with room between them.
void DrawXTicks(GraphScreen& screen, const AxisLayout& layout) {
    GraphicsDevice& device = screen.device;
    const GraphWorld& world = screen.world;
    const int h = screen.h;
    const int axisY = h - 16;
    // Logarithmic sweeps plot ln(f), so their labels show e to the value,
    // and the step between ticks is a ratio.
    const int xCount = static_cast<int>(layout.xColumns.size());
    const double xStep = (world.xMax - world.xMin) / std::max(xCount, 1);
    const auto xTick = [&](double value) -> TickValue {
        const double scale = screen.xLabelScale;
        if (screen.sweep == SweepKind::Logarithmic) {
            const double label = std::exp(value) * scale;
            return {label, label * (1 - std::exp(-xStep))};
        }
        return {value * scale, xStep * scale};
    };
    // Every third tick, then the ends.
    std::vector<TickValue> xTicks;
    std::vector<int> xAt;
    for (int i = 3; i <= xCount; i += 3) {
        xTicks.push_back(xTick(world.xMin + i * xStep));
        xAt.push_back(layout.xColumns[static_cast<std::size_t>(i - 1)] + 24);
    }
    xTicks.push_back(xTick(world.xMin));
    xAt.push_back(38);
    xTicks.push_back(xTick(world.xMax));
    xAt.push_back(layout.xRight - 10);
    const std::vector<std::string> xTexts = TickLabelSet(xTicks);
    const std::vector<bool> xShown = SpacedLabels(xTexts, xAt, screen.w);
    for (int i = 1; i <= xCount; ++i) {
        const int x = layout.xColumns[static_cast<std::size_t>(i - 1)];
        device.setColour(screen.colours.axes);
        if (x < 8 * screen.c - 7) device.line(x, axisY, x, axisY + 4);
        if (const auto k = static_cast<std::size_t>(i / 3 - 1); i % 3 == 0 && xShown[k])
            DrawLabelText(screen, xAt[k], h - 6, xTexts[k]);
    }
    const std::size_t ends = xTexts.size() - 2;
    DrawLabelText(screen, 38, h - 6, xTexts[ends]);
    device.setColour(screen.colours.axes);
    device.line(layout.xRight, axisY, layout.xRight, axisY + 4);
    DrawLabelText(screen, layout.xRight - 10, h - 6, xTexts[ends + 1]);
}

} // namespace

void DrawAxes(GraphScreen& screen) {
    GraphicsDevice& device = screen.device;
    const int h = screen.h;
    const AxisLayout layout = ComputeAxisLayout(screen.w, h);
    const int axisY = h - 16;

    DrawGraphFrame(screen);
    device.setColour(screen.colours.axes);
    device.line(kAxisLeft, axisY, kAxisLeft, kAxisTop);
    device.line(kAxisLeft, axisY, 8 * screen.c - 8, axisY);

    if (layout.ticks) {
        device.line(kAxisLeft, axisY, kAxisLeft - 4, axisY);
        device.line(kAxisLeft, axisY, kAxisLeft, axisY + 4);

        DrawYTicks(screen, layout);
        DrawXTicks(screen, layout);
    }
    screen.mapping = ComputeMapping(screen.window, screen.world);
}

} // namespace nodlux
