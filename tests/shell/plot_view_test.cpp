/*
 * Plays keys into the plot view on an in-memory terminal and checks the text it draws against the
 * same results written as CSV. Analyse fills a harness's program with a finished run; a test then
 * hooks onRead to keep the screen at each key read, queues its keys with Esc last and calls the
 * command, which works through the queue before it returns. The hook and the keys therefore have
 * to be in place before the call. As the hook sees the screen before the key takes effect,
 * screens[i] is the view after i keys.
 */
#include "shell/commands.h"

#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "output/csv_writer.h"
#include "plots/plot_cells.h"
#include "session/screen.h"
#include "support/csv_rows.h"
#include "support/program_harness.h"
#include "support/svg_document.h"
#include "support/sweep.h"
#include "support/temp_dir.h"
#include "text/utf8.h"
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CsvRows;
using testing::ProgramHarness;

// The fixture low-pass as a tolerance run of five passes over 21 points;
// file prompts propose dir/RC.
void Analyse(ProgramHarness& h, const std::filesystem::path& dir, int passes) {
    Program& p = *h.program;
    p.circuit = std::get<Circuit>(ReadCircuitFile(testing::Fixture("RC_LOWPASS.CIR")));
    // Twenty steps over four decades put five points in each decade, so point k lies at 10 *
    // 10^((k-1)/5) Hz: point 1 at 10 Hz, point 11 at 1 kHz, point 21 at 100 kHz. The tests pick
    // their CSV rows by this, with an index one less than the point's number.
    p.sweep = testing::Sweep(10, 100000, 20, passes);
    ASSERT_TRUE(RunAnalysis(p.circuit, p.sweep, p.random, p.results));
    p.screen.currentPathText = (dir / "RC").string();
    p.flags.graphicsAvailable = ProbeGraphics(p);
}

// A CSV cell as the readout shows numbers: four significant digits.
std::string Shown(const std::string& cell, bool ascii) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", std::stod(cell));
    std::string text = buffer;
    // Just the leading sign turns into U+2212 on a braille terminal; the minus of an exponent, as
    // in 1.59e-05, stays ASCII.
    if (text.front() == '-') text.replace(0, 1, ascii ? "-" : "−");
    return text;
}

// The whole terminal's text, row by row.
std::string ScreenText(const MemoryTerminal& terminal) {
    const TerminalSize size = terminal.size();
    return terminal.regionText(1, 1, size.columns, size.rows);
}

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream rows(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    return lines;
}

// The column (from 1) of the last cell of a line that is not blank.
int LastUsedColumn(const std::string& line) {
    // Decoding first makes one character one cell: a braille cell takes three bytes in UTF-8, so
    // byte positions would run too far right. A blank or empty line gives 0.
    const std::u32string cells = DecodeUtf8(line);
    const auto last = cells.find_last_not_of(U' ');
    return last == std::u32string::npos ? 0 : static_cast<int>(last) + 1;
}

