#include "graphs/png_writer.h"

#include <png.h>

#include <cstring>
#include <system_error>
#include <vector>

namespace nodlux {

namespace {

// Removes the temporary file unless it was renamed into place.
struct TemporaryFile {
    std::filesystem::path path;
    bool kept = false;
    ~TemporaryFile() {
        if (!kept) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

} // namespace

std::string WritePng(const RasterDevice& raster, const std::filesystem::path& path) {
    const int width = raster.width(), height = raster.height();
    std::vector<png_byte> indexes(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] =
                static_cast<png_byte>(raster.paletteIndexAt(x, y));
    std::vector<png_byte> colourMap;
    for (const RgbColour& c : kPcPalette) colourMap.insert(colourMap.end(), {c.r, c.g, c.b});

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(kPcPalette.size());

    TemporaryFile temporary{path.string() + ".part"};
    const int written = png_image_write_to_file(&image, temporary.path.c_str(), 0, indexes.data(),
                                                width, colourMap.data());
    if (!written) {
        const std::string reason = image.message[0] ? image.message : "cannot write the image";
        png_image_free(&image);
        return path.string() + ": " + reason;
    }
    std::error_code error;
    std::filesystem::rename(temporary.path, path, error);
    if (error) return path.string() + ": " + error.message();
    temporary.kept = true;
    return {};
}

} // namespace nodlux
