// The batch commands' command line: "--option=value" as well as
// "--option value", and --help for each command.
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

// The usage texts are written out here and not taken from the program, so a new or renamed option
// has to be changed here too. Each starts with "usage: " and ends with a line feed; the test of
// the program's help relies on both.
const std::string kAnalyseUsage =
    "usage: nodlux analyse CIRCUIT --start F --end F --steps N [--passes P] "
    "[--models stored|single-pole] [--draws per-point|per-circuit] "
    "[--format text|csv|touchstone] [--z0 R] [--touchstone-format ri|ma|db] [--crlf] "
    "[--output FILE] [--sensitivity]\n";
// Unlike the other sweeps, this one shows --passes without brackets, and it has no --draws.
const std::string kYieldUsage =
    "usage: nodlux yield CIRCUIT --mask MASK --start F --end F --steps N --passes P "
    "[--models stored|single-pole] [--format text|csv] [--sensitivity] "
    "[--draws-output FILE] [--output FILE]\n";
const std::string kGraphUsage =
    "usage: nodlux graph CIRCUIT --start F --end F --steps N "
    "[--passes P] [--models stored|single-pole] [--draws per-point|per-circuit] "
    "[--png PREFIX] [--svg PREFIX]\n";

// The longest of the usages. The help test for this command looks up only some of its options by
// name, but compares this whole text.
const std::string kPlotUsage =
    "usage: nodlux plot CIRCUIT --start F --end F --steps N "
    "[--passes P] [--models stored|single-pole] [--draws per-point|per-circuit] "
    "[--panels LIST] [--smith input|output] [--smith-marks F,F,...] [--mask MASK] "
    "[--marks] [--mark-phase DEG] [--unwrap] "
    "[--output FILE] [--size WxH] [--dpi N] [--terminal] [--cells braille|ascii|sixel]\n";

