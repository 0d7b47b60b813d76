/*
 * Checks the sequence of result graphs, from a ResultStore to the screens a user steps through.
 * FilledStore makes results with known values, and RunSequence plays them through RunGraphSequence
 * with scripted keys, keeping a copy of the raster, its texts and a hard copy each time a key is
 * asked for. The tests then look up captions and labels by position and curves by pixel. Refusals,
 * unit choices and titles are checked by direct calls. Samples count from 1, and in a point set of
 * n samples the upper curve takes 1 to n and the lower curve n + 1 to 2n.
 */
#include "graphs/graph_kinds.h"

#include "analysis/analysis_run.h"
#include "graphs/hard_copy.h"
#include "graphs/raster_device.h"
#include "model/eng_value.h"
#include "support/circuit_builder.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// A store with n points: frequencies from 100 Hz up in steps of 100 Hz, and
// plain values for every quantity.
ResultStore FilledStore(int n, int passes = 1) {
    ResultStore store;
    store.resultsAvailable = true;
    store.pointCount = n;
    // More than one pass separates the upper and lower values below; with one pass the two are
    // equal and their curves coincide.
    store.tolerancePasses = passes;
    store.impedancesComputed = true;
    store.returnLossComputed = true;
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        store.frequency[k] = 100.0 * i;
        for (LimitPair* pair :
             {&store.magnitude, &store.phase, &store.zinP, &store.zinQ, &store.zoutP, &store.zoutQ,
              &store.inputRl, &store.outputRl, &store.inputVswr, &store.outputVswr}) {
            // Sample 1 is 2.1 and sample 10 is 3.0; the lower limit runs 1.0 below when there are
            // several passes. Tests that work out pixel rows count on these numbers.
            pair->upper[k] = 2.0 + 0.1 * i;
            pair->lower[k] = passes > 1 ? 1.0 + 0.1 * i : pair->upper[k];
        }
        // The delay is flat and in seconds, small enough to need a multiplier in its labels.
        store.delay.upper[k] = 3e-6;
        store.delay.lower[k] = passes > 1 ? 2e-6 : 3e-6;
    }
    return store;
}

// What one screen of a sequence showed, read from the raster at its key.
struct Shown {
    // A copy, since the sequence goes on to clear and redraw the same raster for the next screen.
    RasterDevice screen;
    std::vector<DrawnText> texts;
    // Printed at the moment of the key, to be compared with what the sequence itself sends to the
    // printer.
    std::vector<std::uint8_t> hardCopy;
};

struct SequenceRun {
    // What RunGraphSequence returned. It stays true when Esc cuts the sequence short.
    bool ran = false;
    std::vector<Shown> screens;
    // One entry for each hard copy the sequence asked for, in order; its index is not the index of
    // the screen.
    std::vector<std::vector<std::uint8_t>> printed;
};

// The key callback runs once a screen is fully drawn and before the next one replaces it, so it is
// the place to take the picture. Once the listed keys are used up it answers with a space, which
// moves on without printing, so an empty list steps through the whole sequence.
SequenceRun RunSequence(RasterDevice& raster, const ResultStore& store, const Settings& settings,
                        std::vector<int> keys = {}) {
    SequenceRun run;
    std::size_t next = 0;
    run.ran = RunGraphSequence(
        raster, store, settings,
        [&] {
            EXPECT_TRUE(raster.inGraphics());
            // The hard copy uses default colours, so comparing it with a printed one holds for the
            // default colour raster.
            run.screens.push_back(
                {raster, raster.texts(), PrintGraphHardCopy(raster, GraphColours{})});
            return next < keys.size() ? keys[next++] : ' ';
        },
        [&](const std::vector<std::uint8_t>& bytes) { run.printed.push_back(bytes); });
    return run;
}

// Compares whole texts, so the spaces around a title count.
bool HasText(const Shown& shown, const std::string& text) {
    for (const DrawnText& drawn : shown.texts)
        if (drawn.text == text) return true;
    return false;
}

// The text drawn centred on the given point, or "?".
std::string TextAt(const Shown& shown, int x, int y) {
    // The position is the point the text was drawn at, not the corner of its letters, and must
    // match exactly. The first match wins if two texts share a point.
    for (const DrawnText& drawn : shown.texts)
        if (drawn.x == x && drawn.y == y) return drawn.text;
    return "?";
}

