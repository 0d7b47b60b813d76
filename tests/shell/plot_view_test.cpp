#include "shell/commands.h"

#include "output/csv_writer.h"
#include "plots/plot_cells.h"
#include "session/screen.h"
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

using testing::ProgramHarness;

// The fixture low-pass as a tolerance run of five passes over 21 points;
// file prompts propose dir/RC.
void Analyse(ProgramHarness& h, const std::filesystem::path& dir, int passes) {
    Program& p = *h.program;
    p.circuit = std::get<Circuit>(ReadCircuitFile(testing::Fixture("RC_LOWPASS.CIR")));
    p.sweep = testing::Sweep(10, 100000, 20, passes);
    ASSERT_TRUE(RunAnalysis(p.circuit, p.sweep, p.random, p.results));
    p.screen.currentPathText = (dir / "RC").string();
    p.flags.graphicsAvailable = ProbeGraphics(p);
}

// The CSV of a store, row by row, by column name.
std::vector<std::map<std::string, std::string>> CsvRows(const ResultStore& store) {
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(CsvText(store));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');) names.push_back(name);
    while (std::getline(in, line)) {
        std::map<std::string, std::string> row;
        std::stringstream cells(line + ",");
        std::string cell;
        for (std::size_t i = 0; i < names.size() && std::getline(cells, cell, ','); ++i)
            row[names[i]] = cell;
        rows.push_back(row);
    }
    return rows;
}

// A CSV cell as the readout shows numbers: four significant digits.
std::string Shown(const std::string& cell, bool ascii) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", std::stod(cell));
    std::string text = buffer;
    if (text.front() == '-') text.replace(0, 1, ascii ? "-" : "−");
    return text;
}

std::string ScreenText(const MemoryTerminal& terminal) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += terminal.rowText(row) + "\n";
    return text;
}

TEST(PlotView, ShowsTheBodePlotWithACursorThatReadsOutTheCsvValues) {
    for (const bool braille : {true, false}) {
        SCOPED_TRACE(braille ? "braille" : "ascii");
        const testing::TempDir dir;
        ProgramHarness h;
        h.terminal.setCanShowBraille(braille);
        Analyse(h, dir.path(), 5);
        Program& p = *h.program;
        // The nominal curve is the circuit run without tolerances.
        ResultStore nominal;
        RandomStream fresh;
        ASSERT_TRUE(RunAnalysis(p.circuit, testing::Sweep(10, 100000, 20, 1), fresh, nominal));
        const auto run = CsvRows(p.results), single = CsvRows(nominal);
        SetTitle(p, "Before");
        const auto before = h.terminal.snapshot();

        std::vector<std::string> screens;
        h.terminal.onRead = [&](const MemoryTerminal& t) { screens.push_back(ScreenText(t)); };
        h.terminal.pushKeys({keys::kRight, keys::kRight, keys::kLeft, keys::kEsc});
        PlotViewCommand(p);
        ASSERT_EQ(screens.size(), 4u);
        EXPECT_EQ(h.terminal.snapshot(), before);

        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t k = i == 0 ? 11 : i == 1 ? 12 : 13; // from the middle point on
            const std::string& screen = screens[i];
            std::istringstream rows(screen);
            std::vector<std::string> lines;
            for (std::string line; std::getline(rows, line);) lines.push_back(line);
            ASSERT_EQ(lines.size(), 25u);
            const std::string readout = lines[23] + lines[24];
            const auto& r = run[k - 1];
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
            for (const char32_t c : DecodeUtf8(screen)) {
                hasBraille |= c >= 0x2800 && c <= 0x28ff;
                ascii &= c < 0x80;
            }
            EXPECT_EQ(hasBraille, braille);
            EXPECT_EQ(ascii, !braille);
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

TEST(PlotView, WritesThePlotToTheFileAskedFor) {
    const struct {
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
