/*
 * Runs the spice subcommand of the real binary through RunNodlux and checks the exit code,
 * standard output and error text. Successful runs are compared in full with decks kept in the test
 * data directory, so a deliberate change to the deck's text also needs those files updated. The
 * order of precedence for the device models is checked as well: option first, then settings file,
 * then the default. Each test works in its own temporary directory, so they can run in any order.
 */
#include "model/circuit_file.h"
#include "shell/settings_file.h"
#include "support/run_binary.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

std::string CommittedDeck(const char* name) {
    return ReadBytes(std::string(NODLUX_TEST_DATA) + "/spice_export/" + name);
}

TEST(SpiceCommand, WritesTheDeckToAFileOrStandardOutput) {
    const TempDir dir;
    const std::string output = (dir / "ALL.SP").string();
    // The target exists beforehand, so the full comparison below fails if the run appends to the
    // file or leaves it alone.
    testing::WriteBytes(output, "an older deck, replaced");
    const auto toFile = RunNodlux({"spice", Fixture("ALL_KINDS.CIR").string(), "--start", "1K",
                                   "--end", "100M", "--steps", "40", "--output", output});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadBytes(output), CommittedDeck("all_kinds.sp"));

    const auto toStdout = RunNodlux({"spice", Fixture("LC_LADDER.CIR").string(), "--start", "1M",
                                     "--end", "20M", "--steps", "38"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, CommittedDeck("lc_ladder.sp"));
}

TEST(SpiceCommand, WritesTheDeckOfTheModelsGivenElseOfTheSettingsFile) {
    const TempDir config;
    // Settings are looked up under this directory for every run of the test, whatever the user's
    // own configuration holds. Declared after config, the variable goes out of scope while the
    // directory still exists.
    const testing::ScopedVariable xdg("XDG_CONFIG_HOME", config.path().c_str());
    const std::vector<std::string> run = {
        "spice", Fixture("ALL_KINDS.CIR").string(), "--start", "1K", "--end", "100M", "--steps",
        "40"};
    const std::string singlePole = "device_models = \"single-pole\"\n";
    // Without quotes the value is not valid TOML, so the file cannot be read as settings.
    const std::string damaged = "device_models = single-pole\n";
    const struct {
        const char* settings; // nullptr: no settings file
        std::vector<std::string> options;
        const char* deck;
        bool fileNamed; // the settings file named as not used
    } cases[] = {
        {nullptr, {}, "all_kinds.sp", false},
        {nullptr, {"--models", "single-pole"}, "all_kinds_single_pole.sp", false},
        {singlePole.c_str(), {}, "all_kinds_single_pole.sp", false},
        {singlePole.c_str(), {"--models=stored"}, "all_kinds.sp", false},
        {damaged.c_str(), {}, "all_kinds.sp", true},
        // Given, the choice needs no settings file.
        {damaged.c_str(), {"--models", "single-pole"}, "all_kinds_single_pole.sp", false},
    };
    const std::filesystem::path settings = config / "nodlux/settings.toml";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings ? c.settings : "no settings file\n") + c.deck);
        // Each case starts without the file the previous one may have left; removing a file that
        // does not exist is no error here.
        std::filesystem::remove(settings);
        if (c.settings) {
            std::filesystem::create_directories(settings.parent_path());
            testing::WriteBytes(settings, c.settings);
        }
        std::vector<std::string> args = run;
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = RunNodlux(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, CommittedDeck(c.deck));
        // A damaged file is no failure: the exit code stays 0 and the default deck is written. The
        // notice goes to standard error only, so a redirected deck stays intact.
        if (c.fileNamed) {
            EXPECT_TRUE(result.err.starts_with("nodlux spice: Settings file " + settings.string() +
                                               " not used"))
                << result.err;
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(SpiceCommand, RefusesSweepsAndCircuitsThatCannotBeRun) {
    const TempDir dir;
    ASSERT_EQ(WriteCircuitFile(dir / "EMPTY.CIR", Circuit()), "");
    const std::string divider = Fixture("DIVIDER.CIR").string();
    // Wrong arguments give exit code 2, circuit files that cannot be used give 1. The 5K to 5K
    // sweep counts as an argument error although the rule it breaks depends on the sweep type
    // stored in the circuit.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* words;
    } cases[] = {
        {{"spice", divider}, 2, "--start is missing"},
        {{"spice", divider, "--start", "1K", "--end", "100K", "--steps", "10", "--passes", "5"},
         2,
         "--passes"},
        {{"spice", divider, "--start", "1K", "--end", "100K", "--steps", "10", "--models",
          "single"},
         2,
         "--models single is not stored or single-pole"},
        // A deck reproduces one pass: its draws do not matter.
        {{"spice", divider, "--start", "1K", "--end", "100K", "--steps", "10", "--draws",
          "per-circuit"},
         2,
         "--draws"},
        // DIVIDER.CIR sweeps logarithmically: the end must be above the start.
        {{"spice", divider, "--start", "5K", "--end", "5K", "--steps", "10"},
         2,
         "End frequency must be greater than start frequency (logarithmic sweep)"},
        {{"spice", (dir / "MISSING.CIR").string(), "--start", "1K", "--end", "100K", "--steps",
          "10"},
         1,
         "MISSING.CIR: no such file"},
        {{"spice", (dir / "EMPTY.CIR").string(), "--start", "1K", "--end", "100K", "--steps", "10"},
         1,
         "EMPTY.CIR"},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        // A refused run must not leave part of a deck on standard output.
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace nodlux
