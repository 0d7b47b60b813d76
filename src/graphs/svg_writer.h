#pragma once
// A recorded screen as an SVG picture, and the graph screens of a run as SVG
// pictures.
#include "analysis/result_store.h"
#include "graphs/svg_device.h"
#include "model/circuit.h"

#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

// The SVG document of the screen: its size as the view box, the background
// colour, every line, chain and text in the PC palette colours as drawn. The
// lines lie on the pixel centres, one pixel wide, so the picture covers the
// pixels the raster screen lights. Texts are drawn in the strokes of the
// stroked font, each with a transparent text over it that readers can find
// and select.
// The document starts with a comment that marks it as this program's screen.
std::string EncodeSvg(const SvgDevice& device);

// Whether a file's first bytes are those of a screen EncodeSvg wrote.
bool IsMarkedSvg(std::string_view start);

// The SVG document of every screen the graph sequence draws for the store,
// in order; no hard copies. The caller checks GraphRefusal first; empty when
// the sequence does not run.
std::vector<std::string> SvgScreens(const ResultStore& store, const Settings& settings);

} // namespace nodlux
