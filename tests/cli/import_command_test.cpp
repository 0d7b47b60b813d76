#include "model/circuit_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;
using testing::WriteBytes;

constexpr char kNetlist[] = "RC low-pass with a tap\n"
                            "V1 in 0 AC 1\n"
                            "R1 in tap 1k\n"
                            "C1 tap 0 100n\n"
                            "R2 tap out 10k\n"
                            "RLOADREF out 0 600\n"
                            ".ac dec 10 10 100k\n"
                            ".print ac vdb(out)\n";

TEST(ImportCommand, WritesTheCircuitAndPrintsTerminationsAndSweepWords) {
    const TempDir dir;
    WriteBytes(dir / "rc.cir", kNetlist);
    const std::string circuitFile = (dir / "RC.CIR").string();
    const auto run =
        RunNodlux({"import", (dir / "rc.cir").string(), "--output", circuitFile, "--source", "75"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole output is compared, so any change of wording fails. The 40 steps come from 10
    // points per decade over the four decades from 10 to 100k.
    EXPECT_EQ(run.out, "Imported " + (dir / "rc.cir").string() + " into " + circuitFile +
                           ": 3 components, 3 nodes, output node 3 (out, from vdb(out) at line 8)\n"
                           "Nodes: in 1, tap 2, out 3\n"
                           "Generator reference 75 ohms (--source)\n"
                           "Load reference 600 ohms (RLOADREF, from the output node to ground)\n"
                           "Sweep logarithmic: nodlux analyse " +
                           circuitFile + " --start 10 --end 100000 --steps 40\n");

    const CircuitFileResult read = ReadCircuitFile(circuitFile);
    // Must hold before std::get, which throws when the result holds something other than a
    // circuit.
    ASSERT_TRUE(std::holds_alternative<Circuit>(read));
    const Circuit& circuit = std::get<Circuit>(read);
    EXPECT_EQ(circuit.description, "RC low-pass with a tap");
    EXPECT_EQ(circuit.componentCount, 3);
    // The components keep the netlist's order, R1, C1, R2, so entry 2 is the capacitor.
    EXPECT_EQ(circuit.entry(2).kind(), ComponentKind::Capacitor);
    EXPECT_EQ(circuit.entry(2).name(), "C1");
    // The 75 comes from the --source argument and the 600 from RLOADREF in the netlist, so both
    // ways of setting a reference are read back from the file.
    EXPECT_EQ(circuit.references.generatorR, 75);
    EXPECT_EQ(circuit.references.loadR, 600);

    // The words printed run the analysis as they are.
    const auto analysed =
        RunNodlux({"analyse", circuitFile, "--start", "10", "--end", "100000", "--steps", "40"});
    EXPECT_EQ(analysed.exitCode, 0) << analysed.err;
}

// The words after "Sweep ...: nodlux " in the import's output.
std::vector<std::string> SweepWords(const std::string& out) {
    const std::string marker = ": nodlux ";
    // The leading newline ties the match to the start of a line. Output without a sweep line gives
    // an empty list, which callers have to check before they index it.
    const std::size_t line = out.find("\nSweep ");
    if (line == std::string::npos) return {};
    // Searches from the sweep line on, so the same marker in earlier output is not taken.
    const std::size_t from = out.find(marker, line);
    const std::size_t end = out.find('\n', from);
    // Takes the text between the marker and the end of the line, then splits it at white space. A
    // circuit path with a space in it would come apart into two words.
    std::istringstream words(out.substr(from + marker.size(), end - from - marker.size()));
    std::vector<std::string> result;
    for (std::string word; words >> word;) result.push_back(word);
    return result;
}

TEST(ImportCommand, PrintedSweepWordsRunAsPrinted) {
    // Steps are points per decade times decades: 100 over the eight decades from 1 to 100meg gives
    // 800, and 5 over the five from 10u to 1 gives 25. From 1k to 1.5k is about 0.58 of an octave,
    // which would be a single step, so it becomes 2. The 200001 points of the last case are cut to
    // 100000.
    const struct {
        const char* ac;
        const char* words; // --start to the end of the line
    } cases[] = {
        {".ac dec 10 1 10", "--start 1 --end 10 --steps 10"}, // a decade
        {".ac dec 1000 1 10", "--start 1 --end 10 --steps 1000"},
        {".ac dec 100 1 100meg", "--start 1 --end 100000000 --steps 800"},
        {".ac oct 1 1k 1.5k", "--start 1000 --end 1500 --steps 2"}, // 1 step is too few
        {".ac lin 2 0 1k", "--start 0 --end 1000 --steps 2"},
        {".ac dec 5 10u 1", "--start 1e-05 --end 1 --steps 25"},
        {".ac dec 10 1e11 1e13", "--start 100000000000 --end 1e13 --steps 20"},
        {".ac lin 200001 1 2k", "--start 1 --end 2000 --steps 100000"}, // the most
    };
    const TempDir dir;
    const std::string circuitFile = (dir / "RC.CIR").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ac);
        // Only the .ac line differs between the cases, and both the netlist and the circuit file
        // are overwritten each time.
        WriteBytes(dir / "rc.cir", std::string("RC\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 100n\n") +
                                       c.ac + "\n.print ac v(out)\n");
        const auto run = RunNodlux({"import", (dir / "rc.cir").string(), "--output", circuitFile});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> words = SweepWords(run.out);
        // Guards words[0] below against an empty list.
        ASSERT_GE(words.size(), 2u) << run.out;
        // The newline at the end closes the match; without it, an expected --steps 10 would also
        // be found in --steps 1000.
        EXPECT_NE(run.out.find(circuitFile + " " + c.words + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(words[0], "analyse");
        // The words go back to the program unchanged, so a number printed in a form that analyse
        // does not accept fails here.
        const auto analysed = RunNodlux(words);
        EXPECT_EQ(analysed.exitCode, 0) << analysed.err;
        EXPECT_EQ(analysed.err, "");
    }
}

TEST(ImportCommand, RefusedNetlistGetsEveryErrorAndWritesNothing) {
    const TempDir dir;
    WriteBytes(dir / "bad.cir", "Bad\nV1 1 0 AC 1\nD1 1 2 dmod\nR1 1 2 0\nQ1 2 1 0 npn\n"
                                "R2 2 0 1k\n.options gmin=1e-12\n");
    const std::string circuitFile = (dir / "BAD.CIR").string();
    // The output file exists beforehand, so the test can tell that a refused import leaves it
    // untouched and does not empty it.
    WriteBytes(circuitFile, "an older circuit, kept");
    const auto run = RunNodlux(
        {"import", (dir / "bad.cir").string(), "--output", circuitFile, "--output-node", "2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "nodlux import: warning: ignored, with no meaning in an AC analysis: .options (line 7)\n"
        "nodlux import: line 4: R1: value 0 is not above 0, as a circuit's values are\n"
        "nodlux import: line 3: D1: model dmod is not defined\n"
        "nodlux import: line 5: Q1: model npn is not defined\n"
        "nodlux import: " +
            (dir / "bad.cir").string() + " not imported (3 errors); nothing written\n");
    EXPECT_EQ(ReadBytes(circuitFile), "an older circuit, kept");

    // Beyond 50 errors, their count.
    std::string many = "Many\nV1 1 0 AC 1\nR1 1 2 1k\n";
    for (int i = 1; i <= 60; ++i) many += "D" + std::to_string(i) + " 1 2 dmod\n";
    WriteBytes(dir / "many.cir", many);
    const auto flood = RunNodlux(
        {"import", (dir / "many.cir").string(), "--output", circuitFile, "--output-node", "2"});
    EXPECT_EQ(flood.exitCode, 1);
    // 50 errors, the line that counts the other 10 and the closing summary make 52 lines.
    EXPECT_EQ(std::count(flood.err.begin(), flood.err.end(), '\n'), 52) << flood.err;
    EXPECT_TRUE(flood.err.ends_with("nodlux import: line 53: D50: model dmod is not defined\n"
                                    "nodlux import: and 10 more\n"
                                    "nodlux import: " +
                                    (dir / "many.cir").string() +
                                    " not imported (60 errors); nothing written\n"))
        << flood.err;

    // A netlist that cannot be found is a failure of the run, with status 1, and the message has
    // to name the file.
    const auto missing =
        RunNodlux({"import", (dir / "none.cir").string(), "--output", circuitFile});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.cir"), std::string::npos) << missing.err;
}

TEST(ImportCommand, SkipUnsupportedImportsTheRestWithWarnings) {
    const TempDir dir;
    // Has no .ac line and sets neither reference, so the output also has to say that the sweep is
    // left to the user and which defaults were taken.
    WriteBytes(dir / "amp.cir", "Amp\nV1 1 0 AC 1\nR1 1 2 1k\nZ1 2 1 0 zmod\n.print ac v(2)\n");
    const std::string circuitFile = (dir / "AMP.CIR").string();
    const auto run = RunNodlux(
        {"import", (dir / "amp.cir").string(), "--output", circuitFile, "--skip-unsupported"});
    // Leaving out a device is a warning under --skip-unsupported: the status is 0 although the
    // error output is not empty.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "nodlux import: warning: line 4: Z1: left out: a MESFET with a model, a "
                       "nonlinear device: no kind here takes it\n");
    EXPECT_NE(run.out.find("No .ac line: give --start, --end and --steps to nodlux analyse\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Generator reference 50 ohms, the default"), std::string::npos);
    EXPECT_NE(run.out.find("Load reference 1.7014118346e+38 ohms, the largest"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(circuitFile));
}

// A filter library's subcircuit as a two-port: --subckt picks it, --pins
// turns it round; --pins that are not two or three names are refused.
TEST(ImportCommand, SubcktAndPinsChooseTheTwoPort) {
    const TempDir dir;
    // Two subcircuits, and LP1 comes first in the file. LP1 uses node 0 as its ground, while HP1
    // has a third pin of its own.
    WriteBytes(dir / "filters.lib", ".SUBCKT LP1 in out 0\nR1 in out 1k\nC1 out 0 1n\n.ENDS\n"
                                    ".SUBCKT HP1 a b c\nC1 a b 1n\nR1 b c 1k\n.ENDS\n");
    const std::string netlist = (dir / "filters.lib").string();
    const std::string circuitFile = (dir / "LP.CIR").string();
    // The name is given in lower case and still finds LP1. The pins are reversed, so out becomes
    // input node 1 and in becomes output node 2.
    const auto run = RunNodlux(
        {"import", netlist, "--output", circuitFile, "--subckt", "lp1", "--pins", "out,in"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("output node 2 (in)\nNodes: out 1, in 2\n"), std::string::npos)
        << run.out;
    // Without --subckt the choice between two subcircuits is open, so the import fails and lists
    // both names, sorted and not in file order.
    const auto several = RunNodlux({"import", netlist, "--output", circuitFile});
    EXPECT_EQ(several.exitCode, 1);
    EXPECT_NE(several.err.find("--subckt NAME picks one of hp1, lp1"), std::string::npos)
        << several.err;
    // One name, four names and an empty name in the middle. No --subckt is given here, which alone
    // would end with status 1, so status 2 shows that the pins are checked first.
    for (const char* pins : {"in", "a,b,c,d", "a,,b"}) {
        const auto bad = RunNodlux({"import", netlist, "--output", circuitFile, "--pins", pins});
        EXPECT_EQ(bad.exitCode, 2) << pins;
        EXPECT_NE(bad.err.find("is not IN,OUT or IN,OUT,GND"), std::string::npos) << bad.err;
    }
}

TEST(ImportCommand, NamesTheCircuitCouldNotKeepAreSaid) {
    const TempDir dir;
    // Both long names shorten to RLONG, so the second one becomes RLON2 to stay distinct. The
    // second C1 repeats a name already taken and becomes C12.
    WriteBytes(dir / "names.cir", "Names\nV1 1 0 AC 1\nRLONGNAME1 1 2 1k\nRLONGNAME2 2 0 1k\n"
                                  "C1 2 0 1n\nC1 2 0 2n\n.print ac v(2)\n");
    const auto run = RunNodlux(
        {"import", (dir / "names.cir").string(), "--output", (dir / "NAMES.CIR").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The expected text runs on into the generator line, which fixes the place of the renaming
    // line and shows that nothing else was renamed.
    EXPECT_NE(run.out.find("Nodes: 1 1, 2 2\n"
                           "Renamed: RLONGNAME1 (line 3) as RLONG, RLONGNAME2 (line 4) as RLON2, "
                           "C1 (line 6) as C12\n"
                           "Generator reference"),
              std::string::npos)
        << run.out;
}

TEST(ImportCommand, NodeNamesArePrintedWithoutTheirControls) {
    const TempDir dir;
    // The node name holds an escape character followed by [2J, a sequence that clears the screen
    // on many terminals if it is printed raw.
    WriteBytes(dir / "esc.cir", "Esc\nV1 in\x1b[2J 0 AC 1\nR1 in\x1b[2J out 1k\nR2 out 0 1k\n"
                                ".print ac v(out)\n");
    const auto run =
        RunNodlux({"import", (dir / "esc.cir").string(), "--output", (dir / "ESC.CIR").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The escape character is printed as a question mark and the rest of the name in lower case.
    // V1 and R1 spell the name alike, so it is a single node, number 1.
    EXPECT_NE(run.out.find("Nodes: in?[2j 1, out 2\n"), std::string::npos) << run.out;
}

TEST(ImportCommand, BadArgumentsShowTheUsage) {
    const TempDir dir;
    WriteBytes(dir / "rc.cir", kNetlist);
    const std::string netlist = (dir / "rc.cir").string();
    const std::string out = (dir / "RC.CIR").string();
    // A netlist that includes a part, also reached by a hard link.
    constexpr char kPart[] = "* the part\nR1 in out 1k\n";
    WriteBytes(dir / "top.sp", "Top\n.include part.sp\nV1 in 0 AC 1\nR2 out 0 1k\n"
                               ".print ac v(out)\n");
    WriteBytes(dir / "part.sp", kPart);
    // A second name for the same file, which no comparison of paths can detect: the command has to
    // recognise the file itself.
    std::filesystem::create_hard_link(dir / "part.sp", dir / "alias.sp");
    // The last three cases name an input file as the output: the netlist by a path with an extra
    // dot in it, then the included part by its own name and by its hard link.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"import", netlist}, "nodlux import: --output is missing"},
        {{"import", "--output", out}, "nodlux import: "},
        {{"import", netlist, "--output", out, "--load", "-3"},
         "nodlux import: --load -3 is not a resistance above 0 ohms (50, 1K)"},
        {{"import", netlist, "--output", out, "--source", "abc"},
         "nodlux import: --source abc is not a resistance above 0 ohms (50, 1K)"},
        {{"import", netlist, "--output", out, "--skip-unsupported=yes"}, "nodlux import: "},
        {{"import", netlist, "--output", (dir.path() / "." / "rc.cir").string()},
         "is the netlist itself; name another file"},
        {{"import", (dir / "top.sp").string(), "--output", (dir / "part.sp").string()},
         "is a file the netlist includes; name another file"},
        {{"import", (dir / "top.sp").string(), "--output", (dir / "alias.sp").string()},
         "is a file the netlist includes; name another file"},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.reason << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: nodlux import NETLIST --output CIRCUIT.CIR"),
                  std::string::npos)
            << run.err;
        // No case may create the circuit file, those included whose only fault is another argument
        // beside a valid --output.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Had one of the last three cases opened its output before the check, the netlist or the
    // included part would have been overwritten.
    EXPECT_EQ(ReadBytes(netlist), kNetlist);
    EXPECT_EQ(ReadBytes(dir / "part.sp"), kPart);
}

} // namespace
} // namespace nodlux
