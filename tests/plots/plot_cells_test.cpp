/*
 * Checks the plot drawn in terminal cells, the cursor's readout and the sixel image. LowPassRuns
 * analyses one fixture with and without tolerances, and LowPassPlot turns the pair into the plot
 * that the tests share. The cell tests look for labels in the text and for the nominal curve's
 * dots at the positions CellDrawing gives, while the cursor test takes its expected values from
 * the CSV rows of the same stores. For sixels, DecodeSixel reads the encoded stream back into
 * registers and pixels, which are then compared with the rendered image.
 */
#include "plots/plot_cells.h"

#include "output/csv_writer.h"
#include "plots/bode_plot.h"
#include "support/csv_rows.h"
#include "support/fixture_analysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// The tolerance run and the run without tolerances of the same circuit, kept together because a
// plot refers to both.
struct Runs {
    testing::AnalysedFixture run, nominal;
};

// The fixture low-pass as a tolerance run of five passes and without tolerances.
std::optional<Runs> LowPassRuns() {
    auto run = testing::AnalyseFixture("rc_lowpass", 5);
    auto nominal = testing::AnalyseFixture("rc_lowpass", 1);
    // If either analysis is missing there is no pair, and the tests stop at their ASSERT on the
    // optional.
    if (!run || !nominal) return std::nullopt;
    return Runs{*run, *nominal};
}

Plot LowPassPlot(const Runs& runs, std::vector<std::string> panels = {"gain", "phase"}) {
    PlotRequest request;
    request.panels = std::move(panels);
    // The limits come from the tolerance run and the nominal curve from the other store, passed by
    // address.
    return BuildPlot(request, {runs.run.store, &runs.nominal.store, runs.run.circuit.description,
                               runs.run.circuit.settings.sweep, "2027-01-03"});
}

// Whether the dot (x, y) of the cell drawing is set in the cells.
bool DotSet(const PlotCells& cells, PlotCellDots dots, double x, double y) {
    // The drawing's unit is one dot, so rounding gives the dot and dividing by the cell size gives
    // the cell. A Braille cell holds 2 by 4 dots, an ASCII cell 2 by 2.
    const int dotX = static_cast<int>(std::lround(x)), dotY = static_cast<int>(std::lround(y));
    const int cellWidth = 2, cellHeight = dots == PlotCellDots::Braille ? 4 : 2;
    const int column = dotX / cellWidth, row = dotY / cellHeight;
    // Uses at(), so a dot outside the grid throws rather than reading past a line.
    const char32_t ch =
        cells.lines.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    const int dx = dotX % cellWidth, dy = dotY % cellHeight;
    // An ASCII cell cannot show which of its dots is set, so any character but a blank counts.
    if (dots == PlotCellDots::Ascii) return ch != U' ';
    // Bit numbers of a Braille pattern by column and row of the dot; the bottom row was added
    // later in the code and has bits 6 and 7. Dot (5, 6) lies in column 2, row 1, at dx 1 and dy
    // 2, which is bit 5.
    static constexpr int kBits[2][4] = {{0, 1, 2, 6}, {3, 4, 5, 7}};
    return ch >= 0x2800 && ch <= 0x28ff && ((ch - 0x2800) >> kBits[dx][dy] & 1);
}

