/*
 * Runs the plot command on small circuits written to a temporary directory and measures the
 * pictures it makes. An SVG is parsed into elements, which are picked by class and data-label in
 * document order, so the first panel's come first. Grid lines with their data-value give the
 * mapping from hertz and decibels to pixels, and circuit formulas then say where a curve, region
 * or marker has to be. A PNG is checked against the SVG of the same size, a PDF through its
 * extracted text, and terminal output by its rows and escape sequences. Refused options are
 * checked by exit code and message.
 */
#include "model/circuit_file.h"
#include "support/circuit_builder.h"
#include "support/png_image.h"
#include "support/run_binary.h"
#include "support/scoped_variable.h"
#include "support/svg_document.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Element;
using testing::ParsedSvg;
using testing::ParseSvg;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

// Picture coordinates as in SVG: y grows downwards, so a smaller y is higher on the page.
struct Point {
    double x = 0, y = 0;
};

// The points of a path's d attribute, as the plots write it ("M x,y L x,y ... Z").
std::vector<Point> PathPoints(const Element& path) {
    // The letters and commas become blanks and the rest is read as pairs of numbers: "M1,2 L3,4 Z"
    // gives (1, 2) and (3, 4). Reading stops at the first thing that is no number, so a path with
    // other commands, such as curves, would come back cut short.
    std::vector<Point> points;
    std::string d = path.attributes.at("d");
    std::replace_if(
        d.begin(), d.end(),
        [](char ch) { return ch == 'M' || ch == 'L' || ch == 'Z' || ch == ','; }, ' ');
    std::istringstream in(d);
    Point p;
    while (in >> p.x >> p.y) points.push_back(p);
    return points;
}

// Gives the whole attribute, so an element with two class names matches neither of them alone.
std::string ClassOf(const Element& element) {
    const auto found = element.attributes.find("class");
    return found == element.attributes.end() ? "" : found->second;
}

// A missing attribute and an empty one both come back as an empty string.
std::string Attribute(const Element& element, const std::string& name) {
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? "" : found->second;
}

// The pointers lead into svg.elements and keep its order. The ParsedSvg has to outlive them, so
// callers hold it in a variable of their own and do not pass a temporary.
std::vector<const Element*> OfClass(const ParsedSvg& svg, const std::string& name,
                                    const std::string& kind = "path") {
    std::vector<const Element*> found;
    for (const Element& element : svg.elements)
        if (element.name == kind && ClassOf(element) == name) found.push_back(&element);
    return found;
}

// Copies the strings, so unlike OfClass it may be given a temporary ParsedSvg.
std::vector<std::string> Texts(const ParsedSvg& svg, const std::string& kind) {
    std::vector<std::string> texts;
    for (const Element* element : OfClass(svg, kind, "text")) texts.push_back(element->content);
    return texts;
}

// Compares whole strings: the label "100" is not found in "100k" or "100 Hz", which the tick
// checks depend on.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The low-pass of R1 and C1 (fc = 1 / (2 pi R C) = 1591.5 Hz), with tolerances.
constexpr double kR = 1000, kC = 100e-9;

// WriteCircuitFile returns an empty string on success. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
std::string WriteCircuit(const TempDir& dir, const std::string& name, const Circuit& circuit) {
    const std::string path = (dir / name).string();
    EXPECT_EQ(WriteCircuitFile(path, circuit), "");
    return path;
}

std::string LowPass(const TempDir& dir) {
    // Node 1 is the input, node 2 the output and 0 ground. The last arguments, 5 and 10, are the
    // tolerances that give the band its width and let some passes break a mask.
    return WriteCircuit(dir, "LOWPASS.CIR",
                        testing::CircuitBuilder()
                            .description("RC test low-pass")
                            .resistor("R1", kR, 1, 2, 5)
                            .capacitor("C1", kC, 2, 0, 10)
                            .output(2)
                            .build());
}

testing::RunResult Plot(const std::string& circuit, const std::string& output, int passes,
                        std::vector<std::string> more = {}) {
    // 100 steps over the four decades from 10 Hz to 100 kHz are 25 steps a decade and 101 points,
    // a number several tests count on. The ending of output chooses the format.
    std::vector<std::string> args{
        "plot",     circuit,   "--start", "10",       "--end",
        "100K",     "--steps", "100",     "--passes", std::to_string(passes),
        "--output", output};
    args.insert(args.end(), more.begin(), more.end());
    return RunNodlux(args);
}

// A path that runs straight along x (vertical) or y (horizontal).
bool Vertical(const Element& path) {
    // The exact comparison works because a straight line has the same x written twice. Paths of
    // more than two points, such as curves and circles, are not taken for lines.
    const auto points = PathPoints(path);
    return points.size() == 2 && points[0].x == points[1].x;
}