// Each store also has faults that come later in the order, and the graphics card is absent too, so
// a message proves that its check came first. The last row has no fault left and gives an empty
// text, which means the graph may be drawn.
TEST(GraphRefusal, ChecksInOrder) {
    const ResultStore ready = FilledStore(4);
    ResultStore none = ready;
    none.resultsAvailable = false;
    none.overflowFlag = true;
    ResultStore overflow = ready;
    overflow.overflowFlag = true;
    overflow.pointCount = 2;
    ResultStore few = ready;
    // Three points are refused and the four of the ready store accepted, so this is the largest
    // count that is too small.
    few.pointCount = 3; // StepCount 2

    const struct {
        const ResultStore* store;
        bool graphics;
        std::string text;
    } cases[] = {
        {&none, false, " No Results Avalable"},
        {&overflow, false, " Overflow occurred in results...Unable to Plot"},
        {&few, false, " Not enough samples to plot a graph"},
        {&ready, false, "Graphics Card absent or not configured.."},
        {&ready, true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GraphRefusal(*c.store, c.graphics), c.text);
}

// The limits belong to the larger unit: exactly 1000 is already Khz, while 999999 is not yet Mhz.
// The value is divided by the divisor.
TEST(Units, FrequencyCaptionsAndDivisors) {
    const struct {
        double largest;
        const char* caption;
        double divisor;
    } cases[] = {
        {999.9, " Hz", 1},     {1000, "Khz", 1000},     {999999, "Khz", 1000},
        {1e6, "Mhz", 1000000}, {2.5e8, "Mhz", 1000000},
    };
    for (const auto& c : cases) {
        const FrequencyUnit unit = ChooseFrequencyUnit(c.largest);
        EXPECT_EQ(unit.caption, c.caption) << c.largest;
        EXPECT_EQ(unit.divisor, c.divisor) << c.largest;
    }
}

// Here a limit belongs to the smaller unit, the opposite of the frequencies: 0.001 gives uS and
// 0.0015 gives mS. The sign is ignored, so -0.002 counts as 0.002, and zero falls through to pS.
// These factors multiply the value.
TEST(Units, DelayCaptionsFromTheSmallestDelay) {
    const struct {
        double smallest;
        const char* caption;
        double factor;
    } cases[] = {
        {2e-6, "uS", 1e6},  {-0.002, " mS", 1000}, {0.0015, " mS", 1000},
        {0.001, "uS", 1e6}, {-5e-4, "uS", 1e6},    {1e-6, "nS", 1e9},
        {3e-8, "nS", 1e9},  {1e-9, "pS", 1e12},    {0, "pS", 1e12},
    };
    for (const auto& c : cases) {
        const ValueUnit unit = ChooseDelayUnit(c.smallest);
        EXPECT_EQ(unit.caption, c.caption) << c.smallest;
        EXPECT_EQ(unit.factor, c.factor) << c.smallest;
    }
}

// One unit serves both curves and is chosen by the lowest value, so 999.99 keeps ohm even beside
// 1e7. For a negative lowest value the size decides: -2000 gives K and plots as -2.
TEST(Units, ImpedanceCaptionsFromTheSmallestValue) {
    const struct {
        double lowest, highest;
        const char* caption;
        double scaledLowest, scaledHighest;
    } cases[] = {
        {500, 20000, "ohm", 500, 20000},   {2000, 20000, "K", 2, 20}, {-2000, 5000, "K", -2, 5},
        {999.99, 1e7, "ohm", 999.99, 1e7}, {1e6, 4e6, "Meg", 1, 4},
    };
    for (const auto& c : cases) {
        LimitPair series;
        series.upper[1] = c.highest;
        series.upper[2] = (c.lowest + c.highest) / 2;
        series.lower[1] = c.lowest;
        series.lower[2] = c.lowest;
        GraphPointSet points;
        EXPECT_EQ(LoadImpedanceCurves(points, 2, series).caption, c.caption) << c.lowest;
        // With two samples the upper curve fills points 1 and 2 and the lower curve points 3 and
        // 4, all of them scaled by the same unit.
        EXPECT_DOUBLE_EQ(points[1].y, c.scaledHighest);
        EXPECT_DOUBLE_EQ(points[3].y, c.scaledLowest);
        EXPECT_DOUBLE_EQ(points[4].y, c.scaledLowest);
    }
}

// Three screens come in any case, impedances add four and return loss adds four more after them,
// so both give 3 + 4 + 4 = 11. The format changes the names of the impedance screens, not their
// number.
TEST(GraphScreenTitles, SequenceBySettings) {
    const struct {
        bool impedances, returnLoss;
        ImpedanceFormat format;
        std::size_t count;
        const char* fourth;
        const char* last;
    } cases[] = {
        {false, false, ImpedanceFormat::Polar, 3, nullptr, " Time Delay vs Frequency "},
        {true, false, ImpedanceFormat::Polar, 7, " Input Impedance Magnitude vs Frequency ",
         " Output Impedance Phase vs Frequency "},
        {true, false, ImpedanceFormat::Cartesian, 7, " Input Impedance Real vs Frequency ",
         " Output Impedance Imaginary vs Frequency "},
        {false, true, ImpedanceFormat::Polar, 7, " Input Return Loss vs Frequency ",
         " Output VSWR vs Frequency "},
        {true, true, ImpedanceFormat::Cartesian, 11, " Input Impedance Real vs Frequency ",
         " Output VSWR vs Frequency "},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.impedances = c.impedances;
        settings.returnLoss = c.returnLoss;
        settings.format = c.format;
        const std::vector<std::string> titles = GraphScreenTitles(settings);
        ASSERT_EQ(titles.size(), c.count);
        EXPECT_EQ(titles[0], " Magnitude vs Frequency ");
        EXPECT_EQ(titles[1], " Phase vs Frequency ");
        EXPECT_EQ(titles[2], " Time Delay vs Frequency ");
        if (c.fourth) {
            EXPECT_EQ(titles[3], c.fourth);
        }
        EXPECT_EQ(titles.back(), c.last);
    }
}

// A setting asks for a quantity, but a screen appears only if the run computed it as well. Both
// settings stay on here while the store varies. The screens actually shown are counted too, so
// that the list of titles and the sequence cannot drift apart.
TEST(GraphScreenTitles, OnlyQuantitiesTheRunComputed) {
    Settings settings;
    settings.impedances = true;
    settings.returnLoss = true;
    ResultStore store = FilledStore(5);
    const struct {
        bool impedances, returnLoss;
        std::size_t count;
    } cases[] = {{true, true, 11}, {true, false, 7}, {false, true, 7}, {false, false, 3}};
    for (const auto& c : cases) {
        store.impedancesComputed = c.impedances;
        store.returnLossComputed = c.returnLoss;
        EXPECT_EQ(GraphScreenTitles(settings, store).size(), c.count);
        RasterDevice raster;
        EXPECT_EQ(RunSequence(raster, store, settings).screens.size(), c.count);
    }
}

// Setting and store disagree in both rows. The stored numbers are already in the form of the run,
// so following the setting would put the wrong name and unit on them. The fifth screen tells the
// forms apart by its caption: deg for a phase, ohm for an imaginary part.
TEST(GraphScreenTitles, ImpedanceScreensFollowTheFormOfTheRunNotTheSetting) {
    const struct {
        ImpedanceFormat stored, setting;
        const char *fourth, *fifth, *fifthCaption;
    } cases[] = {
        {ImpedanceFormat::Polar, ImpedanceFormat::Cartesian,
         " Input Impedance Magnitude vs Frequency ", " Input Impedance Phase vs Frequency ", "deg"},
        {ImpedanceFormat::Cartesian, ImpedanceFormat::Polar, " Input Impedance Real vs Frequency ",
         " Input Impedance Imaginary vs Frequency ", "ohm"},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.impedances = true;
        settings.format = c.setting;
        ResultStore store = FilledStore(5);
        store.impedanceFormat = c.stored;
        const std::vector<std::string> titles = GraphScreenTitles(settings, store);
        ASSERT_EQ(titles.size(), 7u);
        EXPECT_EQ(titles[3], c.fourth);
        EXPECT_EQ(titles[4], c.fifth);
        RasterDevice raster;
        const SequenceRun run = RunSequence(raster, store, settings);
        ASSERT_EQ(run.screens.size(), 7u);
        EXPECT_EQ(TextAt(run.screens[4], 319, 3), c.fifth);
        EXPECT_EQ(TextAt(run.screens[4], 25, 15), c.fifthCaption);
    }
}

// Ten samples at steps of 100 Hz end at exactly 1000 Hz, the lowest frequency that is scaled to
// kHz. The axis must still read 100 to 1k with Hz beside it; a caption of Khz would count the
// multiplier twice.
TEST(RunGraphSequence, ShowsEveryScreenInOrderWithItsCaptions) {
    Settings settings;
    settings.impedances = true;
    settings.returnLoss = true;
    settings.sweep = SweepKind::Linear;
    RasterDevice raster;
    const SequenceRun run = RunSequence(raster, FilledStore(10), settings);
    ASSERT_TRUE(run.ran);
    // The raster is back out of graphics once the sequence has ended.
    EXPECT_FALSE(raster.inGraphics());
    const std::vector<std::string> titles = GraphScreenTitles(settings);
    ASSERT_EQ(run.screens.size(), titles.size());
    // y captions centred on (25, 15), x caption on (4C, H - 8).
    const char* captions[] = {"dB", "deg", "s", "ohm", "deg", "ohm", "deg", "dB", "dB", "  ", "  "};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(TextAt(run.screens[i], 319, 3), titles[i]) << i;
        EXPECT_EQ(TextAt(run.screens[i], 25, 15), captions[i]) << i;
        // The largest frequency is exactly 1000 Hz: plotted in kHz, labelled
        // in Hz with the multiplier, the unit once.
        EXPECT_EQ(TextAt(run.screens[i], 316, 341), " Hz") << i;
        EXPECT_EQ(TextAt(run.screens[i], 613, 340), "1k") << i;
        EXPECT_EQ(TextAt(run.screens[i], 38, 340), "100") << i;
        // Each screen starts from a cleared one: one title only.
        int titlesDrawn = 0;
        for (const DrawnText& drawn : run.screens[i].texts) titlesDrawn += drawn.y == 3;
        EXPECT_EQ(titlesDrawn, 1) << i;
    }
    EXPECT_TRUE(run.printed.empty());
}

