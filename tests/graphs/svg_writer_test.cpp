/*
 * Checks the SVG output against the raster copy that the same device keeps. Drawing calls go to an
 * SvgDevice, EncodeSvg turns them into a document, ParseSvg reads it back, and Repaint paints its
 * shapes onto a pixel grid that must match the raster copy pixel by pixel. Whole screens come from
 * RunGraphSequence fed with a small tolerance analysis, while the later tests call the device
 * directly to pin down chains of lines, dots, colours and texts. The screen has to be examined
 * inside the key callback, since the device moves on to the next screen once that returns.
 */
#include "graphs/svg_writer.h"

#include "analysis/analysis_run.h"
#include "graphs/graph_kinds.h"
#include "graphs/hard_copy.h"
#include "support/circuit_builder.h"
#include "support/svg_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Element;
using testing::ParsedSvg;
using testing::ParseSvg;

// Treats every character that cannot start a number as a separator, so "10,20 30,20" gives 10, 20,
// 30, 20. After each number strtod leaves the scan just behind the last character it used.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

// The subpaths of path data made of M and L commands only.
std::vector<std::vector<double>> Subpaths(const std::string& d) {
    std::vector<std::vector<double>> subpaths;
    std::string pending;
    // The extra M at the end flushes the last subpath through the same branch as the others. For
    // "M1 2L3 4" the first M finds nothing pending, and the added one stores 1, 2, 3, 4.
    for (const char ch : d + "M") {
        if (ch == 'M') {
            if (!pending.empty()) subpaths.push_back(Numbers(pending));
            pending.clear();
        } else if (ch == 'L') {
            // Without this space the numbers on both sides of an L would run together: "2L3" would
            // be read as 23.
            pending += ' ';
        } else {
            // Curves, relative commands and even commas fail the test here, because the repainting
            // only understands straight lines between absolute points.
            EXPECT_TRUE(ch == ' ' || ch == '.' || ch == '-' || (ch >= '0' && ch <= '9'))
                << "path command " << ch;
            pending += ch;
        }
    }
    return subpaths;
}

// Compares text with upper-case hex digits, so "#aa0000" would not be found. A colour outside the
// palette fails the test and gives -1, and the caller carries on.
int PaletteIndex(const std::string& colour) {
    for (std::size_t i = 0; i < kPcPalette.size(); ++i) {
        // Room for the hash sign, six hex digits and the terminating zero.
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", kPcPalette[i].r, kPcPalette[i].g,
                      kPcPalette[i].b);
        if (colour == text) return static_cast<int>(i);
    }
    ADD_FAILURE() << "not a palette colour: " << colour;
    return -1;
}

