/*
 * Checks how a graph's scales, ticks, labels and frame are worked out, from plotted values to
 * pixels on a RasterDevice. The first tests call calculations alone: a world is fitted to the
 * points, a mapping takes it to a plot area, a layout places the ticks and label texts are formed.
 * The later ones open a GraphScreen on a raster, define its window, draw, and read back pixels and
 * recorded texts. The order counts there: defining a window empties the title, so a title is set
 * afterwards, and the world must be in place before the axes are labelled.
 */
#include "graphs/graph_frame.h"

#include "graphs/raster_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nodlux {
namespace {

// Point sets are filled from index 1, so ys[0] lands in points[1]. The x values 10, 11, 12 and so
// on merely differ from each other, which gives the x axis a range while the y range is under
// examination.
GraphPointSet PointsWithY(const std::vector<double>& ys) {
    GraphPointSet points;
    for (std::size_t i = 0; i < ys.size(); ++i)
        points[static_cast<int>(i) + 1] = {static_cast<double>(i) + 10.0, ys[i]};
    return points;
}

// Gives the first match in the order the raster lists its texts, so a text that is drawn twice
// needs y to tell the two apart; a negative y accepts any row. The pointer leads into the raster's
// own list and holds only as long as that list is unchanged.
const DrawnText* FindText(const RasterDevice& raster, const std::string& text, int y = -1) {
    for (const DrawnText& drawn : raster.texts())
        if (drawn.text == text && (y < 0 || drawn.y == y)) return &drawn;
    return nullptr;
}

// A flat curve must still get some height, or the mapping would divide by a zero range: 5, 5, 5
// gives 4 to 6. Whole numbers show the direction of the rounding: -20 and 20 move out to -21 and
// 21, while 3 as a minimum stays 3 and 0 as a maximum stays 0.
TEST(FitWorld, RoundsTheYRangeOutwardsAndNeverEmpty) {
    const struct {
        std::vector<double> ys;
        double yMin, yMax;
    } cases[] = {
        {{5, 5, 5}, 4, 6},           {{-6.02, -6.02}, -7, -5},
        {{0, 0, 0}, -1, 0},          {{3, 3.5, 3.2}, 3, 4},
        {{-3, -2.5}, -4, -2},        {{0.2, 0.8, 0.5}, 0, 1},
        {{-0.5, 0}, -1, 0},          {{-1, -1}, -2, 0},
        {{12.5, -40.2, 3}, -41, 13}, {{0.8, 0.2, 0.6, 0.1}, 0, 1},
        {{-20, 20}, -21, 21},
    };
    for (const auto& c : cases) {
        GraphWorld world;
        FitWorld(world, PointsWithY(c.ys), static_cast<int>(c.ys.size()));
        EXPECT_EQ(world.yMin, c.yMin) << c.ys.front();
        EXPECT_EQ(world.yMax, c.yMax) << c.ys.front();
    }
}

TEST(FitWorld, TakesTheXRangeUnroundedAndIgnoresTooFewPoints) {
    GraphPointSet points;
    points[1] = {2.5, 1};
    points[2] = {0.75, 2};
    points[3] = {9.25, 3};
    GraphWorld world;
    FitWorld(world, points, -3); // the sign of the count does not matter
    EXPECT_EQ(world.xMin, 0.75);
    EXPECT_EQ(world.xMax, 9.25);

    // One point spans no range, so the call must leave the world as it was. The starting values
    // differ from each other and from the points, so a partial update would show.
    const GraphWorld before{1, 2, 3, 4};
    GraphWorld unchanged = before;
    FitWorld(unchanged, points, 1);
    EXPECT_EQ(unchanged.xMin, before.xMin);
    EXPECT_EQ(unchanged.yMax, before.yMax);
}

// Unlike FitWorld, nothing is rounded here: -0.25 and 7.5 come back as they are. The largest x
// stands in the middle and the smallest y first, so neither the order of the points nor the last
// one decides.
TEST(FindExtremes, LargestXAndBothYExtremesUnrounded) {
    GraphPointSet points;
    points[1] = {3, -0.25};
    points[2] = {1000, 7.5};
    points[3] = {2, 0.5};
    const GraphExtremes extremes = FindExtremes(points, 3);
    EXPECT_EQ(extremes.largestX, 1000);
    EXPECT_EQ(extremes.smallestY, -0.25);
    EXPECT_EQ(extremes.largestY, 7.5);
}

// The mapping holds slope and offset for x, then for y: x becomes 2v + 0.5 and y becomes -3v + 1.
// Truncation comes before the pixel is compared, so 16383 gives 32766.5 and then 32766, just
// inside the limit. The lower limit is -32767, not -32768.
TEST(MapXY, TruncatesAndClampsToSixteenBits) {
    const GraphMapping mapping{2.0, 0.5, -3.0, 1.0};
    const struct {
        double value;
        int x, y;
    } cases[] = {
        {4.6, 9, -12},          // 9.7 -> 9; -12.8 -> -12 (towards zero)
        {0, 0, 1},              // 0.5 -> 0
        {20000, 32767, -32767}, // 40000.5 and -59999
        {-20000, -32767, 32767},
        {16383, 32766, -32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapX(mapping, c.value), c.x) << c.value;
        EXPECT_EQ(MapY(mapping, c.value), c.y) << c.value;
    }
    // NaN and infinity must end in a definite pixel, because converting them straight to an
    // integer is undefined in C++. NaN goes to the upper limit in x; infinity follows the sign of
    // the slope, hence the negative limit in y.
    EXPECT_EQ(MapX(mapping, std::numeric_limits<double>::quiet_NaN()), 32767);
    EXPECT_EQ(MapX(mapping, std::numeric_limits<double>::infinity()), 32767);
    EXPECT_EQ(MapY(mapping, std::numeric_limits<double>::infinity()), -32767);
}

TEST(ComputeMapping, PutsTheWorldOnThePlotArea) {
    // The plot area of a 640 x 350 screen: x 48 to 623, y 26 to 333.
    const GraphWindow plot{6, 26, 77, 333};
    // The world is 8 wide and 32 high, so the slopes 575 / 8 = 71.875 and 307 / 32 = 9.59375 are
    // exact in binary. With other sizes a rounding error could make truncation lose a pixel at the
    // ends.
    const GraphWorld world{1, 9, -20, 12};
    const GraphMapping mapping = ComputeMapping(plot, world);
    EXPECT_EQ(MapX(mapping, 1), 48);
    // The middle of the axis is 48 + 287.5 = 335.5, which truncates to 335, the same as the
    // integer division on the right.
    EXPECT_EQ(MapX(mapping, 5), 48 + 575 / 2);
    // The right end is compared before truncation, so a tiny error below 623 does not turn into a
    // whole pixel.
    EXPECT_NEAR(mapping.ax * 9 + mapping.bx, 623, 1e-9);
    EXPECT_EQ(MapY(mapping, -20), 26);
    EXPECT_EQ(MapY(mapping, 12), 333);
    // The screen row of a world y is y1 + y2 - MapY: Ymin at the bottom.
    EXPECT_EQ(plot.y1 + plot.y2 - MapY(mapping, -20), 333);
    EXPECT_EQ(plot.y1 + plot.y2 - MapY(mapping, 12), 26);
}

// Ticks share out the whole axis instead of leaving a remainder at its end. The 43 y ticks climb
// from 333, the first at 325, and the 17 x ticks divide 575 pixels into 14 steps of 34 and 3 of
// 33.
TEST(AxisLayout, WorkedExample640x350) {
    const AxisLayout layout = ComputeAxisLayout(639, 349);
    ASSERT_TRUE(layout.ticks);
    EXPECT_EQ(layout.labelEvery, 4);
    ASSERT_EQ(layout.yRows.size(), 43u);
    // The axis corner at 333 carries no tick of its own in yRows, so the first step is measured
    // from there.
    int previous = 333;
    for (const int y : layout.yRows) {
        EXPECT_TRUE(previous - y == 7 || previous - y == 8) << y;
        previous = y;
    }
    EXPECT_EQ(layout.yLastRow, 26); // 307 pixels: 37 steps of 7 and 6 of 8
    EXPECT_EQ(layout.yRows.front(), 325);

    EXPECT_EQ(layout.xRight, 623);
    ASSERT_EQ(layout.xColumns.size(), 17u);
    previous = 48;
    for (const int x : layout.xColumns) {
        EXPECT_TRUE(x - previous == 33 || x - previous == 34) << x;
        previous = x;
    }
    EXPECT_EQ(layout.xColumns.back(), 623);
    // Each tick stands where its value is plotted, to the pixel.
    for (int i = 1; i <= 17; ++i)
        EXPECT_NEAR(layout.xColumns[static_cast<std::size_t>(i - 1)], 48 + i * 575.0 / 17, 1.0);
}

// The pairs of sizes stand on either side of a limit. A height of 299 labels each second y tick
// and 300 each fourth, though both have 36 ticks. At 639 x 70 the axes stay bare, at 639 x 77 they
// get 5 y ticks. Without ticks both lists are empty, but labelEvery is still set.
TEST(AxisLayout, LabelSpacingAndBareAxesBySize) {
    const struct {
        int w, h;
        bool ticks;
        int labelEvery;
        std::size_t yTicks, xTicks;
    } cases[] = {
        {639, 349, true, 4, 43, 17}, {639, 199, true, 2, 22, 17}, {639, 299, true, 2, 36, 17},
        {639, 300, true, 4, 36, 17}, {719, 347, true, 4, 43, 19}, {199, 349, false, 4, 0, 0},
        {639, 70, false, 2, 0, 0},   {639, 77, true, 2, 5, 17},
    };
    for (const auto& c : cases) {
        const AxisLayout layout = ComputeAxisLayout(c.w, c.h);
        EXPECT_EQ(layout.ticks, c.ticks) << c.w << "x" << c.h;
        EXPECT_EQ(layout.labelEvery, c.labelEvery) << c.w << "x" << c.h;
        EXPECT_EQ(layout.yRows.size(), c.yTicks) << c.w << "x" << c.h;
        EXPECT_EQ(layout.xColumns.size(), c.xTicks) << c.w << "x" << c.h;
    }
}

// The resolution says how finely neighbouring ticks must be told apart. 4.0465 at 0.0465 needs no
// more than three digits, 4.05, but 100.093 at 0.093 would read 100 and so gets 100.09. A single
// label drops trailing zeros: 4.2, not 4.20.
TEST(TickLabelText, EngineeringNotationAsFineAsTheTicks) {
    const struct {
        double value, resolution;
        const char* text;
    } cases[] = {
        // Decades of a log axis from 10 Hz to 10 MHz.
        {10, 5, "10"},
        {100, 50, "100"},
        {1000, 500, "1k"},
        {1e4, 5e3, "10k"},
        {1e5, 5e4, "100k"},
        {1e6, 5e5, "1M"},
        {1e7, 5e6, "10M"},
        // Three significant digits at least, more where neighbours need them.
        {1311.4, 700, "1.31k"},
        {114.6, 60, "115"},
        {12345.678, 100, "12.3k"},
        {-123.456, 1, "-123"},
        {-6.02, 0.1, "-6.02"},
        {4.0465, 0.0465, "4.05"},
        {100.093, 0.093, "100.09"},
        {4.2, 0.5, "4.2"},
        {0.25, 0.05, "0.25"},
        // Small values get their own letters; a rounding to 1000 the next one.
        {0.005, 0.001, "5m"},
        {2.5e-6, 1e-7, "2.5u"},
        {-3.3e-9, 1e-10, "-3.3n"},
        {999.9, 100, "1k"},
        {999999, 10000, "1M"},
        // Zero, however it is reached.
        {0, 1, "0"},
        {-0.0, 1, "0"},
        {1e-17, 0.05, "0"},
        {-9.07e-13, 1e-14, "-0.907p"}, // in p, not -9.07e-13
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickLabelText(c.value, c.resolution), c.text) << c.value << " " << c.resolution;
}

// Here the labels are formed together, so zeros stay where TickLabelText would drop them: 10
// beside 22.5 becomes 10.0. A maxLength of 0 sets no limit, as the six characters of 1.011k show.
// With a limit of 5, -3.49u is one too long and the digits are cut to give -3.5u.
TEST(TickLabelSet, OneFormAndTheSameDigitsForEveryLabelOfAnAxis) {
    using Texts = std::vector<std::string>;
    const struct {
        std::vector<TickValue> ticks;
        std::size_t maxLength;
        Texts texts;
    } cases[] = {
        // Whole numbers stay as they are.
        {{{4, 1}, {8, 1}, {12, 1}, {43, 1}}, 0, {"4", "8", "12", "43"}},
        {{{200, 200}, {400, 200}, {800, 200}, {1000, 200}}, 0, {"200", "400", "800", "1k"}},
        // Otherwise the digits of the most demanding label, zeros kept.
        {{{1011, 1}, {1030, 1}, {1043, 1}}, 0, {"1.011k", "1.030k", "1.043k"}},
        {{{10, 5}, {22.5, 5}, {100, 5}}, 0, {"10.0", "22.5", "100"}},
        {{{0, 0.5}, {2.5, 0.5}, {6, 0.5}}, 0, {"0", "2.50", "6.00"}},
        // Below 1p in p, beside 1p.
        {{{-9.07e-13, 1e-14}, {-1e-12, 1e-14}}, 0, {"-0.907p", "-1.000p"}},
        // Fewer digits where the labels would not fit.
        {{{-3.49e-6, 1.16e-6}, {-36e-6, 1.16e-6}, {-50e-6, 1.16e-6}, {0, 1.16e-6}},
         5,
         {"-3.5u", "-36u", "-50u", "0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TickLabelSet(c.ticks, c.maxLength), c.texts);
}

// The window's x values go in as pixels and are kept as columns of 8 pixels, so 639 becomes 79; y
// values stay pixels. A refused window keeps the previous one but still empties the title.
TEST(DefineGraphWindow, TakesValidWindowsOnlyAndEmptiesTheTitle) {
    RasterDevice raster;
    std::optional<GraphScreen> screen = OpenGraphics(raster, SweepKind::Linear);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->w, 639);
    EXPECT_EQ(screen->h, 349);
    EXPECT_EQ(screen->c, 79);

    DefineGraphWindow(*screen, 0, 10, 639, 349);
    EXPECT_EQ(screen->window.x1, 0);
    EXPECT_EQ(screen->window.y1, 10);
    EXPECT_EQ(screen->window.x2, 79);
    EXPECT_EQ(screen->window.y2, 349);

    SetGraphTitle(*screen, "kept?");
    DefineGraphWindow(*screen, 0, 10, 639, 400); // below the screen
    EXPECT_EQ(screen->window.y2, 349);
    EXPECT_EQ(screen->title, "");
    DefineGraphWindow(*screen, 320, 10, 100, 349); // x1 beyond x2
    EXPECT_EQ(screen->window.x1, 0);

    // A title is cut to 80 characters instead of being refused.
    SetGraphTitle(*screen, std::string(90, 'x'));
    EXPECT_EQ(screen->title.size(), 80u);
}

// The number of colours of the device decides the palette. With two, the roles in the loop below
// share colour 15, and the title takes 0 so that it stands out against the bar of 15.
TEST(OpenGraphics, ColourAndMonochromeScreens) {
    RasterDevice colour;
    const std::optional<GraphScreen> colourScreen = OpenGraphics(colour, SweepKind::Linear);
    ASSERT_TRUE(colourScreen);
    EXPECT_TRUE(colourScreen->colours.colourScreen);
    EXPECT_EQ(colour.background(), 1);
    EXPECT_EQ(colourScreen->colours.headerBar, 14);
    EXPECT_EQ(colourScreen->colours.axes, 11);
    EXPECT_EQ(colourScreen->colours.upperCurve, 4);
    EXPECT_EQ(colourScreen->colours.lowerCurve, 14);
    EXPECT_EQ(colourScreen->colours.singleCurve, 15);

    RasterDevice mono(720, 348, 2);
    const std::optional<GraphScreen> monoScreen = OpenGraphics(mono, SweepKind::Linear);
    ASSERT_TRUE(monoScreen);
    EXPECT_FALSE(monoScreen->colours.colourScreen);
    EXPECT_EQ(mono.background(), 0);
    EXPECT_EQ(monoScreen->colours.title, 0);
    for (const int role : {monoScreen->colours.headerBar, monoScreen->colours.border,
                           monoScreen->colours.axes, monoScreen->colours.tickLabels,
                           monoScreen->colours.upperCurve, monoScreen->colours.lowerCurve})
        EXPECT_EQ(role, 15);
    EXPECT_EQ(monoScreen->c, 89);
}

TEST(DrawGraphFrame, HeaderBarTitleAndBorder) {
    RasterDevice raster;
    std::optional<GraphScreen> screen = OpenGraphics(raster, SweepKind::Linear);
    ASSERT_TRUE(screen);
    DefineGraphWindow(*screen, 0, 10, 639, 349);
    SetGraphTitle(*screen, " Phase vs Frequency ");
    DrawGraphFrame(*screen);

    for (int row = 0; row <= 10; ++row) EXPECT_EQ(raster.pixel(5, row), 14) << row;
    // The bar ends with row 10. An undrawn pixel reads 0 here although background() reports colour
    // 1 for such a screen: the background is not stored in the pixels.
    EXPECT_EQ(raster.pixel(5, 11), 0);
    EXPECT_EQ(raster.pixel(0, 200), 14);
    EXPECT_EQ(raster.pixel(639, 200), 14);
    EXPECT_EQ(raster.pixel(300, 349), 14);
    const DrawnText* title = FindText(raster, " Phase vs Frequency ");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->centred);
    EXPECT_EQ(title->x, 319);
    EXPECT_EQ(title->y, 3);
    EXPECT_EQ(title->colour, 1);
    // The letters stay inside the bar, clear of the border on row 0.
    EXPECT_GE(title->inkTop, 1);
    EXPECT_LE(title->inkBottom, 10);
    EXPECT_NEAR((title->inkLeft + title->inkRight) / 2.0, 319, 4);
}

// The sweep decides how the x range of the world is read: for a logarithmic one xMin and xMax are
// natural logarithms of the values to be labelled.
struct AxesCase {
    SweepKind sweep;
    GraphWorld world;
};

// The axes are drawn on the caller's raster, which must outlive the screen returned. The world is
// set directly instead of being fitted, so that tick values can be chosen freely. If the screen
// cannot be opened, the empty optional is passed on.
std::optional<GraphScreen> ScreenWithAxes(RasterDevice& raster, const AxesCase& c) {
    std::optional<GraphScreen> screen = OpenGraphics(raster, c.sweep);
    if (!screen) return screen;
    DefineGraphWindow(*screen, 0, 10, screen->w, screen->h);
    screen->world = c.world;
    DrawAxes(*screen);
    return screen;
}

TEST(DrawAxes, TicksAndLabelsOn640x350) {
    RasterDevice raster;
    const std::optional<GraphScreen> screen =
        ScreenWithAxes(raster, {SweepKind::Linear, GraphWorld{0, 17, 0, 43}});
    ASSERT_TRUE(screen);
    const AxisLayout layout = ComputeAxisLayout(639, 349);

    // Axis lines and corner marks in the axis colour.
    EXPECT_EQ(raster.pixel(48, 200), 11);
    EXPECT_EQ(raster.pixel(48, 26), 11);
    EXPECT_EQ(raster.pixel(300, 333), 11);
    EXPECT_EQ(raster.pixel(624, 333), 11);
    EXPECT_EQ(raster.pixel(44, 333), 11);
    EXPECT_EQ(raster.pixel(48, 337), 11);
    for (const int y : layout.yRows) EXPECT_EQ(raster.pixel(44, y), 11) << y;
    for (const int x : layout.xColumns) EXPECT_EQ(raster.pixel(x, 337), 11) << x;

    // World 0..43 over 43 ticks: tick i carries the value i; every 4th is
    // labelled, centred on the tick row.
    for (int i = 4; i <= 40; i += 4) {
        // 12 is a label on both axes, and FindText takes the first one drawn. With no row given,
        // this relies on the y labels being drawn before the x labels; the x lookups further down
        // name row 340.
        const DrawnText* label = FindText(raster, std::to_string(i));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->x, 20);
        EXPECT_EQ(label->y, layout.yRows[static_cast<std::size_t>(i - 1)]) << i;
        EXPECT_EQ(label->colour, 15);
    }
    // 2 is the value of a y tick, but not of a labelled one.
    EXPECT_EQ(FindText(raster, "2"), nullptr);
    const DrawnText* yMax = FindText(raster, "43");
    ASSERT_NE(yMax, nullptr);
    EXPECT_EQ(yMax->y, 23);

    // World 0..17 over 17 x ticks: labels on ticks 3, 6, 9, 12, 15, 24 pixels
    // right of the tick; Xmin and Xmax at the ends.
    int xLabels = 0;
    for (const DrawnText& drawn : raster.texts())
        if (drawn.y == 340) ++xLabels;
    EXPECT_EQ(xLabels, 7);
    for (const int i : {3, 6, 9, 12, 15}) {
        const DrawnText* label = FindText(raster, std::to_string(i), 340);
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->x, layout.xColumns[static_cast<std::size_t>(i - 1)] + 24);
    }
    const DrawnText* xMax = FindText(raster, "17", 340);
    ASSERT_NE(xMax, nullptr);
    EXPECT_EQ(xMax->x, 613);
    // Ymin and Xmin are both 0, one on each axis.
    int zeros = 0;
    for (const DrawnText& drawn : raster.texts())
        if (drawn.text == "0") {
            ++zeros;
            EXPECT_TRUE((drawn.x == 20 && drawn.y == 330) || (drawn.x == 38 && drawn.y == 340))
                << drawn.x;
        }
    EXPECT_EQ(zeros, 2);
    // The graph window is current again, with its mapping.
    EXPECT_EQ(screen->window.x2, 79);
    // In the graph window, column 79 ends at pixel 639, so Xmax maps there and not to 623, the
    // right end of the plot area.
    EXPECT_NEAR(MapX(screen->mapping, 17), 639, 1);
}