// Default choices add nothing to the title. Otherwise both choices are named, and the suffix
// follows the title's own closing space, as in " Phase vs Frequency - Stored, Per circuit ".
// GraphScreenTitles itself leaves the suffix out.
TEST(RunGraphSequence, TitlesNameChoicesOtherThanTheDefault) {
    Settings settings; // 3 screens
    const struct {
        ModelChoices choices;
        const char* suffix;
    } cases[] = {
        {{}, ""},
        {{DeviceModels::SinglePole, ToleranceDraws::PerPoint}, "- Single pole, Per point "},
        {{DeviceModels::Stored, ToleranceDraws::PerCircuit}, "- Stored, Per circuit "},
    };
    for (const auto& c : cases) {
        ResultStore store = FilledStore(6);
        store.choices = c.choices;
        RasterDevice raster;
        const SequenceRun run = RunSequence(raster, store, settings);
        const std::vector<std::string> titles = GraphScreenTitles(settings);
        ASSERT_EQ(run.screens.size(), titles.size());
        for (std::size_t i = 0; i < titles.size(); ++i)
            EXPECT_EQ(TextAt(run.screens[i], 319, 3), titles[i] + c.suffix) << i;
    }
}

// Uses a real analysis instead of a filled store, to get a large VSWR from a circuit. The
// assertion on 10000 guards the premise: if the circuit changed and the value fell below it, the
// test would no longer cover its case.
TEST(RunGraphSequence, AVswrBeyondTenThousandIsPlottedAsComputed) {
    const Circuit circuit = testing::HighImpedanceFetStage();
    const SweepSettings sweep = testing::Sweep(10e3, 1e6, 4);
    ResultStore store;
    RandomStream stream;
    ASSERT_TRUE(RunAnalysis(circuit, sweep, stream, store));
    // Samples 1 to 5; element 0 is skipped because the series count from 1.
    const double largest =
        *std::max_element(store.inputVswr.upper.begin() + 1, store.inputVswr.upper.begin() + 6);
    ASSERT_GT(largest, 10000);
    RasterDevice raster;
    const SequenceRun run = RunSequence(raster, store, circuit.settings);
    ASSERT_EQ(run.screens.size(), 11u);
    // Three basic screens, four impedances and two return losses come first, which puts the input
    // VSWR at index 9.
    const Shown& vswr = run.screens[9];
    ASSERT_TRUE(HasText(vswr, " Input VSWR vs Frequency "));
    // The y axis reaches the largest value: its top label is above it, to
    // the three digits the label shows.
    double topLabel = 0;
    // The y labels are the texts drawn at x 20. Their multipliers are parsed back into numbers,
    // because as texts 9k would sort above 10k.
    for (const DrawnText& drawn : vswr.texts)
        if (drawn.x == 20) topLabel = std::max(topLabel, ParseEngValue(drawn.text));
    // Rounding to three digits changes a value by at most half a unit in 100, or 0.5 percent,
    // hence the factor 0.995.
    EXPECT_GE(topLabel, largest * 0.995);
}

