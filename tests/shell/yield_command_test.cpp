// Config, Mask File and Results, Yield on the in-memory terminal.
#include "analysis/yield_mask.h"
#include "analysis/yield_run.h"
#include "shell/commands.h"
#include "shell/settings_file.h"
#include "support/circuit_builder.h"
#include "support/program_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlux {
namespace {

using testing::ProgramHarness;

// Turns the frequencies the tests give in hertz into the angular ones the sweep holds: 100 Hz
// becomes about 628.3 radians per second.
constexpr double kTwoPi = 2 * 3.14159265358979323846;

// The circuit analysed through the sweep form, its passes typed into the
// form's last field, the tables left with Esc.
void AnalyseWithPasses(ProgramHarness& h, const Circuit& circuit, double start, double end,
                       int steps, int passes) {
    // The keys are queued first and AnalyseCommand is called last, since it takes them from the
    // script and returns when the tables are left.
    Program& program = *h.program;
    DefineEntryForms(program);
    program.circuit = circuit;
    program.sweep.startOmega = kTwoPi * start;
    program.sweep.endOmega = kTwoPi * end;
    program.sweep.stepCount = static_cast<std::int16_t>(steps);
    // Up goes from the first field round to the last, and Backspace clears the value there, so the
    // digits that follow are the whole number: 200 goes in as 2, 0, 0.
    h.terminal.pushKeys({keys::kUp, keys::kBackspace});
    for (const char c : std::to_string(passes)) h.terminal.pushKey(c);
    h.terminal.pushKey(keys::kF10);
    h.terminal.pushPause(200); // keys typed during the run are dropped
    // Queued after the pause, or it would be dropped with the other keys of the run and the tables
    // would stay open.
    h.terminal.pushKey(keys::kEsc);
    AnalyseCommand(program);
}

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Looks at one row at a time, so a text broken over two rows is not found.
bool AnyRowContains(const MemoryTerminal& terminal, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (terminal.rowContains(row, text)) return true;
    return false;
}

TEST(MaskFileSetting, IsAskedForKeptInTheSettingsFileAndClearedByAnEmptyAnswer) {
    TempDir dir;
    WriteBytes(dir / "filter.toml", "[[gain]]\nfrom = 1\nto = 2\nmax = 0\n");
    const std::filesystem::path settings = dir / "settings.toml";
    const std::string chosen = (dir / "filter.toml").string();
    {
        // The block ends this session before the next one starts, leaving the settings file as the
        // one thing that carries the mask over.
        ProgramHarness h;
        h.program->settingsFile = settings;
        h.program->startDirectory = dir.path();
        h.passTitle();
        // Config, Mask File, the name typed (upper-cased, matched without
        // regard to case), Enter; then Config again to see the menu.
        h.terminal.pushKeys({'c', 'm'});
        for (const char c : std::string("filter")) h.terminal.pushKey(c);
        h.terminal.pushKeys({keys::kEnter, 'c'});
        h.run();
        EXPECT_EQ(h.program->maskFile, chosen);
        // The menu shows the bare file name, though the setting and the settings file hold the
        // full path.
        EXPECT_TRUE(AnyRowContains(h.terminal, "Mask File          filter.toml"));
        EXPECT_EQ(ReadBytes(settings), SettingsText(h.program->choices, chosen));
        EXPECT_NE(ReadBytes(settings).find("mask_file = \"" + chosen + "\"\n"), std::string::npos);
    }
    // The next session starts with it; an empty answer leaves none.
    ProgramHarness h;
    h.program->settingsFile = settings;
    h.passTitle();
    h.terminal.pushKeys({'c', 'm'});
    // Two more than the path has characters, so the field is surely empty when Enter comes; the
    // extra ones find nothing to delete.
    for (std::size_t i = 0; i < chosen.size() + 2; ++i) h.terminal.pushKey(keys::kBackspace);
    h.terminal.pushKeys({keys::kEnter, 'c'});
    bool proposed = false;
    // The prompt is gone by the time the run ends, so it has to be caught while keys are read, and
    // the flag stays set once it was seen.
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        proposed = proposed || AnyRowContains(terminal, "Mask File (.TOML):");
    };
    h.run();
    EXPECT_TRUE(proposed);
    EXPECT_EQ(h.program->maskFile, "");
    EXPECT_TRUE(AnyRowContains(h.terminal, "Mask File                 None"));
    EXPECT_EQ(ReadBytes(settings), SettingsText(h.program->choices));
}