// Covers the spelling with an equals sign for a number, a frequency, a file name and a prefix. The
// results are compared with committed outputs, so a value that was accepted but misread would show
// as well.
TEST(CommandLine, AValueMayFollowItsOptionAfterAnEqualsSign) {
    const TempDir dir;
    const std::string lowpass = Fixture("RC_LOWPASS.CIR").string();
    const std::string tables = ReadBytes(Fixture("rc_lowpass.log10-100k-20.txt"));
    const std::string results = (dir / "RESULTS.LST").string();
    const std::string listing = (dir / "LADDER.LST").string();

    const auto toStandardOutput =
        RunNodlux({"analyse", lowpass, "--start=10", "--end=100K", "--steps=20", "--passes=1"});
    EXPECT_EQ(toStandardOutput.exitCode, 0) << toStandardOutput.err;
    EXPECT_TRUE(toStandardOutput.out.ends_with(tables)) << toStandardOutput.out; // after the banner

    // Mixes the two spellings in one command line: --end takes the next argument as its value
    // while its neighbours carry theirs.
    const auto toFile = RunNodlux(
        {"analyse", lowpass, "--start=10", "--end", "100K", "--steps=20", "--output=" + results});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_TRUE(ReadBytes(results).ends_with(tables));

    const auto listed =
        RunNodlux({"list", Fixture("LC_LADDER.CIR").string(), "--output=" + listing});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // A listing is compared as a whole, whereas the tables above are compared only at the end of
    // the output.
    EXPECT_EQ(ReadBytes(listing), ReadBytes(Fixture("lc_ladder.list.txt")));

    const auto graphed = RunNodlux({"graph", Fixture("DIVIDER.CIR").string(), "--start=100",
                                    "--end=10K", "--steps=4", "--png=" + (dir / "g").string()});
    EXPECT_EQ(graphed.exitCode, 0) << graphed.err;
    // The prefix gets a number of two digits and an ending for each screen. This circuit has seven
    // screens, so g-07.png is the last one and g-08.png must not exist.
    EXPECT_TRUE(std::filesystem::exists(dir / "g-07.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "g-08.png"));
}

TEST(CommandLine, RefusedValuesAfterAnEqualsSign) {
    const TempDir dir;
    const std::string divider = Fixture("DIVIDER.CIR").string();
    const std::string ladder = Fixture("LC_LADDER.CIR").string();
    const std::string listUsage = "usage: nodlux list CIRCUIT [--output FILE]\n";
    const std::vector<std::string> sweep = {"--start", "100", "--end", "10K", "--steps", "4"};
    // Inserts the sweep at position 2, after the command and the circuit and in front of the
    // option under test. {"analyse", divider, "--start=100"} becomes a line with --start 100 first
    // and --start=100 last, which is why it is refused as given twice. The list needs at least two
    // elements.
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 2, sweep.begin(), sweep.end());
        return args;
    };
    // The whole of standard error is compared, so each row gives the message and the usage of its
    // own command. The rows that do not use the sweep helper spell out their options, because
    // --start itself is what they test.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {with({"analyse", divider, "--output="}),
         "nodlux analyse: --output needs a value\n" + kAnalyseUsage},
        {{"list", divider, "--output="}, "nodlux list: --output needs a value\n" + listUsage},
        // The argument after an empty value is not taken for it.
        {{"list", divider, "--output=", (dir / "X.LST").string()},
         "nodlux list: --output needs a value\n" + listUsage},
        {with({"graph", divider, "--png="}), "nodlux graph: --png needs a value\n" + kGraphUsage},
        {{"analyse", divider, "--start=", "--end=10K", "--steps=2"},
         "nodlux analyse: --start needs a value\n" + kAnalyseUsage},
        {with({"analyse", divider, "--start=100"}),
         "nodlux analyse: --start given twice\n" + kAnalyseUsage},
        {{"analyse", divider, "--start=abc", "--end=10K", "--steps=2"},
         "nodlux analyse: --start abc is not a frequency\n" + kAnalyseUsage},
        {{"analyse", ladder, "--start=-1K", "--end=1K", "--steps=2"},
         "nodlux analyse: --start -1K is negative: frequencies start at 0\n" + kAnalyseUsage},
        {with({"analyse", divider, "--fast=1"}),
         "nodlux analyse: unknown option --fast=1\n" + kAnalyseUsage},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        // Exit code 2 means the command line was refused, and nothing may reach standard output
        // then.
        EXPECT_EQ(run.exitCode, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // X.LST, in one of the rows above, is the only path given in this folder. If it were taken as
    // the value of the empty --output=, the listing would appear here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Checks that the help opens with the exact usage and then describes the options one by one. A new
// option needs its name both in the usage text and in the list of its command here.
TEST(CommandLine, EachCommandsHelpNamesItsOperandAndEveryOption) {
    const struct {
        std::vector<std::string> args;
        std::string usage;
        std::vector<std::string> names;
    } cases[] = {
        {{"analyse", "--help"},
         kAnalyseUsage,
         {"CIRCUIT", "--start F", "--end F", "--steps N", "--passes P",
          "--models stored|single-pole", "--draws per-point|per-circuit",
          "--format text|csv|touchstone", "--z0 R", "--touchstone-format ri|ma|db", "--crlf",
          "--output FILE", "--sensitivity"}},
        {{"yield", "--help"},
         kYieldUsage,
         {"CIRCUIT", "--mask MASK", "--start F", "--end F", "--steps N", "--passes P",
          "--models stored|single-pole", "--format text|csv", "--sensitivity",
          "--draws-output FILE", "--output FILE"}},
        {{"list", "--help"},
         "usage: nodlux list CIRCUIT [--output FILE]\n",
         {"CIRCUIT", "--output FILE"}},
        {{"graph", "--help"},
         kGraphUsage,
         {"CIRCUIT", "--start F", "--end F", "--steps N", "--passes P",
          "--models stored|single-pole", "--draws per-point|per-circuit", "--png PREFIX",
          "--svg PREFIX"}},
        {{"plot", "--help"},
         kPlotUsage,
         {"CIRCUIT", "--start F", "--panels LIST", "--smith input|output", "--marks",
          "--mark-phase DEG", "--unwrap", "--output FILE", "--size WxH", "--dpi N", "--terminal",
          "--cells braille|ascii|sixel"}},
        // Asked for among other arguments, and by its short name.
        {{"analyse", Fixture("DIVIDER.CIR").string(), "--start", "100", "-h"},
         kAnalyseUsage,
         {"--output FILE"}},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        // Help counts as success even when the rest of the line is incomplete: the last row has no
        // --end and no --steps and still exits with 0.
        EXPECT_EQ(run.exitCode, 0) << c.usage << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, c.usage.size()), c.usage);
        for (const std::string& name : c.names)
            EXPECT_NE(run.out.find("\n  " + name + " "), std::string::npos) << name << "\n"
                                                                            << run.out;
    }
}

