/*
 * Turns the pixels on the device into ESC/P bytes: a line-spacing command, one graphics line per
 * band of eight rows from the top down, then a return to default spacing.
 */
#include "graphs/hard_copy.h"

namespace nodlux {

namespace {
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
} // namespace

// On a colour screen the title colour is not in the list, so unless it equals a listed colour it
// does not print.
bool IsInk(const GraphColours& colours, int colour) {
    if (!colours.colourScreen) return colour == 1;
    for (const int ink : {colours.upperCurve, colours.lowerCurve, colours.singleCurve, colours.axes,
                          colours.tickLabels, colours.border, colours.headerBar})
        if (colour == ink) return true;
    return false;
}

std::vector<std::uint8_t> PrintGraphHardCopy(const GraphicsDevice& device,
                                             const GraphColours& colours) {
    const int lastX = device.maxX();
    const int rows = device.maxY() + 1;
    const int columns = lastX + 1;
    std::vector<std::uint8_t> out = {kEsc, '3', 24};

    auto band = [&](int top, int height) {
        // The column count goes low byte first: 640 is sent as 128, 2.
        out.insert(out.end(), {kEsc, '*', 6, static_cast<std::uint8_t>(columns & 0xFF),
                               static_cast<std::uint8_t>((columns >> 8) & 0xFF)});
        for (int x = 0; x <= lastX; ++x) {
            std::uint8_t byte = 0;
            // The top row is the highest bit: ink in rows 0 and 3 gives 0x90.
            for (int k = 0; k < height; ++k)
                if (IsInk(colours, device.pixel(x, top + k)))
                    byte = static_cast<std::uint8_t>(byte | (0x80 >> k));
            out.push_back(byte);
        }
        out.insert(out.end(), {kCr, kLf});
    };

    const int fullBands = rows / 8;
    for (int b = 0; b < fullBands; ++b) band(8 * b, 8);
    // With 350 rows, 43 full bands leave 6 rows; the two lowest bits stay 0.
    if (rows % 8 != 0) band(8 * fullBands, rows % 8);

    out.insert(out.end(), {kEsc, '2', kCr, kLf});
    return out;
}

} // namespace nodlux
