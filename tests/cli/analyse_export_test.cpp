// nodlux analyse --format csv|touchstone: the exports of the real binary
// against the writers' texts of the same run, the committed reference
// exports, and the options that go with each format.
#include "model/circuit_file.h"
#include "output/csv_writer.h"
#include "output/results_banner.h"
#include "output/touchstone_writer.h"
#include "support/circuit_builder.h"
#include "support/fixture_analysis.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

// Refusals with exit code 2 carry the usage on standard error and those with exit code 1 do not.
// The table of refusals below looks for these words to tell the two apart.
constexpr char kUsageLine[] = "usage: nodlux analyse CIRCUIT";

// The local date in the form that DateText gives, so it can be handed to the Touchstone writer or
// compared with the date in an export's first line. A run can cross midnight, so the tests take
// the day both before and after it.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateText(local);
}

// The command line that repeats one entry of runs.json. It names no format and no output file;
// each test adds its own through With, after these arguments.
std::vector<std::string> FixtureArgs(const testing::FixtureRun& run) {
    return {"analyse",  Fixture(testing::CircuitFileName(run.circuit)).string(),
            "--start",  run.start,
            "--end",    run.end,
            "--steps",  std::to_string(run.steps),
            "--passes", std::to_string(run.passes)};
}

// Takes the first list by value, so the caller's list stays as it was and can be extended again
// for the next case. The additions go to the end, which keeps the command and the circuit in
// front.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Each run is made twice, once in this process through AnalyseFixture and once by the binary, and
// the two texts must be equal to the byte. AnalyseFixture gets only the circuit and the passes, so
// the start, end and steps in runs.json have to be those of the sweep it makes.
TEST(AnalyseExport, CsvIsTheWritersTextOfTheSameRun) {
    const TempDir dir;
    for (const auto& run : testing::ReadFixtureRuns(Fixture("runs.json").string())) {
        SCOPED_TRACE(run.out);
        const auto fixture = testing::AnalyseFixture(run.circuit, run.passes);
        // Ends the test here, since the lines below dereference the result.
        ASSERT_TRUE(fixture);
        const std::string csv = CsvText(fixture->store);

        const auto written = RunNodlux(With(FixtureArgs(run), {"--format", "csv"}));
        ASSERT_EQ(written.exitCode, 0) << written.err;
        EXPECT_EQ(written.err, "");
        EXPECT_EQ(written.out, csv);

        // CR LF, into a file that it replaces.
        const std::string file = (dir / "RESULTS.CSV").string();
        // The older text is there so that a run which appended to the file, or left it alone,
        // would fail the comparison below.
        testing::WriteBytes(file, "an older export, replaced");
        const auto crlf =
            RunNodlux(With(FixtureArgs(run), {"--format", "csv", "--crlf", "--output", file}));
        ASSERT_EQ(crlf.exitCode, 0) << crlf.err;
        EXPECT_EQ(crlf.out, "");
        EXPECT_EQ(ReadBytes(file), CsvText(fixture->store, LineEnd::CrLf));
        // Without this the check above would also pass if both line ends gave the same text.
        EXPECT_NE(ReadBytes(file), csv);
    }
}

TEST(AnalyseExport, TouchstoneIsTheWritersTextOfTheSameRunInEachDataFormat) {
    // Pairs the word given on the command line with the writer's own value for it, so that a
    // mix-up of two formats in the option's parsing shows as a differing text.
    const struct {
        const char* option;
        TouchstoneFormat format;
    } formats[] = {{"ri", TouchstoneFormat::RealImaginary},
                   {"ma", TouchstoneFormat::MagnitudeAngle},
                   {"db", TouchstoneFormat::DecibelAngle}};
    for (const auto& run : testing::ReadFixtureRuns(Fixture("runs.json").string())) {
        // A run of several passes is a tolerance run, which the touchstone format refuses, so only
        // the single-pass entries can be compared.
        if (run.passes != 1) continue;
        const auto fixture = testing::AnalyseFixture(run.circuit);
        ASSERT_TRUE(fixture);
        for (const auto& f : formats) {
            SCOPED_TRACE(run.out + " " + f.option);
            TouchstoneOptions options;
            options.format = f.format;
            // The description stands in the export's first line, next to the date. The binary has
            // it from the circuit file, so the expected text needs it as well.
            options.description = fixture->circuit.description;
            // Dated the day the run started or, across midnight, the day after.
            const std::string dayBefore = Today();
            const auto written = RunNodlux(With(
                FixtureArgs(run), {"--format", "touchstone", "--touchstone-format", f.option}));
            const std::string dayAfter = Today();
            ASSERT_EQ(written.exitCode, 0) << written.err;
            EXPECT_EQ(written.err, "");
            std::vector<std::string> expected;
            // Builds one expected text for each of the two days. They are equal unless midnight
            // fell between the two calls of Today().
            for (const std::string& day : {dayBefore, dayAfter}) {
                options.dateText = day;
                auto text = TouchstoneText(fixture->store, options);
                // TouchstoneText returns a variant that holds the text only when the run could be
                // written. The check comes first because std::get throws if another alternative is
                // held.
                ASSERT_TRUE(std::holds_alternative<std::string>(text));
                expected.push_back(std::get<std::string>(text));
            }
            // Either day is accepted. A failure prints only the text for the day before, which
            // differs from the other in the date at most.
            EXPECT_TRUE(written.out == expected[0] || written.out == expected[1])
                << written.out << "\nis not\n"
                << expected[0];
        }
    }
}