// Both H and h print, and printing moves on to the next screen like other keys do. The first
// screen gets an x, so the two printed copies belong to screens 1 and 2, counted from 0.
TEST(RunGraphSequence, HardCopyKeyPrintsThatScreenAndGoesOn) {
    Settings settings; // 3 screens
    RasterDevice raster;
    const SequenceRun run = RunSequence(raster, FilledStore(6), settings, {'x', 'H', 'h'});
    ASSERT_EQ(run.screens.size(), 3u);
    ASSERT_EQ(run.printed.size(), 2u);
    EXPECT_EQ(run.printed[0], run.screens[1].hardCopy);
    EXPECT_EQ(run.printed[1], run.screens[2].hardCopy);
    EXPECT_NE(run.printed[0], run.printed[1]);
}

// The third key is not asked for: after Esc two screens have been shown. Ending early still counts
// as a successful run, and graphics are left as usual.
TEST(RunGraphSequence, EscEndsTheSequenceAfterThatScreen) {
    Settings settings; // 3 screens
    RasterDevice raster;
    const SequenceRun run = RunSequence(raster, FilledStore(6), settings, {'x', 27, 'x'});
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.screens.size(), 2u);
    EXPECT_TRUE(run.printed.empty());
    EXPECT_FALSE(raster.inGraphics());
}