TEST(PlotCells, TheBodePlotInBrailleAndAsciiCellsAtTwoSizes) {
    const auto runs = LowPassRuns();
    ASSERT_TRUE(runs);
    const Plot plot = LowPassPlot(*runs);
    const struct {
        int columns, rows;
        PlotCellDots dots;
    } cases[] = {{80, 25, PlotCellDots::Braille},
                 {80, 25, PlotCellDots::Ascii},
                 {200, 60, PlotCellDots::Braille},
                 {200, 60, PlotCellDots::Ascii}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                     (c.dots == PlotCellDots::Braille ? " braille" : " ascii"));
        const PlotCells cells = DrawPlotCells(plot, c.columns, c.rows, c.dots);
        ASSERT_EQ(cells.lines.size(), static_cast<std::size_t>(c.rows));
        for (const auto& line : cells.lines)
            ASSERT_EQ(line.size(), static_cast<std::size_t>(c.columns));
        const std::string text = cells.text();
        bool braille = false, ascii = true;
        // Gathers two facts over the whole grid: whether a Braille pattern occurs at all, and
        // whether each character is plain ASCII.
        for (const auto& line : cells.lines)
            for (const char32_t ch : line) {
                braille |= ch >= 0x2800 && ch <= 0x28ff;
                ascii &= ch < 0x80;
            }
        EXPECT_EQ(braille, c.dots == PlotCellDots::Braille);
        EXPECT_EQ(ascii, c.dots == PlotCellDots::Ascii);
        EXPECT_NE(text.find("RC low-pass 1k6 Hz"), std::string::npos) << text;
        // The decades in one row under the panels, in order.
        std::istringstream rows(text);
        bool decades = false;
        for (std::string row; std::getline(rows, row);) {
            // The blanks around the labels keep "100" from matching inside "100k", and "1k" from
            // being found as part of a longer label.
            const auto at10 = row.find("10 Hz"), at100 = row.find(" 100 "), at1k = row.find(" 1k "),
                       at10k = row.find(" 10k "), at100k = row.find(" 100k");
            // A label that is not found gives npos, the largest value, so the chain of comparisons
            // fails for a missing label except the last. That is why 100k is checked by itself.
            decades |= at10 != std::string::npos && at10 < at100 && at100 < at1k && at1k < at10k &&
                       at10k < at100k && at100k != std::string::npos;
        }
        EXPECT_TRUE(decades) << text;
        // Braille plots write the true minus sign, which is not ASCII; the ASCII plot must use a
        // hyphen.
        EXPECT_NE(text.find(c.dots == PlotCellDots::Ascii ? "-45" : "−45"), std::string::npos);
        EXPECT_NE(text.find("nominal"), std::string::npos);
        // The nominal curve's dots where the layout puts them (away from the
        // texts, which cover dots).
        const Drawing drawing = CellDrawing(plot, c.columns, c.rows, c.dots);
        int checked = 0;
        for (std::size_t panel = 0; panel < plot.panels.size(); ++panel)
            for (const PlotCurve& curve : plot.panels[panel].curves) {
                if (curve.role != CurveRole::Nominal) continue;
                for (const PlotPoint& p : curve.points) {
                    const double x = drawing.xOf(p.x);
                    const double y = PanelY(plot.panels[panel], drawing.panels[panel], p.y);
                    EXPECT_TRUE(DotSet(cells, c.dots, x, y)) << p.x << " Hz at " << x << "," << y;
                    ++checked;
                }
            }
        // Two panels with 21 points each. Without this count the test would also pass if no
        // nominal curve were found.
        EXPECT_EQ(checked, 2 * 21);
    }
}

TEST(PlotCells, TheLegendsEntriesKeepAGapOrWrapToANewRowInEveryCellSize) {
    const auto runs = LowPassRuns();
    ASSERT_TRUE(runs);
    Plot plot = LowPassPlot(*runs);
    // A mask's entry too, as a run against a mask has.
    plot.legend.push_back({"outside LOWPASS_SPEC", LegendSymbol::Region});
    for (const int columns : {50, 60, 80, 100, 200})
        for (const PlotCellDots dots : {PlotCellDots::Braille, PlotCellDots::Ascii}) {
            SCOPED_TRACE(std::to_string(columns) +
                         (dots == PlotCellDots::Braille ? " braille" : " ascii"));
            const std::string text = DrawPlotCells(plot, columns, 25, dots).text();
            for (const LegendEntry& entry : plot.legend) {
                // The search uses the ASCII form of the label for both kinds of cell.
                const std::string label = AsciiText(entry.label);
                const auto at = text.find(label);
                ASSERT_NE(at, std::string::npos) << label << " in\n" << text;
                // A blank or the row's end after it, so that it reads apart from the next.
                const char after = text[at + label.size()];
                EXPECT_TRUE(after == ' ' || after == '\n') << label << " in\n" << text;
            }
        }
}

