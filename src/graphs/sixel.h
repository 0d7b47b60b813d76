#pragma once
// A raster screen as a sixel image for terminals that show pixel graphics.
#include "graphs/raster_device.h"

#include <string>

namespace nodlux {

// The whole image, DCS q ... ST, with the 16 PC palette colours. A target
// size of 0 keeps the raster's own size in that direction; otherwise the
// pixels are scaled to it (nearest pixel).
std::string EncodeSixel(const RasterDevice& raster, int targetWidth = 0, int targetHeight = 0);

} // namespace nodlux
