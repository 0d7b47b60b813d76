#pragma once
// A raster screen as a PNG image file.
#include "graphs/raster_device.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace nodlux {

struct PngImage {
    std::string bytes; // the PNG file's bytes
    std::string error; // empty when encoded; else the reason
};

// The screen's pixels in their PC palette colours as an indexed PNG, with a
// text chunk that marks it as this program's screen.
PngImage EncodePng(const RasterDevice& raster);

// Whether a file's first bytes are those of a screen EncodePng wrote.
bool IsMarkedPng(std::string_view start);

// Writes the screen as a PNG file at path, as ReplaceFileContents writes (a
// file appears whole or not at all). Empty on success, else the reason.
[[nodiscard]] std::string WritePng(const RasterDevice& raster, const std::filesystem::path& path);

} // namespace nodlux
