#pragma once
// The graph screen as Epson ESC/P 8-pin bit-image bands for a dot-matrix
// printer.
#include "graphs/graph_frame.h"
#include "graphs/graphics_device.h"

#include <cstdint>
#include <vector>

namespace nodlux {

// Whether a pixel's colour number prints: on a colour screen the seven
// drawing colours (curves, axes, tick labels, border, header bar; not the
// title or the background), on a monochrome screen the value 1.
bool IsInk(const GraphColours& colours, int colour);

// The printer bytes of the whole screen: line spacing 24/216 inch, bands of
// 8 rows from the top (90-dpi bit image, one byte per column, bit 7 - k for
// row k of the band), a last band holding only the remaining rows, then the
// default line spacing.
std::vector<std::uint8_t> PrintGraphHardCopy(const GraphicsDevice& device,
                                             const GraphColours& colours);

} // namespace nodlux
