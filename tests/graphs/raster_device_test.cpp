/*
 * Draws on small rasters and checks which pixels are lit, in which stored colour and with which
 * palette index, then checks the stroke font the raster writes its texts with. The device has to
 * enter graphics mode before drawing, and it carries a current colour, background, current point
 * and list of drawn texts from call to call. The font tests look at the segments themselves and
 * also at the pixels they leave on a raster.
 */
#include "graphs/raster_device.h"

#include "graphs/stroke_font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// Scans row by row, so expected lists must be sorted by y and then by x. Pixels of colour 0 are
// left out, which makes lines drawn in colour 0 invisible here.
std::vector<std::pair<int, int>> Lit(const RasterDevice& raster) {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.pixel(x, y) != 0) lit.emplace_back(x, y);
    return lit;
}

TEST(RasterDevice, LinesIncludeBothEndsAndClipAtTheEdges) {
    RasterDevice raster(10, 6);
    ASSERT_TRUE(raster.enter());
    EXPECT_EQ(raster.maxX(), 9);
    EXPECT_EQ(raster.maxY(), 5);
    EXPECT_EQ(raster.maxColour(), 15);
    EXPECT_EQ(raster.colour(), 15);
    raster.setColour(3);
    raster.line(2, 1, 5, 1);
    EXPECT_EQ(Lit(raster), (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    raster.clear();
    raster.line(0, 0, 3, 3);
    EXPECT_EQ(Lit(raster), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    raster.clear();
    // The clamped ends of a mapping: only the visible part is drawn.
    raster.line(-32767, 2, 32767, 2);
    raster.line(4, -32767, 4, 32767);
    raster.line(-32767, -32767, -5, 32767); // wholly off the screen
    // Row 2 gives 10 pixels and column 4 gives 6; they share (4, 2), so 15 are lit.
    EXPECT_EQ(Lit(raster).size(), 10u + 6u - 1u);
    // Reading outside the raster gives 0, just left of column 0 and just right of column 9.
    EXPECT_EQ(raster.pixel(-1, 2), 0);
    EXPECT_EQ(raster.pixel(10, 2), 0);
}

TEST(RasterDevice, CurrentPointRectangleAndClear) {
    RasterDevice raster(10, 6);
    raster.enter();
    raster.moveTo(1, 1);
    raster.lineTo(3, 1);
    raster.lineTo(3, 3); // from where the last line ended
    EXPECT_EQ(raster.pixel(3, 2), 15);
    EXPECT_EQ(raster.pixel(2, 1), 15);
    raster.clear();
    raster.lineTo(1, 0); // clear puts the current point at (0, 0)
    EXPECT_EQ(raster.pixel(0, 0), 15);
    raster.clear();
    raster.setColour(5);
    raster.rectangle(1, 1, 4, 3);
    // Columns 1 to 4 and rows 1 to 3: two sides of 4 pixels plus 2 more in the middle row make 10,
    // with the inside left empty.
    EXPECT_EQ(Lit(raster).size(), 10u);
    EXPECT_EQ(raster.pixel(2, 2), 0);
    EXPECT_EQ(raster.pixel(4, 3), 5);
}

TEST(RasterDevice, BackgroundColourAndMonochrome) {
    RasterDevice colour(4, 4);
    colour.enter();
    colour.setBackground(1);
    colour.setColour(14);
    colour.line(0, 0, 3, 0);
    EXPECT_EQ(colour.pixel(0, 1), 0); // reads as background
    EXPECT_EQ(colour.paletteIndexAt(0, 1), 1);
    EXPECT_EQ(colour.paletteIndexAt(0, 0), 14);
    colour.enter(); // graphics mode starts on the default black background
    // The pixel held 14 before, so entering again wipes the drawing as well as the background
    // colour.
    EXPECT_EQ(colour.paletteIndexAt(0, 0), 0);

    RasterDevice mono(4, 4, 2);
    mono.enter();
    EXPECT_EQ(mono.maxColour(), 1);
    mono.setBackground(1); // no palette to change
    // With two colours a non-zero colour is stored as 1 and shown as palette index 15.
    mono.setColour(14);
    mono.line(0, 0, 3, 0);
    mono.setColour(0);
    // A dot in colour 0 erases what the line put there.
    mono.line(1, 0, 1, 0);
    EXPECT_EQ(mono.pixel(0, 0), 1);
    EXPECT_EQ(mono.pixel(1, 0), 0);
    EXPECT_EQ(mono.paletteIndexAt(0, 0), 15);
    EXPECT_EQ(mono.paletteIndexAt(0, 1), 0);
}

TEST(RasterDevice, RecordsTextsWithTheirInk) {
    RasterDevice raster;
    raster.enter();
    raster.selectSmallFont(4);
    raster.setColour(15);
    raster.text(100, 50, "  -6.02");
    raster.setTextCentred(true);
    raster.setColour(11);
    raster.text(320, 200, "Khz");
    ASSERT_EQ(raster.texts().size(), 2u);
    const DrawnText& left = raster.texts()[0];
    EXPECT_FALSE(left.centred);
    EXPECT_EQ(left.colour, 15);
    EXPECT_EQ(left.inkTop, 50);
    EXPECT_EQ(left.inkLeft, 100 + 2 * GlyphAdvance(' ')); // blanks have no ink
    const DrawnText& centred = raster.texts()[1];
    EXPECT_TRUE(centred.centred);
    EXPECT_EQ(centred.colour, 11);
    // The ink's middle may fall between two columns, hence the tolerance of one pixel.
    EXPECT_NEAR((centred.inkLeft + centred.inkRight) / 2.0, 320, 1);
    // Centring works vertically too: the given y is kFontCentreRow rows below the top of the ink.
    EXPECT_EQ(centred.inkTop, 200 - kFontCentreRow);
    EXPECT_EQ(raster.pixel(centred.inkLeft, centred.inkTop), 11); // the K's stem
    raster.clear();
    EXPECT_TRUE(raster.texts().empty());
}

// Every printable character has its own glyph, inside its box.
TEST(StrokeFont, EveryPrintableCharacterIsDrawnDistinctly) {
    // Holds the lit pixels of each glyph so far; insert refuses a shape that is already there,
    // which is how two look-alike glyphs are found.
    std::set<std::vector<std::pair<int, int>>> shapes;
    for (int code = 33; code <= 126; ++code) {
        const std::string text(1, static_cast<char>(code));
        // The advance includes one blank column after the glyph, which is not part of its width.
        const int width = GlyphAdvance(text[0]) - 1;
        EXPECT_EQ(TextWidth(text), width) << text;
        EXPECT_LE(width, 7) << text;
        const std::vector<StrokeSegment> segments = TextSegments(text, 0, 0);
        EXPECT_FALSE(segments.empty()) << text;
        for (const StrokeSegment& segment : segments) {
            for (const int x : {segment.x1, segment.x2}) {
                EXPECT_GE(x, 0) << text;
                EXPECT_LT(x, width) << text;
            }
            for (const int y : {segment.y1, segment.y2}) {
                EXPECT_GE(y, 0) << text;
                EXPECT_LT(y, kFontHeight) << text;
            }
        }
        RasterDevice raster(10, 10);
        raster.enter();
        raster.text(0, 0, text);
        EXPECT_TRUE(shapes.insert(Lit(raster)).second) << text << " looks like another glyph";
    }
    EXPECT_TRUE(TextSegments(" ", 0, 0).empty());
    EXPECT_TRUE(TextSegments("\t\x7f", 0, 0).empty());
    // Digits fill the capital height, so labels line up.
    for (char d = '0'; d <= '9'; ++d) {
        // Start values outside the glyph box, so a digit without segments fails both checks below.
        int top = 99, bottom = -1;
        for (const StrokeSegment& segment : TextSegments(std::string(1, d), 0, 0)) {
            top = std::min({top, segment.y1, segment.y2});
            bottom = std::max({bottom, segment.y1, segment.y2});
        }
        EXPECT_EQ(top, 0) << d;
        EXPECT_EQ(bottom, kFontCapHeight - 1) << d;
    }
}

TEST(StrokeFont, WidthsAndPlacement) {
    EXPECT_EQ(TextWidth(""), 0);
    // The blank column between the letters counts, the one after the last letter does not.
    EXPECT_EQ(TextWidth("ab"), GlyphAdvance('a') + GlyphAdvance('b') - 1);
    EXPECT_EQ(TextWidth("ab", 2), 2 * TextWidth("ab"));
    // A seven-character tick label fits left of the y axis.
    EXPECT_LE(TextWidth("-123.45"), 40);
    // Placement only shifts the strokes, so the same glyph at (30, 40) has the same segments with
    // 30 and 40 added.
    const std::vector<StrokeSegment> moved = TextSegments("1", 30, 40);
    const std::vector<StrokeSegment> origin = TextSegments("1", 0, 0);
    ASSERT_EQ(moved.size(), origin.size());
    EXPECT_EQ(moved[0].x1, origin[0].x1 + 30);
    EXPECT_EQ(moved[0].y1, origin[0].y1 + 40);
}

} // namespace
} // namespace nodlux
