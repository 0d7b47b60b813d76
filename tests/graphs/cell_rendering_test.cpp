#include "graphs/cell_rendering.h"

#include "graphs/graph_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlux {
namespace {

bool IsBraille(char32_t ch) {
    return ch >= 0x2800 && ch <= 0x28FF;
}

TEST(CellRendering, LinesBecomeBrailleDotsInTheirCells) {
    RasterDevice raster;
    raster.enter();
    raster.setColour(12);
    raster.line(0, 100, 639, 100); // dot row 28: the top dots of cell row 8
    raster.setColour(10);
    raster.line(5, 0, 5, 349); // dot column 1: the right dots of cell column 1
    const CellPicture picture = RenderCells(raster);
    ASSERT_EQ(picture.columns, 80);
    ASSERT_EQ(picture.rows, 25);
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const GraphCell& cell = picture.at(col, row);
            EXPECT_EQ(cell.bg, 0);
            if (col == 1 && row == 8) {
                EXPECT_EQ(cell.ch, U'\u28B9') << "both lines"; // dots 1, 4, 5, 6, 8
            } else if (col == 1) {
                EXPECT_EQ(cell.ch, U'\u28B8') << row; // dots 4, 5, 6, 8
                EXPECT_EQ(cell.fg, 10);
            } else if (row == 8) {
                EXPECT_EQ(cell.ch, U'\u2809') << col; // dots 1 and 4
                EXPECT_EQ(cell.fg, 12);
            } else {
                EXPECT_EQ(cell.ch, U' ') << col << "," << row;
            }
        }
    }
}

TEST(CellRendering, WithoutBrailleLinesBecomeAsciiCharacters) {
    RasterDevice raster;
    raster.enter();
    raster.setColour(12);
    raster.line(0, 100, 639, 100); // the top half of cell row 8
    raster.line(0, 110, 639, 110); // the bottom half of cell row 8
    raster.setColour(10);
    raster.line(5, 0, 5, 349);   // the right half of cell column 1
    raster.line(80, 14, 83, 20); // down to the right across cell (11, 2)
    raster.line(84, 21, 87, 27);
    raster.line(88, 41, 91, 35); // up to the right across cell (12, 3)
    raster.line(92, 34, 95, 28);
    const CellPicture picture = RenderCells(raster, 80, 25, CellDots::Ascii);
    EXPECT_EQ(picture.rowText(8), std::string(80, '#')); // both halves
    EXPECT_EQ(picture.at(1, 7).ch, U'|');
    EXPECT_EQ(picture.at(1, 7).fg, 10);
    EXPECT_EQ(picture.at(11, 2).ch, U'\\');
    EXPECT_EQ(picture.at(12, 3).ch, U'/');
    for (const GraphCell& cell : picture.cells) EXPECT_LT(cell.ch, 128u);

    RasterDevice halves;
    halves.enter();
    halves.setColour(12);
    halves.line(0, 100, 639, 100);
    halves.line(0, 124, 639, 124);
    const CellPicture lines = RenderCells(halves, 80, 25, CellDots::Ascii);
    EXPECT_EQ(lines.rowText(8), std::string(80, '-'));
    EXPECT_EQ(lines.rowText(9), std::string(80, '_'));
}

TEST(CellRendering, WithoutBrailleTicksAndCornersAreDashesAndPluses) {
    RasterDevice raster;
    raster.enter();
    raster.setColour(11);
    raster.line(48, 30, 48, 333);   // a y axis down the left half of column 7
    raster.line(48, 333, 620, 333); // and an x axis along the bottom of row 24
    for (const int y : {100, 107, 114, 121}) raster.line(44, y, 47, y); // y ticks, 7 apart
    raster.line(100, 333, 100, 337); // an x tick below the axis, into row 24
    raster.line(0, 349, 639, 349);   // the border at the bottom of row 25
    raster.line(200, 340, 200, 349); // a tick standing on it
    const CellPicture picture = RenderCells(raster, 80, 25, CellDots::Ascii);
    EXPECT_EQ(picture.at(7, 15).ch, U'|'); // the axis
    EXPECT_EQ(picture.at(6, 8).ch, U'-');  // two ticks in one cell
    EXPECT_EQ(picture.at(6, 9).ch, U'-');
    EXPECT_EQ(picture.at(7, 24).ch, U'+');  // the corner of the axes
    EXPECT_EQ(picture.at(26, 25).ch, U'+'); // a tick on the border
    for (const GraphCell& cell : picture.cells)
        EXPECT_TRUE(cell.ch != U'L' && cell.ch != U'J') << picture.rowText(25);
}

