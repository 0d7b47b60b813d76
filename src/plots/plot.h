#pragma once
// A plot for a report as a value: its panels on one shared frequency axis,
// each with its own value axis, curves, tolerance bands, shaded regions and
// marks, an optional Smith chart, the legend and the notes. Built from the
// results (see bode_plot.h), then laid out (plot_drawing.h) and drawn by a
// back end: SVG, Cairo's PDF and PNG, or the terminal's cells.
#include "plots/ticks.h"

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace nodlux {

struct PlotPoint {
    double x = 0; // the frequency, Hz
    double y = 0; // NaN where the value is undefined: the curve breaks there
};

enum class AxisScale { Linear, Logarithmic };

struct PlotAxis {
    std::string title; // "Magnitude (dB)"
    AxisScale scale = AxisScale::Linear;
    AxisTicks ticks; // its range is the axis's range
};

// Nominal: the circuit without tolerances; Limit: an upper or lower limit of a
// tolerance run; Single: the one curve of a run without tolerances.
enum class CurveRole { Nominal, Limit, Single };

struct PlotCurve {
    std::string label;
    CurveRole role = CurveRole::Single;
    std::vector<PlotPoint> points;
};

// The filled area between two limit curves at the same frequencies.
struct PlotBand {
    std::string label;
    std::vector<PlotPoint> upper;
    std::vector<PlotPoint> lower;
};

// A filled region with a label, drawn over the bands and under the curves
// (a mask's limits: the design's forbidden area), letting the band
// show through; its outline in axis values.
struct ShadedRegion {
    std::string label;
    std::vector<PlotPoint> outline;
};

struct PlotMark {
    PlotPoint at;
    std::string label; // "-3 dB 1.59 kHz"
    // The label to the left of the point (where the curve rises towards the
    // right, so that the label stays off it); else to the right.
    bool labelLeft = false;
};

struct PlotPanel {
    std::string key; // "gain", "phase", ...: the names of --panels
    PlotAxis y;
    // A wrapped phase: curves and bands break where a value jumps by more
    // than this (half a turn) from the one before; 0 for none.
    double breakJump = 0;
    std::vector<ShadedRegion> regions;
    std::vector<PlotBand> bands;
    std::vector<PlotCurve> curves;
    std::vector<PlotMark> marks;
};

// A point of a Smith chart's locus: the reflection at a frequency.
struct SmithPoint {
    double frequency = 0;
    std::complex<double> gamma;
};

struct SmithChart {
    std::string title; // "Input reflection, Z0 = 50 Ω"
    std::vector<SmithPoint> locus;
    // The points with a marker and a label, in the order they are placed: a
    // label that would cover one placed before it is left out.
    std::vector<SmithPoint> marks;
};

// Fill: the tolerance band's shade; Region: a shaded region's.
enum class LegendSymbol { Line, LimitLine, Fill, Region };

struct LegendEntry {
    std::string label;
    LegendSymbol symbol = LegendSymbol::Line;
};

struct Plot {
    std::string title;              // the circuit's description
    std::vector<std::string> notes; // the sweep, the choices where not the defaults, the date
    PlotAxis frequency;             // shared by every panel
    std::vector<PlotPanel> panels;  // top to bottom
    std::optional<SmithChart> smith;
    std::vector<LegendEntry> legend;
};

} // namespace nodlux
