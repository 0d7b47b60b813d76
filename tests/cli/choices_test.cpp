// The device models and tolerance draws of the batch commands: --models and
// --draws over the settings file, and the outputs that name a choice other
// than the default.
#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "output/result_tables.h"
#include "shell/settings_file.h"
#include "support/fixture_runs.h"
#include "support/recording_sink.h"
#include "support/run_binary.h"
#include "support/scoped_variable.h"
#include "support/sweep.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::ScopedVariable;
using testing::TempDir;
using testing::WriteBytes;

// The tolerance run of the circuit with every kind, which both choices
// change.
const std::vector<std::string> kAllKindsRun = {"analyse",  Fixture("ALL_KINDS.CIR").string(),
                                               "--start",  "1K",
                                               "--end",    "100M",
                                               "--steps",  "40",
                                               "--passes", "3"};
// The recorded results of kAllKindsRun under the default choices. The circuit, sweep and pass
// count there must stay those of this recording, or the comparisons with it fail.
const std::string kAllKindsExpected = "all_kinds.log1k-100m-40.mc3.txt";

// Works on a copy, so kAllKindsRun can be extended afresh for each case. It names neither choice
// itself, which leaves both open for the options added here.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Cuts off the banner, which differs between choices, so that only the results are compared. Text
// without the heading gives an empty string, which cannot equal a recorded body.
std::string Body(const std::string& text) {
    const std::size_t start = text.find("Transmission Results for ");
    return start == std::string::npos ? std::string() : text.substr(start);
}

// The banner's line after the circuit file: the choices, or the empty line
// that ends the banner.
std::string LineAfterCircuitFile(const std::string& text) {
    // A missing banner gets words of its own, because an empty result already means something: a
    // banner that names no choice.
    const std::size_t at = text.find("Input Circuit File :-   ");
    if (at == std::string::npos) return "(no banner)";
    // Adding 2 steps over the CR LF that ends the circuit file's line. If the next line is empty,
    // the second search finds its CR LF at start itself, the length is 0 and the result is the
    // empty string.
    const std::size_t start = text.find("\r\n", at) + 2;
    return text.substr(start, text.find("\r\n", start) - start);
}

// The same run in this process under the choices, as Results, File writes it.
std::string BodyUnder(const ModelChoices& choices) {
    // std::get throws if the fixture did not read as a circuit, which ends the test with an error.
    const Circuit circuit = std::get<Circuit>(ReadCircuitFile(Fixture("ALL_KINDS.CIR")));
    // A new stream for every call stands for the binary's new process. Sharing one between calls
    // would shift the draws, and the bodies would no longer match.
    RandomStream fresh;
    ResultStore store;
    // The sweep repeats kAllKindsRun in numbers: 1K is 1e3, 100M is 100e6, then 40 steps and 3
    // passes. A change in one place needs the same change in the other. The check is EXPECT
    // because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(RunAnalysis(circuit, testing::Sweep(1e3, 100e6, 40, 3), choices, fresh, store));
    testing::RecordingSink sink;
    WriteResultsFileBody(sink, store, circuit.settings, circuit.description);
    return sink.text();
}