// The circuit of tests/data/touchstone/rc_lowpass.cir, as its export was made.
Circuit RcLowPass() {
    // The generator's 50 ohms and the load's 1000 ohms differ on purpose: without --z0 the two
    // ports have different references, which takes Touchstone 2.0. R1 and C1 alone have their
    // corner at 1/(2*pi*1e3*100e-9), about 1.6 kHz, well inside the sweep of 10 Hz to 100 kHz, so
    // the exported values change along it.
    return testing::CircuitBuilder()
        .description("RC low-pass")
        .resistor("R1", 1e3, 1, 2)
        .capacitor("C1", 100e-9, 2, 0)
        .generator(50)
        .load(1e3)
        .build();
}

// Covers the whole path from a circuit in memory, through a circuit file and the binary, to an
// export compared with a committed file. A change to the values or to the layout of the export
// therefore needs new reference files.
TEST(AnalyseExport, TouchstoneFromACircuitFileIsTheCommittedReferenceExport) {
    const TempDir dir;
    // WriteCircuitFile returns an empty text on success, so anything else ends the test and is
    // printed.
    ASSERT_EQ(WriteCircuitFile(dir / "RC.CIR", RcLowPass()), "");
    const std::string data = std::string(NODLUX_TEST_DATA) + "/touchstone/";
    const struct {
        std::vector<std::string> options;
        const char* reference;
    } cases[] = {
        // Different references: Touchstone 2.0.
        {{"--format", "touchstone"}, "rc_lowpass.s2p"},
        // One reference of its own: 1.1, here in dB.
        {{"--format", "touchstone", "--z0", "75", "--touchstone-format", "db"},
         "rc_lowpass_z75.s2p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const std::string file = (dir / "RC.S2P").string();
        const std::string dayBefore = Today();
        // Both cases write to the same file, so the second one also replaces the export of the
        // first.
        const auto run = RunNodlux(With({"analyse", (dir / "RC.CIR").string(), "--start", "10",
                                         "--end", "100K", "--steps", "20", "--output", file},
                                        c.options));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
        const std::string written = ReadBytes(file);
        const std::string reference = ReadBytes(data + c.reference);
        // The place just after the first line feed. If the reference has none, find returns npos
        // and adding 1 wraps round to 0, which the assertion below catches.
        const std::size_t firstLine = reference.find('\n') + 1;
        ASSERT_GT(firstLine, 0u);
        // The reference was written on another day.
        const std::string comment = "! S-parameters of RC low-pass, written by NODLUX on ";
        // Cuts the first line off at its line feed, then drops the fixed words in front, which
        // leaves the date alone.
        const std::string date = written.substr(0, written.find('\n')).substr(comment.size());
        EXPECT_EQ(written.substr(0, comment.size()), comment);
        // Today() is called again here, after the run, so an export made across midnight passes
        // with either day.
        EXPECT_TRUE(date == dayBefore || date == Today()) << date;
        // Everything after the dated line has to match exactly, down to the digits and line ends.
        EXPECT_EQ(written.substr(written.find('\n') + 1), reference.substr(firstLine));
    }
}

TEST(AnalyseExport, FormatOptionsTheirValuesAndTheirRefusals) {
    const TempDir dir;
    const std::string lowpass = Fixture("RC_LOWPASS.CIR").string(); // 50 and 1000 ohms
    // The generator of 50+j10 ohms is what the last row needs: its reactive part cannot be a
    // Touchstone reference. With --z0 50 the same circuit exports, as an earlier row shows.
    ASSERT_EQ(WriteCircuitFile(dir / "REACTIVE.CIR", testing::CircuitBuilder()
                                                         .resistor("R1", 1e3, 1, 2)
                                                         .capacitor("C1", 1e-7, 2, 0)
                                                         .generator(50, 10)
                                                         .load(50)
                                                         .build()),
              "");
    const std::string reactive = (dir / "REACTIVE.CIR").string();
    // Each row adds its options to one fixed sweep. Exit code 0 stands for an export written, 2
    // for a command line that is refused, and 1 for a run whose result the format cannot hold.
    const struct {
        std::string circuit;
        std::vector<std::string> options;
        int exitCode;
        std::string words; // on standard output for 0, else on standard error
    } cases[] = {
        // What each format writes first.
        {lowpass, {}, 0, "\r\nNodlux AC Circuit Analysis V3.0\r\n"},
        {lowpass, {"--format", "text"}, 0, "\r\nNodlux AC Circuit Analysis V3.0\r\n"},
        {lowpass, {"--format", "csv"}, 0, "frequency_hz,gain_db,phase_deg,delay_s,"},
        {lowpass, {"--format", "CSV", "--crlf"}, 0, "output_vswr\r\n10,"},
        {lowpass, {"--format", "csv", "--passes", "3"}, 0, "frequency_hz,gain_db_upper,"},
        {lowpass, {"--format", "touchstone"}, 0, "[Version] 2.0\n# Hz S RI R 50\n"},
        {lowpass, {"--format", "touchstone", "--passes", "1"}, 0, "# Hz S RI R 50\n"},
        {lowpass, {"--format", "touchstone", "--touchstone-format", "MA"}, 0, "# Hz S MA R 50\n"},
        {lowpass, {"--format", "touchstone", "--touchstone-format", "db"}, 0, "# Hz S DB R 50\n"},
        // --z0 at full precision, in ohms or with a multiplier letter.
        {lowpass, {"--format", "touchstone", "--z0", "75"}, 0, "(the output)\n# Hz S RI R 75\n"},
        {lowpass, {"--format", "touchstone", "--z0", "49.9"}, 0, "# Hz S RI R 49.9\n"},
        {lowpass, {"--format", "touchstone", "--z0", "1e3"}, 0, "# Hz S RI R 1000\n"},
        {lowpass, {"--format", "touchstone", "--z0", "2.2K"}, 0, "# Hz S RI R 2200\n"},
        {lowpass, {"--format", "touchstone", "--z0", "4k7"}, 0, "# Hz S RI R 4700\n"},
        {lowpass, {"--format", "touchstone", "--z0", "1M"}, 0, "# Hz S RI R 1e+06\n"},
        {reactive, {"--format", "touchstone", "--z0", "50"}, 0, "# Hz S RI R 50\n"},
        // Values that do not read.
        {lowpass, {"--format", "xml"}, 2, "--format xml is not text, csv or touchstone"},
        {lowpass, {"--format="}, 2, "--format needs a value"},
        {lowpass,
         {"--format", "touchstone", "--touchstone-format", "xy"},
         2,
         "--touchstone-format xy is not ri, ma or db"},
        {lowpass, {"--format", "touchstone", "--z0", "0"}, 2, "--z0 0 is not a resistance above 0"},
        {lowpass,
         {"--format", "touchstone", "--z0", "-50"},
         2,
         "--z0 -50 is not a resistance above"},
        {lowpass, {"--format", "touchstone", "--z0", "abc"}, 2, "--z0 abc is not a resistance"},
        {lowpass, {"--format", "touchstone", "--z0", "inf"}, 2, "--z0 inf is not a resistance"},
        {lowpass, {"--format", "touchstone", "--z0", "1e999"}, 2, "--z0 1e999 is not a resistance"},
        {lowpass, {"--format", "touchstone", "--z0", "4K7K"}, 2, "--z0 4K7K is not a resistance"},
        {lowpass, {"--format", "touchstone", "--z0", "1e3K"}, 2, "--z0 1e3K is not a resistance"},
        {lowpass, {"--format", "csv", "--crlf=yes"}, 2, "--crlf takes no value"},
        // Options of another format.
        {lowpass, {"--crlf"}, 2, "--crlf applies to --format csv only, not to text"},
        {lowpass,
         {"--format", "touchstone", "--crlf"},
         2,
         "--crlf applies to --format csv only, not to touchstone"},
        {lowpass, {"--z0", "50"}, 2, "--z0 applies to --format touchstone only, not to text"},
        {lowpass,
         {"--format", "csv", "--z0", "50"},
         2,
         "--z0 applies to --format touchstone only, not to csv"},
        {lowpass,
         {"--format", "text", "--touchstone-format", "ri"},
         2,
         "--touchstone-format applies to --format touchstone only, not to text"},
        // Touchstone holds one network: a tolerance run is refused before it runs.
        {lowpass,
         {"--format", "touchstone", "--passes", "5"},
         2,
         "--format touchstone holds one network: --passes 5 asks for a tolerance run"},
        // A run the format cannot hold.
        {reactive,
         {"--format", "touchstone"},
         1,
         "nodlux analyse: The generator reference impedance 50+j10 ohms has a reactive part"},
    };
    for (const auto& c : cases) {
        // Four steps from 10 to 100K are one per decade: 10, 100, 1000, 10000 and 100000 Hz. The
        // row for --crlf relies on the first of these, as it expects a 10 straight after the
        // header's line end.
        const std::vector<std::string> args = With(
            {"analyse", c.circuit, "--start", "10", "--end", "100K", "--steps", "4"}, c.options);
        SCOPED_TRACE(::testing::PrintToString(c.options));
        if (c.exitCode == 0) {
            const auto run = RunNodlux(args);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err, "");
            // The words may stand anywhere in the output, so a row fixes only the fragment it
            // names. The complete texts are compared in the tests above.
            EXPECT_NE(run.out.find(c.words), std::string::npos) << run.out;
            continue;
        }
        // A refusal writes nothing, and leaves the output file as it was.
        const std::string file = (dir / "OUT.TXT").string();
        // Written anew for each refusal, so a file spoilt by one row cannot affect the next.
        testing::WriteBytes(file, "an older file");
        const auto run = RunNodlux(With(args, {"--output", file}));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        // One comparison checks both directions: the usage has to be there when the code is 2 and
        // has to be missing when it is 1.
        EXPECT_EQ(run.err.find(kUsageLine) != std::string::npos, c.exitCode == 2) << run.err;
        EXPECT_EQ(ReadBytes(file), "an older file");
    }
}

} // namespace
} // namespace nodlux

