/*
 * Compares the text tables of a result store with exact lines, column by column. The writers send
 * their output to a RecordingSink, which keeps the lines, the headings of each section and the
 * pauses, so that the layout and the paging can be checked apart. Store supplies numbers that are
 * easy to follow into the text; one test runs a real analysis instead. Points count from 1 and
 * lines from 0, so a point's line index depends on how many heading lines come before it. The last
 * tests join the tables into the body of a results file and check titles, order and spacing.
 */
#include "output/result_tables.h"

#include "analysis/analysis_run.h"
#include "support/circuit_builder.h"
#include "support/recording_sink.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::RecordingSink;
using Lines = std::vector<std::string>;

// A store of n points with easily recognised values; the lower limits are
// the upper ones minus 1.
ResultStore Store(int n, int passes = 1) {
    ResultStore store;
    store.pointCount = n;
    store.tolerancePasses = passes;
    store.resultsAvailable = true;
    // Quantities that grow with k tell the points apart, while the constant ones test a column's
    // format. Point 2, for example, has a frequency of 200 and a magnitude of -6.0208.
    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double value = k;
        store.frequency[i] = 100 * value;
        const auto set = [&](LimitPair& pair, double upper) {
            pair.upper[i] = upper;
            // With one pass both limits are the same number. In a tolerance run point 1 gets
            // -3.0104 as its upper magnitude and -4.0104 as its lower one, so a table that reads
            // the wrong limit shows it in every column.
            pair.lower[i] = passes > 1 ? upper - 1 : upper;
        };
        set(store.magnitude, -3.0104 * value);
        set(store.phase, -45.5 * value);
        set(store.delay, -2.5e-3 * value);
        set(store.zinP, 1000 * value);
        set(store.zinQ, -88.201);
        set(store.zoutP, 50);
        set(store.zoutQ, 0.5);
        set(store.inputRl, 9.5424);
        set(store.outputRl, 0.015);
        set(store.inputVswr, 2);
        set(store.outputVswr, 1015.13094);
    }
    return store;
}

// The two flags choose which tables follow the transmission table. The impedance format stays at
// its default, and a test that needs another one sets it afterwards.
Settings Polar(bool impedances = false, bool returnLoss = false) {
    Settings settings;
    settings.impedances = impedances;
    settings.returnLoss = returnLoss;
    return settings;
}

TEST(ResultTables, LineLayoutsOfEachTable) {
    const ResultStore store = Store(2);
    ResultStore cartesian = store;
    cartesian.impedanceFormat = ImpedanceFormat::Cartesian;
    const struct {
        const char* what;
        std::function<void(RecordingSink&)> write;
        Lines lines;
    } cases[] = {
        {"transmission",
         [&](RecordingSink& sink) { WriteTransmissionTable(sink, store); },
         {"Frequency(Hz)     Magnitude(db)      Phase(Deg)    Time Delay(Sec)",
          " 1.000E+02           -3.010            -45.500",
          " 2.000E+02           -6.021            -91.000        -5.000E-03"}},
        {"impedance, polar",
         [&](RecordingSink& sink) { WriteImpedanceTable(sink, store); },
         {"Frequency                Input Impedance              Output Impedance",
          "   (Hz)                (Mag)          (Pha)          (Mag)         (Pha)",
          " 1.000E+02           1.000E+03       -88.201       5.000E+01        0.500",
          " 2.000E+02           2.000E+03       -88.201       5.000E+01        0.500"}},
        {"impedance, cartesian",
         [&](RecordingSink& sink) { WriteImpedanceTable(sink, cartesian); },
         {"Frequency                Input Impedance              Output Impedance",
          "   (Hz)                (Real)         (Imag)          (Real)         (Imag)",
          " 1.000E+02           1.000E+03      -8.820E+01       5.000E+01      5.000E-01",
          " 2.000E+02           2.000E+03      -8.820E+01       5.000E+01      5.000E-01"}},
        {"return loss",
         [&](RecordingSink& sink) { WriteReturnLossTable(sink, store); },
         {"Frequency(Hz)    Input RL(dB)    Output RL(dB)    Input VSWR    Output VSWR",
          " 1.000E+02           9.54             0.01          2.0000       1015.1309",
          " 2.000E+02           9.54             0.01          2.0000       1015.1309"}},
    };
    for (const auto& c : cases) {
        // A new sink for each case, so that lines from one table can't count towards the next.
        RecordingSink sink;
        c.write(sink);
        EXPECT_EQ(sink.lines(), c.lines) << c.what;
        EXPECT_TRUE(sink.pauses().empty()) << c.what;
    }
}