// Paints the picture's shapes back on pixels: the background, then every line
// from pixel centre to pixel centre as the raster draws lines, a butt-capped
// line one pixel long as the dot it covers. Gives the palette index of every
// pixel.
std::vector<int> Repaint(const ParsedSvg& svg, int width, int height) {
    // Pixels start at -1, which stands for no palette entry, so a picture without its background
    // rectangle differs from the raster wherever no line passes.
    std::vector<int> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
    // Clips to the screen, because the picture may hold lines that run far outside it, as the
    // off-screen case below does.
    auto plot = [&](int x, int y, int colour) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = colour;
    };
    // Lines must join pixel centres. A fractional coordinate fails the test and is then cut to a
    // whole number so that the painting can go on.
    auto whole = [](double value) {
        EXPECT_EQ(value, static_cast<int>(value)) << "a line off the pixel centres";
        return static_cast<int>(value);
    };
    // Elements are painted in document order, so a later shape covers an earlier one, as in an SVG
    // renderer.
    for (std::size_t i = 0; i < svg.elements.size(); ++i) {
        const Element& element = svg.elements[i];
        const int index = static_cast<int>(i);
        // Only a rectangle directly under the root, which is element 0, counts as the background.
        // It must have the size of the whole screen and overwrites every pixel.
        if (element.name == "rect" && element.parent == 0) {
            EXPECT_EQ(element.attributes.at("width"), std::to_string(width));
            EXPECT_EQ(element.attributes.at("height"), std::to_string(height));
            std::fill(pixels.begin(), pixels.end(), PaletteIndex(element.attributes.at("fill")));
            continue;
        }
        if (element.name != "path" && element.name != "polyline") continue;
        // The shift by half a pixel puts whole coordinates on pixel centres, which is why the
        // numbers in the path data can serve directly as pixel positions. These attributes may sit
        // on an enclosing group, hence the inherited lookup.
        EXPECT_EQ(svg.inherited(index, "transform"), "translate(0.5 0.5)");
        EXPECT_EQ(svg.inherited(index, "stroke-width"), "1");
        EXPECT_EQ(svg.inherited(index, "fill"), "none");
        const int colour = PaletteIndex(element.attributes.at("stroke"));
        const std::string cap = svg.inherited(index, "stroke-linecap");
        const std::vector<std::vector<double>> subpaths =
            element.name == "path"
                ? Subpaths(element.attributes.at("d"))
                : std::vector<std::vector<double>>{Numbers(element.attributes.at("points"))};
        for (const std::vector<double>& subpath : subpaths) {
            EXPECT_TRUE(subpath.size() >= 4 && subpath.size() % 2 == 0) << element.name;
            if (subpath.size() < 4) continue;
            // A dot runs from half a pixel left of its centre to half a pixel right of it. The
            // points 9.5,20 and 10.5,20 therefore paint pixel (10, 20), found by adding 0.5 to the
            // first x.
            if (cap == "butt") {
                EXPECT_EQ(subpath.size(), 4u);
                EXPECT_EQ(subpath[2] - subpath[0], 1.0);
                EXPECT_EQ(subpath[1], subpath[3]);
                plot(whole(subpath[0] + 0.5), whole(subpath[1]), colour);
                continue;
            }
            EXPECT_EQ(cap, "square");
            // Renderers differ on square caps of a line without length.
            bool anyLength = false;
            // Moves on by one point, two numbers, at a time, so neighbouring segments share an
            // end. Six numbers are three points and give two segments, at k = 0 and k = 2.
            for (std::size_t k = 0; k + 3 < subpath.size(); k += 2)
                anyLength =
                    anyLength || subpath[k] != subpath[k + 2] || subpath[k + 1] != subpath[k + 3];
            EXPECT_TRUE(anyLength) << "a dot drawn as a square cap";
            for (std::size_t k = 0; k + 3 < subpath.size(); k += 2)
                ForEachLinePixel(whole(subpath[k]), whole(subpath[k + 1]), whole(subpath[k + 2]),
                                 whole(subpath[k + 3]), [&](int x, int y) { plot(x, y, colour); });
        }
    }
    return pixels;
}

// The picture covers exactly the pixels of the raster copy, in their colours.
void ExpectSamePicture(const SvgDevice& device, const std::string& what) {
    // The expected size and colours come from the device's own raster copy, so this works for any
    // screen size. A malformed document ends this function only, not the test that called it.
    const ParsedSvg svg = ParseSvg(EncodeSvg(device));
    ASSERT_TRUE(svg.wellFormed) << what << ": " << svg.error;
    const RasterDevice& raster = device.raster();
    const std::vector<int> pixels = Repaint(svg, raster.width(), raster.height());
    int wrong = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x) {
            const int shown = pixels[static_cast<std::size_t>(y * raster.width() + x)];
            // The count goes up only for pixels that differ, and only the first three are reported
            // one by one. The check after the loops gives the total.
            if (shown != raster.paletteIndexAt(x, y) && ++wrong <= 3)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << shown
                              << " in the picture, " << raster.paletteIndexAt(x, y)
                              << " on the raster";
        }
    EXPECT_EQ(wrong, 0) << what;
}

// An RC low-pass with 5% parts and return loss on: every kind of screen.
ResultStore ToleranceRun(Settings& settings) {
    const Circuit circuit = testing::CircuitBuilder()
                                .resistor("R1", 1000, 1, 2, 5)
                                .capacitor("C1", 100e-9, 2, 0, 5)
                                .generator(50)
                                .load(1e6)
                                .returnLoss()
                                .linear()
                                .build();
    // Handed back to the caller because the graph sequence needs the same settings that the run
    // was made with.
    settings = circuit.settings;
    SweepSettings sweep;
    sweep.startFrequency = 1000;
    sweep.endFrequency = 10000;
    // Nine steps make ten samples, the number of points that the curve test expects.
    sweep.stepCount = 9;
    sweep.tolerancePasses = 4;
    ResultStore store;
    RandomStream stream;
    // A function that returns a value cannot use the ASSERT macros, so a failed run is reported
    // and the store is returned all the same.
    EXPECT_TRUE(RunAnalysis(circuit, sweep, stream, store));
    return store;
}

