/*
 * Turns a raster screen into an indexed PNG in memory through libpng's simplified API, then
 * splices in a text chunk that identifies the program's own screens. The marker test rebuilds the
 * same chunk and compares it at the same offset, so encoder and test must keep sharing the
 * signature, the header size and the mark text. Writing to disk encodes first and replaces the
 * target only if that succeeded.
 */
#include "graphs/png_writer.h"

#include "model/file_io.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace nodlux {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kHeaderChunkSize = 4 + 4 + 13 + 4; // length, type, data, CRC
// A text chunk that marks the screens this program wrote, which a later,
// shorter set may remove: keyword, NUL, text.
constexpr std::string_view kMarkText{"Software\0NODLUX graph screen", 28};

// PNG stores chunk lengths and CRCs most significant byte first, whatever the host's byte order.
std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string MarkChunk() {
    const std::string typeAndData = "tEXt" + std::string(kMarkText);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typeAndData.data()),
              static_cast<uInt>(typeAndData.size())));
    // The length field counts the data alone (28 bytes), while the CRC covers type and data; the
    // whole chunk is 4 + 4 + 28 + 4 = 40 bytes.
    return BigEndian(static_cast<std::uint32_t>(kMarkText.size())) + typeAndData + BigEndian(crc);
}

} // namespace

bool IsMarkedPng(std::string_view start) {
    const std::size_t at = kSignature.size() + kHeaderChunkSize;
    // The size test keeps substr from throwing on a start shorter than the offset, 8 + 25 = 33. A
    // match needs at least 33 + 40 = 73 bytes.
    return start.substr(0, kSignature.size()) == kSignature && start.size() > at &&
           start.substr(at, MarkChunk().size()) == MarkChunk();
}

PngImage EncodePng(const RasterDevice& raster) {
    const int width = raster.width(), height = raster.height();
    std::vector<png_byte> indexes(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
    // Indexes are resolved to palette colours here, so a changed background or a monochrome white
    // is already applied and the full 16-entry palette fits every screen.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] =
                static_cast<png_byte>(raster.paletteIndexAt(x, y));
    std::vector<png_byte> colourMap;
    for (const RgbColour& rgb : kPcPalette)
        colourMap.insert(colourMap.end(), {rgb.r, rgb.g, rgb.b});

    png_image image;
    // libpng requires the opaque pointer to be null and unused fields zero before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(kPcPalette.size());

    // The first call measures, the second writes.
    PngImage out;
    png_alloc_size_t size = 0;
    bool written = png_image_write_to_memory(&image, nullptr, &size, 0, indexes.data(), width,
                                             colourMap.data()) != 0;
    if (written) {
        out.bytes.resize(size);
        // Here size goes in as the buffer's capacity and comes back as the bytes written, hence
        // the second resize.
        written = png_image_write_to_memory(&image, out.bytes.data(), &size, 0, indexes.data(),
                                            width, colourMap.data()) != 0;
        out.bytes.resize(size);
    }
    if (!written) {
        out.error = image.message[0] ? image.message : "cannot encode the image";
        out.bytes.clear();
    } else {
        // The mark goes right after the header chunk, where a reader of the
        // file's first bytes finds it.
        out.bytes.insert(kSignature.size() + kHeaderChunkSize, MarkChunk());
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