// The transmission table tests the magnitude, while the impedance and return-loss tables test the
// input impedance. Each marker is put at a different point, so it is visible which table reacts to
// which one.
TEST(ResultTables, OverflowLinesFollowTheTestedValueOfEachTable) {
    ResultStore store = Store(3);
    store.magnitude.upper[1] = kOverflowMarker; // replaces the short first line
    store.zinP.upper[2] = kOverflowMarker;      // impedance and return-loss lines
    const std::string overflow1 = " 1.000E+02      ***  OVERFLOW ***       RESULT     UNDEFINED";
    const std::string overflow2 = " 2.000E+02      ***  OVERFLOW ***       RESULT     UNDEFINED";
    RecordingSink transmission, impedance, returnLoss;
    WriteTransmissionTable(transmission, store);
    WriteImpedanceTable(impedance, store);
    WriteReturnLossTable(returnLoss, store);
    EXPECT_EQ(transmission.lines().at(1), overflow1);
    EXPECT_EQ(transmission.lines().at(2).substr(0, 10), " 2.000E+02");
    EXPECT_NE(transmission.lines().at(2), overflow2);
    EXPECT_EQ(impedance.lines().at(3), overflow2);
    EXPECT_NE(impedance.lines().at(2), overflow1);
    EXPECT_EQ(returnLoss.lines().at(2), overflow2);
}

// The limits are two complete sections, each with its name and heading. Only the lower one shows
// the overflow at 200 Hz, as the upper magnitude of that point is defined. At 300 Hz the lower
// delay is -0.0075 - 1 = -1.0075, written as -1.008E+00.
TEST(ResultTables, ToleranceRunWritesUpperThenLowerWithAPauseBetween) {
    ResultStore store = Store(3, 5);
    store.magnitude.lower[2] = kOverflowMarker; // the lower section tests its own series
    RecordingSink transmission, returnLoss;
    WriteTransmissionTable(transmission, store);
    WriteReturnLossTable(returnLoss, store);
    EXPECT_EQ(
        transmission.lines(),
        (Lines{"Upper Limit", "Frequency(Hz)     Magnitude(db)      Phase(Deg)    Time Delay(Sec)",
               " 1.000E+02           -3.010            -45.500",
               " 2.000E+02           -6.021            -91.000        -5.000E-03",
               " 3.000E+02           -9.031           -136.500        -7.500E-03", "Lower Limit",
               "Frequency(Hz)     Magnitude(db)      Phase(Deg)    Time Delay(Sec)",
               " 1.000E+02           -4.010            -46.500",
               " 2.000E+02      ***  OVERFLOW ***       RESULT     UNDEFINED",
               " 3.000E+02          -10.031           -137.500        -1.008E+00"}));
    // The limit name, one heading line and three points make five lines before the pause. None
    // follows the lower section.
    EXPECT_EQ(transmission.pauses(), (std::vector<int>{5}));
    const Lines returnLossLines = returnLoss.lines();
    // Two sections of five lines each: 0 to 4 are the upper one, 5 is the name of the lower one, 6
    // its heading and 7 its first point.
    ASSERT_EQ(returnLossLines.size(), 10u);
    EXPECT_EQ(returnLossLines[1],
              "Frequency(Hz)    Input RL(dB)    Output RL(dB)    Input VSWR    Output VSWR");
    // The lower heading is spaced differently from the upper one, while the columns of numbers
    // below it stay where they are. The two headings therefore can't share one text.
    EXPECT_EQ(returnLossLines[6],
              "Frequency(Hz)      Input RL(dB)        Output RL(dB)     Input VSWR   Output VSWR");
    EXPECT_EQ(returnLossLines[7],
              " 1.000E+02           8.54            -0.98          1.0000       1014.1309");
}

