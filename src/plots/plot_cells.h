#pragma once
// A plot in a terminal: laid out for character cells and drawn as braille
// dots (2 x 4 a cell) or, where the terminal shows no braille, as ASCII
// characters (2 x 2 parts a cell), with its texts in the cells; or as a
// sixel image of its pixels. The frequency cursor's readout of every curve.
#include "plots/plot.h"
#include "plots/plot_cairo.h"
#include "plots/plot_drawing.h"

#include <optional>
#include <string>
#include <vector>

namespace nodlux {

enum class PlotCellDots { Braille, Ascii };

struct PlotCells {
    int columns = 0, rows = 0;
    std::vector<std::u32string> lines; // rows of columns characters

    // Every row as UTF-8, each ended by "\n".
    std::string text() const;
};

// The plot in columns x rows cells; the drawing it was made from is the one
// DrawPlot lays out in dots (see CellDrawing).
PlotCells DrawPlotCells(const Plot& plot, int columns, int rows, PlotCellDots dots,
                        std::optional<double> cursor = std::nullopt);

// The layout DrawPlotCells draws: in dots, a text one cell high.
Drawing CellDrawing(const Plot& plot, int columns, int rows, PlotCellDots dots,
                    std::optional<double> cursor = std::nullopt);

// A text with the characters ASCII has no room for spelt out ("°" as "deg",
// "µ" as "u", "−" as "-").
std::string AsciiText(const std::string& text);

// One curve's value at the cursor.
struct CursorValue {
    std::string panel; // the panel's axis title
    std::string curve; // "nominal", "upper limit", ...
    double value = 0;  // NaN where the curve has none
};

// Every curve of every panel at frequency, as drawn (between sweep points,
// interpolated; at one, its value).
std::vector<CursorValue> CursorValues(const Plot& plot, double frequency);

// "1 kHz  Magnitude (dB): −6.43 (−6.641 to −6.223)  Phase (°): …": the
// readout of a cursor at frequency, each panel's nominal (or only) value with
// the lower and upper limits in brackets.
std::string CursorReadout(const Plot& plot, double frequency);

// The pixels as a sixel image (DCS q ... ST) in at most 256 colours: each
// channel quantised to six levels.
std::string EncodePlotSixel(const PlotPixels& pixels);

} // namespace nodlux
