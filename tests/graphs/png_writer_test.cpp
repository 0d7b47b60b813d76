#include "graphs/png_writer.h"

#include "graphs/graph_kinds.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace nodlux {
namespace {

struct DecodedPng {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<png_byte> rgb;
    RgbColour at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

DecodedPng ReadPng(const std::filesystem::path& path) {
    DecodedPng out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    return out;
}

bool Same(RgbColour a, RgbColour b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class PngWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("nodlux_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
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
    const int row = 26 + 333 - MapY(ComputeMapping({6, 26, 77, 333}, screen->world), 0.5);

    const std::filesystem::path path = dir_ / "graph.png";
    ASSERT_EQ(WritePng(raster, path), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "graph.png.part"));
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 350);
    EXPECT_TRUE(Same(png.at(300, row), kPcPalette[14]));     // the lower curve drawn last
    EXPECT_TRUE(Same(png.at(300, row - 20), kPcPalette[1])); // blue background
    EXPECT_TRUE(Same(png.at(5, 5), kPcPalette[14]));         // header bar
}

TEST_F(PngWriter, ReplacesAnOldFileWhole) {
    RasterDevice raster(8, 4);
    raster.enter();
    raster.setColour(12);
    raster.line(0, 0, 7, 0);
    const std::filesystem::path path = dir_ / "small.png";
    ASSERT_EQ(WritePng(raster, path), "");
    raster.clear();
    ASSERT_EQ(WritePng(raster, path), "");
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(Same(png.at(3, 0), kPcPalette[0]));
}

TEST_F(PngWriter, UnwritablePlaceGivesTheReasonAndLeavesNothing) {
    RasterDevice raster(8, 4);
    raster.enter();
    const std::filesystem::path path = dir_ / "missing" / "graph.png";
    const std::string error = WritePng(raster, path);
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("graph.png"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

} // namespace
} // namespace nodlux