namespace nodlux {
namespace {

// The rows of a CSV text, each split at its commas (the header row first).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    // Lines are split at the line feed only, so the text has to have plain LF ends; with CR LF the
    // last cell of each row would keep its CR.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The reference stays valid because rows grows again only on the next turn of the loop.
        std::vector<std::string>& row = rows.emplace_back();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
        // std::getline yields no cell after a final comma, so "a,b," would give two cells. This
        // adds the empty third one, which keeps the row as long as the header.
        if (!line.empty() && line.back() == ',') row.emplace_back();
    }
    return rows;
}

// A sweep of the given steps has one point more than that, as both ends are included. The command
// is the first element, which the test of the ngspice deck replaces with another.
std::vector<std::string> LowPassSweep(int steps, const std::vector<std::string>& more) {
    return With({"analyse", Fixture("RC_LOWPASS.CIR").string(), "--start", "10", "--end", "100K",
                 "--steps", std::to_string(steps)},
                more);
}

// A sweep of 10001 points: its frequencies step evenly on a log scale, and
// every 100th point is the point of the 101-point run at that frequency.
// The delays are left out of that comparison: they are the phase's slope
// between neighbouring points, which differ between the two runs.
TEST(AnalyseExport, ALongSweepAgreesWithAShortOneAtTheirSharedPoints) {
    // The sweep covers four decades, so 100 steps are 25 per decade and 10000 steps are 2500.
    // Point 25 of the short run and point 2500 of the long one are both at 100 Hz.
    const auto shortRun = RunNodlux(LowPassSweep(100, {"--format", "csv"}));
    const auto longRun = RunNodlux(LowPassSweep(10000, {"--format", "csv"}));
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    EXPECT_EQ(longRun.err, ""); // no progress bar: standard error is no terminal
    const auto shortRows = CsvRows(shortRun.out), longRows = CsvRows(longRun.out);
    // The header row and 101 points. These sizes are asserted, not just expected, because the
    // loops below index the rows without another check.
    ASSERT_EQ(shortRows.size(), 102u);
    ASSERT_EQ(longRows.size(), 10002u);
    ASSERT_EQ(longRows[0], shortRows[0]);
    const std::vector<std::string>& header = longRows[0];
    ASSERT_EQ(header.size(), 13u); // transfer, impedances and return losses
    // Fixes the places of the two delay columns, which the comparison below leaves out by number.
    ASSERT_EQ(header[3], "delay_s");
    ASSERT_EQ(header[4], "group_delay_s");

    for (int k = 0; k <= 10000; ++k) {
        const double f = std::stod(longRows[static_cast<std::size_t>(k) + 1][0]);
        // Each decade takes 2500 steps, so k = 2500 gives 100 Hz and k = 10000 gives 100000 Hz.
        // The division by 2500.0 keeps the fraction, and the tolerance grows with the frequency.
        EXPECT_NEAR(f, 10 * std::pow(10.0, k / 2500.0), 1e-9 * f) << k;
    }
    // Compares the text as well as the value: the start is written as 10, with no rounding error
    // in its digits.
    EXPECT_EQ(longRows[1][0], "10");
    for (int j = 0; j <= 100; ++j) {
        const auto& a = shortRows[static_cast<std::size_t>(j) + 1];
        // The added 1 skips the header row. For j = 100 this is row 10001, the last one.
        const auto& b = longRows[static_cast<std::size_t>(j) * 100 + 1];
        ASSERT_EQ(a.size(), header.size()) << j;
        ASSERT_EQ(b.size(), header.size()) << j;
        for (std::size_t column = 0; column < header.size(); ++column) {
            if (column == 3 || column == 4) continue;
            const double x = std::stod(a[column]), y = std::stod(b[column]);
            // The tolerance is relative for values above 1 and a fixed 1e-9 below that, so that
            // values near 0 do not ask for more digits than they have. For x = 1000 it is 1e-6.
            EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::fabs(x)))
                << "point " << j << ", " << header[column];
        }
    }
}