// What a screen of the sequence left on a device, read at its key.
struct Screen {
    // A copy, not a reference, since the device draws the next screen over this one.
    RasterDevice raster;
    std::vector<std::uint8_t> hardCopy; // as pressing H prints it
    std::string svg;                    // empty on the raster device
};

// The device must be one of the two types cast to here, as the key callback falls back on the
// raster pointer whenever the SVG one is null. Each screen is stored when its key is asked for.
// The answer H then makes the sequence deliver the print bytes, which go to the screen stored
// last, so the key callback has to come first.
std::vector<Screen> RunScreens(GraphicsDevice& device, const ResultStore& store,
                               const Settings& settings) {
    std::vector<Screen> screens;
    auto* svg = dynamic_cast<SvgDevice*>(&device);
    auto* raster = dynamic_cast<RasterDevice*>(&device);
    std::vector<std::uint8_t> printed;
    EXPECT_TRUE(RunGraphSequence(
        device, store, settings,
        [&] {
            screens.push_back({svg ? svg->raster() : *raster, {}, svg ? EncodeSvg(*svg) : ""});
            return 'H';
        },
        [&](const std::vector<std::uint8_t>& bytes) { screens.back().hardCopy = bytes; }));
    return screens;
}

TEST(SvgScreens, EveryScreenIsWellFormedWithItsTwoCurvesAndTheTickTexts) {
    Settings settings;
    const ResultStore store = ToleranceRun(settings);
    const std::vector<std::string> svgs = SvgScreens(store, settings);
    RasterDevice raster;
    // The same run on a plain raster device supplies the expected texts and their order.
    const std::vector<Screen> drawn = RunScreens(raster, store, settings);
    const std::vector<std::string> titles = GraphScreenTitles(settings, store);
    ASSERT_EQ(titles.size(), 11u);
    // The loop indexes all three lists with one counter, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(svgs.size(), titles.size());
    ASSERT_EQ(drawn.size(), titles.size());

    for (std::size_t i = 0; i < svgs.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        const ParsedSvg svg = ParseSvg(svgs[i]);
        ASSERT_TRUE(svg.wellFormed) << svg.error;
        const Element& root = svg.elements[0];
        EXPECT_EQ(root.name, "svg");
        EXPECT_EQ(svg.rootNamespace, "http://www.w3.org/2000/svg");
        EXPECT_EQ(root.attributes.at("width"), "640");
        EXPECT_EQ(root.attributes.at("height"), "350");
        EXPECT_EQ(root.attributes.at("viewBox"), "0 0 640 350");

        // The upper and the lower curve, each one chain of lines through its
        // points: 10 samples, 9 on the delay screen, which skips the first.
        const std::vector<int> polylines = svg.all("polyline");
        ASSERT_EQ(polylines.size(), 2u);
        const std::size_t points = titles[i] == " Time Delay vs Frequency " ? 9 : 10;
        // Each point contributes an x and a y: 20 numbers for ten points, 18 on the delay screen.
        EXPECT_EQ(Numbers(svg.at(polylines[0]).attributes.at("points")).size(), 2 * points);
        EXPECT_EQ(Numbers(svg.at(polylines[1]).attributes.at("points")).size(), 2 * points);
        EXPECT_EQ(svg.at(polylines[0]).attributes.at("stroke"), "#AA0000"); // red upper
        EXPECT_EQ(svg.at(polylines[1]).attributes.at("stroke"), "#FFFF55"); // yellow lower

        // Every text of the screen, in order, findable and transparent over
        // its strokes, with the spaces of the tick labels kept.
        std::vector<std::string> texts;
        for (const int index : svg.all("text")) {
            texts.push_back(svg.at(index).content);
            EXPECT_EQ(svg.inherited(index, "fill-opacity"), "0");
            EXPECT_EQ(svg.inherited(index, "xml:space"), "preserve");
        }
        std::vector<std::string> expected;
        for (const DrawnText& text : drawn[i].raster.texts()) expected.push_back(text.text);
        EXPECT_EQ(texts, expected);
        for (const char* text : {"1.00k", "10.0k", " Hz"}) // the x axis, 1 to 10 kHz
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
        EXPECT_EQ(texts[0], titles[i]);
    }
}