double Value(const Element& path) {
    // Throws when the element has no data-value, which ends the test as failed instead of passing
    // a made-up number on.
    return std::stod(Attribute(path, "data-value"));
}

TEST(PlotCommand, TheBodePlotOfALowPassHasItsGridTicksLegendAndBand) {
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    const auto run = Plot(circuit, (dir / "band.svg").string(), 5);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ParsedSvg svg = ParseSvg(ReadBytes(dir / "band.svg"));
    ASSERT_TRUE(svg.wellFormed) << svg.error;

    // A line at every decade of the sweep and at 2 to 9 between, in both panels.
    for (const double decade : {10.0, 100.0, 1e3, 1e4, 1e5}) {
        // Each match adds 1, and two are due, one for the gain panel and one for the phase panel.
        // Horizontal grid lines share the class but carry decibels or degrees, so Vertical has to
        // keep them out.
        int found = 0;
        for (const Element* line : OfClass(svg, "grid-major"))
            found += Vertical(*line) && std::fabs(Value(*line) / decade - 1) < 1e-9;
        EXPECT_EQ(found, 2) << decade;
    }
    int minor = 0;
    for (const Element* line : OfClass(svg, "grid-minor")) {
        EXPECT_TRUE(Vertical(*line));
        // Divides by the power of ten below: 3000 gives 3000 / 1000 = 3. The mantissa is rounded
        // before it is compared with 2, since the division can come out a hair under a whole
        // number.
        const double mantissa = Value(*line) / std::pow(10.0, std::floor(std::log10(Value(*line))));
        EXPECT_NEAR(mantissa, std::round(mantissa), 1e-9);
        EXPECT_GE(std::round(mantissa), 2);
        ++minor;
    }
    // Two panels, four decades and the eight lines from 2 to 9 in each make 64.
    EXPECT_EQ(minor, 2 * 4 * 8);

    const std::vector<std::string> ticks = Texts(svg, "tick");
    // The negative labels are written with the typographic minus sign, not a hyphen, and have to
    // match byte for byte.
    for (const std::string label :
         {"10 Hz", "100", "1k", "10k", "100k", "0", "−10", "−40", "−45", "−90"})
        EXPECT_TRUE(Contains(ticks, label)) << label;
    EXPECT_FALSE(Contains(ticks, "100 Hz")); // the unit once
    const std::vector<std::string> legend = Texts(svg, "legend");
    // Compared as a whole, so the order of the entries and the absence of others count too.
    EXPECT_EQ(legend, (std::vector<std::string>{"nominal", "upper and lower limits",
                                                "tolerance band, 5 passes"}));
    EXPECT_TRUE(Contains(Texts(svg, "title"), "RC test low-pass"));

    // In each panel one filled shape: the upper limit's line out, the lower's back.
    std::vector<const Element*> bands, uppers, lowers;
    for (const Element* band : OfClass(svg, "band"))
        if (Attribute(*band, "data-label") == "tolerance band") bands.push_back(band);
    // Both limits share a class, and only data-label tells them apart. Each list ends up with the
    // gain panel's line first, which lets the loop below pair them by index.
    for (const Element* limit : OfClass(svg, "limit")) {
        if (Attribute(*limit, "data-label") == "upper limit") uppers.push_back(limit);
        if (Attribute(*limit, "data-label") == "lower limit") lowers.push_back(limit);
    }
    ASSERT_EQ(bands.size(), 2u);
    ASSERT_EQ(uppers.size(), 2u);
    ASSERT_EQ(lowers.size(), 2u);
    for (std::size_t panel = 0; panel < 2; ++panel) {
        EXPECT_NE(Attribute(*bands[panel], "fill"), "none");
        EXPECT_TRUE(Attribute(*bands[panel], "d").ends_with("Z"));
        const auto outline = PathPoints(*bands[panel]);
        const auto upper = PathPoints(*uppers[panel]);
        auto lower = PathPoints(*lowers[panel]);
        ASSERT_EQ(upper.size(), 101u);
        // The shape has no points besides those of its two edges: 101 out and 101 back make 202.
        ASSERT_EQ(outline.size(), upper.size() + lower.size());
        // The outline returns from the highest frequency to the lowest, so the lower limit has to
        // be turned round before it is compared.
        std::reverse(lower.begin(), lower.end());
        for (std::size_t i = 0; i < outline.size(); ++i) {
            // Index 100 is the upper limit at 100 kHz, index 101 the lower limit at the same
            // frequency, and index 201 the lower limit back at 10 Hz.
            const Point expected = i < upper.size() ? upper[i] : lower[i - upper.size()];
            EXPECT_EQ(outline[i].x, expected.x) << i;
            EXPECT_EQ(outline[i].y, expected.y) << i;
        }
        // The limits differ somewhere: the band has a width.
        double widest = 0;
        // lower is still reversed here, so it is read from its end to set both limits side by side
        // at the same frequency.
        for (std::size_t i = 0; i < upper.size(); ++i)
            widest = std::max(widest, std::fabs(upper[i].y - lower[upper.size() - 1 - i].y));
        EXPECT_GT(widest, 1);
    }
    // The nominal curve over the band in each panel.
    int nominal = 0;
    // The point count keeps out the short line that shows the nominal curve in the legend, should
    // it carry the same label.
    for (const Element* curve : OfClass(svg, "curve"))
        nominal += Attribute(*curve, "data-label") == "nominal" && PathPoints(*curve).size() == 101;
    EXPECT_EQ(nominal, 2);
}

