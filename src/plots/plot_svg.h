#pragma once
// A laid-out plot as an SVG document with real text. Written here rather
// than by Cairo's SVG surface, which turns every text into glyph outlines
// that a reader can neither search nor copy. Every item carries its role as
// its class ("grid-major", "curve", "band", ...) and grid lines their value.
#include "plots/plot_drawing.h"

#include <string>

namespace nodlux {

// dpi gives the document's physical size: width / dpi inches.
std::string PlotSvg(const Drawing& drawing, double dpi);

} // namespace nodlux
