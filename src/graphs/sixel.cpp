/*
 * Scales the raster into a buffer of palette indexes, then writes it as sixel text: a header, the
 * 16 colour definitions, and bands of six rows. A band is drawn in one pass per colour present in
 * it, the passes lying over each other, and AppendRun shortens repeated characters in each pass.
 */
#include "graphs/sixel.h"

#include <array>
#include <vector>

namespace nodlux {

namespace {

// A repeat is written as !count and the character, which saves space from four on: four of '~'
// become "!4~", while three would be no shorter.
void AppendRun(std::string& out, char sixel, int count) {
    if (count >= 4) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

} // namespace

std::string EncodeSixel(const RasterDevice& raster, int targetWidth, int targetHeight) {
    const int width = targetWidth > 0 ? targetWidth : raster.width();
    const int height = targetHeight > 0 ? targetHeight : raster.height();

    // The palette colour of every target pixel.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Multiplying before dividing keeps the fraction until the end. Scaling 350 rows to 175,
        // target row 10 reads source row 20; the result stays below the source height because y is
        // below height.
        const int sourceY = static_cast<int>(static_cast<long>(y) * raster.height() / height);
        for (int x = 0; x < width; ++x) {
            const int sourceX = static_cast<int>(static_cast<long>(x) * raster.width() / width);
            image[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(raster.paletteIndexAt(sourceX, sourceY));
        }
    }

    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (std::size_t i = 0; i < kPcPalette.size(); ++i) {
        const RgbColour& rgb = kPcPalette[i];
        // Sixel colour parts are percentages, so 0xAA (170) becomes 66, 0x55 (85) becomes 33 and
        // 0xFF becomes 100.
        out += "#" + std::to_string(i) + ";2;" + std::to_string(rgb.r * 100 / 255) + ";" +
               std::to_string(rgb.g * 100 / 255) + ";" + std::to_string(rgb.b * 100 / 255);
    }

    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width));
    for (int top = 0; top < height; top += 6) {
        // Marks the colours used in this band so that the others cost no pass and no output.
        std::array<bool, 16> present{};
        for (int k = 0; k < 6 && top + k < height; ++k)
            for (int x = 0; x < width; ++x)
                present[image[static_cast<std::size_t>(top + k) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)]] = true;
        bool firstColour = true;
        for (int colour = 0; colour < 16; ++colour) {
            if (!present[static_cast<std::size_t>(colour)]) continue;
            for (int x = 0; x < width; ++x) {
                std::uint8_t pattern = 0;
                // Row k of the band is bit k, the top row lowest. In a last band of two rows, as
                // with height 350, bits 2 to 5 stay clear.
                for (int k = 0; k < 6 && top + k < height; ++k)
                    if (image[static_cast<std::size_t>(top + k) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)] == colour)
                        pattern = static_cast<std::uint8_t>(pattern | (1 << k));
                bits[static_cast<std::size_t>(x)] = pattern;
            }
            // Each pixel has one colour, so the bits of different passes never overlap and a later
            // pass leaves the earlier ones intact.
            if (!firstColour) out += '$'; // back to the start of the band
            firstColour = false;
            out += "#" + std::to_string(colour);
            int run = 0;
            char previous = 0;
            for (int x = 0; x < width; ++x) {
                // The six bits are offset from '?' to give a printable character: rows 0 and 2
                // make pattern 5, which is 'D', and all six rows make '~'.
                const char sixel = static_cast<char>('?' + bits[static_cast<std::size_t>(x)]);
                // The run > 0 test keeps the initial zero in previous from being written as a
                // character.
                if (run > 0 && sixel != previous) {
                    AppendRun(out, previous, run);
                    run = 0;
                }
                previous = sixel;
                ++run;
            }
            // The loop writes a run only when the character changes, so the last one is still
            // pending here.
            AppendRun(out, previous, run);
        }
        // Moves down to the start of the next band.
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

} // namespace nodlux