// The x world runs from ln 10 to ln 100, but the labels show frequencies. Tick 6 is 10 times
// 10^(6/17), or 22.5, and it makes the whole set carry three digits.
TEST(DrawAxes, LogarithmicSweepLabelsShowETotheValue) {
    RasterDevice raster;
    const std::optional<GraphScreen> screen = ScreenWithAxes(
        raster, {SweepKind::Logarithmic, GraphWorld{std::log(10.0), std::log(100.0), -1, 0}});
    ASSERT_TRUE(screen);
    // Three significant digits in every label, as 22.5 needs them.
    EXPECT_NE(FindText(raster, "10.0"), nullptr);
    EXPECT_NE(FindText(raster, "100"), nullptr);
    // Tick 3 of 17: e to ln 10 + 3 (ln 100 - ln 10) / 17, 15.0 Hz.
    EXPECT_NE(FindText(raster, "15.0"), nullptr);
}

// 200 pixels of width leave no room for ticks, which drops the labels and corner marks too, while
// the axis lines stay.
TEST(DrawAxes, SmallScreenKeepsBareAxes) {
    RasterDevice raster(200, 350);
    ASSERT_TRUE(ScreenWithAxes(raster, {SweepKind::Linear, GraphWorld{0, 1, 0, 1}}));
    EXPECT_EQ(raster.pixel(48, 100), 11);
    EXPECT_EQ(raster.pixel(44, 333), 0); // no corner mark
    EXPECT_TRUE(raster.texts().empty()); // no labels, and the title is empty
}

} // namespace
} // namespace nodlux
