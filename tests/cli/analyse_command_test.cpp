/*
 * Runs the nodlux program with lists of arguments and checks its exit code, standard output and
 * standard error. Good runs exit with 0 and write a banner followed by tables; the banner depends
 * on the day and the circuit's path, so it is checked apart, and the tables are compared byte for
 * byte with fixture files. Bad arguments exit with 2 and show the reason with the usage line,
 * while circuits or outputs that cannot be used exit with 1 and show the reason alone. Both kinds
 * of failure must leave standard output empty.
 */
#include "model/circuit_file.h"
#include "output/results_banner.h"
#include "support/circuit_builder.h"
#include "support/fixture_runs.h"
#include "support/run_binary.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

// Searched for as one whole string in the error output, so a change to the command's options or
// their order in the usage has to be made here too.
constexpr char kUsageLine[] =
    "usage: nodlux analyse CIRCUIT --start F --end F --steps N [--passes P] "
    "[--models stored|single-pole] [--draws per-point|per-circuit] "
    "[--format text|csv|touchstone] [--z0 R] [--touchstone-format ri|ma|db] [--crlf] "
    "[--output FILE] [--sensitivity]";

// The local date, put into words by the same DateText the banner header declares, so the tests
// hold no date format of their own.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateText(local);
}

// The banner the command writes before the tables, dated the day the run
// started (dayBefore, taken before it) or, across midnight, the day after.
void ExpectBanner(const std::string& text, const std::string& pathText,
                  const std::string& dayBefore) {
    const std::string before = "\r\nNodlux AC Circuit Analysis V3.0\r\n\r\nTime Stamp :- ";
    // A failed ASSERT leaves only this helper: the calling test goes on to compare the tables.
    ASSERT_EQ(text.substr(0, before.size()), before);
    // The search starts behind the fixed text, which has line ends of its own; the next one closes
    // the date.
    const std::size_t dateEnd = text.find("\r\n", before.size());
    const std::string date = text.substr(before.size(), dateEnd - before.size());
    const std::string dayAfter = Today();
    EXPECT_TRUE(date == dayBefore || date == dayAfter)
        << date << " is neither " << dayBefore << " nor " << dayAfter;
    // Begins with the line end that closes the date, since the comparison starts at dateEnd.
    const std::string after = "\r\nInput Circuit File :-   " + pathText + "\r\n\r\n";
    EXPECT_EQ(text.substr(dateEnd, after.size()), after);
}

// Everything from the first table heading to the end, so stray text after the tables counts as a
// difference. Without a heading the result is empty, as substr would throw on npos; two outputs
// that both lack one therefore compare equal, and a caller comparing two runs must check for that.
std::string Body(const std::string& text) {
    const std::size_t start = text.find("Transmission Results for ");
    return start == std::string::npos ? std::string() : text.substr(start);
}

TEST(AnalyseCommand, EveryFixtureRunWritesBannerAndExpectedTables) {
    const auto runs = testing::ReadFixtureRuns(Fixture("runs.json").string());
    // An empty list would let the loop pass without having checked anything.
    ASSERT_FALSE(runs.empty());
    const TempDir dir;
    for (const auto& run : runs) {
        const std::string circuit = Fixture(testing::CircuitFileName(run.circuit)).string();
        const std::string output = (dir / "RESULTS.LST").string();
        // Anything left of the older contents would show up in the banner or the tables.
        testing::WriteBytes(output, "an older results file, replaced");
        // Has to be read before the run starts; ExpectBanner reads the day again afterwards, so
        // the two dates enclose the run.
        const std::string dayBefore = Today();
        const auto result = RunNodlux({"analyse", circuit, "--start", run.start, "--end", run.end,
                                       "--steps", std::to_string(run.steps), "--passes",
                                       std::to_string(run.passes), "--output", output});
        ASSERT_EQ(result.exitCode, 0) << run.out << ": " << result.err;
        // With --output the tables go to the file alone, and a good run says nothing on either
        // stream.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        const std::string text = ReadBytes(output);
        // The banner names the circuit by absolute path with forward slashes and without its
        // extension: /a/DIVIDER.CIR appears as /a/DIVIDER.
        const std::filesystem::path path = std::filesystem::absolute(circuit);
        ExpectBanner(text, path.parent_path().generic_string() + "/" + path.stem().string(),
                     dayBefore);
        EXPECT_EQ(Body(text), ReadBytes(Fixture(run.out))) << run.out;
    }
}

