// nodlux yield: the yield, the rows of the ranges, the per-pass and
// per-draw CSV files and the refusals, from the real binary.
#include "model/circuit_file.h"
#include "support/circuit_builder.h"
#include "support/run_binary.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;
using testing::WriteBytes;

// An RC low-pass of 5 % parts, 1.59 kHz, and a mask file beside it.
class YieldCommand : public ::testing::Test {
  protected:
    // The corner is 1 / (2 pi x 1e3 x 100e-9), about 1592 Hz. The paths below are initialised
    // before this body runs. EXPECT is used because a fatal ASSERT returns from its function,
    // which a constructor does not allow.
    YieldCommand() {
        const Circuit lowpass = CircuitBuilder()
                                    .resistor("R1", 1e3, 1, 2, 5)
                                    .capacitor("C1", 100e-9, 2, 0, 5)
                                    .load(1e30)
                                    .build();
        EXPECT_EQ(WriteCircuitFile(circuit, lowpass), "");
    }
    // Rewrites the mask file on every call, so a test can run several masks in turn. The extra
    // options follow the common ones: 2000 passes over a sweep from 100 Hz to 100 kHz.
    testing::RunResult Yield(const std::string& maskText, std::vector<std::string> more = {}) {
        WriteBytes(mask, maskText);
        std::vector<std::string> args{
            "yield", circuit.string(), "--mask",  mask.string(), "--start",  "100",
            "--end", "100K",           "--steps", "30",          "--passes", "2000"};
        args.insert(args.end(), more.begin(), more.end());
        return RunNodlux(args);
    }

    // Must stay the first member: the two paths are built from it, and members are initialised in
    // order of declaration.
    TempDir dir;
    std::filesystem::path circuit = dir / "LOWPASS.CIR";
    std::filesystem::path mask = dir / "mask.toml";
};

// The corner's gain: -3 dB at 1.59 kHz, spread by the draws.
constexpr char kCornerMask[] = "[[gain]]\nfrom = \"1.2K\"\nto = \"2K\"\nmin = -4.3\nmax = -2\n";

TEST_F(YieldCommand, PrintsTheYieldAndOneRowPerRange) {
    const auto run = Yield(std::string(kCornerMask) +
                           "\n[[phase]]\nfrom = 100\nto = 100000\nmin = -91\nmax = 0\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    EXPECT_EQ(first.rfind("Yield of ", 0), 0u) << first;
    EXPECT_EQ(second.rfind("Per-circuit draws: ", 0), 0u) << second;
    EXPECT_EQ(third.rfind("Yield: ", 0), 0u);
    EXPECT_NE(third.find(" of 2000 passes meet the mask"), std::string::npos);
    std::string fourth;
    std::getline(lines, fourth);
    EXPECT_EQ(fourth.rfind("  (95 % interval ", 0), 0u) << fourth;
    // Every line but the names fits the program's output window.
    for (std::istringstream all(run.out); std::getline(all, first);)
        if (first.rfind("Yield of ", 0) != 0) {
            EXPECT_LE(first.size(), 78u) << first;
        }
    EXPECT_NE(run.out.find("   1  gain 1.2k to 2k Hz"), std::string::npos) << run.out;
    // The phase range, at line 7, holds in every pass.
    const std::size_t phaseRow = run.out.find("   7  phase 100 to 100k Hz ");
    ASSERT_NE(phaseRow, std::string::npos) << run.out;
    // 27 is the length of the text searched for, so reading starts at the column after it, the
    // count of failing passes. Change the two together.
    std::istringstream row(run.out.substr(phaseRow + 27));
    int failing = -1;
    row >> failing;
    EXPECT_EQ(failing, 0);

    // The same bytes on one thread and on seven.
    const testing::ScopedVariable one("NODLUX_THREADS", "1");
    const auto single = Yield(kCornerMask, {"--format", "csv"});
    // The single-thread run has already finished, so this value affects only the next one.
    const testing::ScopedVariable seven("NODLUX_THREADS", "7");
    const auto several = Yield(kCornerMask, {"--format", "csv"});
    EXPECT_EQ(single.out, several.out);
}

TEST_F(YieldCommand, WideMaskMeetsAllAndOneExcludingTheNominalNone) {
    // At 100 kHz, about 63 times the corner, the nominal gain is near -36 dB and the tolerances
    // move it by less than 1 dB, so -60 leaves ample room.
    const auto wide = Yield("[[gain]]\nfrom = 100\nto = \"100K\"\nmin = -60\nmax = 0.1\n");
    ASSERT_EQ(wide.exitCode, 0) << wide.err;
    EXPECT_NE(wide.out.find("Yield: 2000 of 2000 passes meet the mask, 100.00 %"),
              std::string::npos)
        << wide.out;
    EXPECT_EQ(wide.out.find("nominal circuit fails"), std::string::npos);

    // With both parts 5 % low the corner rises to about 1763 Hz, and the gain at 1 kHz is still
    // about -1.2 dB and falls from there. No draw can reach -1 dB. A yield of zero is a valid
    // result, hence exit code 0.
    const auto none = Yield("[[gain]]\nfrom = \"1K\"\nto = \"2K\"\nmin = -1\n");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out.rfind("The nominal circuit fails the mask: gain 1k to 2k Hz (line 1)", 0),
              0u)
        << none.out;
    EXPECT_NE(none.out.find("Yield: 0 of 2000 passes meet the mask, 0.00 %"), std::string::npos);
}