TEST(SvgScreens, PicturesCoverThePixelsOfTheRasterScreen) {
    Settings settings;
    const ResultStore store = ToleranceRun(settings);
    SvgDevice colour;
    RunGraphSequence(
        colour, store, settings,
        [&] {
            // Compared at the moment the sequence waits for a key, when the screen is completely
            // drawn. The space moves on without printing, so the print callback has nothing to do.
            ExpectSamePicture(colour, "colour screen");
            return ' ';
        },
        [](const std::vector<std::uint8_t>&) {});
    // A monochrome screen draws its title in colour 0 on the bar.
    SvgDevice mono(720, 348, 2);
    RunGraphSequence(
        mono, store, settings,
        [&] {
            ExpectSamePicture(mono, "monochrome screen");
            return ' ';
        },
        [](const std::vector<std::uint8_t>&) {});
}

TEST(SvgDevice, RasterCopyAnswersAsTheRasterScreen) {
    Settings settings;
    const ResultStore store = ToleranceRun(settings);
    RasterDevice raster;
    SvgDevice svg;
    const std::vector<Screen> onRaster = RunScreens(raster, store, settings);
    const std::vector<Screen> onSvg = RunScreens(svg, store, settings);
    ASSERT_EQ(onSvg.size(), onRaster.size());
    for (std::size_t i = 0; i < onSvg.size(); ++i) {
        const RasterDevice& a = onRaster[i].raster;
        const RasterDevice& b = onSvg[i].raster;
        int different = 0;
        // Each comparison adds 0 or 1, so the sum is the number of differing pixels. The stored
        // pixel and the palette index shown for it are both compared.
        for (int y = 0; y <= a.maxY(); ++y)
            for (int x = 0; x <= a.maxX(); ++x)
                different += a.pixel(x, y) != b.pixel(x, y) ||
                             a.paletteIndexAt(x, y) != b.paletteIndexAt(x, y);
        EXPECT_EQ(different, 0) << i;
        EXPECT_EQ(a.texts().size(), b.texts().size()) << i;
        // Keeps two empty hard copies from passing as equal.
        EXPECT_FALSE(onSvg[i].hardCopy.empty());
        EXPECT_EQ(onSvg[i].hardCopy, onRaster[i].hardCopy) << i;
    }
    // The sequence leaves graphics mode when it ends, so the screens compared above had to be
    // copied while it ran.
    EXPECT_FALSE(svg.raster().inGraphics());
}

// Each case draws on a fresh device in colour 15 and lists the points of the polylines expected,
// in drawing order. Every case is also repainted, so a chain must be split correctly and still
// cover the right pixels.
TEST(SvgDevice, ChainsOfLinesBecomeOnePolylineEach) {
    const struct {
        const char* what;
        std::function<void(GraphicsDevice&)> draw;
        std::vector<std::string> polylines; // their points
    } cases[] = {
        {"one chain",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             device.lineTo(30, 20);
             device.lineTo(40, 60);
         },
         {"10,20 30,20 40,60"}},
        {"the same colour set again",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             device.lineTo(30, 20);
             // This is the colour already in force, so the chain goes on.
             device.setColour(15);
             device.lineTo(40, 60);
         },
         {"10,20 30,20 40,60"}},
        {"a colour change starts at the current point",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             device.lineTo(30, 20);
             // A polyline has a single stroke colour, so the change ends it. The next one repeats
             // the point 30,20 as its start, which leaves no gap in the drawing.
             device.setColour(4);
             device.lineTo(40, 60);
         },
         {"10,20 30,20", "30,20 40,60"}},
        {"a move, even to the current point",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             device.lineTo(30, 20);
             device.moveTo(30, 20);
             device.lineTo(40, 60);
         },
         {"10,20 30,20", "30,20 40,60"}},
        {"a line or a text between",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             device.lineTo(30, 20);
             // A separate line ends the chain but does not move the current point: the next lineTo
             // starts at 30,20, not at 50,100. The text below behaves the same way.
             device.line(0, 100, 50, 100);
             device.lineTo(40, 60);
             device.text(100, 100, "x");
             device.lineTo(50, 60);
         },
         {"10,20 30,20", "30,20 40,60", "40,60 50,60"}},
        {"a cleared screen starts at the top left",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             device.lineTo(30, 20);
             // Clearing drops what was drawn before and puts the current point back to 0,0, so
             // only the line to 5,5 remains.
             device.clear();
             device.lineTo(5, 5);
         },
         {"0,0 5,5"}},
        {"a chain that stays on its point is one pixel",
         [](GraphicsDevice& device) {
             device.moveTo(10, 20);
             // A chain without length is written as a dot, widened by half a pixel to each side.
             device.lineTo(10, 20);
         },
         {"9.5,20 10.5,20"}},
        {"off the screen",
         [](GraphicsDevice& device) {
             // The points are written unclipped, which keeps the slope of the lines, so the
             // visible pixels stay those of the raster.
             device.moveTo(-32767, 20);
             device.lineTo(32767, 330);
             device.lineTo(300, 32767);
         },
         {"-32767,20 32767,330 300,32767"}},
    };
    for (const auto& c : cases) {
        SvgDevice device;
        ASSERT_TRUE(device.enter());
        device.setColour(15);
        c.draw(device);
        const ParsedSvg svg = ParseSvg(EncodeSvg(device));
        ASSERT_TRUE(svg.wellFormed) << c.what << ": " << svg.error;
        std::vector<std::string> polylines;
        for (const int index : svg.all("polyline"))
            polylines.push_back(svg.at(index).attributes.at("points"));
        EXPECT_EQ(polylines, c.polylines) << c.what;
        ExpectSamePicture(device, c.what);
    }
}