TEST(CellRendering, TitleOnRowOneInItsBarColours) {
    RasterDevice raster;
    std::optional<GraphScreen> screen = OpenGraphics(raster, SweepKind::Linear);
    ASSERT_TRUE(screen);
    DefineGraphWindow(*screen, 0, 10, screen->w, screen->h);
    SetGraphTitle(*screen, " Magnitude vs Frequency ");
    DrawGraphFrame(*screen);
    const CellPicture picture = RenderCells(raster);
    const std::string row1 = picture.rowText(1);
    const std::size_t at = row1.find("Magnitude vs Frequency");
    ASSERT_NE(at, std::string::npos) << row1;
    EXPECT_NEAR(static_cast<double>(at) + 11, 40, 1.5); // centred
    for (int col = 1; col <= 80; ++col) {
        const GraphCell& cell = picture.at(col, 1);
        EXPECT_EQ(cell.bg, 14) << col;
        if (cell.ch != U' ') {
            EXPECT_EQ(cell.fg, 1) << col;
        }
    }
    EXPECT_EQ(picture.at(30, 12).bg, 1); // the blue screen below
}

TEST(CellRendering, GraphLabelsAreTextAndLeaveNoDots) {
    RasterDevice raster;
    std::optional<GraphScreen> screen = OpenGraphics(raster, SweepKind::Linear);
    ASSERT_TRUE(screen);
    DefineGraphWindow(*screen, 0, 10, screen->w, screen->h);
    SetGraphTitle(*screen, " Phase vs Frequency ");
    screen->xUnit = "Khz";
    screen->yUnit = "deg";
    GraphPointSet points;
    for (int i = 1; i <= 4; ++i) points[i] = points[4 + i] = {i * 0.25, -90.0 * i};
    PlotGraph(*screen, points, 4, false);
    const CellPicture picture = RenderCells(raster);

    auto rowHas = [&](const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (picture.rowText(row).find(text) != std::string::npos) return row;
        return 0;
    };
    EXPECT_EQ(rowHas("deg"), 2);
    EXPECT_EQ(rowHas("Khz"), 25);
    EXPECT_EQ(rowHas("0.25"), 25);  // Xmin
    EXPECT_EQ(rowHas("0.382"), 25); // tick 3 of 17
    EXPECT_NE(rowHas("-361"), 0);   // Ymin
    EXPECT_NE(rowHas("-90"), 0);    // Ymax
    EXPECT_EQ(rowHas("-100"), 0);   // not a label of this world
    // Left of the tick marks there are only labels: no stray dots of their letters.
    for (int row = 2; row <= 24; ++row)
        for (int col = 2; col <= 5; ++col)
            EXPECT_FALSE(IsBraille(picture.at(col, row).ch)) << col << "," << row;
    // The curve itself is braille in the single-pass colour.
    int curveCells = 0;
    for (const GraphCell& cell : picture.cells) curveCells += IsBraille(cell.ch) && cell.fg == 15;
    EXPECT_GT(curveCells, 40);
}

TEST(CellRendering, CollidingTextsBothStayReadable) {
    RasterDevice raster;
    raster.enter();
    raster.setTextCentred(true);
    raster.text(320, 175, "FIRST");
    raster.text(322, 176, "LAST"); // drawn over the first
    const CellPicture picture = RenderCells(raster);
    int lastRow = 0, firstRow = 0;
    for (int row = 1; row <= 25; ++row) {
        const std::string text = picture.rowText(row);
        if (text.find("LAST") != std::string::npos) lastRow = row;
        if (text.find("FIRST") != std::string::npos) firstRow = row;
    }
    EXPECT_EQ(lastRow, 13); // the last drawn keeps its place
    EXPECT_NE(firstRow, 0);
    EXPECT_NE(firstRow, lastRow);
}