// The x of frequency f from the decade lines, the y of value v from two
// horizontal lines of the first panel.
struct Mapping {
    // Two known points for each axis: the decade lines at 1 kHz and 10 kHz, and the level lines at
    // 0 and -10 dB.
    double x1k = 0, x10k = 0;
    double y0 = 0, y10 = 0;
    // Logarithmic: 100 Hz gives log10(0.1) = -1, one decade's width to the left of the 1 kHz line.
    double x(double f) const { return x1k + std::log10(f / 1e3) * (x10k - x1k); }
    // Linear: -22.5 dB gives 2.25 times the distance between the 0 and -10 dB lines, below the 0
    // dB line.
    double y(double db) const { return y0 + db / -10 * (y10 - y0); }
};

Mapping GainMapping(const ParsedSvg& svg) {
    Mapping m;
    // The phase panel can have a line at 0 too, so the first one found is kept, which is the gain
    // panel's by document order. Vertical lines need no such flag as long as the panels share one
    // frequency axis.
    bool y0 = false, y10 = false;
    for (const Element* line : OfClass(svg, "grid-major")) {
        const auto points = PathPoints(*line);
        if (Vertical(*line)) {
            if (Value(*line) == 1e3) m.x1k = points[0].x;
            if (Value(*line) == 1e4) m.x10k = points[0].x;
        } else if (Value(*line) == 0 && !y0) {
            m.y0 = points[0].y;
            y0 = true;
        } else if (Value(*line) == -10 && !y10) {
            m.y10 = points[0].y;
            y10 = true;
        }
    }
    // Without one of the lines the mapping would stay at zeros and every later position would be
    // wrong, so the failure is reported here, at its cause.
    EXPECT_TRUE(y0 && y10 && m.x10k > m.x1k);
    return m;
}

