// nodlux op: the operating point as a table and as CSV, and the exit codes.
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlux {
namespace {

using testing::RunNodlux;
using testing::TempDir;
using testing::WriteBytes;

// ngspice 39 finds v(out) = 947.6345 mV, i(v1) = -405.237 uA, gd = 10.44567 mS.
constexpr char kDiode[] = "Diode from 5 V through 10k\n"
                          "V1 vcc 0 DC 5\n"
                          "R1 vcc out 10k\n"
                          "D1 out 0 dd\n"
                          ".model dd d is=1e-14 n=1.5\n";

// Each figure follows from the circuit: (5 - 0.94763) V over 10k is 405.24 uA. V1 reads minus
// that, as the current leaves its + end. The whole text is compared, so a change in spacing,
// rounding or the number of iterations fails here.
TEST(OpCommand, PrintsThePointAsATableOrAsCsv) {
    const TempDir dir;
    WriteBytes(dir / "diode.cir", kDiode);
    const auto table = RunNodlux({"op", (dir / "diode.cir").string()});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_EQ(table.out, "DC operating point (Newton-Raphson, 9 iterations)\n"
                         "\n"
                         "Node voltages\n"
                         "  vcc                      5 V\n"
                         "  out                      947.63 mV\n"
                         "\n"
                         "Source currents (from + through the source to -)\n"
                         "  V1                       -405.24 uA\n"
                         "\n"
                         "D1: forward\n"
                         "  id    405.24 uA\n"
                         "  vd    947.63 mV\n"
                         "  gd    10.445 mS    cd    0 F\n");
    // CSV in capitals is accepted like csv. The values stand in base units without prefixes, and
    // the comparison ends inside the number for out, so its further digits are left free.
    const auto csv = RunNodlux({"op", (dir / "diode.cir").string(), "--format", "CSV"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_TRUE(csv.out.starts_with("section,name,quantity,value,unit\n"
                                    "node,vcc,v,5,V\n"
                                    "node,out,v,0.94763"))
        << csv.out;
    // A region is a word without a unit, so its row ends in a comma with an empty last field and
    // keeps the five columns of the heading.
    EXPECT_NE(csv.out.find("\ndevice,D1,region,forward,\ndevice,D1,id,0.00040523"),
              std::string::npos)
        << csv.out;
}

// Every line fits the program's output window, 78 columns, also a device's
// rows of four small-signal values with the longest numbers (Q2 and Q3 cut
// off: conductances of 1e-22 S).
TEST(OpCommand, EveryLineFitsTheOutputWindow) {
    const TempDir dir;
    // M1 stays off as well: R1 and R2 hold its gate near 12 * 10 / 57 = 2.1 V, below vto=5. Q1
    // conducts and has all its resistances and capacitances set, so rows with long and short
    // numbers both occur.
    WriteBytes(dir / "ce.cir", "Common emitter\nVCC vcc 0 12\nR1 vcc b 47k\nR2 b 0 10k\n"
                               "RC vcc c 4.7k\nRE e 0 1k\nQ1 c b e qq\nM1 c b 0 0 nn w=1u l=1u\n"
                               "Q2 c 0 0 qq\nQ3 vcc 0 c qq\n"
                               ".model qq npn is=1e-14 bf=100 vaf=80 rb=100 rc=1 re=0.5 cje=2p "
                               "cjc=1p cjs=1p tf=0.3n\n.model nn nmos level=1 vto=5 kp=2e-5 "
                               "cgso=1e-21 cbd=1e-21\n");
    // Asserted, not expected: a failed run could leave no lines on standard output, and the loop
    // below would then pass without measuring one.
    const auto table = RunNodlux({"op", (dir / "ce.cir").string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    std::size_t start = 0;
    // The length is end - start without the line feed, counted in bytes, which equal columns as
    // long as the output is ASCII.
    for (std::size_t end; (end = table.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 78u) << table.out.substr(start, end - start);
}

// E and H have branch currents of their own, listed with the sources' (as
// ngspice's e1#branch); a zero reads 0, never -0.
TEST(OpCommand, PrintsTheBranchesOfEAndH) {
    const TempDir dir;
    // VS is a 0 V source that senses the 2 mA through R1. H1 gives 500 * 2 mA = 1 V from it, and
    // F1 drives 0.25 * 2 mA = 0.5 mA into f, which makes 500 mV across 1k. E1 gives -0.5 * 2 V =
    // -1 V.
    WriteBytes(dir / "eh.cir", "Buffer and sensed current\nV1 in 0 DC 2\nR1 in s 1k\n"
                               "VS s 0 0\nE1 out 0 in 0 -0.5\nRL out 0 1k\nH1 h 0 VS 500\n"
                               "RH h 0 1k\nF1 0 f VS 0.25\nRF f 0 1k\n");
    const auto table = RunNodlux({"op", (dir / "eh.cir").string()});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    // The signs follow the heading's rule. RL pulls 1 mA into the + end of E1, so E1 reads +1 mA,
    // while H1 feeds RH from its + end and reads -1 mA. F1 has no row among the source currents.
    EXPECT_EQ(table.out, "DC operating point (Newton-Raphson, 2 iterations)\n"
                         "\n"
                         "Node voltages\n"
                         "  in                       2 V\n"
                         "  s                        0 V\n"
                         "  out                      -1 V\n"
                         "  h                        1 V\n"
                         "  f                        500 mV\n"
                         "\n"
                         "Source currents (from + through the source to -)\n"
                         "  V1                       -2 mA\n"
                         "  VS                       2 mA\n"
                         "  E1                       1 mA\n"
                         "  H1                       -1 mA\n");

    // An inverting amplifier at no input: its output is an exact -0.
    WriteBytes(dir / "inv.cir", "Inverter at rest\nV1 1 0 0\nR1 1 2 1k\nR2 2 3 1k\n"
                                "E1 3 0 0 2 1e6\n");
    const auto rest = RunNodlux({"op", (dir / "inv.cir").string()});
    // The line feeds at both ends and the exact padding pin the whole row, so a -0 V could not
    // slip through as part of a longer match.
    EXPECT_NE(rest.out.find("\n  3                        0 V\n"), std::string::npos) << rest.out;
    const auto csv = RunNodlux({"op", (dir / "inv.cir").string(), "--format", "csv"});
    EXPECT_NE(csv.out.find("\nnode,3,v,0,V\n"), std::string::npos) << csv.out;
}

// Exit code 1 stands for a circuit or file that gives no result, 2 for a command line that is
// refused.
TEST(OpCommand, ExitsWithOneAndTheReasonWhenThereIsNoPoint) {
    const TempDir dir;
    // A current source into a capacitor: no DC path.
    WriteBytes(dir / "open.cir",
               "Open\nV1 b 0 1\nD1 b 0 dd\nI1 0 a DC 1m\nC1 a b 1n\n.model dd d\n");
    const auto run = RunNodlux({"op", (dir / "open.cir").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The reason comes first and the file's line second, both on standard error, while standard
    // output stays empty so that a script reading it gets no half table.
    EXPECT_EQ(run.err, "nodlux op: node a has no DC path to ground (only capacitors, current "
                       "sources or gates reach it); add a resistance to ground\nnodlux op: " +
                           (dir / "open.cir").string() + ": no operating point\n");

    // The same circuit gave 1 above, so a 2 here shows that the bad option decides the outcome and
    // not the missing operating point.
    const auto format = RunNodlux({"op", (dir / "open.cir").string(), "--format", "json"});
    EXPECT_EQ(format.exitCode, 2);
    EXPECT_NE(format.err.find("--format json is neither text nor csv"), std::string::npos)
        << format.err;
    // none.cir is not written anywhere in this test, so the run has to fail on opening it and name
    // it.
    const auto missing = RunNodlux({"op", (dir / "none.cir").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.cir"), std::string::npos) << missing.err;
}

} // namespace
} // namespace nodlux
