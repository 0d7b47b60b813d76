/*
 * Compares the text of CsvText with the ResultStore it was written from. The fixture test splits
 * the text into rows and cells, finds the stored series through the header name and asks for the
 * same double bit by bit. The other tests fix single rules: which cells of a hand-filled store
 * stay empty, when the two columns for the model choices appear, and that the global locale has no
 * influence. Points are counted from 1 in the store, so row k of the text, after the header as row
 * 0, belongs to element k of each series.
 */
#include "output/csv_writer.h"

#include "support/fixture_analysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// A separator at the end yields one more, empty part: "a\n" gives "a" and "". The tests rely on
// this for the text after the last line end. For the last part the length is npos - start, which
// substr cuts to what is left.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The stored series a column reads, by its header name.
const PointArray* SeriesOf(const ResultStore& s, const LimitPair& groupDelay, std::string name) {
    // The name is a copy, so the suffix can be cut off: "gain_db_lower" becomes "gain_db" with
    // lower set. A name without a suffix, as in a single-pass run, reads the upper series.
    bool lower = false;
    for (const std::string suffix : {"_upper", "_lower"}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            lower = suffix == "_lower";
            name.resize(name.size() - suffix.size());
        }
    }
    if (name == "frequency_hz") return &s.frequency;
    // The magnitude and real-part columns share one pair, as do the angle and imaginary-part
    // columns: P and Q hold whichever form the run's impedance format chose.
    const std::map<std::string, const LimitPair*> pairs{
        {"gain_db", &s.magnitude},      {"phase_deg", &s.phase},       {"delay_s", &s.delay},
        {"group_delay_s", &groupDelay}, {"zin_mag_ohm", &s.zinP},      {"zin_phase_deg", &s.zinQ},
        {"zin_re_ohm", &s.zinP},        {"zin_im_ohm", &s.zinQ},       {"zout_mag_ohm", &s.zoutP},
        {"zout_phase_deg", &s.zoutQ},   {"zout_re_ohm", &s.zoutP},     {"zout_im_ohm", &s.zoutQ},
        {"input_rl_db", &s.inputRl},    {"output_rl_db", &s.outputRl}, {"input_vswr", &s.inputVswr},
        {"output_vswr", &s.outputVswr},
    };
    // An unknown header gives null, which the caller turns into a test failure naming the column.
    const auto found = pairs.find(name);
    if (found == pairs.end()) return nullptr;
    return lower ? &found->second->lower : &found->second->upper;
}

