/*
 * Draws on a RasterDevice, saves it with WritePng and decodes the file with ReadPng, so that
 * single pixels can be compared with kPcPalette. An empty string from WritePng means success, and
 * the tests check it before they look at the disk. The fixture gives each test its own TempDir
 * object to write in.
 */
#include "graphs/png_writer.h"

#include "graphs/graph_kinds.h"
#include "support/png_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nodlux {
namespace {

using testing::DecodedPng;
using testing::ReadPng;

class PngWriter : public ::testing::Test {
  protected:
    // dir refers to temp.path(), so temp is declared first: members are initialised in declaration
    // order.
    const testing::TempDir temp;
    const std::filesystem::path& dir = temp.path();
};

TEST_F(PngWriter, DecodesToTheScreenWithTheCurveWhereTheMappingPutsIt) {
    RasterDevice raster;
    std::optional<GraphScreen> screen = OpenGraphics(raster, SweepKind::Linear);
    ASSERT_TRUE(screen);
    DefineGraphWindow(*screen, 0, 10, screen->w, screen->h);
    GraphPointSet points;
    points[1] = {0, 0.5};
    points[2] = {4, 0.5};
    points[3] = {0, 0.5};
    points[4] = {4, 0.5};
    PlotGraph(*screen, points, 2, true); // world y 0..1: the curve in the middle
    // Subtracting from 26 + 333 turns the mapped value upside down between those rows: 26 becomes
    // 333 and 333 becomes 26.
    const int row = 26 + 333 - MapY(ComputeMapping({6, 26, 77, 333}, screen->world), 0.5);

    const std::filesystem::path path = dir / "graph.png";
    ASSERT_EQ(WritePng(raster, path), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "graph.png.part"));
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 350);
    EXPECT_TRUE(png.is(300, row, kPcPalette[14]));     // the lower curve drawn last
    EXPECT_TRUE(png.is(300, row - 20, kPcPalette[1])); // blue background
    EXPECT_TRUE(png.is(5, 5, kPcPalette[14]));         // header bar
}

TEST_F(PngWriter, ReplacesAnOldFileWhole) {
    RasterDevice raster(8, 4);
    raster.enter();
    raster.setColour(12);
    raster.line(0, 0, 7, 0);
    const std::filesystem::path path = dir / "small.png";
    ASSERT_EQ(WritePng(raster, path), "");
    // The second picture is blank, so pixel (3, 0), colour 12 in the first, must come back as
    // colour 0.
    raster.clear();
    ASSERT_EQ(WritePng(raster, path), "");
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(png.is(3, 0, kPcPalette[0]));
}

TEST_F(PngWriter, UnwritablePlaceGivesTheReasonAndLeavesNothing) {
    RasterDevice raster(8, 4);
    raster.enter();
    const std::filesystem::path path = dir / "missing" / "graph.png";
    const std::string error = WritePng(raster, path);
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("graph.png"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A failed write must not create the parent directory either.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace nodlux