// The first delay is set to 5 s, a million times the others, so that it would ruin the y range if
// it took part. Its frequency must stay in the x range, or the delay graph would no longer line up
// with the others.
TEST(RunGraphSequence, TimeDelaySkipsTheFirstSampleButKeepsItsFrequency) {
    ResultStore store = FilledStore(4);                // StepCount 3, the smallest plotted run
    store.delay.upper[1] = store.delay.lower[1] = 5.0; // not meaningful: never plotted
    for (int i = 2; i <= 4; ++i) {
        store.delay.upper[static_cast<std::size_t>(i)] = (1.5 + i) * 1e-6; // 3.5..5.5 us
        store.delay.lower[static_cast<std::size_t>(i)] = 2.5e-6;
    }
    Settings settings;
    settings.sweep = SweepKind::Linear;
    settings.impedances = true;
    RasterDevice raster;
    const SequenceRun run = RunSequence(raster, store, settings);
    ASSERT_EQ(run.screens.size(), 7u);
    const Shown& delay = run.screens[2];
    EXPECT_EQ(TextAt(delay, 25, 15), "s");
    // In microseconds the range 2.5 to 5.5 rounds outwards to 2 and 6, so the rounding is done on
    // the scaled values; in seconds it would give 0 to 1.
    EXPECT_EQ(TextAt(delay, 20, 23), "6.00u");  // Ymax from 5.5 us, not 5 s
    EXPECT_EQ(TextAt(delay, 20, 330), "2.00u"); // Ymin from 2.5 us
    EXPECT_EQ(TextAt(delay, 38, 340), "100");   // the first frequency still counts
    EXPECT_EQ(TextAt(delay, 613, 340), "400");
    // The delay curves start at the second frequency: 1/3 along the axis
    // (575 / 3 = 191 pixels), at 3.5 us (row 359 - trunc(26 + 1.5 * 307 / 4)).
    EXPECT_EQ(delay.screen.pixel(48 + 191, 359 - 141), 15);
    // A curve is drawn over the axis, so one that began at the first frequency would leave colour
    // 15 in this column, as the impedance curve does below.
    EXPECT_EQ(delay.screen.pixel(48, 359 - 141), 11); // the y axis alone

    // Later screens start at the first frequency again. Screen 4: the input
    // impedance 2.1 .. 2.4 ohm on the world 2 .. 3, first point at row
    // 359 - trunc(26 + 0.1 * 307) = 303.
    const Shown& impedance = run.screens[3];
    EXPECT_EQ(TextAt(impedance, 25, 15), "ohm");
    // The skipped sample belongs to the delay screen alone. If the shortened range carried over,
    // the impedance curve would begin further right and this pixel would keep the axis colour.
    EXPECT_EQ(impedance.screen.pixel(48, 303), 15);
}