TEST(PlotView, ShowsTheBodePlotAcrossTheTerminalWithACursorThatReadsOutTheCsvValues) {
    const struct {
        TerminalSize size;
        bool braille;
    } cases[] = {{{80, 25}, true}, {{80, 25}, false}, {{200, 60}, true}, {{200, 60}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows) +
                     (c.braille ? " braille" : " ascii"));
        const bool braille = c.braille;
        const testing::TempDir dir;
        ProgramHarness h;
        h.terminal.setCanShowBraille(braille);
        h.terminal.resize(c.size);
        Analyse(h, dir.path(), 5);
        Program& p = *h.program;
        // The nominal curve is the circuit run without tolerances.
        ResultStore nominal;
        RandomStream fresh;
        ASSERT_TRUE(RunAnalysis(p.circuit, testing::Sweep(10, 100000, 20, 1), fresh, nominal));
        // Both runs share limits and step count, so the same index is the same frequency in each:
        // run supplies the lower and upper limits of the five passes, single the nominal values.
        const auto run = CsvRows(p.results), single = CsvRows(nominal);
        SetTitle(p, "Before");
        const auto before = h.terminal.snapshot();

        std::vector<std::string> screens;
        h.terminal.onRead = [&](const MemoryTerminal& t) { screens.push_back(ScreenText(t)); };
        // Four keys make four captures: at point 11, at 12, at 13 and, after Left, at 12 again.
        h.terminal.pushKeys({keys::kRight, keys::kRight, keys::kLeft, keys::kEsc});
        PlotViewCommand(p);
        ASSERT_EQ(screens.size(), 4u);
        // The screen as it was, and nothing left beyond it.
        EXPECT_EQ(h.terminal.snapshot(), before);
        // Outside the 80 by 25 area are the columns from 81 on in the first 25 rows and whole rows
        // further down; both must be blank.
        for (int row = 1; row <= c.size.rows; ++row) {
            const std::string outside = row <= 25
                                            ? h.terminal.regionText(81, row, c.size.columns, row)
                                            : h.terminal.regionText(1, row, c.size.columns, row);
            EXPECT_EQ(outside.find_first_not_of(" \n"), std::string::npos)
                << row << ": " << outside;
        }

        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t k = i == 0 ? 11 : i == 1 ? 12 : 13; // from the middle point on
            const std::string& screen = screens[i];
            const std::vector<std::string> lines = Lines(screen);
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.size.rows));
            const std::size_t rows = lines.size();
            const std::string readout = lines[rows - 2] + lines[rows - 1];
            const auto& r = run[k - 1];
            // The figure before the bracket comes from the nominal run and the range inside it
            // from the tolerance run.
            const auto& n = single[k - 1];
            const std::string degrees = braille ? "(°)" : "(deg)";
            const auto shown = [&](const std::string& cell) { return Shown(cell, !braille); };
            for (const std::string& expected :
                 {"Magnitude (dB): " + shown(n.at("gain_db")) + " (" +
                      shown(r.at("gain_db_lower")) + " to " + shown(r.at("gain_db_upper")) + ")",
                  "Phase " + degrees + ": " + shown(n.at("phase_deg")) + " (" +
                      shown(r.at("phase_deg_lower")) + " to " + shown(r.at("phase_deg_upper")) +
                      ")"})
                EXPECT_NE(readout.find(expected), std::string::npos) << readout << "\n" << expected;
            EXPECT_EQ(readout.find(braille ? EngineeringLabel(std::stod(r.at("frequency_hz")), "Hz")
                                           : AsciiText(EngineeringLabel(
                                                 std::stod(r.at("frequency_hz")), "Hz"))),
                      1u)
                << readout;
            EXPECT_NE(screen.find("RC low-pass 1k6 Hz"), std::string::npos);
            EXPECT_NE(screen.find("10 Hz"), std::string::npos) << screen;
            EXPECT_NE(screen.find("100k"), std::string::npos) << screen;
            bool hasBraille = false, ascii = true;
            // U+2800 to U+28FF is Unicode's braille block. One such character sets hasBraille,
            // whereas one character from 0x80 up, a degree sign for instance, clears ascii.
            for (const char32_t ch : DecodeUtf8(screen)) {
                hasBraille |= ch >= 0x2800 && ch <= 0x28ff;
                ascii &= ch < 0x80;
            }
            EXPECT_EQ(hasBraille, braille);
            EXPECT_EQ(ascii, !braille);
            // The plot takes the whole terminal: the frame's right edge and
            // the last tick near the right, the phase panel's frame and the
            // frequency ticks near the bottom, above the readout.
            int rightmost = 0, lowestTick = 0;
            // Writing row + 2 < rows leaves out the two readout rows. Rows come from the top, so
            // the last match stays in lowestTick, counted from 1.
            for (std::size_t row = 0; row + 2 < rows; ++row) {
                rightmost = std::max(rightmost, LastUsedColumn(lines[row]));
                if (lines[row].find("100k") != std::string::npos)
                    lowestTick = static_cast<int>(row) + 1;
            }
            // On 80 by 25 something must reach column 76 and the lowest 100k label must be in rows
            // 18 to 23; on 200 by 60 that is column 196 and rows 53 to 58.
            EXPECT_GE(rightmost, c.size.columns - 4) << screen;
            EXPECT_GE(lowestTick, c.size.rows - 7) << screen;
            EXPECT_LE(lowestTick, c.size.rows - 2) << screen;
        }
        // Left comes back to the point before.
        EXPECT_EQ(screens[3], screens[1]);
        EXPECT_NE(screens[0], screens[1]); // the cursor moved
    }
}