// Works out the VSWR from the stored input impedance and compares it with the printed one, so that
// a limit on large values, in the analysis or in the table, would show.
TEST(ResultTables, AVswrBeyondTenThousandIsPrintedAsComputed) {
    const Circuit circuit = testing::HighImpedanceFetStage();
    const SweepSettings sweep = testing::Sweep(10e3, 1e6, 4);
    ResultStore store;
    RandomStream stream;
    ASSERT_TRUE(RunAnalysis(circuit, sweep, stream, store));
    RecordingSink sink;
    WriteReturnLossTable(sink, store);
    const Lines lines = sink.lines();
    // Four steps give five points, and the heading makes six lines. With one heading line, point k
    // is line k.
    ASSERT_EQ(lines.size(), 6u);
    for (int k = 1; k <= 5; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // The store holds magnitude and phase in degrees, while std::polar takes radians.
        const std::complex<double> zin =
            std::polar(store.zinP.upper[i], store.zinQ.upper[i] * M_PI / 180);
        const double rho = std::abs(zin - 50.0) / std::abs(zin + 50.0);
        const double vswr = (1 + rho) / (1 - rho);
        // Makes sure the circuit really reaches the range under test. It takes a reflection very
        // close to 1: at rho = 0.9998 the ratio is 1.9998 / 0.0002 = 9999, still just short of it.
        ASSERT_GT(vswr, 10000) << k;
        double frequency, inputRl, outputRl, inputVswr, outputVswr;
        std::istringstream fields(lines[i]);
        // Reading the fields in order also shows that a widened number does not run into its
        // neighbour, which would leave too few fields.
        ASSERT_TRUE(fields >> frequency >> inputRl >> outputRl >> inputVswr >> outputVswr)
            << lines[i];
        EXPECT_NEAR(inputVswr, vswr, 1e-4) << lines[i];
        // Half a unit of the second decimal, the most that rounding to two decimals can take away.
        EXPECT_NEAR(inputRl, -20 * std::log10(rho), 0.005) << lines[i];
        // The field widens to the right: it starts where an 8-wide one does.
        EXPECT_EQ(lines[i].find_first_not_of(' ', 42), 50u) << lines[i];
    }
}

TEST(ResultTables, EachSectionNamesItsHeadingLinesAndPausesOnlyBetweenLimits) {
    // The screen repeats a section's heading on every page, so each section
    // must name all of its heading lines, its limit first in a tolerance run.
    // Pages within a section are the sink's; the writer pauses only between
    // the upper and the lower section (after that many lines).
    const std::string transmission =
        "Frequency(Hz)     Magnitude(db)      Phase(Deg)    Time Delay(Sec)";
    const std::string impedance =
        "Frequency                Input Impedance              Output Impedance";
    const std::string units =
        "   (Hz)                (Mag)          (Pha)          (Mag)         (Pha)";
    const std::string upperRl =
        "Frequency(Hz)    Input RL(dB)    Output RL(dB)    Input VSWR    Output VSWR";
    const std::string lowerRl =
        "Frequency(Hz)      Input RL(dB)        Output RL(dB)     Input VSWR   Output VSWR";
    using Sections = std::vector<Lines>;
    // In a tolerance run the pause count covers the upper section with its headings: 21 points and
    // 2 heading lines give 23, and the impedance table with its line of units gives 24.
    const struct {
        const char* what;
        void (*write)(TextSink&, const ResultStore&);
        int points, passes;
        Sections sections;
        std::vector<int> pauses;
    } cases[] = {
        {"transmission", WriteTransmissionTable, 101, 1, {{transmission}}, {}},
        {"impedance", WriteImpedanceTable, 101, 1, {{impedance, units}}, {}},
        {"return loss", WriteReturnLossTable, 101, 1, {{upperRl}}, {}},
        {"transmission, tolerance",
         WriteTransmissionTable,
         21,
         2,
         {{"Upper Limit", transmission}, {"Lower Limit", transmission}},
         {23}},
        {"impedance, tolerance",
         WriteImpedanceTable,
         21,
         2,
         {{"Upper Limit", impedance, units}, {"Lower Limit", impedance, units}},
         {24}},
        {"return loss, tolerance",
         WriteReturnLossTable,
         21,
         2,
         {{"Upper Limit", upperRl}, {"Lower Limit", lowerRl}},
         {23}},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        c.write(sink, Store(c.points, c.passes));
        EXPECT_EQ(sink.sections(), c.sections) << c.what;
        EXPECT_EQ(sink.pauses(), c.pauses) << c.what;
        // Each section repeats its headings and all points. The impedance table makes 2 + 101 =
        // 103 lines in a single run and 2 * (3 + 21) = 48 in a tolerance run. Points lost at the
        // change of section would show here.
        EXPECT_EQ(sink.lines().size(), c.sections.size() * (c.sections[0].size() + c.points))
            << c.what;
    }
}