// Counts the pixels of a colour inside the plot area.
int CountColour(const RasterDevice& raster, int colour) {
    // The limits leave out the axis lines at column 48 and row 333 and the outer edges of the
    // area. The tick labels, which also use colour 15, lie outside and are not counted as curve.
    int count = 0;
    for (int y = 27; y < 333; ++y)
        for (int x = 49; x < 623; ++x) count += raster.pixel(x, y) == colour;
    return count;
}

// One pass draws both curves in colour 15; several passes draw the upper one in 4 and the lower
// one in 14. The two curves are far apart, so each pixel checked below belongs to one curve alone.
TEST(PlotGraph, CurvesInTheirColoursAndWhereTheMappingPutsThem) {
    const struct {
        int passes;
        int upperColour, lowerColour;
    } cases[] = {{1, 15, 15}, {5, 4, 14}};
    for (const auto& c : cases) {
        RasterDevice raster;
        std::optional<GraphScreen> screen = OpenGraphics(raster, SweepKind::Linear);
        ASSERT_TRUE(screen);
        DefineGraphWindow(*screen, 0, 10, screen->w, screen->h);
        GraphPointSet points;
        // Upper curve a rising line, lower curve flat at 0; world 0..10 by -1..4.
        points[1] = {0, 2};
        points[2] = {10, 4};
        points[3] = {0, -0.5};
        points[4] = {10, -0.5};
        PlotGraph(*screen, points, 2, c.passes > 1);
        // PlotGraph fits the world itself: -0.5 goes down to -1, and the whole number 4 moves up
        // to 5.
        EXPECT_EQ(screen->world.yMin, -1);
        EXPECT_EQ(screen->world.yMax, 5);
        // The inside of the plot area is 574 columns wide and the curve crosses all of it, so 400
        // is well below a complete curve.
        EXPECT_GT(CountColour(raster, c.upperColour), 400) << c.passes;
        // The colour that belongs to the other case must be absent.
        EXPECT_EQ(CountColour(raster, c.passes > 1 ? 15 : 4), 0) << c.passes;
        // y = 3 at x = 5: row 26 + 333 - trunc(26 + 4 * 307 / 6), column 48 + 575 / 2.
        EXPECT_EQ(raster.pixel(335, 26 + 333 - 230), c.upperColour) << c.passes;
        // The lower curve at y = -0.5: MapY = 26 + 0.5 * 307 / 6 = 51.58 -> 51.
        EXPECT_EQ(raster.pixel(300, 26 + 333 - 51), c.lowerColour) << c.passes;
        // The graph window is current again.
        EXPECT_EQ(screen->window.x1, 0);
        EXPECT_EQ(screen->window.y1, 10);
    }
}

// The frequencies lie evenly on a logarithmic axis, one decade apart. The points are scaled to kHz
// before the logarithm is taken, so the labels must undo both steps to get back to Hz.
TEST(RunGraphSequence, LogarithmicSweepPlotsNaturalLogarithms) {
    ResultStore store = FilledStore(5);
    const double frequencies[] = {10, 100, 1000, 10000, 100000};
    for (int i = 1; i <= 5; ++i) store.frequency[static_cast<std::size_t>(i)] = frequencies[i - 1];
    Settings settings;
    settings.sweep = SweepKind::Logarithmic;
    RasterDevice raster;
    const SequenceRun run = RunSequence(raster, store, settings);
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_EQ(TextAt(run.screens[0], 38, 340), "10.0");  // 10 Hz, plotted in kHz
    EXPECT_EQ(TextAt(run.screens[0], 613, 340), "100k"); // 100 kHz
    // 17 ticks over ln 0.01 .. ln 100: tick 3 is e to ln 0.01 + 3 ln(10^4) / 17
    // kHz, 50.8 Hz; tick 15 is 10^(1 + 60 / 17) Hz, 33.8 kHz, too close to
    // the 100k at the end to be labelled.
    EXPECT_TRUE(HasText(run.screens[0], "50.8"));
    // The label of tick 15 would stand near 555 + 24 = 579, about 34 pixels before the end label
    // at 613. Two centred texts of 5 and 4 characters, at 8 pixels each, need 4 * 9 = 36 pixels
    // before any gap.
    EXPECT_FALSE(HasText(run.screens[0], "33.8k"));
}