TEST(PlotView, ZoomPanelSetsAndTheSmithChart) {
    const testing::TempDir dir;
    ProgramHarness h;
    Analyse(h, dir.path(), 1);
    std::vector<std::string> screens;
    h.terminal.onRead = [&](const MemoryTerminal& t) { screens.push_back(ScreenText(t)); };
    // By number of keys taken: screen 2 is zoomed in twice, 4 is zoomed out again, 5 has the third
    // panel, 6 the Smith chart and 7 the panels once more.
    h.terminal.pushKeys({'+', '+', '-', '-', keys::kTab, 's', 's', keys::kEsc});
    PlotViewCommand(*h.program);
    ASSERT_EQ(screens.size(), 8u);
    // Zoomed in around 1 kHz: the outer decades leave the axis, and come back.
    EXPECT_NE(screens[0].find("10 Hz"), std::string::npos);
    EXPECT_EQ(screens[2].find("10 Hz"), std::string::npos) << screens[2];
    EXPECT_EQ(screens[2].find("100k"), std::string::npos) << screens[2];
    EXPECT_NE(screens[2].find("1k"), std::string::npos) << screens[2];
    EXPECT_NE(screens[2].find(" 1 kHz  Magnitude"), std::string::npos) << screens[2];
    EXPECT_EQ(screens[4], screens[0]);
    // Tab: gain, phase and group delay.
    EXPECT_NE(screens[5].find("Group delay (s):"), std::string::npos) << screens[5];
    // s: the Smith chart, and back.
    EXPECT_NE(screens[6].find("Smith chart of the input reflection"), std::string::npos);
    EXPECT_NE(screens[6].find("j1"), std::string::npos) << screens[6];
    EXPECT_EQ(screens[7], screens[5]);
}

// Group delay follows from how phase changes between neighbouring points, so a point at the edge
// of the view needs a neighbour outside it. The expected value comes from the CSV of the whole
// run.
TEST(PlotView, AZoomedViewHasTheGroupDelayOfItsFirstPoint) {
    const testing::TempDir dir;
    ProgramHarness h;
    Analyse(h, dir.path(), 1);
    const auto rows = CsvRows(h.program->results);
    std::vector<std::string> screens;
    h.terminal.onRead = [&](const MemoryTerminal& t) { screens.push_back(ScreenText(t)); };
    // Zoomed in around the middle point (11 of 21): points 6 to 16 in view;
    // the cursor to the first of them, with the group delay's panel.
    h.terminal.pushKeys({'+', keys::kTab});
    // Five steps lead from point 11 to point 6; the sixth has nowhere to go in this view and must
    // leave the cursor there.
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kLeft);
    h.terminal.pushKey(keys::kEsc);
    PlotViewCommand(*h.program);
    ASSERT_EQ(screens.size(), 9u);
    const std::string& screen = screens.back();
    const auto& r = rows[5];
    EXPECT_NE(screen.find(" " + EngineeringLabel(std::stod(r.at("frequency_hz")), "Hz") + "  "),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Group delay (s): " + Shown(r.at("group_delay_s"), false)),
              std::string::npos)
        << screen;
}