TEST(BatchChoices, OptionsChooseTheRunAndTheBannerNamesThem) {
    // The second row spells out the defaults and expects the same empty line as the first. Once
    // either choice differs, the line names both, including the one left at its default.
    const struct {
        std::vector<std::string> options;
        ModelChoices choices;
        const char* line;
    } cases[] = {
        {{}, {}, ""},
        {{"--models", "stored", "--draws", "per-point"}, {}, ""},
        {{"--models", "single-pole"},
         {DeviceModels::SinglePole, ToleranceDraws::PerPoint},
         "Device Models: Single pole, Tolerance Draws: Per point"},
        {{"--draws=per-circuit"},
         {DeviceModels::Stored, ToleranceDraws::PerCircuit},
         "Device Models: Stored, Tolerance Draws: Per circuit"},
        {{"--draws", "per-circuit", "--models", "single-pole"},
         {DeviceModels::SinglePole, ToleranceDraws::PerCircuit},
         "Device Models: Single pole, Tolerance Draws: Per circuit"},
    };
    // Read once, as it is the same for all cases: only the two default rows should match it.
    const std::string expected = ReadBytes(Fixture(kAllKindsExpected));
    for (const auto& c : cases) {
        const auto run = RunNodlux(With(kAllKindsRun, c.options));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(LineAfterCircuitFile(run.out), c.line);
        EXPECT_EQ(Body(run.out), BodyUnder(c.choices)) << c.line;
        // An equality of two truth values: the default choices must reproduce the recording, and
        // any other row must differ from it. The second half shows that an option reaches the
        // analysis and does not change the banner alone.
        EXPECT_EQ(Body(run.out) == expected, c.choices.isDefault()) << c.line;
    }
}

TEST(BatchChoices, CsvHasTheTwoColumnsOnlyUnderAnotherChoice) {
    const auto plain = RunNodlux(With(kAllKindsRun, {"--format", "csv"}));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Searches the whole output, not just the header, so the word may not turn up in a data row
    // either.
    EXPECT_EQ(plain.out.find("models"), std::string::npos);
    const auto chosen =
        RunNodlux(With(kAllKindsRun, {"--format", "csv", "--draws", "per-circuit"}));
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    // The header is taken without its line feed, so that ends_with sees the last column name.
    const std::string header = chosen.out.substr(0, chosen.out.find('\n'));
    EXPECT_TRUE(header.ends_with(",models,draws")) << header;
    // Adding 1 steps over the line feed to the first data row. Only --draws was given, yet the row
    // ends in "stored,per-circuit": the model column comes along with its default.
    const std::string firstRow = chosen.out.substr(header.size() + 1);
    EXPECT_TRUE(firstRow.substr(0, firstRow.find('\n')).ends_with(",stored,per-circuit"));
}

TEST(BatchChoices, TheSettingsFileChoosesWhatTheOptionsLeaveOpen) {
    TempDir config;
    // Must be set before SettingsFilePath is called, so that the test and the binary it starts
    // both use the temporary folder. It is declared after config and therefore destroyed first,
    // while the folder's object still exists.
    const ScopedVariable xdg("XDG_CONFIG_HOME", config.path().c_str());
    // Saves both choices as other than the defaults, so that each case can show which of them came
    // from the file.
    ASSERT_EQ(WriteSettingsFile(SettingsFilePath(),
                                {DeviceModels::SinglePole, ToleranceDraws::PerCircuit}),
              "");
    const std::string saved = ReadBytes(SettingsFilePath());
    // The choices are settled one by one: --models stored replaces the saved model while the saved
    // draws still apply. With both replaced by the defaults, the banner has nothing to name.
    const struct {
        std::vector<std::string> options;
        const char* line;
    } cases[] = {
        {{}, "Device Models: Single pole, Tolerance Draws: Per circuit"},
        {{"--models", "stored"}, "Device Models: Stored, Tolerance Draws: Per circuit"},
        {{"--models", "stored", "--draws", "per-point"}, ""},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(With(kAllKindsRun, c.options));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(LineAfterCircuitFile(run.out), c.line);
    }
    // The options hold for their run only.
    EXPECT_EQ(ReadBytes(SettingsFilePath()), saved);
}