TEST(SvgDevice, LinesRectanglesDotsAndColoursAsOnTheRaster) {
    SvgDevice device;
    ASSERT_TRUE(device.enter());
    device.setColour(0); // the background colour, chosen below
    device.line(5, 40, 200, 40);
    device.setColour(16); // kept as 0 by the raster, so background too
    device.line(5, 45, 200, 45);
    device.setColour(13);
    device.line(7, 7, 7, 7);     // a dot
    device.line(50, 50, 90, 71); // steep and shallow lines
    device.line(90, 50, 70, 120);
    device.rectangle(300, 200, 400, 250);
    device.rectangle(420, 200, 420, 260); // no width
    device.line(-10, -10, 700, 400);      // through the whole screen
    device.selectSmallFont(8);
    device.setTextCentred(true);
    device.text(320, 100, "i.j:!%"); // glyphs with dots, at twice the size
    // Set after all the drawing, so the two lines in the background colour have to take on the new
    // colour as well and stay invisible.
    device.setBackground(4);
    ExpectSamePicture(device, "lines");
    const ParsedSvg svg = ParseSvg(EncodeSvg(device));
    // Element 0 is the root and element 1 the background rectangle.
    EXPECT_EQ(svg.at(1).attributes.at("fill"), "#AA0000"); // the background rectangle
}

TEST(SvgDevice, TextsAreEscapedAndCoverTheirLetters) {
    SvgDevice device;
    ASSERT_TRUE(device.enter());
    device.setColour(14);
    // Holds the characters that XML reserves, two characters without a glyph, and "]]>", which may
    // not stand unescaped in XML text. The two odd characters are added separately so that their
    // hex escapes cannot swallow what follows.
    device.text(10, 10, std::string("a<b&c>\"d'") + '\x01' + '\xC8' + "]]>");
    device.setTextCentred(true);
    device.text(320, 175, "  12.50");
    device.text(320, 200, ""); // draws nothing
    ExpectSamePicture(device, "texts");

    const ParsedSvg svg = ParseSvg(EncodeSvg(device));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // Three texts were drawn, but the empty one leaves no element.
    const std::vector<int> texts = svg.all("text");
    ASSERT_EQ(texts.size(), 2u);
    // Characters without a glyph show as blanks.
    EXPECT_EQ(svg.at(texts[0]).content, "a<b&c>\"d'  ]]>");
    EXPECT_EQ(svg.at(texts[1]).content, "  12.50");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Element& element = svg.at(texts[i]);
        // The empty text was drawn last, so the index of an element is also the index of its text
        // on the raster.
        const DrawnText& drawn = device.raster().texts()[i];
        EXPECT_EQ(element.attributes.at("fill"), "#FFFF55");
        const int left = std::stoi(element.attributes.at("x"));
        const int baseline = std::stoi(element.attributes.at("y"));
        const int length = std::stoi(element.attributes.at("textLength"));
        // The text spans the columns from left up to, but not including, left + length. With left
        // 10 and length 8 the last column is 17, hence the strict comparison on the right.
        EXPECT_LE(left, drawn.inkLeft) << i;
        EXPECT_GT(left + length, drawn.inkRight) << i;
        EXPECT_EQ(baseline, drawn.top + 7) << i; // under the capitals
    }
}

} // namespace
} // namespace nodlux