// The view has two circuits to choose from, the edited one in the program and the one kept in
// latestRun; the nominal curve and the title must come from the latter.
TEST(PlotView, TheNominalCurveIsOfTheCircuitAsItWasAnalysed) {
    const testing::TempDir dir;
    ProgramHarness h;
    Analyse(h, dir.path(), 5);
    Program& p = *h.program;
    ResultStore nominal;
    RandomStream fresh;
    ASSERT_TRUE(RunAnalysis(p.circuit, testing::Sweep(10, 100000, 20, 1), fresh, nominal));
    const auto single = CsvRows(nominal);
    p.latestRun = LatestRun{p.circuit, p.sweep, p.choices.models, 0};
    // Edited since: a resistor ten times larger, another description.
    for (int i = 1; i <= p.circuit.componentCount; ++i)
        if (p.circuit.entry(i).kind() == ComponentKind::Resistor) {
            ASSERT_TRUE(p.circuit.entry(i).setValue(p.circuit.entry(i).value() * 10));
        }
    p.circuit.description = "Edited since";
    std::vector<std::string> screens;
    h.terminal.onRead = [&](const MemoryTerminal& t) { screens.push_back(ScreenText(t)); };
    h.terminal.pushKey(keys::kEsc);
    PlotViewCommand(p);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("RC low-pass 1k6 Hz"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("Magnitude (dB): " + Shown(single[10].at("gain_db"), false) + " ("),
              std::string::npos)
        << screens[0];
}

TEST(PlotView, AfterAToleranceRunTheMaskFilesLimitsAreShadedAndItsYieldIsInTheTitle) {
    const testing::TempDir dir;
    ProgramHarness h;
    h.terminal.resize({120, 40});
    Analyse(h, dir.path(), 5);
    Program& p = *h.program;
    p.latestRun = LatestRun{p.circuit, p.sweep, p.choices.models, 0};
    std::vector<std::string> screens;
    h.terminal.onRead = [&](const MemoryTerminal& t) { screens.push_back(ScreenText(t)); };
    // Without a mask, then with one: the stop band from 20 kHz at most -24 dB,
    // which the nominal circuit (-23.98 dB at 25.1 kHz) just fails.
    h.terminal.pushKey(keys::kEsc);
    PlotViewCommand(p);
    testing::WriteBytes(dir.path() / "STOP.TOML",
                        "[[gain]]\nfrom = \"20k\"\nto = \"100k\"\nmax = -24\n");
    p.maskFile = (dir.path() / "STOP.TOML").string();
    h.terminal.pushKey(keys::kEsc);
    PlotViewCommand(p);
    ASSERT_EQ(screens.size(), 2u);
    const auto plain = Lines(screens[0]), masked = Lines(screens[1]);
    ASSERT_EQ(masked.size(), 40u);
    const auto mask = ReadMaskFile(p.maskFile);
    // Counts the passes with the circuit, sweep, models and final 0 that latestRun was given, so
    // the number can be compared with the title's.
    const int met =
        RunYield(p.circuit, p.sweep, p.choices.models, std::get<Mask>(mask), 0).metCount();
    // A count of 0 or 5 would also come out if the passes did not vary, so the mask has to split
    // them.
    EXPECT_GT(met, 0);
    EXPECT_LT(met, 5);
    // Each of the five passes is worth 20 %: with two met the title says 40.0 % and 2 of 5 passes.
    EXPECT_NE(screens[1].find("RC low-pass 1k6 Hz  ·  yield " + std::to_string(met * 20) +
                              ".0 % against STOP.TOML (" + std::to_string(met) + " of 5 passes)"),
              std::string::npos)
        << screens[1];
    EXPECT_NE(screens[1].find("outside STOP.TOML"), std::string::npos) << screens[1];
    // The region hatched at the right of the gain panel, above -24 dB: rows
    // there differ from the plot without the mask only right of 10 kHz.
    int changedRows = 0;
    // The frequency labels sit in the seventh row from the bottom, index 33 of 40. Decoding gives
    // a column in cells rather than bytes, and a label not found becomes -1, which the check below
    // rejects.
    const int column10k = static_cast<int>(DecodeUtf8(plain[plain.size() - 7]).find(U"10k"));
    ASSERT_GT(column10k, 0) << screens[0];
    // Indexes 4 to 19 are terminal rows 5 to 20. The top rows stay out because the title differs
    // once it carries the yield.
    for (std::size_t row = 4; row < 20; ++row) {
        const std::u32string a = DecodeUtf8(plain[row]), b = DecodeUtf8(masked[row]);
        ASSERT_EQ(a.size(), b.size());
        bool changed = false;
        for (std::size_t col = 0; col < a.size(); ++col)
            if (a[col] != b[col]) {
                EXPECT_GT(static_cast<int>(col), column10k) << row << "\n" << screens[1];
                changed = true;
            }
        changedRows += changed;
    }
    EXPECT_GE(changedRows, 3) << screens[1];

    // A mask that cannot be read: the plot without it, and the reason.
    testing::WriteBytes(dir.path() / "STOP.TOML", "[[gain]]\nfrom = 1\nto = 2\nlimit = 3\n");
    h.terminal.pushKey(keys::kEsc);
    PlotViewCommand(p);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[2].find("STOP.TOML ("), std::string::npos) << screens[2];
    EXPECT_TRUE(h.terminal.rowContains(25, "STOP.TOML line 4")) << h.terminal.rowText(25);
}