TEST(CommandLine, TheProgramsHelpShowsEveryCommandsUsage) {
    const auto run = RunNodlux({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The expected help is put together from the usages above. substr(7) drops the seven
    // characters of "usage: ", and seven spaces take their place, so the commands line up under
    // the first one. The order of the commands is part of the check.
    EXPECT_EQ(run.out, "usage: nodlux [--printer PATH]             the interactive analyser\n"
                       "       " +
                           kAnalyseUsage.substr(7) +
                           "       nodlux list CIRCUIT [--output FILE]\n" + "       " +
                           kGraphUsage.substr(7) + "       " + kPlotUsage.substr(7) +
                           "       nodlux import NETLIST --output CIRCUIT.CIR [--input NODE] "
                           "[--output-node NODE] [--load R] [--source R] [--skip-unsupported] "
                           "[--subckt NAME] [--pins IN,OUT[,GND]]\n"
                           "       nodlux op NETLIST [--format text|csv]\n"
                           "       nodlux spice CIRCUIT --start F --end F --steps N "
                           "[--models stored|single-pole] [--output FILE]\n"
                           "       " +
                           kYieldUsage.substr(7) + "       nodlux --help | --version\n");
    const auto unknown = RunNodlux({"--fast"});
    EXPECT_EQ(unknown.exitCode, 2);
    // An unknown argument prints one line of its own and then the same help, but on standard
    // error. Using run.out here ties the two texts together.
    EXPECT_EQ(unknown.err, "nodlux: unknown argument --fast\n" + run.out);
    const auto version = RunNodlux({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "nodlux 3.0\n");
}

TEST(CommandLine, TheCircuitIsFoundWithoutRegardToCase) {
    const TempDir dir;
    // The file is stored in capitals and asked for in small letters. Where the file system tells
    // the two apart, only the program's own search can find it.
    std::filesystem::copy_file(Fixture("DIVIDER.CIR"), dir / "CE_AMP.CIR");
    const std::string typed = (dir / "ce_amp.cir").string();
    // Three commands are tried because each of them opens a circuit. The graph run writes its
    // screens into the temporary folder.
    const std::vector<std::string> runs[] = {
        {"list", typed},
        {"analyse", typed, "--start", "100", "--end", "10K", "--steps", "4"},
        {"graph", typed, "--start", "100", "--end", "10K", "--steps", "4", "--svg",
         (dir / "g").string()},
    };
    for (const auto& args : runs) {
        const auto run = RunNodlux(args);
        EXPECT_EQ(run.exitCode, 0) << args.front() << ": " << run.err;
    }
    // An exit code of 0 shows only that some file was opened; the listing shows that it was the
    // right one.
    EXPECT_EQ(RunNodlux({"list", typed}).out, ReadBytes(Fixture("divider.list.txt")));
    // A name that matches nothing is reported as typed.
    const auto refused = RunNodlux({"list", (dir / "nothing.cir").string()});
    EXPECT_EQ(refused.exitCode, 1);
    // The message gives the file name without its folder. The exit code is 1 and no usage follows,
    // since the command line itself was in order.
    EXPECT_EQ(refused.err, "nodlux list: nothing.cir: no such file\n");
}

TEST(CommandLine, RefusalsSayWhatIsWrongWithTheArgument) {
    const std::string divider = Fixture("DIVIDER.CIR").string();
    const std::string ladder = Fixture("LC_LADDER.CIR").string();
    // Taken from the binary, as the exact text is already checked in the test of the program's
    // help. The refusals of --printer belong to no command, so they are followed by this text and
    // not by a command's usage.
    const std::string programUsage = RunNodlux({"--help"}).out;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--printer"}, "nodlux: --printer needs a path\n" + programUsage},
        {{"--printer="}, "nodlux: --printer needs a path\n" + programUsage},
        // The counts are refused alike whatever the circuit's sweep kind.
        {{"analyse", divider, "--start", "100", "--end", "10K", "--steps", "4", "--passes", "0"},
         "nodlux analyse: --passes 0 is out of range: from 1 to 32767\n" + kAnalyseUsage},
        {{"analyse", ladder, "--start", "1M", "--end", "20M", "--steps", "4", "--passes", "0"},
         "nodlux analyse: --passes 0 is out of range: from 1 to 32767\n" + kAnalyseUsage},
        {{"graph", divider, "--start", "100", "--end", "10K", "--steps", "1", "--png", "g"},
         "nodlux graph: --steps 1 is out of range: from 2 to 100000\n" + kGraphUsage},
    };
    // The limits are part of the messages: passes run from 1 to 32767 and steps from 2 to 100000,
    // so the values 0 and 1 used above lie just outside. A change of a limit has to be made here
    // too.
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace nodlux