TEST(BatchChoices, ADamagedSettingsFileIsNamedAndTheDefaultsApply) {
    TempDir config;
    const ScopedVariable xdg("XDG_CONFIG_HOME", config.path().c_str());
    // The damaged text is written directly, not through WriteSettingsFile, so the folder has to be
    // made first.
    std::filesystem::create_directories(config / "nodlux");
    // The first line is sound and the second has no key. Since the banner below must name no
    // choice, the single-pole setting of the first line may not be kept: one bad line discards the
    // whole file.
    const std::string damaged = "device_models = \"single-pole\"\n= per-circuit\n";
    WriteBytes(config / "nodlux/settings.toml", damaged);
    const auto run = RunNodlux(kAllKindsRun);
    // A damaged settings file is reported but does not stop the run, which still ends with 0.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Fixes the message up to the line number. The reason that follows is left open, and the next
    // check picks up the text after it.
    const std::string named = "nodlux analyse: Settings file " +
                              (config / "nodlux/settings.toml").string() + " not used (line 2: ";
    EXPECT_TRUE(run.err.starts_with(named)) << run.err;
    EXPECT_NE(run.err.find("): the defaults apply\n"), std::string::npos) << run.err;
    EXPECT_EQ(LineAfterCircuitFile(run.out), "");
    EXPECT_EQ(Body(run.out), ReadBytes(Fixture(kAllKindsExpected)));
    // The binary leaves the damaged file as it is, so the user can still mend it.
    EXPECT_EQ(ReadBytes(config / "nodlux/settings.toml"), damaged);
    // Both choices given: the file is not needed and not read.
    const auto given =
        RunNodlux(With(kAllKindsRun, {"--models", "stored", "--draws", "per-point"}));
    // The damaged file is still in place here, so an empty standard error shows that it was not
    // looked at.
    EXPECT_EQ(given.err, "");
}

TEST(BatchChoices, UnknownWordsAreRefusedWithTheUsage) {
    // "Stored" is refused for its capital letter, so these words are matched exactly. In the last
    // row --draws ends the command line without a value, and only the option's name is expected in
    // the message.
    const struct {
        std::vector<std::string> options;
        const char* reason;
    } cases[] = {
        {{"--models", "single"}, "--models single is not stored or single-pole"},
        {{"--models", "Stored"}, "--models Stored is not stored or single-pole"},
        {{"--draws", "per-pass"}, "--draws per-pass is not per-point or per-circuit"},
        {{"--draws"}, "--draws"},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(With(kAllKindsRun, c.options));
        EXPECT_EQ(run.exitCode, 2) << c.reason;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: nodlux analyse CIRCUIT"), std::string::npos) << run.err;
    }
    // The graph command refuses the same word with the same message, so its options are checked in
    // the same way as those of analyse.
    const auto graph = RunNodlux({"graph", Fixture("ALL_KINDS.CIR").string(), "--start", "1K",
                                  "--end", "100M", "--steps", "40", "--models", "x"});
    EXPECT_EQ(graph.exitCode, 2);
    EXPECT_NE(graph.err.find("--models x is not stored or single-pole"), std::string::npos);
}

TEST(BatchChoices, GraphTitlesNameTheChoices) {
    TempDir dir;
    // The command adds a number and the extension to this prefix; the first graph becomes
    // G-01.svg.
    const std::string prefix = (dir / "G").string();
    const auto run =
        RunNodlux({"graph", Fixture("ALL_KINDS.CIR").string(), "--start", "1K", "--end", "100M",
                   "--steps", "40", "--models", "single-pole", "--svg", prefix});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The title is found as plain text in the SVG. It names the draws as well, though only
    // --models was given.
    EXPECT_NE(ReadBytes(prefix + "-01.svg").find("Magnitude vs Frequency - Single pole, Per point"),
              std::string::npos);
    // Uses the same prefix, so it has to replace the first run's files. If it left G-01.svg alone,
    // the old title would remain and the last check would fail.
    const auto plain = RunNodlux({"graph", Fixture("ALL_KINDS.CIR").string(), "--start", "1K",
                                  "--end", "100M", "--steps", "40", "--svg", prefix});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(ReadBytes(prefix + "-01.svg").find("Single pole"), std::string::npos);
}

} // namespace
} // namespace nodlux
