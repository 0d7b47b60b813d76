#include "graphs/sixel.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlux {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Sixel, BandsOfSixRowsPerColourWithRuns) {
    RasterDevice raster(4, 7);
    raster.enter();
    raster.line(0, 0, 3, 0); // white top row on black
    const std::string sixel = EncodeSixel(raster);
    EXPECT_EQ(sixel.rfind("\x1bP0;1;0q\"1;1;4;7#0;2;0;0;0#1;2;0;0;66", 0), 0u);
    EXPECT_NE(sixel.find("#14;2;100;100;33#15;2;100;100;100#0"), std::string::npos);
    // Band 0: black on rows 1 to 5, white on row 0; band 1: black on its row 0.
    EXPECT_TRUE(EndsWith(sixel, "#15;2;100;100;100#0!4}$#15!4@-#0!4@-\x1b\\")) << sixel;
}

TEST(Sixel, ScalesToTheTargetSize) {
    RasterDevice raster(4, 7);
    raster.enter();
    raster.setColour(9);
    raster.line(0, 0, 1, 0);
    const std::string sixel = EncodeSixel(raster, 8, 14);
    EXPECT_NE(sixel.find("\"1;1;8;14#"), std::string::npos);
    // Row 0 becomes rows 0 and 1; columns 0 and 1 become 0 to 3.
    EXPECT_TRUE(EndsWith(sixel, "#0!4{!4~$#9!4B!4?-#0!8~-#0!8B-\x1b\\")) << sixel;
}

} // namespace
} // namespace nodlux