// A picture as text, row by row, and as one hexadecimal digit per cell of
// its background or foreground colour.
std::string PictureText(const CellPicture& picture) {
    std::string text;
    for (int row = 1; row <= picture.rows; ++row) text += picture.rowText(row) + "\n";
    return text;
}

std::string PictureColours(const CellPicture& picture, bool background) {
    std::string text;
    for (int row = 1; row <= picture.rows; ++row) {
        for (int col = 1; col <= picture.columns; ++col) {
            const GraphCell& cell = picture.at(col, row);
            text += "0123456789ABCDEF"[(background ? cell.bg : cell.fg) & 15];
        }
        text += "\n";
    }
    return text;
}

// On 20 x 6 cells of 640 x 350 pixels a cell is 32 pixels wide; its rows
// start at y 0, 59, 117, 175, 234 and 292.
TEST(CellRendering, ASmallPictureFillsDotsOrLeavesEachCell) {
    RasterDevice raster;
    raster.enter();
    raster.setColour(14); // the top left two by two cells, filled
    for (int y = 0; y <= 116; ++y) raster.line(0, y, 63, y);
    raster.setColour(12); // a line through the second dot row of cell row 4
    raster.line(96, 200, 543, 200);
    raster.setColour(10); // two columns of one colour, one of another, in the last cell
    raster.line(610, 300, 610, 349);
    raster.line(620, 300, 620, 349);
    raster.setColour(11);
    raster.line(630, 300, 630, 349);
    const CellPicture picture = RenderCells(raster, 20, 6);
    ASSERT_EQ(picture.cells.size(), 120u);
    EXPECT_EQ(PictureText(picture), "                    \n"
                                    "                    \n"
                                    "                    \n"
                                    "   ⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒   \n"
                                    "                    \n"
                                    "                   ⣿\n");
    EXPECT_EQ(PictureColours(picture, true), "EE000000000000000000\n"
                                             "EE000000000000000000\n"
                                             "00000000000000000000\n"
                                             "00000000000000000000\n"
                                             "00000000000000000000\n"
                                             "00000000000000000000\n");
    EXPECT_EQ(picture.at(4, 4).fg, 12);
    EXPECT_EQ(picture.at(20, 6).fg, 10) << "the colour of most of the cell's dots";
}

TEST(CellRendering, TextsTakeFreePlacesNearbyOrAreLeftOut) {
    RasterDevice raster;
    raster.enter();
    raster.setColour(1); // a blue band over the rows 3 and 4
    for (int y = 117; y <= 233; ++y) raster.line(0, y, 639, y);
    raster.setTextCentred(true);
    // Four texts as wide as the picture, drawn over each other: the last
    // drawn keeps its place, the two before it go below and above it, and
    // the first finds no room.
    const char* texts[] = {"first text is left out", "third goes above it!", "second goes below it",
                           "LAST ONE KEEPS ITS ROW"};
    const int colours[] = {15, 1, 1, 15};
    for (int i = 0; i < 4; ++i) {
        raster.setColour(colours[i]);
        raster.text(320, 175, texts[i]);
    }
    const CellPicture picture = RenderCells(raster, 20, 6);
    EXPECT_EQ(PictureText(picture), "                    \n"
                                    "                    \n"
                                    "third goes above it!\n"
                                    "LAST ONE KEEPS ITS R\n"
                                    "second goes below it\n"
                                    "                    \n")
        << "the letters themselves leave no dots";
    // A blue text on the blue band would vanish: it is white there, and blue below.
    EXPECT_EQ(PictureColours(picture, false), "77777777777777777777\n"
                                              "77777777777777777777\n"
                                              "FFFFFFFFFFFFFFFFFFFF\n"
                                              "FFFFFFFFFFFFFFFFFFFF\n"
                                              "11111111111111111111\n"
                                              "77777777777777777777\n");
}

} // namespace
} // namespace nodlux
