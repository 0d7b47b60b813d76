#pragma once
// A laid-out plot drawn by Cairo: PDF (vector, with real text in DejaVu
// Sans) and anti-aliased pixels, as PNG bytes or as the RGB values that the
// terminal's sixel rendering reads. SVG comes from plot_svg.h.
#include "plots/plot_drawing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

enum class PlotFormat { Svg, Png, Pdf };

// The format a file name asks for by its extension (any case), if any.
std::optional<PlotFormat> PlotFormatOf(std::string_view fileName);

struct RenderedPlot {
    std::string bytes;
    std::string error; // empty when rendered
};

// The file's bytes. dpi sets the physical size of SVG and PDF (width / dpi
// inches); a PNG has the drawing's size in pixels.
RenderedPlot RenderPlot(const Drawing& drawing, PlotFormat format, double dpi);

struct PlotPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, rows top down
};

// The drawing's pixels as the PNG has them.
PlotPixels RenderPixels(const Drawing& drawing);

// Gives back what Cairo and fontconfig keep for the fonts between plots; the
// next plot reads them again. Called when a command is done with plots, so
// that the leak checks of the tests see every block freed.
void ReleasePlotFonts();

} // namespace nodlux