// Leaves out both --passes and --output: the tables must equal the fixture's and arrive on
// standard output.
TEST(AnalyseCommand, WritesToStandardOutputWithOnePassByDefault) {
    const auto result = RunNodlux({"analyse", Fixture("RC_LOWPASS.CIR").string(), "--start", "10",
                                   "--end", "100K", "--steps", "20"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Body(result.out), ReadBytes(Fixture("rc_lowpass.log10-100k-20.txt")));
    EXPECT_EQ(result.err, "");
}

TEST(AnalyseCommand, BadArgumentsGiveTheReasonAndTheUsage) {
    const std::string divider = Fixture("DIVIDER.CIR").string();  // logarithmic sweep
    const std::string ladder = Fixture("LC_LADDER.CIR").string(); // linear sweep
    // Each case gives arguments with a fault and a part of the reason expected. Numbers are tried
    // at their edges: 100001 steps is one above the largest count allowed, and 4294967297 is 2^32
    // + 1, which would wrap to 1 in 32 bits and has to be refused before any such narrowing. 1E999
    // is too large for a double.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"analyse"}, "no circuit file given"},
        {{"analyse", divider, "--end", "10K", "--steps", "2"}, "--start is missing"},
        {{"analyse", divider, "--start", "100", "--steps", "2"}, "--end is missing"},
        {{"analyse", divider, "--start", "100", "--end", "10K"}, "--steps is missing"},
        {{"analyse", divider, "--start", "abc", "--end", "10K", "--steps", "2"}, "not a frequency"},
        {{"analyse", divider, "--start", "10pF", "--end", "10K", "--steps", "2"},
         "not a frequency"},
        {{"analyse", divider, "--start", "1E999", "--end", "10K", "--steps", "2"},
         "not a frequency"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "two"}, "--steps two"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "1"}, "steps"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "100001"},
         "--steps 100001 is out of range: from 2 to 100000"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "4294967297"},
         "--steps 4294967297 is not a whole number"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "2", "--passes", "0"},
         "passes"},
        {{"analyse", divider, "--start", "1K", "--end", "1K", "--steps", "2"},
         "End frequency must be greater than start frequency (logarithmic sweep)"},
        {{"analyse", divider, "--start", "0", "--end", "1K", "--steps", "2"}, "above 0"},
        {{"analyse", ladder, "--start", "1M", "--end", "1M", "--steps", "2"}, "greater than start"},
        {{"analyse", ladder, "--start", "-1K", "--end", "1K", "--steps", "2"},
         "--start -1K is negative"},
        {{"analyse", ladder, "--start", "0", "--end", "-1K", "--steps", "2"},
         "--end -1K is negative"},
        {{"analyse", divider, "--start", "-1K", "--end", "-10", "--steps", "2"},
         "--start -1K is negative"},
        {{"analyse", divider, "--start", "100", "--start", "100", "--end", "10K", "--steps", "2"},
         "--start given twice"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "2", "--output"},
         "--output needs a value"},
        {{"analyse", divider, divider, "--start", "100", "--end", "10K", "--steps", "2"},
         "more than one circuit"},
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "2", "--fast"},
         "unknown option --fast"},
    };
    for (const auto& c : cases) {
        // The checks in this loop are EXPECTs, so one wrong case does not hide those after it.
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.reason << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(kUsageLine), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The arguments are well formed here, and the fault lies in the circuit file or the output path.
// That is why the exit code is 1 and the usage must not appear.
TEST(AnalyseCommand, CircuitsAndOutputsThatCannotBeUsed) {
    const TempDir dir;
    // The writer returns an empty string on success and otherwise a text, which the ASSERT prints.
    // This circuit has no components.
    ASSERT_EQ(WriteCircuitFile(dir / "EMPTY.CIR", Circuit()), "");
    // A valid mask whose range covers the sweep of 100 Hz to 10 kHz, so that the yield case can
    // fail only on its empty circuit.
    testing::WriteBytes(dir / "MASK.TOML", "[[gain]]\nfrom = 100\nto = 10000\nmax = 0\n");
    ASSERT_EQ(
        WriteCircuitFile(
            dir / "ZERO.CIR",
            testing::CircuitBuilder().resistor("R1", 1000, 1, 2).resistor("RZ", 0, 2, 0).build()),
        "");
    // Q2 is the first component, and the message counts by position: it says component 1 whatever
    // the digit in the name.
    ASSERT_EQ(
        WriteCircuitFile(
            dir / "NOFT.CIR",
            testing::CircuitBuilder().transistor("Q2", 100, 2e3, 1e-5, 0, 1, 1, 2, 0).build()),
        "");
    // DIVIDER.CIR whose second resistor goes to node 50, above the header's 2 nodes.
    std::string beyond = ReadBytes(Fixture("DIVIDER.CIR"));
    // One record precedes the components, so the second resistor is the record at index 2, and
    // byte 22 within it is a node number. The file is patched as bytes, and at() throws if it is
    // shorter than expected.
    beyond.at(2 * kRecordSize + 22) = 50;
    testing::WriteBytes(dir / "BEYOND.CIR", beyond);
    const std::vector<std::string> sweep = {"--start", "100", "--end", "10K", "--steps", "2"};
    // Puts the sweep options behind the command and the circuit, ahead of any further options. The
    // list needs at least those two entries, or begin() + 2 would lie past its end.
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 2, sweep.begin(), sweep.end());
        return args;
    };
    const struct {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {with({"analyse", (dir / "MISSING.CIR").string()}), "MISSING.CIR"},
        {with({"analyse", Fixture("BAD_COUNT501.CIR").string()}), "501"},
        {with({"analyse", (dir / "EMPTY.CIR").string()}), "No circuit Description"},
        // The other commands that sweep a circuit refuse it in the same words.
        {with({"spice", (dir / "EMPTY.CIR").string()}), "No circuit Description"},
        {with({"yield", (dir / "EMPTY.CIR").string(), "--passes", "3", "--mask",
               (dir / "MASK.TOML").string()}),
         "No circuit Description"},
        {with({"analyse", (dir / "ZERO.CIR").string()}), "component 2 (RZ) has Value = 0"},
        // The field as the form labels it, not the record's name for it.
        {with({"analyse", (dir / "NOFT.CIR").string()}), "component 1 (Q2) has fT = 0"},
        {with({"analyse", (dir / "BEYOND.CIR").string()}),
         "nodlux analyse: BEYOND.CIR: component 2 uses node 50, above the header's node count 2"},
        {with({"analyse", Fixture("DIVIDER.CIR").string(), "--output",
               (dir / "NO" / "X.LST").string()}),
         "X.LST"},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.words << ": " << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        // Printing the usage would suggest that the arguments were wrong.
        EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// An output path that is a link or a device must be written through, not replaced by a regular
// file.
TEST(AnalyseCommand, ResultsGoThroughToStandardOutputOrADevice) {
    const TempDir dir;
    // The test's own link to standard output, as /dev/stdout is.
    std::filesystem::create_symlink("/proc/self/fd/1", dir / "STDOUT.LST");
    // Ends with a bare --output, so that withOutput can complete the command by appending a path
    // to a copy.
    const std::vector<std::string> args = {"analyse", Fixture("DIVIDER.CIR").string(),
                                           "--start", "100",
                                           "--end",   "10K",
                                           "--steps", "2",
                                           "--output"};
    auto withOutput = [&](const std::string& path) {
        std::vector<std::string> all = args;
        all.push_back(path);
        return all;
    };
    // /proc/self refers to whichever process opens it, so the link leads to the program's own
    // standard output, here a pipe.
    const auto piped = RunNodlux(withOutput((dir / "STDOUT.LST").string()), testing::Stdout::Pipe);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // Without this check the next one would also pass if neither run had written a table.
    EXPECT_NE(Body(piped.out), "");
    // The reference run drops the last argument, --output, and so writes to standard output
    // directly.
    EXPECT_EQ(Body(piped.out),
              Body(RunNodlux(std::vector<std::string>(args.begin(), args.end() - 1)).out));
    // The link itself has to survive: writing a new file and renaming it over the path would have
    // destroyed it.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "STDOUT.LST"));

    const auto full = testing::CharacterDevice(dir.path(), testing::MemoryDevice::Full);
    // Where the device cannot be had, the test is marked as skipped, though the checks on the link
    // have already run.
    if (!full) GTEST_SKIP() << "no full device to write to";
    const auto refused = RunNodlux(withOutput(full->string()));
    EXPECT_EQ(refused.exitCode, 1);
    // The device answers writes with ENOSPC, and the message has to carry the path and the
    // system's own words for that error.
    EXPECT_NE(refused.err.find("nodlux analyse: cannot write " + full->string() + ": " +
                               std::strerror(ENOSPC)),
              std::string::npos)
        << refused.err;
    // A failed write must neither remove the device nor leave a regular file in its place.
    EXPECT_EQ(testing::KindAt(*full), std::filesystem::file_type::character);
}

} // namespace
} // namespace nodlux