// The tables, the Touchstone file and the ngspice deck of a 10001-point
// sweep hold every point.
TEST(AnalyseExport, EveryFormatHoldsEveryPointOfALongSweep) {
    // Counts the lines after the one where start is found, up to end, and returns -1 if either is
    // missing, so a changed heading fails the comparison instead of passing as an empty table. The
    // line of start takes n from -1 to 0. The start therefore has to stand on the last heading
    // line before the points.
    const auto count = [](const std::string& text, const std::string& start,
                          const std::string& end) {
        const std::size_t from = text.find(start);
        const std::size_t to = text.find(end, from);
        if (from == std::string::npos || to == std::string::npos) return -1;
        std::istringstream lines(text.substr(from, to - from));
        int n = -1; // the line of start itself
        for (std::string line; std::getline(lines, line);) ++n;
        return n;
    };
    // Without a format option the output is the text tables, whose lines end in CR LF, so an empty
    // line after a table appears as two CR LF in a row.
    const auto tables = RunNodlux(LowPassSweep(10000, {}));
    ASSERT_EQ(tables.exitCode, 0) << tables.err;
    // Each table: its heading lines, then a line per point.
    EXPECT_EQ(count(tables.out, "Frequency(Hz)     Magnitude", "\r\n\r\n"), 10001);
    EXPECT_EQ(count(tables.out, "   (Hz)   ", "\r\n\r\n"), 10001);
    EXPECT_EQ(count(tables.out, "Frequency(Hz)    Input RL", "\r\n\r\n"), 10001);

    const auto touchstone = RunNodlux(LowPassSweep(10000, {"--format", "touchstone"}));
    ASSERT_EQ(touchstone.exitCode, 0) << touchstone.err;
    EXPECT_NE(touchstone.out.find("[Number of Frequencies] 10001\n"), std::string::npos);
    EXPECT_EQ(count(touchstone.out, "! freq ", "[End]"), 10001);

    auto deckArgs = LowPassSweep(10000, {});
    // The spice command takes the same circuit and sweep options, so only the first word changes.
    deckArgs[0] = "spice";
    const auto deck = RunNodlux(deckArgs);
    ASSERT_EQ(deck.exitCode, 0) << deck.err;
    const std::size_t loop = deck.out.find("\nforeach f ");
    ASSERT_NE(loop, std::string::npos);
    // The text found, with its line feed, is 11 characters long, and the search for the end of the
    // line starts at loop + 1 to pass over that first line feed. In "\nforeach f 10 20\n" at 0 the
    // line ends at 16, which leaves 5 characters, "10 20".
    std::istringstream words(deck.out.substr(loop + 11, deck.out.find('\n', loop + 1) - loop - 11));
    int frequencies = 0;
    for (std::string word; words >> word;) ++frequencies;
    EXPECT_EQ(frequencies, 10001);
    // The deck also sets up its result vector for the same number of points, so the list of
    // frequencies and the vector have to agree.
    EXPECT_NE(deck.out.find("let nodlux_db = 0*vector(10001)\n"), std::string::npos);
}

} // namespace
} // namespace nodlux
