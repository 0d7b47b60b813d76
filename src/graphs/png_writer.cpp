/*
 * Copies the raster's pixels into a buffer of palette indexes and has libpng's simplified API
 * compress it, with a colour map, into PNG bytes in memory. Failure travels as text: EncodePng
 * returns either bytes or a reason, and WritePng puts the path before that reason and returns
 * without touching the file. Otherwise the finished bytes go to ReplaceFileContents.
 */
#include "graphs/png_writer.h"

#include "model/file_io.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace nodlux {

PngImage EncodePng(const RasterDevice& raster) {
    const int width = raster.width(), height = raster.height();
    std::vector<png_byte> indexes(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] =
                static_cast<png_byte>(raster.paletteIndexAt(x, y));
    // A pixel's index selects a triple here, so the map must keep the order of kPcPalette: index 4
    // reads bytes 12 to 14.
    std::vector<png_byte> colourMap;
    for (const RgbColour& rgb : kPcPalette)
        colourMap.insert(colourMap.end(), {rgb.r, rgb.g, rgb.b});

    png_image image;
    // libpng needs its opaque pointer null and the unused fields zero before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(kPcPalette.size());

    // The first call measures, the second writes.
    PngImage out;
    png_alloc_size_t size = 0;
    // The row stride equals width because each pixel is one byte and rows have no padding.
    bool written = png_image_write_to_memory(&image, nullptr, &size, 0, indexes.data(), width,
                                             colourMap.data()) != 0;
    if (written) {
        out.bytes.resize(size);
        written = png_image_write_to_memory(&image, out.bytes.data(), &size, 0, indexes.data(),
                                            width, colourMap.data()) != 0;
        // The second call stores the length it really wrote in size, so the string is cut to that.
        out.bytes.resize(size);
    }
    if (!written) {
        out.error = image.message[0] ? image.message : "cannot encode the image";
        out.bytes.clear();
    }
    png_image_free(&image);
    return out;
}

std::string WritePng(const RasterDevice& raster, const std::filesystem::path& path) {
    const PngImage image = EncodePng(raster);
    if (!image.error.empty()) return path.string() + ": " + image.error;
    return ReplaceFileContents(path, image.bytes);
}

} // namespace nodlux