TEST_F(YieldCommand, CsvPassesCountedAgainGiveThePrintedYield) {
    const auto text = Yield(kCornerMask);
    // No seed is passed, so the comparison with the text run relies on equal arguments giving
    // equal draws.
    const auto csv =
        Yield(kCornerMask, {"--format", "csv", "--draws-output", (dir / "draws.csv").string()});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    std::istringstream rows(csv.out);
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row, "pass,met,worst_margin,worst_range,failed_range,margin_line_1");
    int count = 0, met = 0;
    while (std::getline(rows, row)) {
        ++count;
        EXPECT_EQ(row.rfind(std::to_string(count) + ",", 0), 0u) << row;
        std::vector<std::string> cells;
        std::istringstream fields(row);
        // The empty failed_range cell of a met pass lies between two commas and is kept. Only an
        // empty cell at the very end of a row would be lost by std::getline, and the last column
        // here holds a margin.
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 6u) << row;
        const bool passed = cells[1] == "1";
        met += passed ? 1 : 0;
        // A failed pass names its range; a met one leaves the cell empty.
        EXPECT_EQ(cells[3], "gain 1.2k to 2k Hz");
        EXPECT_EQ(cells[4], passed ? "" : "gain 1.2k to 2k Hz") << row;
        // The sign of the worst margin must agree with the met column; a margin of exactly zero
        // counts as met.
        EXPECT_EQ(std::stod(cells[2]) >= 0, passed) << row;
    }
    EXPECT_EQ(count, 2000);
    // Both kinds of pass must occur, or one side of the checks in the loop would never have been
    // tried.
    ASSERT_GT(met, 0);
    ASSERT_LT(met, 2000);
    EXPECT_NE(text.out.find("Yield: " + std::to_string(met) + " of 2000 passes"), std::string::npos)
        << text.out;

    // The draws: a column per toleranced part, each value within its tolerance.
    std::istringstream draws(ReadBytes(dir / "draws.csv"));
    std::getline(draws, row);
    EXPECT_EQ(row, "pass,R1,C1");
    int drawRows = 0;
    while (std::getline(draws, row)) {
        ++drawRows;
        double r = 0, c = 0;
        // The pass number is read but not stored, and sscanf does not count it, so 2 means both
        // values were found.
        ASSERT_EQ(std::sscanf(row.c_str(), "%*d,%lf,%lf", &r, &c), 2) << row;
        EXPECT_TRUE(r >= 950 && r < 1050) << row;
        EXPECT_TRUE(c >= 95e-9 * (1 - 1e-9) && c < 105e-9) << row; // as the record stores 100n
    }
    EXPECT_EQ(drawRows, 2000);
}

TEST_F(YieldCommand, SensitivityRanksTheDrawsAndListsTheValues) {
    const auto run = Yield(kCornerMask, {"--sensitivity"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("explains"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Sensitivity of the nominal circuit, per 1 % of each value:\n"
                           "gain 1.2k to 2k Hz, at its worst frequency, "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  R1   "), std::string::npos);
    // The sensitivity listing belongs to the text report; asking for it with CSV is an argument
    // error, exit code 2.
    const auto refused = Yield(kCornerMask, {"--sensitivity", "--format", "csv"});
    EXPECT_EQ(refused.exitCode, 2);
}

TEST_F(YieldCommand, RefusesABadMaskWithItsLine) {
    const struct {
        const char* text;
        const char* message;
    } kCases[] = {
        {"[[gain]]\nfrom = 100\nto = 200\nmax = 0\n\n[[gain]]\nfrom = 100\nto = 200\n",
         "mask.toml line 6: the [[gain]] range has neither min nor max"},
        {"[[gain]]\nfrom = \"20M\"\nto = \"30M\"\nmax = 0\n",
         "mask.toml line 1: the [[gain]] range gain 20M to 30M Hz holds no point of the sweep"},
        {"[[gain]]\nfrom = 1\nto = 2\nmax = 0\nlimit = 3\n", "mask.toml line 5: unknown key limit"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto run = Yield(c.text);
        // A mask that cannot be used is a file error, exit code 1, unlike the refused options
        // above.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("nodlux yield: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace nodlux
