#pragma once
// A raster screen as a PNG image file.
#include "graphs/raster_device.h"

#include <filesystem>
#include <string>

namespace nodlux {

// Writes the screen's pixels in their PC palette colours as an indexed PNG.
// The file appears whole or not at all (written to a temporary beside it and
// renamed over it). Empty on success, else the reason.
std::string WritePng(const RasterDevice& raster, const std::filesystem::path& path);

} // namespace nodlux
