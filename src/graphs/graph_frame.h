#pragma once
// The drawing layer of a graph screen: the graph window, the world fitted to
// the points, the mapping from world to pixels, the frame and the two axes.
#include "graphs/graphics_device.h"
#include "model/circuit.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

struct GraphPoint {
    double x = 0;
    double y = 0;
};

// The points a set holds unless made for more: two curves of 101 and two
// more.
inline constexpr int kGraphPoints = 204;

// Points numbered from 1. A graph of two curves of n points keeps the upper
// curve in points 1 to n and the lower one in n + 1 to 2n.
struct GraphPointSet {
    explicit GraphPointSet(int count = kGraphPoints)
        : points(static_cast<std::size_t>(count) + 1) {}
    std::vector<GraphPoint> points;
    GraphPoint& operator[](int i) { return points.at(static_cast<std::size_t>(i)); }
    const GraphPoint& operator[](int i) const { return points.at(static_cast<std::size_t>(i)); }
};

// x1, x2 in character columns of 8 pixels; y1, y2 in pixels.
struct GraphWindow {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct GraphWorld {
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

struct GraphMapping {
    double ax = 1, bx = 0, ay = 1, by = 0;
};

struct GraphColours {
    bool colourScreen = true;
    int background = 1;
    int headerBar = 14;
    int title = 1;
    int border = 14;
    int axes = 11;
    int tickLabels = 15;
    int singleCurve = 15;
    int upperCurve = 4;
    int lowerCurve = 14;
};

// The colours of a colour screen (largest colour 15 or more) or of a
// monochrome one.
GraphColours ChooseGraphColours(bool colourScreen);

// Everything a graph screen keeps from opening graphics to leaving them.
struct GraphScreen {
    explicit GraphScreen(GraphicsDevice& target) : device(target) {}

    GraphicsDevice& device;
    int w = 0; // largest pixel x
    int h = 0; // largest pixel y
    int c = 0; // last character column, w div 8
    GraphColours colours;
    SweepKind sweep = SweepKind::Linear; // logarithmic: x labels show e to the value
    GraphWindow window;
    GraphWorld world;
    GraphMapping mapping;
    std::string title;
    std::string xUnit;
    std::string yUnit;
    // The world is in scaled units (kHz, microseconds); a label shows its
    // tick's value times the scale, so that it is in the caption's unit.
    double xLabelScale = 1;
    double yLabelScale = 1;
};

// Start-up probe: enters graphics mode once and leaves it at once; the
// outcome is whether graphs can be shown.
bool ProbeGraphics(GraphicsDevice& device);

// Enters graphics mode, records the screen size, chooses the colours (a blue
// background on colour screens) and selects the small font, size 4. Empty
// when graphics mode cannot be entered.
[[nodiscard]] std::optional<GraphScreen> OpenGraphics(GraphicsDevice& device, SweepKind sweep);

// A window from pixel coordinates; an invalid one leaves the previous
// window. The title is emptied either way.
void DefineGraphWindow(GraphScreen& screen, int px1, int py1, int px2, int py2);
// Cut to 80 characters.
void SetGraphTitle(GraphScreen& screen, std::string_view title);

struct GraphExtremes {
    double largestX = 0, smallestY = 0, largestY = 0;
};
// Over points 1 to count; count must be at least 1.
GraphExtremes FindExtremes(const GraphPointSet& points, int count);

// Fits the world to points 1 to |count|: x unrounded, y rounded outwards to
// whole numbers and never empty. Fewer than 2 points leave it unchanged.
void FitWorld(GraphWorld& world, const GraphPointSet& points, int count);

GraphMapping ComputeMapping(const GraphWindow& window, const GraphWorld& world);
// A * value + B, truncated and held within -32767 to 32767 (a value that is
// not a number gives 32767).
int MapX(const GraphMapping& mapping, double x);
int MapY(const GraphMapping& mapping, double y);

// Where the ticks of the axes fall on a screen of largest pixel x, y.
struct AxisLayout {
    bool ticks = false;        // false: the axes stay bare
    int labelEvery = 4;        // every L-th y tick is labelled
    std::vector<int> yRows;    // y of tick i (index i - 1), i = 1 to n
    int yLastRow = 0;          // the last y reached, where Ymax is marked
    std::vector<int> xColumns; // x of tick i (index i - 1), i = 1 to n
    int xRight = 0;            // Xr, the right end of the x axis
};
AxisLayout ComputeAxisLayout(int w, int h);

// The text of a tick value in engineering notation: a multiplier letter (p n
// u m k M G T) for values from 1000 up and below 0.1, three significant
// digits or as many decimals as resolution (the step to the neighbouring
// ticks) needs, no trailing zeros: 10, 1.31k, 10M, 2.5u, -40, 0.25, 0.
// Below 1p a value is so many p, above 1000T so many T.
std::string TickLabelText(double value, double resolution);

// The labels of one axis as a set, in one form: as TickLabelText writes
// each when all of them are whole numbers at their letters (4, 8, 12; 200,
// 400, 1k), else every label but 0 with the same number of significant
// digits, the most any of them needs, trailing zeros kept (10.0, 22.5, 100;
// 1.011k, 1.030k). With maxLength, fewer digits (down to 2) while a label is
// longer than that.
struct TickValue {
    double value;
    double resolution; // the step to the neighbouring ticks
};
std::vector<std::string> TickLabelSet(const std::vector<TickValue>& ticks,
                                      std::size_t maxLength = 0);

void DrawGraphFrame(GraphScreen& screen);
// The frame, both axes, their ticks and labels; the graph window
// (0, 10, C, H) is current afterwards and the mapping is recomputed for it.
void DrawAxes(GraphScreen& screen);
// The value centred on (x, y - 3) in the tick-label colour.
void DrawTickLabel(GraphScreen& screen, int x, int y, double value, double resolution);

} // namespace nodlux