TEST(Csv, FixtureRunsReadBackAsTheStoredDoublesWithHeadersPerRun) {
    const std::string polarHeader =
        "frequency_hz,gain_db,phase_deg,delay_s,group_delay_s,zin_mag_ohm,"
        "zin_phase_deg,zout_mag_ohm,zout_phase_deg";
    const std::string returnLoss = ",input_rl_db,output_rl_db,input_vswr,output_vswr";
    // With 5 passes the first point lacks both delays in upper and lower form, so 2 empty cells
    // become 4. In open_output, 5 points times the 8 columns beside the frequency give 40.
    const struct {
        const char* circuit;
        int passes;
        std::string header;
        int emptyCells;
    } cases[] = {
        // The first point has no delay and no group delay.
        {"rc_lowpass", 1, polarHeader + returnLoss, 2},
        {"rc_lowpass", 5,
         "frequency_hz,gain_db_upper,gain_db_lower,phase_deg_upper,phase_deg_lower,"
         "delay_s_upper,delay_s_lower,group_delay_s_upper,group_delay_s_lower,zin_mag_ohm_upper,"
         "zin_mag_ohm_lower,zin_phase_deg_upper,"
         "zin_phase_deg_lower,zout_mag_ohm_upper,zout_mag_ohm_lower,zout_phase_deg_upper,"
         "zout_phase_deg_lower,input_rl_db_upper,input_rl_db_lower,output_rl_db_upper,"
         "output_rl_db_lower,input_vswr_upper,input_vswr_lower,output_vswr_upper,"
         "output_vswr_lower",
         4},
        {"lc_ladder", 1,
         "frequency_hz,gain_db,phase_deg,delay_s,group_delay_s,zin_re_ohm,zin_im_ohm,zout_re_ohm,"
         "zout_im_ohm",
         2},
        {"divider", 1, polarHeader, 2},
        // Every point undefined: only the frequencies are numbers.
        {"open_output", 1, polarHeader, 5 * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " with " + std::to_string(c.passes) + " passes");
        const auto fixture = testing::AnalyseFixture(c.circuit, c.passes);
        ASSERT_TRUE(fixture);
        const ResultStore& store = fixture->store;
        // Group delay is not a series of the store but is worked out from it. It must stay alive
        // through the loops, since SeriesOf returns pointers into it.
        const LimitPair groupDelay = GroupDelay(store);
        const std::string text = CsvText(store);
        ASSERT_TRUE(text.ends_with("\n"));
        EXPECT_EQ(text.find('\r'), std::string::npos);
        std::vector<std::string> lines = Split(text, '\n');
        lines.pop_back(); // after the last line end
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(store.pointCount) + 1);
        EXPECT_EQ(lines[0], c.header);
        const std::vector<std::string> names = Split(lines[0], ',');
        int empty = 0;
        for (int k = 1; k <= store.pointCount; ++k) {
            const std::vector<std::string> cells = Split(lines[static_cast<std::size_t>(k)], ',');
            ASSERT_EQ(cells.size(), names.size()) << "row " << k;
            for (std::size_t j = 0; j < cells.size(); ++j) {
                const PointArray* series = SeriesOf(store, groupDelay, names[j]);
                ASSERT_NE(series, nullptr) << names[j];
                const std::string& cell = cells[j];
                // Empty cells are only counted here; their total is checked after the last row.
                if (cell.empty()) {
                    ++empty;
                    continue;
                }
                double value = 0;
                // from_chars ignores the locale, and the end pointer must reach the end of the
                // cell, so trailing characters such as a unit would fail.
                const auto [end, error] =
                    std::from_chars(cell.data(), cell.data() + cell.size(), value);
                ASSERT_TRUE(error == std::errc() && end == cell.data() + cell.size())
                    << "row " << k << " " << names[j] << ": " << cell;
                const double stored = (*series)[static_cast<std::size_t>(k)];
                // Comparing bits rather than values also tells -0.0 from 0.0, which == would not.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(stored))
                    << "row " << k << " " << names[j] << ": " << cell;
                // An undefined value must show up as an empty cell, never as the marker's number.
                EXPECT_NE(value, kOverflowMarker) << "row " << k << " " << names[j];
            }
        }
        EXPECT_EQ(empty, c.emptyCells);

        // Replacing each line feed gives the right expectation only because the text was found
        // above to hold no carriage return.
        std::string crlf;
        for (const char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(CsvText(store, LineEnd::CrLf), crlf);
    }
}

TEST(Csv, UndefinedLimitsAreEmptyCellsSeriesBySeries) {
    // A tolerance run whose lower limits met an undefined point: the marker
    // in the lower impedance magnitudes, a phase left over beside it, and a
    // VSWR beyond every double.
    ResultStore store;
    store.pointCount = 2;
    // More than one pass is what splits each column after the frequency into upper and lower.
    store.tolerancePasses = 3;
    store.impedancesComputed = true;
    store.impedanceFormat = ImpedanceFormat::Cartesian;
    store.frequency[1] = 100;
    store.frequency[2] = 1000;
    for (const std::size_t k : {1u, 2u}) {
        store.magnitude.upper[k] = -0.5;
        store.magnitude.lower[k] = -0.75;
        store.phase.upper[k] = 10;
        store.phase.lower[k] = 5;
        store.delay.upper[k] = 1e-6;
        store.delay.lower[k] = -1e-6;
        store.zinP.upper[k] = 50;
        store.zinQ.upper[k] = -25;
        store.zinP.lower[k] = 40;
        store.zinQ.lower[k] = -30;
        store.zoutP.upper[k] = 75;
        store.zoutQ.upper[k] = 0.125;
        store.zoutP.lower[k] = 70;
        store.zoutQ.lower[k] = 0;
    }
    store.magnitude.lower[2] = kOverflowMarker;
    store.phase.lower[2] = kOverflowMarker;
    store.delay.lower[2] = kOverflowMarker;
    // The marker in the lower magnitude empties both lower zin cells of the row, although
    // zinQ.lower still holds 45. The infinite zoutP.upper empties only its own cell: 0.125 beside
    // it is still written.
    store.zinP.lower[2] = kOverflowMarker;
    store.zinQ.lower[2] = 45; // degrees, never converted
    store.zoutP.upper[2] = INFINITY;
    // The first row has no delay although 1e-6 is stored there, and no group delay either. In the
    // second row each limit is judged by itself: the upper delay is 1e-06 while the lower one is
    // empty.
    EXPECT_EQ(CsvText(store),
              "frequency_hz,gain_db_upper,gain_db_lower,phase_deg_upper,phase_deg_lower,"
              "delay_s_upper,delay_s_lower,group_delay_s_upper,group_delay_s_lower,"
              "zin_re_ohm_upper,zin_re_ohm_lower,zin_im_ohm_upper,"
              "zin_im_ohm_lower,zout_re_ohm_upper,zout_re_ohm_lower,zout_im_ohm_upper,"
              "zout_im_ohm_lower\n"
              "100,-0.5,-0.75,10,5,,,,,50,40,-25,-30,75,70,0.125,0\n"
              "1000,-0.5,,10,,1e-06,,,-1e-06,50,,-25,,,70,0.125,0\n");
}