TEST(PlotCells, TheCursorReadsOutTheCsvValuesAtItsFrequency) {
    const auto runs = LowPassRuns();
    ASSERT_TRUE(runs);
    const Plot plot = LowPassPlot(*runs, {"gain", "phase", "delay"});
    const auto run = testing::CsvRows(runs->run.store);
    const auto nominal = testing::CsvRows(runs->nominal.store);
    // Leads from a panel's title to its CSV column; at() below throws on a title that is not
    // listed.
    const std::map<std::string, std::string> columns = {{"Magnitude (dB)", "gain_db"},
                                                        {"Phase (°)", "phase_deg"},
                                                        {"Group delay (s)", "group_delay_s"}};
    // The numbers count points from 1, but CSV rows start at 0, so point 2 is run[1].
    for (const std::size_t k : {2u, 9u, 14u, 21u}) {
        const double frequency = std::stod(run[k - 1].at("frequency_hz"));
        const std::vector<CursorValue> values = CursorValues(plot, frequency);
        // Three panels with a nominal curve and two limits each.
        ASSERT_EQ(values.size(), 9u);
        for (const CursorValue& value : values) {
            const std::string column = columns.at(value.panel);
            // The nominal run has one value per column, while the tolerance run has a pair with
            // the endings _upper and _lower.
            const std::string cell = value.curve == "nominal" ? nominal[k - 1].at(column)
                                     : value.curve == "upper limit"
                                         ? run[k - 1].at(column + "_upper")
                                         : run[k - 1].at(column + "_lower");
            double expected = 0;
            std::from_chars(cell.data(), cell.data() + cell.size(), expected);
            // Compared exactly: the value under the cursor must be the very double that the CSV
            // text reads back to.
            EXPECT_EQ(value.value, expected) << k << " " << value.panel << " " << value.curve;
        }
        const std::string readout = CursorReadout(plot, frequency);
        // Finding the label from position 0 and nowhere else means the readout has to begin with
        // the frequency.
        EXPECT_EQ(readout.rfind(EngineeringLabel(frequency, "Hz"), 0), 0u) << readout;
        EXPECT_NE(readout.find("Magnitude (dB): "), std::string::npos) << readout;
        EXPECT_NE(readout.find(" to "), std::string::npos) << readout; // the limits
    }
    // Between two points, the value on the line drawn between them.
    const double f1 = runs->run.store.frequency[3], f2 = runs->run.store.frequency[4];
    // The geometric mean lies halfway on a logarithmic axis, as 200 Hz does between 100 and 400
    // Hz, so a straight line there has the mean of its two end values.
    const double between = std::sqrt(f1 * f2);
    // Index 2 is the nominal curve of the first panel, the gain, which is why the nominal store
    // gives the expected value.
    EXPECT_NEAR(CursorValues(plot, between)[2].value,
                (runs->nominal.store.magnitude.upper[3] + runs->nominal.store.magnitude.upper[4]) /
                    2,
                1e-9);
}

// A sixel image read back: the colour registers and every pixel's register.
struct DecodedSixel {
    int width = 0, height = 0;
    std::map<int, std::array<int, 3>> registers; // percentages
    // Row by row from the top left; -1 marks a pixel that no colour has painted.
    std::vector<int> pixels;
};