TEST(PlotView, WritesThePlotToTheFileAskedFor) {
    const struct {
        // After w the format is chosen by Enter on the proposed one, by its letter, which takes
        // effect without Enter, or by moving down to it; the last Enter accepts the proposed name.
        std::vector<int> keys;
        const char* file;
        const char* start;
    } cases[] = {
        {{'w', keys::kEnter, keys::kEnter}, "RC.SVG", "<?xml"},
        {{'w', 'p', keys::kEnter}, "RC.PNG", "\x89PNG"},
        {{'w', keys::kDown, keys::kDown, keys::kEnter, keys::kEnter}, "RC.PDF", "%PDF-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const testing::TempDir dir;
        ProgramHarness h;
        Analyse(h, dir.path(), 1);
        for (const int key : c.keys) h.terminal.pushKey(key);
        h.terminal.pushKey(keys::kEsc);
        PlotViewCommand(*h.program);
        EXPECT_EQ(h.terminal.pendingKeys(), 0u);
        const std::string bytes = testing::ReadBytes(dir / c.file);
        // With position 0, rfind can match at the very start only, so it tests a prefix without
        // searching the file.
        EXPECT_EQ(bytes.rfind(c.start, 0), 0u);
        if (std::string(c.file) == "RC.SVG") {
            const auto svg = testing::ParseSvg(bytes);
            EXPECT_TRUE(svg.wellFormed) << svg.error;
        }
        EXPECT_TRUE(h.terminal.rowContains(25, "Plot written to")) << h.terminal.rowText(25);
    }
}

TEST(PlotView, GraphAsksForTheScreensOrThePlot) {
    const testing::TempDir dir;
    ProgramHarness h;
    Analyse(h, dir.path(), 1);
    std::vector<std::string> titles;
    // Holds whole screens, two for each command: the question, then what the answer opened. So 0
    // and 2 are the questions, 1 is the first graph screen and 3 the plot.
    h.terminal.onRead = [&](const MemoryTerminal& t) { titles.push_back(ScreenText(t)); };
    // Screens: the first of the eleven, Esc ends them; then Plot.
    h.terminal.pushKeys({'s', keys::kEsc});
    GraphChoiceCommand(*h.program);
    h.terminal.pushKeys({'p', keys::kEsc});
    GraphChoiceCommand(*h.program);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_NE(titles[0].find("Screens  the graph screens"), std::string::npos) << titles[0];
    EXPECT_NE(titles[2].find("Plot     the plot for reports"), std::string::npos) << titles[2];
    EXPECT_NE(titles[1].find("Magnitude vs Frequency"), std::string::npos) << titles[1];
    EXPECT_NE(titles[3].find("RC low-pass 1k6 Hz"), std::string::npos) << titles[3];
}

} // namespace
} // namespace nodlux