TEST(ResultsYield, ShowsTheYieldOfTheLatestToleranceRunWithTheRanking) {
    TempDir dir;
    // The nominal corner, 1 / (2π · 1000 · 100e-9) or about 1592 Hz, lies in this range with a
    // gain near -3 dB, between the two limits. They are close enough for the part tolerances to
    // push some passes over.
    const std::string maskText = "[[gain]]\nfrom = \"1.2K\"\nto = \"2K\"\nmin = -4.3\nmax = -2\n";
    WriteBytes(dir / "corner.toml", maskText);
    ProgramHarness h;
    Program& program = *h.program;
    program.maskFile = (dir / "corner.toml").string();
    AnalyseWithPasses(h,
                      testing::CircuitBuilder()
                          .description("RC low-pass")
                          .resistor("R1", 1e3, 1, 2, 5)
                          .capacitor("C1", 100e-9, 2, 0, 10)
                          .load(1e30)
                          .build(),
                      100, 1e5, 30, 200);
    ASSERT_TRUE(program.results.resultsAvailable);
    // Shows that the typed passes reached the sweep; the count of 200 expected below rests on it.
    ASSERT_EQ(program.results.tolerancePasses, 200);

    std::string screens;
    // Set after the analysis, so that its form and tables are not collected. The text of each read
    // is appended because the report may take more than one screen.
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        for (int row = 1; row <= 25; ++row) screens += terminal.rowText(row) + "\n";
    };
    for (int i = 0; i < 10; ++i) h.terminal.pushKey(' ');
    try {
        YieldCommand(program);
    } catch (const ScriptExhausted&) {
    }
    // The passes are the run's own: those of a fresh start, as nodlux yield runs them.
    const Mask mask = std::get<Mask>(ReadMaskText(maskText, "corner.toml"));
    const YieldResult expected =
        RunYield(program.circuit, testing::Sweep(100, 1e5, 30, 200), DeviceModels::Stored, mask, 0);
    // With 0 or 200 passes met, a mask that was not applied at all could give the same count, so
    // the result has to lie strictly between.
    ASSERT_GT(expected.metCount(), 0);
    ASSERT_LT(expected.metCount(), 200);
    EXPECT_NE(screens.find("Yield: " + std::to_string(expected.metCount()) +
                           " of 200 passes meet the mask"),
              std::string::npos)
        << screens;
    // The gain depends on the product of R1 and C1, so the part with the wider tolerance, 10
    // against 5, accounts for more of the spread and is named.
    EXPECT_NE(screens.find("C1 explains"), std::string::npos);
    EXPECT_NE(screens.find("Yield Against corner.toml"), std::string::npos);
}

TEST(ResultsYield, SaysWhatIsMissing) {
    TempDir dir;
    // A range with neither min nor max, which the reader refuses.
    WriteBytes(dir / "bad.toml", "[[gain]]\nfrom = 1\nto = 2\n");
    // The last case pairs a single pass with the bad mask and expects the message about the run,
    // so the passes are checked before the mask file is looked at.
    const struct {
        int passes;
        std::string mask;
        const char* message;
    } kCases[] = {
        {3, "", "No Mask File: choose one in Config, Mask File"},
        {3, (dir / "bad.toml").string(), "bad.toml line 1: the [[gain]] range has neither"},
        {3, (dir / "none.toml").string(), "none.toml"},
        {1, (dir / "bad.toml").string(), "Yield needs a tolerance run"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.message);
        ProgramHarness h;
        Program& program = *h.program;
        program.maskFile = c.mask;
        AnalyseWithPasses(h, testing::CircuitBuilder().resistor("R1", 1e3, 1, 2, 5).build(), 100,
                          1e4, 4, c.passes);
        // Results exist even after a single pass, so the message is about the missing tolerance
        // run and not about missing results.
        ASSERT_TRUE(program.results.resultsAvailable);
        bool said = false;
        // The message may be gone once the blank is taken, so it is looked for at each read and
        // remembered.
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            said = said || AnyRowContains(terminal, c.message);
        };
        h.terminal.pushKey(' ');
        try {
            YieldCommand(program);
        } catch (const ScriptExhausted&) {
        }
        EXPECT_TRUE(said);
    }
}

} // namespace
} // namespace nodlux