TEST(PlotCommand, AMasksLimitsAreForbiddenRegionsAndItsYieldIsInTheTitle) {
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    // A window around 0 dB low down (two limits), a ceiling high up that
    // some passes break, and a delay range, for a panel the plot does not show.
    testing::WriteBytes(dir / "MASK.TOML", "[[gain]]\nfrom = 20\nto = 200\nmin = -1\nmax = 1\n"
                                           "[[gain]]\nfrom = \"20k\"\nto = \"100k\"\nmax = -22.5\n"
                                           "[[delay]]\nfrom = 100\nto = \"1k\"\nmax = 1\n");
    const std::string mask = (dir / "MASK.TOML").string();
    const auto run = Plot(circuit, (dir / "mask.svg").string(), 50, {"--mask", mask});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ParsedSvg svg = ParseSvg(ReadBytes(dir / "mask.svg"));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    const Mapping m = GainMapping(svg);

    // A min forbids what lies below it and a max what lies above, so the first window gives two
    // regions. The order is that of the mask file, upper limit first, and the delay range adds
    // none.
    const struct {
        std::string label;
        double from, to, limit;
        bool above;
    } cases[] = {
        {"gain 20 to 200 Hz: above 1 dB", 20, 200, 1, true},
        {"gain 20 to 200 Hz: below −1 dB", 20, 200, -1, false},
        {"gain 20k to 100k Hz: above −22.5 dB", 2e4, 1e5, -22.5, true},
    };
    std::vector<const Element*> regions;
    // Regions labelled "outside" are passed over here and in the order check below. It is the word
    // the legend's entry for the mask begins with, and they belong to no limit.
    for (const Element* region : OfClass(svg, "region"))
        if (!Attribute(*region, "data-label").starts_with("outside")) regions.push_back(region);
    ASSERT_EQ(regions.size(), std::size(cases));
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Attribute(*regions[i], "data-label"), c.label);
        EXPECT_NE(Attribute(*regions[i], "fill"), "none");
        const auto points = PathPoints(*regions[i]);
        // Points 0 and 1 run along the limit from the lower to the higher frequency, and 2 and 3
        // come back along the far edge.
        ASSERT_EQ(points.size(), 4u);
        EXPECT_NEAR(points[0].x, m.x(c.from), 0.01);
        EXPECT_NEAR(points[1].x, m.x(c.to), 0.01);
        EXPECT_NEAR(points[0].y, m.y(c.limit), 0.01);
        EXPECT_NEAR(points[1].y, m.y(c.limit), 0.01);
        // Out to the axis's end on the forbidden side.
        EXPECT_EQ(points[2].y < points[1].y, c.above);
        EXPECT_EQ(points[3].y, points[2].y);
    }
    // Over the band, under the curves, in the gain panel (the first).
    std::size_t firstBand = 0, firstRegion = 0, lastRegion = 0, firstCurve = 0;
    // Elements are painted in document order, so a later index lies on top. Index 0 can stand for
    // "not found yet" because it is the svg element itself and no path.
    for (std::size_t i = 0; i < svg.elements.size(); ++i) {
        const std::string kind = ClassOf(svg.elements[i]);
        if (svg.elements[i].name != "path" ||
            Attribute(svg.elements[i], "data-label").starts_with("outside"))
            continue;
        if (kind == "band" && !firstBand) firstBand = i;
        if (kind == "region" && !firstRegion) firstRegion = i;
        if (kind == "region") lastRegion = i;
        if (kind == "curve" && !firstCurve) firstCurve = i;
    }
    EXPECT_LT(firstBand, firstRegion);
    // The last region is compared with the first curve, so no region may cover any of the curves
    // that follow.
    EXPECT_LT(lastRegion, firstCurve);

    // The yield as nodlux yield counts it, in the title; the legend names the mask.
    const auto yield = RunNodlux({"yield", circuit, "--mask", mask, "--start", "10", "--end",
                                  "100K", "--steps", "100", "--passes", "50"});
    ASSERT_EQ(yield.exitCode, 0) << yield.err;
    int met = -1;
    const auto at = yield.out.find("Yield: ");
    ASSERT_NE(at, std::string::npos) << yield.out;
    ASSERT_EQ(std::sscanf(yield.out.c_str() + at, "Yield: %d of 50", &met), 1);
    // The mask is chosen so that some passes meet it and some do not. A yield of none or all could
    // agree with the title even if the passes were not counted.
    EXPECT_GT(met, 0);
    EXPECT_LT(met, 50);
    char percent[16];
    // One decimal, as the title prints it: 37 of 50 would be 74.0.
    std::snprintf(percent, sizeof percent, "%.1f", 100.0 * met / 50);
    EXPECT_TRUE(Contains(Texts(svg, "title"), "RC test low-pass  ·  yield " + std::string(percent) +
                                                  " % against MASK.TOML (" + std::to_string(met) +
                                                  " of 50 passes)"))
        << ::testing::PrintToString(Texts(svg, "title"));
    EXPECT_TRUE(Contains(Texts(svg, "legend"), "outside MASK.TOML"));

    // One pass: whether it meets the mask (the nominal circuit is at -22.39 dB
    // at 20.9 kHz); a mask that names no sweep point is refused.
    const auto single = Plot(circuit, (dir / "one.svg").string(), 1, {"--mask", mask});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // Point 83 of the sweep, 10 * 10^(83/25) = 20.9 kHz, is the first inside the range from 20
    // kHz. Its -22.39 dB is 0.11 dB over the ceiling of -22.5 dB, enough to fail.
    EXPECT_TRUE(Contains(Texts(ParseSvg(ReadBytes(dir / "one.svg")), "title"),
                         "RC test low-pass  ·  fails MASK.TOML"));
    testing::WriteBytes(dir / "FAR.TOML", "[[gain]]\nfrom = \"1M\"\nto = \"2M\"\nmax = 0\n");
    const auto far =
        Plot(circuit, (dir / "far.svg").string(), 1, {"--mask", (dir / "FAR.TOML").string()});
    // Exit code 1, not 2: the options are well formed, but mask and sweep do not meet, as the
    // sweep ends at 100 kHz and the mask starts at 1 MHz. No plot file may be left behind either.
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_NE(far.err.find("holds no point of the sweep"), std::string::npos) << far.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "far.svg"));
}

