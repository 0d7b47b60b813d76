#pragma once
// A plot laid out at a size: the paths and texts every back end draws, in
// order (the first underneath), in the pixels of that size with y downward.
// The back ends (SVG, Cairo, the terminal's cells) only draw what is here,
// so a curve lies at the same place in every one of them.
#include "plots/plot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nodlux {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// What a drawn item is, for the SVG's class names and the cell renderings.
enum class DrawnRole {
    Frame,
    GridMajor,
    GridMinor,
    Region,
    Band,
    LimitCurve,
    Curve,
    Mark,
    SmithGrid,
    SmithLocus,
    Cursor,
    Text,
};

struct DrawnPoint {
    double x = 0, y = 0;
};

struct DrawnPath {
    DrawnRole role = DrawnRole::Curve;
    std::vector<DrawnPoint> points;
    std::optional<Colour> stroke;
    std::optional<Colour> fill; // a closed, filled shape
    double fillOpacity = 1;     // below 1, what lies under the fill shows through
    double width = 1;
    bool dashed = false;
    std::string label; // the curve's or region's name, for the SVG
    double value = 0;  // a grid line's value on its axis
};

enum class TextAnchor { Start, Middle, End };

struct DrawnLabel {
    DrawnPoint at; // the baseline's anchor point
    std::string text;
    double size = 12; // pixels
    TextAnchor anchor = TextAnchor::Start;
    Colour colour;
    bool vertical = false; // read from bottom to top
    double room = 0;       // the length it may take (a panel's height); 0 for any
    bool bold = false;
    std::string kind; // "title", "note", "tick", "axis", "legend", "mark", "smith"
};

using DrawnItem = std::variant<DrawnPath, DrawnLabel>;

// Where a panel's values lie in the drawing.
struct PanelFrame {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct Drawing {
    double width = 0, height = 0;
    std::vector<DrawnItem> items;
    std::vector<PanelFrame> panels; // as the plot's panels
    std::optional<PanelFrame> smith;
    // The frequency axis, for the x of a frequency.
    AxisScale scale = AxisScale::Logarithmic;
    double low = 1, high = 10;

    double xOf(double frequency) const;
    double frequencyAt(double x) const;
};

// The y of value on the panel's axis.
double PanelY(const PlotPanel& panel, const PanelFrame& frame, double value);

// The size of the texts: by default a font that grows with the picture and
// DejaVu Sans's average of a little over half an em a character; character
// cells give both exactly.
struct PlotMetrics {
    double font = 0;             // pixels; 0: from the size
    double characterWidth = 0.6; // ems
};

// The plot laid out at width x height pixels; with a cursor frequency, a
// vertical line through every panel there.
Drawing DrawPlot(const Plot& plot, double width, double height,
                 std::optional<double> cursor = std::nullopt, const PlotMetrics& metrics = {});

} // namespace nodlux