// On such a wide range a label rounded for the whole axis would lose the small values: 10 Hz is
// 0.00001 MHz. Each label therefore picks its own multiplier, while all of them keep three digits.
TEST(RunGraphSequence, EveryTickLabelShowsItsOwnValueWithTheUnitOnce) {
    // Seven decades from 10 Hz to 10 MHz, plotted in MHz.
    ResultStore store = FilledStore(7);
    for (int i = 1; i <= 7; ++i) store.frequency[static_cast<std::size_t>(i)] = std::pow(10.0, i);
    for (int i = 1; i <= 7; ++i) {
        // The range starts at 500, so the caption stays ohm although the top is 18500. The whole
        // number at the top moves up to 18501, which still reads 18.5k.
        store.zinP.upper[static_cast<std::size_t>(i)] = 500 + 3000 * (i - 1); // 500 to 18.5k ohm
        store.zinP.lower[static_cast<std::size_t>(i)] = 500;
    }
    const struct {
        SweepKind sweep;
        std::vector<std::string> xLabels; // left to right
    } cases[] = {
        // Three significant digits each; the label of tick 15 would touch
        // the end's.
        {SweepKind::Logarithmic, {"10.0", "115", "1.31k", "15.0k", "172k", "10.0M"}},
        {SweepKind::Linear, {"10.0", "1.76M", "3.53M", "5.29M", "7.06M", "10.0M"}},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.sweep = c.sweep;
        settings.impedances = true;
        RasterDevice raster;
        const SequenceRun run = RunSequence(raster, store, settings);
        ASSERT_EQ(run.screens.size(), 7u);
        for (const Shown& shown : run.screens) {
            std::vector<DrawnText> bottom;
            // Row 340 holds the x labels alone; the unit caption is drawn one row lower, at 341.
            for (const DrawnText& drawn : shown.texts)
                if (drawn.y == 340) bottom.push_back(drawn);
            // The order of drawing need not be from left to right, so the labels are sorted by
            // position before they are compared.
            std::sort(bottom.begin(), bottom.end(),
                      [](const DrawnText& a, const DrawnText& b) { return a.x < b.x; });
            std::vector<std::string> labels;
            for (const DrawnText& drawn : bottom) labels.push_back(drawn.text);
            EXPECT_EQ(labels, c.xLabels);
            EXPECT_EQ(TextAt(shown, 316, 341), " Hz");
        }
        // The input impedance, from 500 ohms to 18.5k: the y range 500 to
        // 18501, labelled in ohms with the multiplier.
        const Shown& impedance = run.screens[3];
        EXPECT_EQ(TextAt(impedance, 25, 15), "ohm");
        EXPECT_EQ(TextAt(impedance, 20, 330), "500");
        EXPECT_EQ(TextAt(impedance, 20, 23), "18.5k");
    }
}