TEST(PlotCommand, TheMagnitudeCrossesMinusThreeDecibelsAtTheCornerFrequency) {
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    const auto run =
        Plot(circuit, (dir / "one.svg").string(), 1, {"--marks", "--mark-phase", "-45"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ParsedSvg svg = ParseSvg(ReadBytes(dir / "one.svg"));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    const Mapping m = GainMapping(svg);
    const auto curves = OfClass(svg, "curve");
    ASSERT_EQ(curves.size(), 2u); // magnitude, phase: no band, no legend
    EXPECT_TRUE(OfClass(svg, "band").empty());
    EXPECT_TRUE(Texts(svg, "legend").empty());
    const auto points = PathPoints(*curves[0]);
    // 20 * log10(1 / sqrt 2) = -3.0103 dB, the gain of an RC low-pass at its corner.
    const double level = m.y(-3.0103);
    std::optional<double> crossing;
    // Looks for the first segment whose ends lie on opposite sides of the level, or one of them on
    // it. A flat segment is skipped, because the interpolation below would divide by zero.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if ((points[i].y - level) * (points[i + 1].y - level) <= 0 &&
            points[i].y != points[i + 1].y) {
            crossing = points[i].x + (level - points[i].y) / (points[i + 1].y - points[i].y) *
                                         (points[i + 1].x - points[i].x);
            break;
        }
    ASSERT_TRUE(crossing);
    const double corner = 1 / (2 * std::numbers::pi * kR * kC);
    // One pixel of room covers the rounded coordinates and the straight segments drawn between
    // sweep points, which are 1/25 decade apart.
    EXPECT_NEAR(*crossing, m.x(corner), 1.0);

    const std::vector<std::string> marks = Texts(svg, "mark");
    // Both marks name the same frequency because the phase of a single RC is -45 degrees exactly
    // where its gain is down by 3 dB. Neither falls on a sweep point as such, so the marks have to
    // be interpolated.
    EXPECT_TRUE(Contains(marks, "−3 dB at 1.59 kHz")) << ::testing::PrintToString(marks);
    EXPECT_TRUE(Contains(marks, "−45° at 1.59 kHz")) << ::testing::PrintToString(marks);
    // At 10 Hz the gain is about -0.00017 dB, which rounds to zero with or without a sign, so both
    // spellings are let through.
    EXPECT_TRUE(Contains(marks, "peak −0.00 dB at 10 Hz") ||
                Contains(marks, "peak 0.00 dB at 10 Hz"))
        << ::testing::PrintToString(marks);
}

TEST(PlotCommand, ThePdfHoldsTheTitleAndTheTickLabelsAsText) {
    // The shell finds out whether the tool is on the path. Without it the test is skipped, not
    // failed, since nothing about the plot is known then.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    const auto run =
        Plot(circuit, (dir / "plot.pdf").string(), 5, {"--panels", "gain,phase,delay"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadBytes(dir / "plot.pdf").starts_with("%PDF-"));
    const std::string text = (dir / "plot.txt").string();
    // The paths are in single quotes for the shell, and the extracted text goes to a file because
    // std::system returns only a status.
    ASSERT_EQ(
        std::system(
            ("pdftotext -layout '" + (dir / "plot.pdf").string() + "' '" + text + "'").c_str()),
        0);
    const std::string words = ReadBytes(text);
    // Labels drawn as outlines would look the same on the page but leave nothing to extract, so
    // finding these words shows that they are real text.
    for (const std::string expected :
         {"RC test low-pass", "10 Hz", "100k", "1k", "−40", "−90", "Magnitude (dB)",
          "Group delay (s)", "nominal", "tolerance band, 5 passes",
          "Sweep 10 Hz to 100 kHz, 101 points"})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in\n" << words;
}

// Looks at the 3 by 3 pixels around the point, so rounding and smoothed edges do not matter, and
// passes over those outside the picture. White or grey fails, as blue has to exceed red by more
// than 60.
bool CurveColoured(const testing::DecodedPng& png, double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx;
            const int py = static_cast<int>(std::lround(y)) + dy;
            if (px < 0 || py < 0 || px >= png.width || py >= png.height) continue;
            const auto pixel = png.at(px, py);
            if (pixel.b > pixel.r + 60 && pixel.r < 90) return true; // the curves' dark blue
        }
    return false;
}

TEST(PlotCommand, ThePngHasItsSizeAndItsCurveWhereTheSvgPutsIt) {
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    // Without --size the picture is 1600 by 1000, and the second case shows that the option
    // reaches both formats.
    const struct {
        std::vector<std::string> size;
        int width, height;
    } cases[] = {{{}, 1600, 1000}, {{"--size", "900x560"}, 900, 560}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(Plot(circuit, (dir / "p.png").string(), 1, c.size).exitCode, 0);
        ASSERT_EQ(Plot(circuit, (dir / "p.svg").string(), 1, c.size).exitCode, 0);
        const testing::DecodedPng png = testing::ReadPng(dir / "p.png");
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        const ParsedSvg svg = ParseSvg(ReadBytes(dir / "p.svg"));
        // One SVG unit equals one PNG pixel only if the viewBox has the picture's size. The
        // comparison below uses the SVG's coordinates as pixel positions unchanged and rests on
        // this.
        EXPECT_EQ(Attribute(svg.at(0), "viewBox"),
                  "0 0 " + std::to_string(c.width) + " " + std::to_string(c.height));
        int checked = 0, blank = 0;
        for (const Element* curve : OfClass(svg, "curve")) {
            const auto points = PathPoints(*curve);
            // The middle of every fifth segment is tested: 20 places on a curve of 101 points and
            // 40 for the two curves, hence the check for more than 30.
            for (std::size_t i = 0; i + 1 < points.size(); i += 5) {
                const double x = (points[i].x + points[i + 1].x) / 2;
                const double y = (points[i].y + points[i + 1].y) / 2;
                EXPECT_TRUE(CurveColoured(png, x, y)) << x << "," << y;
                // Well away from the curve the picture is not the curve.
                blank += !CurveColoured(png, x, y - 25);
                ++checked;
            }
        }
        EXPECT_GT(checked, 30);
        // For 40 places at least 37 have to be clear 25 pixels higher up. The few left over allow
        // for a spot where something else blue or a steep part of the curve is near.
        EXPECT_GT(blank, checked * 9 / 10);
    }
}

// The Smith chart's centre and radius in pixels, from its outer circle.
struct SmithFrame {
    double cx = 0, cy = 0, radius = 0;
};

// The outer circle is the one for zero resistance, so its data-value is 0. Short paths of the same
// value, as a straight axis would be, are ruled out by their number of points.
SmithFrame ChartFrame(const ParsedSvg& svg) {
    SmithFrame frame;
    for (const Element* grid : OfClass(svg, "smith-grid")) {
        const auto points = PathPoints(*grid);
        if (Value(*grid) != 0 || points.size() < 10) continue;
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const Point& p : points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // The middle of the box around the circle is its centre, and half its width the radius. If
        // no circle is found the radius stays 0 and the check below fails.
        frame = {(left + right) / 2, (top + bottom) / 2, (right - left) / 2};
    }
    EXPECT_GT(frame.radius, 100);
    return frame;
}

TEST(PlotCommand, SmithChartsOfAMatchedResistorAndASeriesRc) {
    const TempDir dir;
    // 50 ohms across the input; the output beyond 1k adds 1k and the 100M load in parallel.
    const std::string matched = WriteCircuit(dir, "MATCHED.CIR",
                                             testing::CircuitBuilder()
                                                 .resistor("R1", 50, 1, 0)
                                                 .resistor("R2", 1000, 1, 2)
                                                 .output(2)
                                                 .generator(50)
                                                 .build());
    // R1 equals the reference of 50 ohms, so the normalised resistance is 1 at every frequency and
    // only the reactance of C1 moves the point.
    const std::string seriesRc = WriteCircuit(dir, "SERIESRC.CIR",
                                              testing::CircuitBuilder()
                                                  .resistor("R1", 50, 1, 2)
                                                  .capacitor("C1", 10e-9, 2, 0)
                                                  .output(2)
                                                  .generator(50)
                                                  .build());
    // Every call writes the same smith.svg, which is harmless because the file is parsed before
    // the next call replaces it. The 60 steps over three decades make 61 points.
    const auto smith = [&](const std::string& circuit, std::vector<std::string> more = {}) {
        const std::string svgPath = (dir / "smith.svg").string();
        std::vector<std::string> args{"plot",    circuit, "--start", "10K",   "--end",    "10M",
                                      "--steps", "60",    "--smith", "input", "--output", svgPath};
        args.insert(args.end(), more.begin(), more.end());
        const auto run = RunNodlux(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ParseSvg(ReadBytes(svgPath));
    };

    const ParsedSvg centre = smith(matched);
    ASSERT_TRUE(centre.wellFormed) << centre.error;
    EXPECT_TRUE(OfClass(centre, "curve").empty()); // the chart alone
    SmithFrame frame = ChartFrame(centre);
    ASSERT_EQ(OfClass(centre, "smith-locus").size(), 1u);
    for (const Point& p : PathPoints(*OfClass(centre, "smith-locus")[0])) {
        EXPECT_NEAR(p.x, frame.cx, 0.5);
        EXPECT_NEAR(p.y, frame.cy, 0.5);
    }
    EXPECT_TRUE(Contains(Texts(centre, "axis"), "Input reflection, Z0 = 50 Ω"));

    const ParsedSvg rc = smith(seriesRc);
    ASSERT_TRUE(rc.wellFormed) << rc.error;
    frame = ChartFrame(rc);
    // The constant-resistance circle r = 1: centre at half the radius, radius half.
    const double cx = frame.cx + frame.radius / 2, r = frame.radius / 2;
    // Signed distance from that circle in pixels: positive outside, negative inside, zero on it.
    const auto onCircle = [&](const Point& p) { return std::hypot(p.x - cx, p.y - frame.cy) - r; };
    for (const Element* grid : OfClass(rc, "smith-grid")) {
        // A reactance arc can have the value 1 as well. The demand for 300 points leaves the
        // finely drawn circle.
        if (Value(*grid) != 1 || PathPoints(*grid).size() < 300) continue;
        for (const Point& p : PathPoints(*grid)) EXPECT_NEAR(onCircle(p), 0, 0.05);
    }
    const auto locus = PathPoints(*OfClass(rc, "smith-locus")[0]);
    ASSERT_EQ(locus.size(), 61u);
    for (const Point& p : locus) {
        EXPECT_NEAR(onCircle(p), 0, 1.0) << p.x << "," << p.y;
        EXPECT_GT(p.y, frame.cy); // capacitive: the lower half
    }
    // |gamma| = Xc / |2R - jXc| at the ends: near the rim at 10 kHz, near the centre at 10 MHz.
    for (const auto& [p, f] : {std::pair{locus.front(), 10e3}, std::pair{locus.back(), 10e6}}) {
        // Xc is 1591.5 ohms at 10 kHz, which gives 1591.5 / 1594.7 = 0.998 of the radius, and 1.59
        // ohms at 10 MHz, which gives 0.016.
        const double xc = 1 / (2 * std::numbers::pi * f * 10e-9);
        EXPECT_NEAR(std::hypot(p.x - frame.cx, p.y - frame.cy),
                    frame.radius * xc / std::hypot(100.0, xc), 0.5)
            << f;
    }
    const std::vector<std::string> marks = Texts(rc, "mark");
    // Without --smith-marks the decades of the sweep are labelled, both ends included.
    for (const std::string label : {"10 kHz", "100 kHz", "1 MHz", "10 MHz"})
        EXPECT_TRUE(Contains(marks, label)) << label << " in " << ::testing::PrintToString(marks);

    // Markers at chosen frequencies, between sweep points too: where the
    // series RC's reflection -jXc / (2R - jXc) puts them.
    const ParsedSvg chosen = smith(seriesRc, {"--smith-marks", "20k,330k,3.3M"});
    ASSERT_TRUE(chosen.wellFormed) << chosen.error;
    frame = ChartFrame(chosen);
    // The whole list is compared, so the chosen frequencies have to replace the decade labels and
    // not join them.
    EXPECT_EQ(Texts(chosen, "mark"), (std::vector<std::string>{"20 kHz", "330 kHz", "3.3 MHz"}));
    // The same class name is on the dots and on their labels. OfClass picks paths unless told
    // otherwise, and so returns the dots.
    const auto dots = OfClass(chosen, "mark");
    ASSERT_EQ(dots.size(), 3u);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const double f = std::array{20e3, 330e3, 3.3e6}[i];
        const double xc = 1 / (2 * std::numbers::pi * f * 10e-9);
        // At 330 kHz Xc is 48.2 ohms and gamma 0.189 - 0.391j: right of the centre and below it.
        const std::complex<double> gamma =
            std::complex<double>(0, -xc) / std::complex<double>(100, -xc);
        // The dot is an outline, so its position is taken as the mean of its points.
        Point centre;
        const auto points = PathPoints(*dots[i]);
        for (const Point& p : points) {
            centre.x += p.x / static_cast<double>(points.size());
            centre.y += p.y / static_cast<double>(points.size());
        }
        EXPECT_NEAR(centre.x, frame.cx + frame.radius * gamma.real(), 1.0) << f;
        // Subtracted, because a positive imaginary part is drawn upwards while y grows downwards.
        EXPECT_NEAR(centre.y, frame.cy - frame.radius * gamma.imag(), 1.0) << f;
    }
}

TEST(PlotCommand, TheTerminalPlotFillsTheTerminalsSizeOnStandardOutput) {
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    // Standard output is a file here: the size comes from COLUMNS and LINES.
    const testing::ScopedVariable columns("COLUMNS", "100");
    // Both variables stay set until the end of the test, so all the runs below see the same size.
    const testing::ScopedVariable lines("LINES", "30");
    const struct {
        const char* cells;
        bool braille;
    } cases[] = {{"ascii", false}, {"braille", true}};
    for (const auto& c : cases) {
        const auto run = RunNodlux({"plot", circuit, "--start", "10", "--end", "100K", "--steps",
                                    "40", "--terminal", "--cells", c.cells});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::istringstream out(run.out);
        int rows = 0;
        for (std::string row; std::getline(out, row); ++rows) {
            // Braille and the minus sign are three bytes each in UTF-8.
            if (!c.braille) {
                // In ascii cells each character is one byte, so the byte count is the width, and a
                // row has to fill all 100 columns.
                EXPECT_EQ(row.size(), 100u) << row;
            }
        }
        EXPECT_EQ(rows, 29); // a line left for the prompt
        // These two bytes begin the UTF-8 form of the first braille patterns, U+2800 to U+283F.
        // They have to appear with braille cells and be absent with ascii.
        EXPECT_EQ(run.out.find("\xe2\xa0") != std::string::npos, c.braille) << c.cells;
        EXPECT_NE(run.out.find("RC test low-pass"), std::string::npos) << run.out;
    }
    const auto sixel = RunNodlux({"plot", circuit, "--start", "10", "--end", "100K", "--steps",
                                  "40", "--terminal", "--cells", "sixel"});
    ASSERT_EQ(sixel.exitCode, 0) << sixel.err;
    // ESC P q opens a sixel picture, and the numbers after the quote are the pixel aspect and the
    // size. 1000 by 580 is 100 columns of 10 pixels and 29 rows of 20, again with one line left
    // free.
    EXPECT_EQ(sixel.out.rfind("\x1bPq\"1;1;1000;580", 0), 0u) << sixel.out.substr(0, 40);
    // ESC and a backslash end the sixel data. Without them the terminal would go on taking what
    // follows as picture.
    EXPECT_TRUE(sixel.out.ends_with("\x1b\\\n"));
    // A file and the terminal at once.
    const auto both = RunNodlux({"plot", circuit, "--start", "10", "--end", "100K", "--steps", "40",
                                 "--terminal", "--output", (dir / "both.svg").string()});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_TRUE(ReadBytes(dir / "both.svg").starts_with("<?xml"));
    EXPECT_NE(both.out.find("RC test low-pass"), std::string::npos);
}

TEST(PlotCommand, RefusesBadOptionsAndNamesTheFileItCannotWrite) {
    const TempDir dir;
    const std::string circuit = LowPass(dir);
    // Code 2 goes with options that are refused, code 1 with the last case, whose options are
    // right but whose directory does not exist. 1 MHz counts as outside because the sweep used
    // below ends at 100 kHz.
    const struct {
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--output", "p.txt"}, 2, "--output p.txt does not end in .svg, .png or .pdf"},
        {{"--output", "p.svg", "--panels", "gain,bode"},
         2,
         "--panels: \"bode\" is not a panel: gain, phase, delay, zin, zout, rl or vswr"},
        {{"--output", "p.svg", "--smith", "both"}, 2, "--smith both is not input or output"},
        {{"--output", "p.svg", "--smith-marks", "1k"}, 2, "--smith-marks is for --smith"},
        {{"--output", "p.svg", "--smith", "input", "--smith-marks", "1k,fast"},
         2,
         "--smith-marks: \"fast\" is not a frequency above 0"},
        {{"--output", "p.svg", "--smith", "input", "--smith-marks", "1k,1M"},
         2,
         "--smith-marks: 1 MHz is outside the sweep, 10 Hz to 100 kHz"},
        {{"--output", "p.png", "--size", "100x100"},
         2,
         "--size 100x100 is out of range: from 200x150 to 10000x10000"},
        {{"--output", "p.png", "--size", "big"}, 2, "--size big is not WIDTHxHEIGHT in pixels"},
        {{"--output", "p.pdf", "--dpi", "0"}, 2, "--dpi 0 is not a whole number from 20 to 2400"},
        {{"--output", "p.pdf", "--mark-phase", "x"},
         2,
         "--mark-phase x is not a number of degrees"},
        {{}, 2, "--output or --terminal is missing"},
        {{"--terminal", "--cells", "kitty"}, 2, "--cells kitty is not braille, ascii or sixel"},
        {{"--output", "p.svg", "--cells", "ascii"}, 2, "--cells is for --terminal"},
        {{"--output", (dir / "no" / "such" / "p.svg").string()}, 1, (dir / "no" / "such").string()},
    };
    for (const auto& c : cases) {
        // Circuit and sweep are valid in every case, so a refusal can come only from the options
        // added at the end.
        std::vector<std::string> args{"plot",  circuit, "--start", "10",
                                      "--end", "100K",  "--steps", "20"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunNodlux(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A file that is there stays whole when the new plot cannot be drawn.
    testing::WriteBytes(dir / "kept.svg", "earlier");
    // The output name is good and the panel list is not, so the run has to stop before it opens
    // the file for writing.
    EXPECT_EQ(RunNodlux({"plot", circuit, "--start", "10", "--end", "100K", "--steps", "20",
                         "--panels", "gain,nope", "--output", (dir / "kept.svg").string()})
                  .exitCode,
              2);
    EXPECT_EQ(ReadBytes(dir / "kept.svg"), "earlier");
}

} // namespace
} // namespace nodlux