// The stored numbers mean either magnitude and phase or real and imaginary part, depending on the
// form in force during the run. Following a setting changed since then would put the wrong units
// above them, so each case makes the two disagree.
TEST(ResultsFileBody, ImpedanceTableFollowsTheFormOfTheRunNotTheSetting) {
    const struct {
        ImpedanceFormat stored, setting;
        const char* units;
        const char* sample;
    } cases[] = {
        {ImpedanceFormat::Polar, ImpedanceFormat::Cartesian,
         "   (Hz)                (Mag)          (Pha)          (Mag)         (Pha)",
         " 1.000E+02           1.000E+03       -88.201       5.000E+01        0.500"},
        {ImpedanceFormat::Cartesian, ImpedanceFormat::Polar,
         "   (Hz)                (Real)         (Imag)          (Real)         (Imag)",
         " 1.000E+02           1.000E+03      -8.820E+01       5.000E+01      5.000E-01"},
    };
    for (const auto& c : cases) {
        ResultStore store = Store(1);
        store.impedanceFormat = c.stored;
        Settings settings = Polar(true);
        settings.format = c.setting;
        RecordingSink sink;
        WriteResultsFileBody(sink, store, settings, "Divider");
        const Lines lines = sink.lines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[5], "Impedance Results for Divider");
        EXPECT_EQ(lines[7], c.units);
        EXPECT_EQ(lines[8], c.sample);
    }
}

// The tables come in a fixed order: transmission, which needs no flag, then impedance, then return
// loss. An empty description leaves the title ending in the space after "for".
TEST(ResultsFileBody, TablesFollowTheSettingsEachAfterItsTitleLine) {
    const ResultStore store = Store(2);
    const struct {
        Settings settings;
        const char* description;
        Lines titles;
    } cases[] = {
        {Polar(false, false), "Divider", {"Transmission Results for Divider"}},
        {Polar(true, false),
         "Divider",
         {"Transmission Results for Divider", "Impedance Results for Divider"}},
        {Polar(true, true),
         "",
         {"Transmission Results for ", "Impedance Results for ", "Return Loss Results for "}},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        WriteResultsFileBody(sink, store, c.settings, c.description);
        const Lines lines = sink.lines();
        Lines titles;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(" Results for ") == std::string::npos) continue;
            titles.push_back(lines[i]);
            // Each table ends in two empty lines before the next title.
            if (i > 0) {
                EXPECT_EQ(lines[i - 1], "");
                EXPECT_EQ(lines[i - 2], "");
            }
        }
        EXPECT_EQ(titles, c.titles);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 1], "");
        EXPECT_EQ(lines[lines.size() - 2], "");
        // Together with the two checks above, this allows exactly two empty lines at the end, not
        // three.
        EXPECT_NE(lines[lines.size() - 3], "");
        // The lines carry no line ends, so these are checked in the full text: one for the last
        // row and one for each empty line, all as carriage return and newline.
        EXPECT_EQ(sink.text().substr(sink.text().size() - 6), "\r\n\r\n\r\n");
    }
}

} // namespace
} // namespace nodlux
