#include "graphs/hard_copy.h"

#include "graphs/raster_device.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

void Dot(RasterDevice& raster, int x, int y, int colour) {
    raster.setColour(colour);
    raster.line(x, y, x, y);
}

TEST(HardCopy, InkColours) {
    const GraphColours colour = ChooseGraphColours(true);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(IsInk(colour, c), c == 4 || c == 11 || c == 14 || c == 15) << c;
    const GraphColours mono = ChooseGraphColours(false);
    EXPECT_TRUE(IsInk(mono, 1));
    EXPECT_FALSE(IsInk(mono, 0));
}

TEST(HardCopy, BandsOfEightRowsAndTheLastPartialBand) {
    RasterDevice raster(3, 10);
    raster.enter();
    Dot(raster, 0, 0, 14); // header bar: ink
    Dot(raster, 1, 7, 4);  // upper curve: ink, last row of band 0
    Dot(raster, 2, 3, 1);  // title colour: blank
    Dot(raster, 2, 8, 11); // axes: ink, first row of the partial band
    Dot(raster, 0, 9, 15); // tick labels: ink
    Dot(raster, 1, 9, 2);  // not a graph colour: blank
    const std::vector<std::uint8_t> expected = {
        27, 51, 24,                                  // line spacing 24/216 inch
        27, 42, 6,  3,  0, 0x80, 0x01, 0x00, 13, 10, // rows 0 to 7
        27, 42, 6,  3,  0, 0x40, 0x00, 0x80, 13, 10, // rows 8 and 9
        27, 50, 13, 10,                              // default line spacing
    };
    EXPECT_EQ(PrintGraphHardCopy(raster, ChooseGraphColours(true)), expected);
}

TEST(HardCopy, NoPartialBandWhenTheRowsDivideEvenly) {
    RasterDevice raster(2, 8, 2);
    raster.enter();
    Dot(raster, 1, 0, 15); // draws as 1 on a monochrome screen
    Dot(raster, 1, 6, 9);
    const std::vector<std::uint8_t> expected = {27, 51,   24, 27, 42, 6,  2,  0,
                                                0,  0x82, 13, 10, 27, 50, 13, 10};
    EXPECT_EQ(PrintGraphHardCopy(raster, ChooseGraphColours(false)), expected);
}

TEST(HardCopy, FullScreenFraming) {
    RasterDevice raster; // 640 x 350: 43 bands of 8 rows and one of 6
    raster.enter();
    Dot(raster, 639, 349, 15);
    const std::vector<std::uint8_t> bytes = PrintGraphHardCopy(raster, ChooseGraphColours(true));
    const std::size_t band = 5 + 640 + 2;
    ASSERT_EQ(bytes.size(), 3 + 44 * band + 4);
    for (std::size_t b = 0; b < 44; ++b) {
        const std::size_t at = 3 + b * band;
        EXPECT_EQ(bytes[at], 27);
        EXPECT_EQ(bytes[at + 1], 42);
        EXPECT_EQ(bytes[at + 2], 6);
        EXPECT_EQ(bytes[at + 3], 0x80); // 640 columns, low byte first
        EXPECT_EQ(bytes[at + 4], 0x02);
        EXPECT_EQ(bytes[at + band - 2], 13);
        EXPECT_EQ(bytes[at + band - 1], 10);
    }
    // Row 349 is row 5 of the last band: bit 2 of the last column.
    EXPECT_EQ(bytes[3 + 43 * band + 5 + 639], 0x04);
}

} // namespace
} // namespace nodlux