// Labels never reach the y axis or each other, on the screen and in the
// character cells of a terminal (8 pixels a character), and keep one form:
// no exponents, the digits of a set alike.
TEST(RunGraphSequence, TickLabelsKeepClearOfTheAxisAndOfEachOther) {
    // Each row is awkward in its own way: a minus sign with a multiplier, values below the
    // smallest letter, neighbours that differ in the fourth digit, and plain negative numbers.
    const struct {
        const char* what;
        double low, high; // of every plotted quantity
        double startHz, endHz;
        SweepKind sweep;
    } cases[] = {
        {"microseconds below zero", -6.98e-6, -0.5e-6, 10, 1e5, SweepKind::Logarithmic},
        {"below 1p", -9.07e-13, 2e-13, 1e3, 1e4, SweepKind::Linear},
        {"four digits", 1011, 1043, 100, 1e7, SweepKind::Logarithmic},
        {"decibels", -36, -6, 10, 1e5, SweepKind::Logarithmic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResultStore store = FilledStore(21);
        for (int i = 1; i <= 21; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // t runs from 0 at the first sample to 1 at the last. It spreads the frequencies along
            // the sweep, by steps or by ratios, and the plotted values evenly from low to high.
            const double t = (i - 1) / 20.0;
            store.frequency[k] = c.sweep == SweepKind::Linear
                                     ? c.startHz + t * (c.endHz - c.startHz)
                                     : c.startHz * std::pow(c.endHz / c.startHz, t);
            // Equal limits give one curve, so the y range comes from low and high directly. The
            // quantities not listed keep the values of FilledStore.
            for (LimitPair* pair : {&store.magnitude, &store.phase, &store.delay, &store.zinP})
                pair->upper[k] = pair->lower[k] = c.low + t * (c.high - c.low);
        }
        Settings settings;
        settings.sweep = c.sweep;
        settings.impedances = true;
        RasterDevice raster;
        const SequenceRun run = RunSequence(raster, store, settings);
        ASSERT_GE(run.screens.size(), 4u);
        for (const Shown& shown : run.screens) {
            std::vector<const DrawnText*> bottom;
            for (const DrawnText& drawn : shown.texts) {
                // The y caption also stands on the left, but at (25, 15), so the position keeps it
                // out of the y labels.
                const bool yLabel = drawn.x == 20 && drawn.y > 15;
                if (drawn.y == 340 && drawn.text != " Hz") bottom.push_back(&drawn);
                if (!yLabel && drawn.y != 340) continue;
                EXPECT_EQ(drawn.text.find_first_of("eE"), std::string::npos) << drawn.text;
                if (!yLabel) continue;
                // Five characters of 8 pixels centred on 20 reach from 0 to 40 and clear the
                // ticks; a sixth would reach 44, where they start.
                EXPECT_LT(drawn.inkRight, 44) << drawn.text;    // the ticks start at 44
                EXPECT_LE(drawn.text.size(), 5u) << drawn.text; // cells 1 to 5 of 6
            }
            std::sort(bottom.begin(), bottom.end(),
                      [](const DrawnText* a, const DrawnText* b) { return a->x < b->x; });
            std::set<std::size_t> digits;
            for (std::size_t i = 0; i < bottom.size(); ++i) {
                const std::string& text = bottom[i]->text;
                // 10.0, 115 and 1.31k have three digits each, so one set of labels leaves a single
                // number here; point, sign and multiplier do not count.
                digits.insert(std::count_if(text.begin(), text.end(), ::isdigit));
                if (i == 0) continue;
                const DrawnText& a = *bottom[i - 1];
                const DrawnText& b = *bottom[i];
                EXPECT_LT(a.inkRight, b.inkLeft) << a.text << " " << b.text;
                // A centred text takes 4 pixels a character to each side, and 8 more leave one
                // blank character between neighbours. For 5 and 4 characters that is 36 + 8 = 44
                // pixels from centre to centre.
                EXPECT_GE(b.x - a.x, 4.0 * (a.text.size() + b.text.size()) + 8)
                    << a.text << " " << b.text;
            }
            EXPECT_EQ(digits.size(), 1u) << "x labels of one form";
        }
    }
}

// Three passes would use two curve colours on a colour screen; with two colours everything must
// survive as ink or blank. Each screen is answered with H, so the three basic screens give three
// printed copies.
TEST(RunGraphSequence, MonochromeScreenDrawsInOneColour) {
    RasterDevice raster(720, 348, 2);
    Settings settings;
    std::vector<std::vector<std::uint8_t>> printed;
    ASSERT_TRUE(RunGraphSequence(
        raster, FilledStore(8, 3), settings, [] { return 'H'; },
        [&](const std::vector<std::uint8_t>& bytes) { printed.push_back(bytes); }));
    ASSERT_EQ(printed.size(), 3u);
    // Monochrome ink is the value 1: the border and the bar print solid in the
    // first band; the title (colour 0) leaves blank letters in the bar.
    const std::vector<std::uint8_t>& bytes = printed[0];
    const std::size_t firstColumn = 3 + 5;
    // A byte of 0xFF has its eight dots set. Column 0 lies on the border and column 5 inside the
    // bar, to the left of the title.
    EXPECT_EQ(bytes[firstColumn], 0xFF);
    EXPECT_EQ(bytes[firstColumn + 5], 0xFF);
    int blankLetterColumns = 0;
    // The title has 24 characters of 8 pixels centred on 359, so it spans about 263 to 455 and
    // these 120 columns lie within it. Columns between letters stay solid, so only a share of them
    // is expected to have gaps.
    for (std::size_t x = 300; x < 420; ++x) blankLetterColumns += bytes[firstColumn + x] != 0xFF;
    EXPECT_GT(blankLetterColumns, 30);
}

} // namespace
} // namespace nodlux