// Decodes as much of the sixel format as the test needs. One index i walks through the data, and
// each branch moves it past what it has read. The current colour, column and band of six rows
// carry over from one command to the next. Failed expectations are recorded, but decoding goes on.
DecodedSixel DecodeSixel(const std::string& data) {
    DecodedSixel image;
    EXPECT_EQ(data.rfind("\x1bPq", 0), 0u);
    EXPECT_TRUE(data.ends_with("\x1b\\"));
    // Starts after the three bytes ESC P q; the loop below stops before the two closing bytes.
    std::size_t i = 3;
    // Reads decimal digits from i on and leaves i at the first other character; with no digit
    // there it gives 0.
    const auto number = [&] {
        int value = 0;
        while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])))
            value = value * 10 + (data[i++] - '0');
        return value;
    };
    int colour = 0, x = 0, band = 0;
    // Paints one column of six pixels, lowest bit at the top, and repeats it count times to the
    // right. Clear bits leave the pixel as it was, so several colours can share a band.
    const auto put = [&](int bits, int count) {
        for (int n = 0; n < count; ++n, ++x)
            for (int dy = 0; dy < 6; ++dy)
                if (bits >> dy & 1) {
                    const int y = band * 6 + dy;
                    // The last band may reach below the image: 250 rows are 41 bands of six and 4
                    // rows more, so two rows of band 41 fall outside and are dropped.
                    if (x < image.width && y < image.height)
                        image.pixels[static_cast<std::size_t>(y * image.width + x)] = colour;
                }
    };
    while (i < data.size() - 2) {
        const char ch = data[i];
        // Raster attributes: two numbers for the pixel aspect, skipped here, then width and
        // height. They have to come before the image data, because until then the size is 0 and
        // put drops each pixel.
        if (ch == '"') {
            ++i;
            number();
            ++i;
            number();
            ++i;
            image.width = number();
            ++i;
            image.height = number();
            image.pixels.assign(static_cast<std::size_t>(image.width * image.height), -1);
        } else if (ch == '#') {
            ++i;
            colour = number();
            // A number alone selects the register; with more numbers after it, it also defines the
            // colour. The 2 says that red, green and blue follow as percentages.
            if (data[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2);
                std::array<int, 3> rgb{};
                for (int& part : rgb) {
                    ++i;
                    part = number();
                }
                image.registers[colour] = rgb;
            }
        } else if (ch == '!') {
            ++i;
            // A count, then the character to repeat: "!14~" paints 14 columns with all six pixels
            // set, as '~' is 126 and 126 - 63 = 63.
            const int count = number();
            put(data[i++] - 63, count);
        } else if (ch == '$') {
            // Back to the left edge of the same band, so that another colour can be laid over it.
            x = 0;
            ++i;
        } else if (ch == '-') {
            x = 0;
            ++band;
            ++i;
        } else {
            // Data characters carry their six bits plus 63, so '?' is an empty column that only
            // moves x on.
            EXPECT_TRUE(ch >= 63 && ch <= 126) << static_cast<int>(ch) << " at " << i;
            put(ch - 63, 1);
            ++i;
        }
    }
    return image;
}

TEST(PlotCells, TheSixelStreamDecodesToThePlotsPixels) {
    const auto runs = LowPassRuns();
    ASSERT_TRUE(runs);
    const PlotPixels pixels = RenderPixels(DrawPlot(LowPassPlot(*runs), 400, 250));
    // Called before the checks on the pixels, so that a failed ASSERT cannot return past it.
    ReleasePlotFonts();
    ASSERT_EQ(pixels.width, 400);
    const DecodedSixel image = DecodeSixel(EncodePlotSixel(pixels));
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 250);
    int dark = 0;
    for (std::size_t p = 0; p < image.pixels.size(); ++p) {
        // Also fails for -1, so each pixel must have been painted, and with a register that was
        // defined.
        ASSERT_TRUE(image.registers.contains(image.pixels[p])) << p;
        const auto& rgb = image.registers.at(image.pixels[p]);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const double original = pixels.rgb[p * 3 + channel] / 255.0 * 100;
            // A channel of 0 to 255 is compared as a percentage, 128 being about 50.2. Ten points
            // of difference are allowed, since the stream holds a limited set of registers and not
            // the original colours.
            EXPECT_LE(std::fabs(rgb[channel] - original), 10.0 + 1e-9) << p;
        }
        // Counts strong blue tones: little red but a fair share of blue. White has full red and is
        // left out.
        dark += rgb[0] < 30 && rgb[2] > 40;
    }
    EXPECT_GT(dark, 200); // the curves
}

} // namespace
} // namespace nodlux
