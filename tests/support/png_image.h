#pragma once
// A PNG file read back as RGB pixels, to check what a graph wrote.
#include "graphs/raster_device.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace nodlux::testing {

struct DecodedPng {
    bool ok = false; // false: not a PNG file that reads whole
    int width = 0, height = 0;
    std::vector<png_byte> rgb; // row by row, three bytes a pixel

    RgbColour at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    bool is(int x, int y, RgbColour colour) const {
        const RgbColour pixel = at(x, y);
        return pixel.r == colour.r && pixel.g == colour.g && pixel.b == colour.b;
    }
};

inline DecodedPng ReadPng(const std::filesystem::path& path) {
    DecodedPng out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    return out;
}

} // namespace nodlux::testing