// A numeric punctuation with a decimal comma and point grouping, as in
// German, built in so that the test does not depend on installed locales.
class CommaDecimal : public std::numpunct<char> {
  protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the byte value 3, not the digit: groups of three, so 1234.5 becomes
    // 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Csv, ChoicesOtherThanTheDefaultEndEveryRowInTwoColumns) {
    const auto fixture = testing::AnalyseFixture("rc_lowpass", 5);
    ASSERT_TRUE(fixture);
    const std::string plain = CsvText(fixture->store);
    const struct {
        ModelChoices choices;
        const char* cells; // empty: no columns
    } cases[] = {
        {{}, ""},
        {{DeviceModels::SinglePole, ToleranceDraws::PerPoint}, ",single-pole,per-point"},
        {{DeviceModels::Stored, ToleranceDraws::PerCircuit}, ",stored,per-circuit"},
    };
    for (const auto& c : cases) {
        // Only the choices differ from the plain run, so any other change in a row would come from
        // the writer.
        ResultStore store = fixture->store;
        store.choices = c.choices;
        const std::vector<std::string> rows = Split(CsvText(store), '\n');
        const std::vector<std::string> plainRows = Split(plain, '\n');
        ASSERT_EQ(rows.size(), plainRows.size());
        const std::string header = *c.cells ? ",models,draws" : "";
        EXPECT_EQ(rows[0], plainRows[0] + header);
        // The bound leaves out the last part, the empty text after the final line end, which gets
        // no extra cells and is checked separately below.
        for (std::size_t i = 1; i + 1 < rows.size(); ++i)
            EXPECT_EQ(rows[i], plainRows[i] + c.cells) << i;
        EXPECT_EQ(rows.back(), "");
    }
}

TEST(Csv, SameTextInALocaleWithADecimalComma) {
    const auto fixture = testing::AnalyseFixture("rc_lowpass");
    ASSERT_TRUE(fixture);
    const std::string inC = CsvText(fixture->store);

    // The new locale owns the facet and deletes it with its last reference. Having an added facet
    // it carries no name, so the C functions are switched separately with setlocale.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // If the locale is not installed, setlocale returns null and leaves the C locale as it was;
    // the stream half of the test still counts.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // The locale took effect: streams, and where installed the C functions,
    // write decimal commas.
    std::ostringstream stream;
    // A stream takes the global locale when it is constructed, so this one has to be made after
    // the switch.
    stream << 1234.5;
    EXPECT_EQ(stream.str(), "1.234,5");
    if (german) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%g", 0.5);
        EXPECT_STREQ(buffer, "0,5");
    } else {
        std::printf("de_DE.UTF-8 is not installed: the C locale functions keep their point\n");
    }
    const std::string inGerman = CsvText(fixture->store);
    // Both locales are put back before the comparison. The checks since the switch are EXPECTs, so
    // a mismatch cannot leave the function early and pass the comma on to later tests.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(inGerman, inC);
}

} // namespace
} // namespace nodlux
