/*
 * Runs whole SPICE netlists through the importer and compares the resulting circuit, or the
 * refusal, with exact text. Import lays out any included files in a temporary directory and hands
 * the deck over as a string; Records and Joined then turn a circuit or a message list into one
 * string. The tests go from single snippets to renaming, warnings, sweeps and terminations, then
 * to decks in the program's own export form, and last to limits, include loops and unreadable
 * input. Since messages are compared word for word, a change of wording or of message order in the
 * importer shows up here.
 */
#include "netlist/spice_netlist.h"

#include "model/real6.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Six significant digits hide the rounding of stored values, so an expected record can say 0.01 or
// 1e+07. They also bound the length, which leaves a buffer of 32 ample.
std::string Number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// The records of an import, one "NAME KIND values nodes" per component, then
// the output node and the node count.
std::string Records(const Circuit& circuit) {
    std::string text;
    // Component entries count from 1, so the bound is inclusive.
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        const auto node = [](int n) { return " " + std::to_string(n); };
        text += record.name();
        switch (record.kind()) {
        case ComponentKind::Resistor:
            text += " R " + Number(record.value());
            break;
        case ComponentKind::Capacitor:
            text += " C " + Number(record.value());
            break;
        case ComponentKind::Inductor:
            text += " L " + Number(record.value());
            break;
        case ComponentKind::CurrentSource:
            // The control nodes come before the arrow and the nodes of the current after it. An E
            // becomes such a source beside a resistor of 1e-6 ohm: a gain of 10 gives 10 / 1e-6 =
            // 1e+07. An F reads its source's current as the voltage across 1e-6 ohm, so a gain of
            // 2 gives 2e+06. An H needs both steps: 100 / 1e-6 / 1e-6 = 1e+14. Values are kept
            // positive, with the sign carried by the order of the output nodes.
            text += " G " + Number(record.current()) + node(record.controlPlusNode()) +
                    node(record.controlMinusNode()) + " ->";
            break;
        case ComponentKind::Transformer:
            text += " X n=" + Number(record.turnsRatio()) + node(record.primaryFromNode()) +
                    node(record.primaryToNode()) + node(record.secondaryFromNode()) +
                    node(record.secondaryToNode()) + "; ";
            // Its four nodes and the separator are already written, so the common tail below the
            // switch, which adds a from and a to node, has to be skipped.
            continue;
        case ComponentKind::TransmissionLine:
            // Delay is held as a length at er=1, with 1 ns taken as 30 cm. T2 of the snippets,
            // with NL=0.5 at 100 MHz, has a delay of 0.5 / 1e8 = 5 ns and so 150 cm. T3 gives F=1g
            // without NL, which then counts as a quarter wave: 0.25 ns, or 7.5 cm.
            text += " T z0=" + Number(record.z0()) + " cm=" + Number(record.length()) +
                    " er=" + Number(record.er());
            break;
        default:
            // Any other kind still prints a mark and two nodes, so that it spoils the comparison
            // instead of vanishing from the text.
            text += " ?";
        }
        text += node(record.fromNode()) + node(record.toNode()) + "; ";
    }
    // The node count leaves out ground: a circuit with nodes 0, 1 and 2 ends in "of 2".
    return text + "out " + std::to_string(circuit.outputNode) + " of " +
           std::to_string(circuit.nodeCount);
}

// Each line gets its own newline, so an empty list gives an empty string, and one comparison
// checks the number, order and text of the messages.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The deck itself is not written to disk: dir / "deck.cir" tells the importer which directory
// relative includes start from and which name to use in messages. The keys of files are paths
// relative to that directory. The directory object lives until the import has returned, so
// includes can be read during the call.
NetlistImport Import(const std::string& text, const NetlistImportOptions& options = {},
                     const std::map<std::string, std::string>& files = {}) {
    TempDir dir;
    for (const auto& [name, bytes] : files) {
        // Names such as sub/more.lib need their directory first. For a plain name the parent is
        // the temporary directory itself, and creating one that exists is no error.
        std::filesystem::create_directories((dir / name).parent_path());
        WriteBytes(dir / name, bytes);
    }
    return ImportNetlistText(text, dir / "deck.cir", options);
}

// For decks that have no .print or similar line to name the output.
NetlistImportOptions OutputAt(const char* node) {
    NetlistImportOptions options;
    options.outputNode = node;
    return options;
}

// One deck with its options and the single text it must lead to. Whether that text is a record
// list or an error list is not marked; the loop decides by whether the import succeeded.
struct SnippetCase {
    const char* what;
    const char* netlist;
    NetlistImportOptions options;
    // The records, or, for a refused netlist, every error joined by lines.
    const char* expected;
    // The default lets the many decks without includes leave the last member out.
    std::map<std::string, std::string> files = {};
};

TEST(NetlistImport, SnippetsGiveTheirRecordsOrRefusals) {
    NetlistImportOptions skip;
    skip.skipUnsupported = true;
    skip.outputNode = "2";
    NetlistImportOptions libraryB;
    // A capital B for a subcircuit defined as b: the name is matched without regard to case.
    libraryB.subcircuit = "B";
    NetlistImportOptions pinsTurned = libraryB;
    // Pins are given by role: first the input, then the output, then ground. Here out becomes node
    // 1 and in becomes node 2, so R1, written from in to out, is recorded as 2 1. Without this
    // list the order of the .subckt line serves, and the same R1 is 1 2.
    pinsTurned.pins = {"OUT", "in", "g"};
    // Two definitions and nothing that uses them. Its first line is already a .SUBCKT, and it is
    // read as a statement rather than dropped as a title: the refusal without --subckt offers both
    // a and b.
    const char* kLibrary = ".SUBCKT A 1 2\nR1 1 2 1k\n.ENDS\n.subckt b in out g\nR1 in out 1k\n"
                           "C1 out g 1n\n.ends\n";
    // For a deck without a source: the named input node takes the place that the AC source's node
    // would have and becomes node 1.
    NetlistImportOptions inputNamed;
    inputNamed.inputNode = "a";
    inputNamed.outputNode = "b";
    // The K rows can be worked by hand. With k=0.5, L1=1m and L2=4m, the leakage K1LL is (1 -
    // 0.25) * 1m = 0.00075 and the magnetizing K1LM is 0.25 * 1m = 0.00025. The voltage ratio is
    // sqrt(4m / 1m) / 0.5 = 4, which is the 4000 to 1000 of the two gyrators. With L2 named first
    // and k=-1 the leakage is 0 and has no record, K1LM is 4m and the ratio is 0.5. At k=1e-300
    // the square underflows to 0 and the ratio overflows the record's range, hence those refusals.
    const SnippetCase cases[] = {
        {"scale factors",
         "t\nV1 1 0 AC 1\nR1 1 2 1meg\nR2 2 3 1g\nR3 3 4 2t\nC1 1 0 1f\n"
         "C2 1 0 1p\nC3 1 0 3n\nC4 1 0 1u\nC5 1 0 1m\nR4 4 0 1k\nL1 4 0 1mil\n",
         OutputAt("4"),
         "R1 R 1e+06 1 2; R2 R 1e+09 2 3; R3 R 2e+12 3 4; C1 C 1e-15 1 0; C2 C 1e-12 1 0; "
         "C3 C 3e-09 1 0; C4 C 1e-06 1 0; C5 C 0.001 1 0; R4 R 1000 4 0; L1 L 2.54e-05 4 0; "
         "out 4 of 4"},
        {"4k7 and units", "t\nV1 1 0 AC 1\nR1 1 2 4k7\nC1 2 0 2n2F\nR2 2 0 10kOhm\nL1 2 0 1uH\n",
         OutputAt("2"),
         "R1 R 4700 1 2; C1 C 2.2e-09 2 0; R2 R 10000 2 0; L1 L 1e-06 2 0; out 2 of 2"},
        {"continuation, comments, case",
         "Title line R9 1 2 3 is no element\n* a comment\nv1 IN 0 ac 1\nR1 in\n"
         "+ Out ; the second node follows\n+ 1K\nr2 OUT 0 2k $ to ground\n.PRINT AC V(out)\n",
         {},
         "R1 R 1000 1 2; R2 R 2000 2 0; out 2 of 2"},
        {"a continuation with no blank after the +",
         "t\nV1 1 0 AC 1\nR1 1 2\n+1k\nR2 2\n+0 2k ; the value\n", OutputAt("2"),
         "R1 R 1000 1 2; R2 R 2000 2 0; out 2 of 2"},
        {"a deck of this program's folds back only the 1E8 ohm shunts across an inductor or a "
         "line",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nRX 2 0 1e8\nL1 2 3 1m\nRP1 2 3 1e8\nRLOADREF 3 0 50\n",
         {},
         "R1 R 1000 1 2; RX R 1e+08 2 0; L1 L 0.001 2 3; out 3 of 3"},
        {"RLOADREF with neither end at ground is a resistor",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nRLOADREF 2 3 600\nR2 3 0 1k\n.print ac v(2)\n",
         {},
         "R1 R 1000 1 2; RLOAD R 600 2 3; R2 R 1000 3 0; out 2 of 3"},
        {"params and expressions",
         "t\n.param rv=2k half={rv/2}\n.param big = '(rv + 1k) * 2'\nV1 1 0 AC 1\n"
         "R1 1 2 {rv*(1+1)}\nR2 2 0 {half - 500}\nR3 2 0 big\nC1 2 0 c={1n/-(-4)}\n",
         OutputAt("2"), "R1 R 4000 1 2; R2 R 500 2 0; R3 R 6000 2 0; C1 C 2.5e-10 2 0; out 2 of 2"},
        {"two levels of subcircuits with params",
         "t\n.subckt half a b params: r=1k\nR1 a mid {r}\nR2 mid b {r}\n.ends half\n"
         ".subckt full p q r=2k\nX1 p m half r={r/2}\nX2 m q half\nC1 m 0 1n\n.ends\n"
         "V1 in 0 AC 1\nXA in out full r=4k\nRL out 0 50\n.print ac vdb(out)\n",
         {},
         "R1 R 2000 1 2; R2 R 2000 2 3; R12 R 1000 3 4; R22 R 1000 4 5; C1 C 1e-09 3 0; "
         "RL R 50 5 0; out 5 of 5"},
        {".include relative to the including file",
         "t\n.include sub/parts.lib\nV1 1 0 AC 1\nX1 1 2 filter\n.plot ac v(2)\n",
         {},
         "R1 R 1000 1 2; C1 C 1e-06 2 0; out 2 of 2",
         {{"sub/parts.lib", ".include more.lib\n.subckt filter a b\nR1 a b {rv}\nC1 b 0 1u\n"
                            ".ends\n"},
          {"sub/more.lib", ".param rv=1k\n"}}},
        {"node numbering: input 1, the others in order of appearance",
         "t\nV1 in 0 AC 1\nR1 b 7 1k\nR2 in b 1k\nR3 7 gnd 1k\nR4 b x 1k\n.probe vm(x)\n",
         {},
         "R1 R 1000 2 3; R2 R 1000 1 2; R3 R 1000 3 0; R4 R 1000 2 4; out 4 of 4"},
        {"--input names node 1", "t\nR1 a b 1k\nR2 b 0 1k\n", inputNamed,
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"VCCS by value and value=, negative turned round",
         "t\nV1 1 0 AC 1\nG1 2 0 1 0 10m\nG2 2 0 1 0 value=-2m\nR1 2 0 1k\n", OutputAt("2"),
         "G1 G 0.01 1 0 -> 2 0; G2 G 0.002 1 0 -> 0 2; R1 R 1000 2 0; out 2 of 2"},
        {"a VCCS of no transconductance is left out",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nG1 2 0 1 0 0\nG2 2 0 1 0 value={-0}\nR2 2 0 1k\n",
         OutputAt("2"), "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"lossless line by TD and by F and NL",
         "t\nV1 1 0 AC 1\nT1 1 0 2 0 Z0=50 TD=1n\nT2 2 0 3 0 zo=75 f=100meg nl=0.5\n"
         "T3 3 0 4 0 Z0=100 F=1g\nR1 4 0 50\n",
         OutputAt("4"),
         "T1 T z0=50 cm=30 er=1 1 2; T2 T z0=75 cm=150 er=1 2 3; T3 T z0=100 cm=7.5 er=1 3 4; "
         "R1 R 50 4 0; out 4 of 4"},
        {"output from plot without ac",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.plot v(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from print ac of v(n,0)",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.print ac v(1) v(3,0)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from v(n,gnd) and vm",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.print vm(3,gnd)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from |v(n)|",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.plot ac |v(3)|\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from vp vr vi vph",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.print ac vp(1) vr(3) vi(3) vph(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from probe",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.probe v(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from .save",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.save v(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from .meas",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.meas ac peak max vdb(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from .graph",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.graph ac vdb(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from control plot db()",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.control\nrun\nplot db(3)\n.endc\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from control plot log()",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.control\nplot log(3)\n.endc\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from control print",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.control\nprint v(1) v(3)\n.endc\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from wrdata",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.control\nwrdata out.txt vdb(3)\n.endc\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from db(v(n)) after db() of two vectors and a current",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.control\nplot db(a, b) i(v1) xdb(v1) db(v(3))\n"
         ".endc\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"output from print tran",
         "t\nV1 1 0 AC 1\nR1 1 3 1k\nR2 3 0 1k\n.print tran v(3)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"sources: no AC value or AC 0 a short, a current source with none open",
         "t\nV1 1 0 DC 0 AC 1 SIN(0 1 1k)\nV2 2 0 DC 5\nV3 3 0 AC 0\nI1 2 0 DC 1m\n"
         "R1 1 2 1k\nR2 2 3 1k\nR3 3 4 1k\nR4 4 0 1k\n",
         OutputAt("4"),
         "V2 R 1e-06 2 0; V3 R 1e-06 3 0; R1 R 1000 1 2; R2 R 1000 2 3; R3 R 1000 3 4; "
         "R4 R 1000 4 0; out 4 of 4"},
        {"ahkab's vac= is the input's AC value",
         "t\nv1 1 0 type=vdc vdc=0 type=vac vac=1\nR1 1 2 1k\nR2 2 0 1k\n.plot ac v(2)\n",
         {},
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"E by value and value=, negative and 0",
         "t\nV1 1 0 AC 1\nR1 1 0 1k\nE1 2 0 1 0 10\nE2 3 2 1 0 value=-2\nE3 4 0 1 0 0\n"
         "R2 3 4 1k\n",
         OutputAt("3"),
         "R1 R 1000 1 0; E1 G 1e+07 1 0 -> 0 2; E1R R 1e-06 2 0; E2 G 2e+06 1 0 -> 3 2; "
         "E2R R 1e-06 3 2; E3R R 1e-06 4 0; R2 R 1000 3 4; out 3 of 4"},
        {"F and H read a 0 V source, which becomes a sensing element",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nVS 2 3 0\nR2 3 0 1k\nF1 0 4 VS 2\nR3 4 0 1k\n"
         "H1 5 0 VS -100\nR4 5 0 1k\n",
         OutputAt("5"),
         "R1 R 1000 1 2; VS R 1e-06 2 3; R2 R 1000 3 0; F1 G 2e+06 2 3 -> 0 4; "
         "R3 R 1000 4 0; H1 G 1e+14 2 3 -> 5 0; H1R R 1e-06 5 0; R4 R 1000 5 0; out 5 of 5"},
        {"F and H in a subcircuit read its own source",
         "t\n.subckt amp a b\nVS a m 0\nR1 m 0 1k\nF1 0 b VS 3\n.ends\nV1 1 0 AC 1\n"
         "X1 1 2 amp\nR2 2 0 1k\n",
         OutputAt("2"),
         "VS R 1e-06 1 2; R1 R 1000 2 0; F1 G 3e+06 1 2 -> 0 3; R2 R 1000 3 0; out 3 of 3"},
        {"K: leakage, magnetizing inductance and an ideal transformer of two gyrators",
         "t\nV1 1 0 AC 1\nR1 1 2 10\nL1 2 0 1m\nL2 3 0 4m\nK1 L1 L2 0.5\nR2 3 0 100\n",
         OutputAt("3"),
         "R1 R 10 1 2; K1LL L 0.00075 2 3; K1LM L 0.00025 3 0; K1GP G 4000 4 0 -> 0 3; "
         "K1GX G 4000 3 0 -> 4 0; K1GY G 1000 0 5 -> 4 0; K1GS G 1000 4 0 -> 5 0; "
         "K1RX R 1 4 0; R2 R 100 5 0; out 5 of 5"},
        {"K of 1 needs no leakage; a negative factor turns the secondary round",
         "t\nV1 1 0 AC 1\nR1 1 2 10\nL1 2 0 1m\nL2 3 0 4m\nK1 L2 L1 k=-1\nR2 3 0 100\n",
         OutputAt("3"),
         "R1 R 10 1 2; K1LM L 0.004 3 0; K1GP G 500 4 0 -> 0 3; K1GX G 500 3 0 -> 4 0; "
         "K1GY G 1000 2 0 -> 4 0; K1GS G 1000 4 0 -> 0 2; K1RX R 1 4 0; R2 R 100 3 0; "
         "out 3 of 4"},
        {".lib FILE SECTION reads one section, and the sections it names",
         "t\n.lib models.lib typ\nV1 1 0 AC 1\nR1 1 2 {rv}\nC1 2 0 {cv}\n",
         OutputAt("2"),
         "R1 R 1000 1 2; C1 C 1e-09 2 0; out 2 of 2",
         {{"models.lib", "* corners\n.lib fast\n.param rv=100\n.endl fast\n.lib typ\n"
                         ".param rv=1k\n.lib models.lib common\n.endl typ\n.lib common\n"
                         ".param cv=1n\n.endl\n"}}},
        {"a .lib section of the netlist itself is passed over",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\n.lib unused\nR9 1 2 5\n.endl\nR2 2 0 1k\n", OutputAt("2"),
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {".lib of a section the file does not have",
         "t\n.lib models.lib slow\nV1 1 0 AC 1\nR1 1 2 1k\n",
         OutputAt("2"),
         "line 2: .lib models.lib slow: it has no section slow\n",
         {{"models.lib", ".lib typ\n.param rv=1k\n.endl\n"}}},
        {".func with parameters, nested",
         "t\n.func par(a,b) {a*b/(a+b)}\n.func twice(x) = 2*x\n.param r=2k\nV1 1 0 AC 1\n"
         "R1 1 2 {par(r, twice(1k))}\nR2 2 0 {twice(par(1k,1k))}\n",
         OutputAt("2"), "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {".func faults",
         "t\n.func twice(x) {2*x}\n.func loop(x) {loop(x)}\nV1 1 0 AC 1\nR1 1 2 {nosuch(1)}\n"
         "R2 1 2 {twice(1,2)}\nR3 1 2 {loop(1)}\nR4 2 0 1k\n",
         OutputAt("2"),
         "line 5: R1: value {nosuch(1)}: function nosuch() is not defined\n"
         "line 6: R2: value {twice(1,2)}: function twice() takes 1 arguments, not 2\n"
         "line 7: R3: value {loop(1)}: the expression nests too deep\n"},
        {"a filter library: --subckt picks its subcircuit", kLibrary, libraryB,
         "R1 R 1000 1 2; C1 C 1e-09 2 0; out 2 of 2"},
        {"a filter library: --pins names other pins", kLibrary, pinsTurned,
         "R1 R 1000 2 1; C1 C 1e-09 1 0; out 2 of 2"},
        {"a filter library of several subcircuits needs --subckt",
         kLibrary,
         {},
         "the netlist defines subcircuits and uses none: --subckt NAME picks one of a, b\n"},
        {"--pins that the subcircuit does not have", ".subckt f a b\nR1 a b 1\n.ends\n",
         [] {
             // The subcircuit has pins a and b, so a passes and z is the one complained of. No
             // subcircuit name is needed, as the library defines just one.
             NetlistImportOptions o;
             o.pins = {"a", "z"};
             return o;
         }(),
         "--pins: z is no pin of subcircuit f\n"},
        {"names cut to five characters and kept unique",
         "t\nV1 1 0 AC 1\nRLONGNAME 1 2 1k\nRLONGER 2 0 1k\nRLONG 2 0 1k\nr1 2 0 1k\nR1 2 0 1k\n",
         OutputAt("2"),
         "RLONG R 1000 1 2; RLON2 R 1000 2 0; RLON3 R 1000 2 0; R1 R 1000 2 0; R12 R 1000 2 0; "
         "out 2 of 2"},
        {"after .end nothing is read; .control is skipped",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\n.control\nset x\nR9 1 2 3\n.endc\nR2 2 0 1k\n.end\n"
         "D1 1 2 dmod\ngarbage ]]\n",
         OutputAt("2"), "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"unsupported elements left out when asked",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nZ1 2 0 0 zmod\nW1 1 2 V1 wmod\nR2 2 0 1k\n", skip,
         "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2"},
        {"each unsupported element with its line",
         "t\nV1 1 0 AC 1\nZ1 1 2 0 zmod\nZ2 2 1 0 zmod\nZ3 2 1 0 zmod\nZ4 2 1 0 zmod\n"
         "E1 2 0 poly(1) 1 0 0 10\nF1 2 0 V1 2\nH1 2 0 VX 2\nB1 2 0 V=V(1)\nK1 L1 L2 0.9\n"
         "I1 2 0 AC 1\nV2 2 0 AC 1\nG1 2 0 poly(1) 1 0 0 1m\nT1 1 3 2 0 Z0=50 TD=1n\n"
         "R1 1 2 1k tc3=1\nW1 1 2 V1 wmod\nR2 2 0 1k\nA1 1 2 amod\nS1 1 2 3 0 smod\n"
         "U1 1 2 0 umod\nO1 1 0 2 0 omod\nN1 1 2 nmod\nP1 1 0 2 0 pmod\nY1 1 2 ymod\n"
         "K2 R1 R2 0.5\nK3 L9 L9 1.5\n",
         OutputAt("2"),
         "line 3: Z1: a MESFET with a model, a nonlinear device: no kind here takes it\n"
         "line 4: Z2: a MESFET with a model, a nonlinear device: no kind here takes it\n"
         "line 5: Z3: a MESFET with a model, a nonlinear device: no kind here takes it\n"
         "line 6: Z4: a MESFET with a model, a nonlinear device: no kind here takes it\n"
         "line 7: E1: a behavioural source (poly) has no kind here; one with two control nodes "
         "and a gain has\n"
         "line 10: B1: a behavioural source (B): no kind here takes it\n"
         "line 14: G1: a behavioural source (poly) has no kind here; one with two control nodes "
         "and a transconductance has\n"
         "line 15: T1: a line whose return nodes are not ground: this program's line is "
         "referred to ground\n"
         "line 16: R1: parameter tc3 is not read\n"
         "line 17: W1: element kind W has no kind here\n"
         "line 19: A1: element kind A has no kind here\n"
         "line 20: S1: element kind S has no kind here\n"
         "line 21: U1: element kind U has no kind here\n"
         "line 22: O1: element kind O has no kind here\n"
         "line 23: N1: element kind N has no kind here\n"
         "line 24: P1: element kind P has no kind here\n"
         "line 25: Y1: element kind Y has no kind here\n"
         "line 27: K3: coupling factor 1.5 is not from -1 to 1\n"
         "line 8: F1: it reads the current of the input's source, which a circuit's generator "
         "does not give\n"
         "line 9: H1: VX is no voltage source of the netlist\n"
         "line 11: K1: L1 is no inductor of the netlist\n"
         "line 11: K1: L2 is no inductor of the netlist\n"
         "line 26: K2: R1 is no inductor of the netlist\n"
         "line 26: K2: R2 is no inductor of the netlist\n"
         "line 12: I1: a current source with an AC value: a circuit's one generator is the "
         "input's voltage source\n"
         "line 13: V2: a second source with an AC value: a circuit has one generator\n"},
        {"beside a device: E, F, H and K mapped, VS sensing, VCC a short",
         "t\nVCC 9 0 DC 5\nVIN 1 0 AC 1\nR1 1 2 1k\nVS 2 3 0\nR2 9 3 10k\nD1 3 0 dd\n"
         "F1 0 4 VS 2\nR3 4 0 1k\nE1 5 0 4 0 gain=2\nL1 5 6 1m\nL2 7 0 4m\nK1 L1 L2 1\nR5 6 0 1k\n"
         "H1 8 0 VS 1k\nR4 8 0 1k\nR6 7 0 1k\n.model dd d\n",
         OutputAt("7"),
         "R1 R 1000 1 2; VS R 1e-06 2 3; R2 R 10000 0 3; D1g R 61227.3 3 0; F1 G 2e+06 2 3 -> 0 4; "
         "R3 R 1000 4 0; E1 G 2e+06 4 0 -> 0 5; E1R R 1e-06 5 0; K1LM L 0.001 5 6; "
         "K1GP G 2000 7 0 -> 6 5; K1GX G 2000 5 6 -> 7 0; K1GY G 1000 0 8 -> 7 0; "
         "K1GS G 1000 7 0 -> 8 0; K1RX R 1 7 0; R5 R 1000 6 0; H1 G 1e+15 2 3 -> 0 9; "
         "H1R R 1e-06 9 0; R4 R 1000 9 0; R6 R 1000 8 0; out 8 of 9"},
        {"beside a device: an F, H or K that names nothing, a behavioural E",
         "t\nVIN 1 0 AC 1\nR1 1 2 1k\nD1 2 0 dd\nF1 0 2 VX 2\nH1 3 0 R1 1k\nR3 3 0 1k\n"
         "K1 L1 L9 0.5\nL1 3 0 1m\nE1 3 0 poly(1) 2 0 0 2\n.model dd d\n",
         OutputAt("2"),
         "line 10: E1: a behavioural source (poly) has no kind here; one with two control nodes "
         "and a gain has\n"
         "line 5: F1: VX is no voltage source of the netlist\n"
         "line 6: H1: R1 is no voltage source of the netlist\n"
         "line 8: K1: L9 is no inductor of the netlist\n"},
        {"beside a device: a second AC source, and an F reading the input's",
         "t\nVIN 1 0 AC 1\nR1 1 2 1k\nD1 2 0 dd\nV2 3 0 DC 1 AC 1\nR2 3 2 1k\n"
         "F1 0 2 VIN 2\n.model dd d\n",
         OutputAt("2"),
         "line 7: F1: it reads the current of the input's source, which a circuit's generator "
         "does not give\n"
         "line 5: V2: a second source with an AC value: a circuit has one generator\n"},
        {"equivalents whose values a record cannot hold",
         "t\nV1 1 0 AC 1\nR1 1 2 10\nE1 3 0 2 0 1e35\nL1 2 0 1m\nL2 3 0 1m\nK1 L1 L2 1e-300\n"
         "R2 3 0 100\n",
         OutputAt("3"),
         "line 4: E1: its equivalent's E1 = 1e+41 is outside the range a record holds (2.94E-39 "
         "to 1.70E+38)\n"
         "line 7: K1: its equivalent's K1LM = 0 is outside the range a record holds (2.94E-39 "
         "to 1.70E+38)\n"
         "line 7: K1: its equivalent's K1GP = 1e+303 is outside the range a record holds "
         "(2.94E-39 to 1.70E+38)\n"
         "line 7: K1: its equivalent's K1GX = 1e+303 is outside the range a record holds "
         "(2.94E-39 to 1.70E+38)\n"},
        {"devices whose models are not defined",
         "t\nV1 1 0 AC 1\nD1 1 2 dmod\nQ1 2 1 0 npn\nJ1 2 1 0 jmod\nM1 2 1 0 0 nmos\n"
         "I1 2 0 1m\nR2 2 0 1k\n.model jmod d\n",
         OutputAt("2"),
         "line 3: D1: model dmod is not defined\n"
         "line 4: Q1: model npn is not defined\n"
         "line 5: J1: model jmod (line 9) is of type d, not one of a JFET\n"
         "line 6: M1: model nmos is not defined\n"},
        {"a device with name=value words alone after its pins",
         "t\nV1 1 0 AC 1\nD1 1 2 area=2\nR2 2 0 1k\n", OutputAt("2"),
         "line 3: D1: 2 nodes and a model are needed: D anode cathode model [area]\n"},
        {"values that a record cannot hold, and values that do not read",
         "t\nV1 1 0 AC 1\nR1 1 2 0\nR2 1 2 -1k\nC1 2 0 1e-40\nL1 2 0 1e39\nR3 1 2 4r7\n"
         "R4 1 2 {undefined*2}\nR5 1 2 {1/0}\nR6 1 2\nR7 1 2 1k\n",
         OutputAt("2"),
         "line 3: R1: value 0 is not above 0, as a circuit's values are\n"
         "line 4: R2: value -1000 is not above 0, as a circuit's values are\n"
         "line 5: C1: value 1e-40 is outside the range a record holds (2.94E-39 to 1.70E+38)\n"
         "line 6: L1: value 1e+39 is outside the range a record holds (2.94E-39 to 1.70E+38)\n"
         "line 7: R3: value 4r7: '4r7' is not a number\n"
         "line 8: R4: value {undefined*2}: parameter undefined is not defined\n"
         "line 9: R5: value {1/0}: division by zero\n"
         "line 10: R6: two nodes and a value are needed\n"},
        {"subcircuit faults name the instance",
         "t\n.subckt amp a b\nR1 a b {gain}\nZ1 a b 0 zmod\n.ends\nV1 1 0 AC 1\nX1 1 2 amp\n"
         "X2 1 2 3 amp\nX3 1 2 nosuch\n.param loop={loop+1}\nR9 1 2 {loop}\nR8 2 0 1k\n",
         OutputAt("2"),
         "line 3: R1 in X1: value {gain}: parameter gain is not defined\n"
         "line 4: Z1 in X1: a MESFET with a model, a nonlinear device: no kind here takes it\n"
         "line 8: X2: 3 nodes, but amp (line 2) has 2\n"
         "line 9: X3: subcircuit nosuch is not defined\n"
         "line 11: R9: value {loop}: parameter loop depends on itself\n"},
        {"faults in an included file name it",
         "t\n.include parts.lib\nV1 1 0 AC 1\nR1 1 2 1k\n",
         OutputAt("2"),
         "line 2 of parts.lib: C1: value x: parameter x is not defined\n",
         {{"parts.lib", "* parts\nC1 2 0 x\n"}}},
        {"the input source must drive a node against ground", "t\nV1 1 2 AC 1\nR1 1 2 1k\n",
         OutputAt("2"), "line 2: V1: the input source's negative node must be ground, not 2\n"},
        {"no input source", "t\nV1 1 0 DC 5\nR1 1 2 1k\n", OutputAt("2"),
         "no AC voltage source (V... AC 1) drives an input; --input names the input node\n"},
        {"no output node: the candidates are named",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nX1 2 3 s\n.subckt s a b\nR1 a m 1\nR2 m b 1\n.ends\n"
         ".print i(v1) v(1)\n",
         {},
         "no output node: --output-node NODE picks one of 2, 3\n"},
        {"no output node: a 0 V sensing source's nodes are candidates, a supply's not",
         "t\nV1 1 0 AC 1\nVCC 5 0 DC 5\nR1 1 2 1k\nVS 2 3 0\nR2 3 5 1k\nF1 0 4 VS 2\nR3 4 0 1k\n",
         {},
         "no output node: --output-node NODE picks one of 2, 3, 4\n"},
        {"a difference of two nodes is refused",
         "t\nV1 1 0 AC 1\nR1 1 2 1k\nR2 2 3 1k\n"
         "R3 3 0 1k\n.print ac v(1) vdb(2,3)\n",
         {},
         "line 6: vdb(2,3) is the difference of two nodes; the output is one node's voltage to "
         "ground (--output-node names it)\n"},
        {"an output node that joins nothing", "t\nV1 1 0 AC 1\nR1 1 2 1k\n", OutputAt("9"),
         "the output node 9 joins no component\n"},
    };
    // Some parameter rows worked out: rv=2k makes half 1000, so {half - 500} is 500, and big is
    // (2000 + 1000) * 2 = 6000. In the .func row par(2k, 2k) is 1000, and twice(par(1k, 1k)) is 2
    // * 500. In the nested subcircuits XA passes r=4k, X1 halves it to 2000, and X2, given
    // nothing, falls back to 1k.
    for (const SnippetCase& c : cases) {
        SCOPED_TRACE(c.what);
        const NetlistImport imported = Import(c.netlist, c.options, c.files);
        // A deck that is accepted when it should be refused, or the reverse, cannot match by
        // accident: an error list ends in a newline, a record list in its node count.
        if (imported.imported()) {
            EXPECT_EQ(Records(imported.circuit), c.expected);
        } else {
            EXPECT_EQ(Joined(imported.errors), c.expected);
        }
    }
}

// Names hold five characters. A clash is settled by a number from 2 on, which replaces the last
// character of a full name (RLONG, RLON2, RLON3) and is added to a shorter one (R1, R12, R13).
// Names from inside an instance compete with those outside, so R1 of X2 is the third R1. For the E
// element, the resistor of its equivalent is ELONGNAMER, and it is cut and numbered like any other
// name.
TEST(NetlistImport, NamesCutOrNumberedApartAreListed) {
    const NetlistImport imported =
        Import("t\n.subckt pair a b\nR1 a b 1k\n.ends\nV1 1 0 AC 1\nRLONGNAME 1 2 1k\n"
               "RLONGER 2 0 1k\nRLONG 2 0 1k\nr1 2 0 1k\nR1 2 0 1k\nX2 1 2 pair\nC1 2 0 1n\n",
               OutputAt("2"));
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    EXPECT_EQ(Joined(imported.renamed), "RLONGNAME (line 6) as RLONG\n"
                                        "RLONGER (line 7) as RLON2\n"
                                        "RLONG (line 8) as RLON3\n"
                                        "R1 (line 10) as R12\n"
                                        "R1 (line 3 in X2) as R13\n");
    // Turning r1 into R1 is a change of case alone and does not count as renaming.
    EXPECT_TRUE(Import("t\nV1 1 0 AC 1\nr1 1 2 1k\n", OutputAt("2")).renamed.empty());
    // The parts of an equivalent under their own names.
    EXPECT_EQ(
        Joined(Import("t\nV1 1 0 AC 1\nELONGNAME 2 0 1 0 2\nR1 2 0 1k\n", OutputAt("2")).renamed),
        "ELONGNAME (line 3) as ELONG\nELONGNAMER (line 3) as ELON2\n");
}

// One run has to report faults from each stage instead of stopping at the first. The order shows
// the stages: the structure of the .subckt blocks as the text is read, then element values, then
// the sweep. The .ac line fails because a decade sweep cannot start at 0 Hz, where the logarithm
// has no value; a linear sweep may.
TEST(NetlistImport, EveryErrorOfAFaultyNetlistIsReported) {
    const NetlistImport imported =
        Import("t\nV1 1 0 AC 1\nR1 1 2 1k\n.ac dec 10 0 1k\n.ends\nC1 2 0 -1\n.subckt open a\n",
               OutputAt("2"));
    EXPECT_EQ(Joined(imported.errors),
              "line 5: .ends without .subckt\n"
              "line 7: .subckt open has no .ends\n"
              "line 6: C1: value -1 is not above 0, as a circuit's values are\n"
              "line 4: .ac: 10 points from 0 Hz to 1000 Hz is not a sweep\n");
}

TEST(NetlistImport, WarningsNameWhatWasLeftOutOrIgnored) {
    NetlistImportOptions options;
    options.skipUnsupported = true;
    const NetlistImport imported =
        Import("t\n.options reltol=1e-4\n.tran 1n 1u\nV1 1 0 AC 1\nR1 1 2 1k\nZ1 2 0 0 zmod\n"
               ".print tran v(2)\n.print ac v(2)\n.model dmod d\nG1 1 0 2 0 0\n.op\n.options x=1\n"
               ".four 1k v(2)\n.ic v(2)=0\n.save all\n.save v(2)\n.control\nrun\n.endc\n",
               options);
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    EXPECT_EQ(
        Joined(imported.warnings),
        "line 6: Z1: left out: a MESFET with a model, a nonlinear device: no kind here takes it\n"
        "line 10: G1: left out: a transconductance of 0 gives no current\n"
        "ignored, with no meaning in an AC analysis: .control (line 17), .four (line 13), "
        ".ic (line 14), "
        ".op (line 11), .options (line 2), .save (line 15), .tran (line 3)\n");
}

// A sweep is stored as steps, not points. Four decades of 10 give 40, four octaves of 4 give 16,
// and 11 linear points give 10. Part steps are dropped: 10 * log10(3.5) is 5.4 and gives 5, still
// ending at 3.5. An octave sweep moves its end instead: 3 * log2(3.3) is 5.2, so 5 steps end at
// 2^(5/3) = 3.1748. The count is held between 2 and 100000, and neither bound changes the end
// frequency.
TEST(NetlistImport, AcLineGivesTheSweepKindAndTheSweepFormsValues) {
    const struct {
        const char* line;
        SweepKind kind;
        double start, end;
        int steps;
    } cases[] = {
        {".ac dec 10 10 100k", SweepKind::Logarithmic, 10, 100e3, 40},
        {".ac oct 4 1k 16k", SweepKind::Logarithmic, 1e3, 16e3, 16},
        {".AC LIN 11 0 1k", SweepKind::Linear, 0, 1e3, 10},
        {".ac lin 1000 1 2k", SweepKind::Linear, 1, 2e3, 999},
        {".ac dec 100 1 100meg", SweepKind::Logarithmic, 1, 1e8, 800},
        {".ac dec 1000 1 10", SweepKind::Logarithmic, 1, 10, 1000},
        {".ac dec 10 1 10", SweepKind::Logarithmic, 1, 10, 10},       // a decade is enough
        {".ac oct 1 1k 1.5k", SweepKind::Logarithmic, 1e3, 1.5e3, 2}, // at least 2 steps
        {".ac lin 200000 1 2k", SweepKind::Linear, 1, 2e3, 100000},   // at most 100000
        // Whole steps as ngspice takes them: a decade sweep stretched to its
        // end, an octave sweep ending at its last whole step.
        {".ac dec 10 1 3.5", SweepKind::Logarithmic, 1, 3.5, 5},
        {".ac dec 25 20 40k", SweepKind::Logarithmic, 20, 40e3, 82},
        {".ac oct 3 1 3.3", SweepKind::Logarithmic, 1, 3.174802103936399, 5},
        {".ac oct 2 100 400.1", SweepKind::Logarithmic, 100, 400, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const NetlistImport imported =
            Import(std::string("t\nV1 1 0 AC 1\nR1 1 2 1k\n") + c.line + "\n", OutputAt("2"));
        ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
        ASSERT_TRUE(imported.sweep.has_value());
        EXPECT_EQ(imported.sweep->kind, c.kind);
        // The kind is held in two places, in the sweep and in the circuit's own settings, and they
        // have to agree.
        EXPECT_EQ(imported.circuit.settings.sweep, c.kind);
        EXPECT_DOUBLE_EQ(imported.sweep->startFrequency, c.start);
        // An octave sweep's end comes out of a power of 2, so it is compared with a relative
        // tolerance; the start is passed through unchanged.
        EXPECT_NEAR(imported.sweep->endFrequency, c.end, 1e-11 * c.end);
        EXPECT_EQ(imported.sweep->stepCount, c.steps);
    }
    // Without an .ac line the sweep stays empty, so a caller can tell a given sweep from none.
    const NetlistImport none = Import("t\nV1 1 0 AC 1\nR1 1 2 1k\n", OutputAt("2"));
    EXPECT_FALSE(none.sweep.has_value());
}

// The two terminations are settled separately, from an option first, then from the netlist, then
// from a default, and the origin fields record which it was. In a netlist the generator's value is
// the parameter nodlux_source, and the load is RLOADREF, provided it runs from the output node to
// ground.
TEST(NetlistImport, TerminationsFromOptionsNetlistOrDefaults) {
    const std::string deck = "Exported deck\n.param nodlux_source=75\nV1 1 0 AC 1\n"
                             "R1 1 2 1k\nRLOADREF 2 0 600\n.print ac v(2)\n";
    {
        SCOPED_TRACE("the netlist's own references");
        const NetlistImport imported = Import(deck);
        ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
        // RLOADREF has become the load reference and so must not show up as a component too, or
        // the output would be loaded twice.
        EXPECT_EQ(Records(imported.circuit), "R1 R 1000 1 2; out 2 of 2");
        EXPECT_EQ(imported.circuit.references.loadR, 600);
        EXPECT_EQ(imported.circuit.references.generatorR, 75);
        EXPECT_EQ(imported.loadOrigin, TerminationOrigin::Netlist);
        EXPECT_EQ(imported.sourceOrigin, TerminationOrigin::Netlist);
        EXPECT_EQ(imported.circuit.description, "Exported deck");
    }
    {
        SCOPED_TRACE("options win; RLOADREF is then a resistor");
        NetlistImportOptions options;
        options.loadR = 1e3;
        options.sourceR = 600;
        const NetlistImport imported = Import(deck, options);
        ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
        // With the load given as an option, RLOADREF is no longer needed as the reference, so it
        // stays in the circuit as an ordinary 600 ohm part under its name cut to five characters.
        EXPECT_EQ(Records(imported.circuit), "R1 R 1000 1 2; RLOAD R 600 2 0; out 2 of 2");
        EXPECT_EQ(imported.circuit.references.loadR, 1e3);
        EXPECT_EQ(imported.circuit.references.generatorR, 600);
        EXPECT_EQ(imported.loadOrigin, TerminationOrigin::Option);
    }
    {
        SCOPED_TRACE("defaults; RLOADREF elsewhere than at the output is a resistor");
        const NetlistImport imported =
            Import("t\nV1 1 0 AC 1\nR1 1 2 1k\nRLOADREF 1 0 50\n", OutputAt("2"));
        ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
        EXPECT_EQ(Records(imported.circuit), "R1 R 1000 1 2; RLOAD R 50 1 0; out 2 of 2");
        // RLOADREF sits at node 1 while the output is node 2, so its 50 ohms stay a component and
        // the load falls back to the largest value a record's number format holds.
        EXPECT_EQ(imported.circuit.references.loadR, kReal6Max);
        EXPECT_EQ(imported.circuit.references.generatorR, kDefaultSourceOhms);
        EXPECT_EQ(imported.loadOrigin, TerminationOrigin::Default);
    }
    {
        SCOPED_TRACE("the load reference names the output when nothing else does");
        const NetlistImport imported =
            Import("t\nV1 in 0 AC 1\nR1 in mid 1k\nR2 mid out 1k\nRLOADREF out 0 1k\n");
        ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
        // The deck has no .print line and no output option. Nodes in, mid and out are numbered 1,
        // 2 and 3 as they appear, and RLOADREF at out settles the output.
        EXPECT_EQ(imported.circuit.outputNode, 3);
        EXPECT_EQ(imported.circuit.references.loadR, 1e3);
    }
}

// A deck in the form this program exports: V1 at node 1, the model's shunts
// written out beside the inductor and the line, RLOADREF at the output.
constexpr char kOwnDeck[] = "NODLUX deck of an RL filter\n"
                            ".param nodlux_source=75\n"
                            "V1 1 0 AC 1\n"
                            "* R1\n"
                            "R1 1 3 1k ; tolerance 5 %\n"
                            "* L1\n"
                            "L1 3 2 10m ; tolerance 10 %\n"
                            "RP1 3 2 1e8\n"
                            "* T1\n"
                            "T1 2 0 4 0 Z0=50 TD=1n\n"
                            "RP2 4 2 1e8\n"
                            "* G1\n"
                            "G1 4 0 3 0 1m\n"
                            "C1 4 0 1n\n"
                            "RLOADREF 4 0 600\n"
                            ".control\nrun\nwrdata out.data vdb(4)\n.endc\n"
                            ".end\n";

// RLOADREF marks a deck as this program's own, and that changes the reading: numbered nodes keep
// their numbers, and the 1e8 ohm shunts RP1 and RP2 are dropped, since they were written out for
// the inductor and the line and do not belong to the circuit. The three imports vary the load
// reference to show which effects hang on it.
TEST(NetlistImport, ADeckOfThisProgramsGivesItsRecordsBack) {
    const NetlistImport imported = Import(kOwnDeck);
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    EXPECT_EQ(Records(imported.circuit),
              "R1 R 1000 1 3; L1 L 0.01 3 2; T1 T z0=50 cm=30 er=1 2 4; G1 G 0.001 3 0 -> 4 0; "
              "C1 C 1e-09 4 0; out 4 of 4");
    // Tolerances come from the comments behind the values, "; tolerance 5 %", so for these decks a
    // comment carries data. T1 has none and gets 0.
    EXPECT_EQ(imported.circuit.entry(1).tolerance(), 5);
    EXPECT_EQ(imported.circuit.entry(2).tolerance(), 10);
    EXPECT_EQ(imported.circuit.entry(3).tolerance(), 0);
    EXPECT_EQ(imported.circuit.references.loadR, 600);
    EXPECT_EQ(imported.circuit.references.generatorR, 75);
    // The .control block of such a deck raises no warning, though a block in another netlist is
    // listed as ignored.
    EXPECT_TRUE(imported.warnings.empty()) << Joined(imported.warnings);

    // With --load the load reference resistor is a component, and still marks
    // the deck as this program's.
    NetlistImportOptions load;
    load.loadR = 50;
    const NetlistImport loaded = Import(kOwnDeck, load);
    ASSERT_TRUE(loaded.imported()) << Joined(loaded.errors);
    EXPECT_EQ(Records(loaded.circuit),
              "R1 R 1000 1 3; L1 L 0.01 3 2; T1 T z0=50 cm=30 er=1 2 4; G1 G 0.001 3 0 -> 4 0; "
              "C1 C 1e-09 4 0; RLOAD R 600 4 0; out 4 of 4");

    // Without the load reference resistor it is any netlist: nodes numbered
    // as they appear, every resistor a component.
    std::string other = kOwnDeck;
    // Cutting out that one line switches the special reading off: node 3, the second to appear,
    // becomes 2, node 2 becomes 3, and both shunts stay as resistors.
    other.erase(other.find("RLOADREF"), std::string("RLOADREF 4 0 600\n").size());
    const NetlistImport plain = Import(other, OutputAt("4"));
    ASSERT_TRUE(plain.imported()) << Joined(plain.errors);
    EXPECT_EQ(Records(plain.circuit),
              "R1 R 1000 1 2; L1 L 0.01 2 3; RP1 R 1e+08 2 3; T1 T z0=50 cm=30 er=1 3 4; "
              "RP2 R 1e+08 4 3; G1 G 0.001 2 0 -> 4 0; C1 C 1e-09 4 0; out 4 of 4");
}

// The first deck is a chain of 101 resistors, R1 from 1 to 2 up to R101 from 101 to 102, and so
// has 102 nodes without ground. The second puts 501 resistors across the same two nodes, which
// breaks the component limit while the node count stays at 2.
TEST(NetlistImport, LimitsAreRefusedWithTheCounts) {
    std::string nodes = "t\nV1 1 0 AC 1\n";
    for (int i = 1; i <= 101; ++i)
        nodes += "R" + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i + 1) +
                 " 1k\n";
    EXPECT_EQ(Joined(Import(nodes, OutputAt("2")).errors),
              "102 nodes, more than the 100 a circuit holds\n");

    std::string components = "t\nV1 1 0 AC 1\n";
    for (int i = 1; i <= 501; ++i) components += "R" + std::to_string(i) + " 1 2 1k\n";
    EXPECT_EQ(Joined(Import(components, OutputAt("2")).errors),
              "501 components, more than the 500 a circuit holds\n");
    // The last line starts at R501, and erasing to the end leaves exactly 500 resistors, the
    // largest number that is accepted.
    components.erase(components.rfind("R501"));
    EXPECT_TRUE(Import(components, OutputAt("2")).imported());
}

// Each deck here grows out of hand along a different path: brackets, parameters that refer to
// parameters, the number of instances, the length of instance names, and the size of the copied
// text. Each has to end in a message instead of exhausting the stack or memory.
TEST(NetlistImport, RunawayNestingIsRefusedNotFollowed) {
    const std::string head = "t\nV1 1 0 AC 1\nR9 2 0 1k\n";
    const std::string deep = std::string(200, '(') + "1k" + std::string(200, ')');
    // The quoted value is cut to 60 characters, which are the opening brace and 59 of the 200
    // brackets.
    EXPECT_EQ(Joined(Import(head + "R1 1 2 {" + deep + "}\n", OutputAt("2")).errors),
              "line 4: R1: value {" + deep.substr(0, 59) + "...: the expression nests too deep\n");

    std::string chain = head + ".param p0=1k\n";
    // None of these parameters nests anything in its own text; p150 leads to p149 and so on down
    // to p0. The depth therefore has to be counted across lookups and not only inside one
    // expression.
    for (int i = 1; i <= 150; ++i)
        chain += ".param p" + std::to_string(i) + "={p" + std::to_string(i - 1) + "}\n";
    const NetlistImport chained = Import(chain + "R1 1 2 {p150}\n", OutputAt("2"));
    // Fatal, because the next check reads the first error. Only the end of the message is
    // compared, which leaves open how it names the value.
    ASSERT_EQ(chained.errors.size(), 1u) << Joined(chained.errors);
    EXPECT_TRUE(chained.errors[0].ends_with(": the expression nests too deep"))
        << chained.errors[0];

    // Each level holds the one below twice: 2^15 resistors.
    std::string tree = head + ".subckt s0 a b\nR1 a b 1k\n.ends\n";
    // s15 would expand to 2^15 = 32768 resistors, past the limit of 20000.
    for (int i = 1; i <= 15; ++i)
        tree += ".subckt s" + std::to_string(i) + " a b\nX1 a b s" + std::to_string(i - 1) +
                "\nX2 a b s" + std::to_string(i - 1) + "\n.ends\n";
    const NetlistImport expanded = Import(tree + "X1 1 2 s15\n", OutputAt("2"));
    const std::string errors = Joined(expanded.errors);
    const std::string stopped = ": the subcircuits expand to more than 20000 elements\n";
    EXPECT_NE(errors.find(stopped), std::string::npos) << errors.substr(0, 500);
    // The first and the last occurrence are at the same place, so the message was given once
    // although many instances were still to be expanded.
    EXPECT_EQ(errors.find(stopped), errors.rfind(stopped));

    // Instance names that make paths too long to be node names.
    const std::string name = "X" + std::string(100, 'N');
    EXPECT_EQ(
        Joined(Import(head + ".subckt a p\nR1 p 0 1k\n.ends\n.subckt b p\n" + name +
                          " p a\n.ends\n.subckt c p\n" + name + " p b\n.ends\n" + name + " 2 c\n",
                      OutputAt("2"))
                   .errors),
        "line 8: " + name.substr(0, 60) + "... in " + name.substr(0, 60) +
            "...: the path of its instances is longer than 256 characters\n");

    // Fewer elements, but long ones: 2^10 copies of 1.2 KB.
    std::string wide = head + ".subckt s0 a b\nR1 a b {1";
    // The expression has 1 + 600 * 2 characters and its braces, about 1.2 KB. 1024 copies pass 1
    // MB with far fewer than 20000 elements, so this limit has to work apart from the element
    // count.
    for (int i = 0; i < 600; ++i) wide += "+1";
    wide += "}\n.ends\n";
    for (int i = 1; i <= 10; ++i)
        wide += ".subckt s" + std::to_string(i) + " a b\nX1 a b s" + std::to_string(i - 1) +
                "\nX2 a b s" + std::to_string(i - 1) + "\n.ends\n";
    const NetlistImport widened = Import(wide + "X1 1 2 s10\n", OutputAt("2"));
    ASSERT_FALSE(widened.errors.empty());
    EXPECT_EQ(widened.errors[0], "line 5: the subcircuits expand to more than 1 MB of statements");
}

// A loop is reported at the .include that closes it, and the message names the files it runs
// through. Files are told apart by what the path leads to and not by its spelling: ../b.sp seen
// from sub/c.sp is b.sp again. In that case the loop starts at b.sp, so a.sp, which only leads
// into it, is not named.
TEST(NetlistImport, AnIncludeLoopIsNamedOnceAndAFileIncludedTwiceIsReadOnce) {
    const std::string circuit = "V1 1 0 AC 1\nR1 1 2 1k\n.print ac v(2)\n";
    const struct {
        const char* what;
        std::map<std::string, std::string> files; // a.sp is the netlist
        const char* errors;
    } loops[] = {
        {"a file that includes itself, three times",
         {{"a.sp", "t\n.include a.sp\n.include a.sp\n.include a.sp\n" + circuit}},
         "line 2: .include a.sp: a.sp includes itself\n"},
        {"through another file",
         {{"a.sp", "t\n.include b.sp\n" + circuit}, {"b.sp", "* b\n.include a.sp\n"}},
         "line 2 of b.sp: .include a.sp: a.sp includes itself through b.sp\n"},
        {"through two, the loop closed by another spelling of the path",
         {{"a.sp", "t\n.include b.sp\n" + circuit},
          {"b.sp", ".include sub/c.sp\n"},
          {"sub/c.sp", ".include ../b.sp\n"}},
         "line 1 of sub/c.sp: .include ../b.sp: b.sp includes itself through sub/c.sp\n"},
        {"three deep",
         {{"a.sp", "t\n.include b.sp\n" + circuit},
          {"b.sp", ".include c.sp\n"},
          {"c.sp", ".include d.sp\n"},
          {"d.sp", ".include a.sp\n"}},
         "line 1 of d.sp: .include a.sp: a.sp includes itself through b.sp, c.sp and d.sp\n"},
    };
    for (const auto& c : loops) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) {
            std::filesystem::create_directories((dir / name).parent_path());
            WriteBytes(dir / name, bytes);
        }
        // ImportNetlist is used and not the helper above, because a.sp has to exist on disk for an
        // include to lead back to it.
        EXPECT_EQ(Joined(ImportNetlist(dir / "a.sp", {}).errors), c.errors);
    }

    // The library by three paths, a link among them: read once, its
    // subcircuit defined once.
    TempDir dir;
    // The directory stays empty; it has to exist for the path sub/../lib.sp to resolve.
    std::filesystem::create_directories(dir / "sub");
    WriteBytes(dir / "lib.sp", ".param rv=1k\n.subckt half a b\nR1 a b {rv}\n.ends\n");
    std::filesystem::create_symlink(dir / "lib.sp", dir / "link.sp");
    // If the library were taken in three times, half would be defined three times over.
    WriteBytes(dir / "a.sp", "t\n.include lib.sp\n.include sub/../lib.sp\n.include link.sp\n"
                             "V1 1 0 AC 1\nX1 1 2 half\nR2 2 0 1k\n.print ac v(2)\n");
    const NetlistImport imported = ImportNetlist(dir / "a.sp", {});
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    EXPECT_EQ(Records(imported.circuit), "R1 R 1000 1 2; R2 R 1000 2 0; out 2 of 2");
    // The list starts with the netlist and holds the library once, under the spelling of its first
    // include; the link adds no entry.
    const std::vector<std::filesystem::path> files = {dir / "a.sp", dir / "lib.sp"};
    EXPECT_EQ(imported.files, files);
}

// The limits hold for the netlist and its includes as a sum, counted while reading, and the
// message falls on the line that goes past them. The same file included again counts again: twice
// 9 MB is 18, over 16, and twice 120000 statements is 240000, over 200000.
TEST(NetlistImport, TheFilesTogetherAreLimitedAsTheyAreRead) {
    // Comment lines of 101 bytes fill the size without adding statements, so the size limit is
    // reached first. The .param lines do the opposite: 120000 of them take little more than 1 MB.
    const std::string comments = [] {
        std::string text;
        while (text.size() < 9 * 1024 * 1024) text += "* " + std::string(98, 'x') + "\n";
        return text;
    }();
    const std::string params = [] {
        std::string text;
        for (int i = 0; i < 120000; ++i) text += ".param p=1\n";
        return text;
    }();
    const std::string tooLarge =
        ": the netlist and the files it includes are larger than 16 MB together\n";
    const std::string tooMany =
        ": the netlist and the files it includes hold more than 200000 statements\n";
    const struct {
        const char* what;
        std::string netlist;
        std::map<std::string, std::string> files;
        std::string errors;
    } cases[] = {
        {"two files of 9 MB",
         "t\n.include a.lib\n.include b.lib\nV1 1 0 AC 1\n",
         {{"a.lib", comments}, {"b.lib", comments}},
         "line 3: .include b.lib" + tooLarge},
        {"one file of 9 MB twice",
         "t\n.include a.lib\n.include a.lib\n",
         {{"a.lib", comments}},
         "line 3: .include a.lib" + tooLarge},
        {"one file of 120000 statements twice",
         "t\n.include a.lib\n.include a.lib\n",
         {{"a.lib", params}},
         "line 3: .include a.lib" + tooMany},
        {"120000 statements in two files",
         "t\n.include a.lib\n" + params,
         {{"a.lib", params}},
         "line 80003" + tooMany},
        {"a statement of 10001 words",
         [] {
             std::string text = "t\n.param";
             for (int i = 0; i < 10000; ++i) text += " a=1";
             return text + "\n";
         }(),
         {},
         "line 2: more than 10000 words in one statement\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole error text is compared, so the limit has to be the only complaint. Most of
        // these decks have no source or output, and those faults must not be added once reading
        // has stopped.
        EXPECT_EQ(Joined(Import(c.netlist, {}, c.files).errors), c.errors);
    }
}

// Messages are merged by the statement they come from. An instance path shared by all the copies
// is kept, so the text says "1024 instances of X1"; with no shared path the count stands alone.
TEST(NetlistImport, AMessageOfManyInstancesIsGivenOnceWithTheirCount) {
    // 1024 instances of s0, each with a dot-command and an element that has
    // no kind here.
    std::string tree = "t\nV1 1 0 AC 1\nR9 1 2 1k\n"
                       ".subckt s0 a b\n.tran 1n 1u\nZ1 a b 0 zmod\nR1 a b 1k\n.ends\n";
    for (int i = 1; i <= 10; ++i)
        tree += ".subckt s" + std::to_string(i) + " a b\nX1 a b s" + std::to_string(i - 1) +
                "\nX2 a b s" + std::to_string(i - 1) + "\n.ends\n";
    NetlistImportOptions options = OutputAt("2");
    const NetlistImport flood = Import(tree + "X1 1 2 s10\n", options);
    // The 1025 components are the 1024 copies of R1 and the outer R9; the refused Z1 copies are
    // not counted. The .tran warning is given once and without a count of instances.
    EXPECT_EQ(Joined(flood.errors),
              "line 6: Z1 in 1024 instances of X1: a MESFET with a model, a nonlinear device: no "
              "kind here takes it\n"
              "1025 components, more than the 500 a circuit holds\n");
    EXPECT_EQ(Joined(flood.warnings), "line 5: .tran ignored: it is inside a subcircuit\n");
    // This counts the elements as written, not their copies: Z1 is one line of the netlist.
    EXPECT_EQ(flood.unsupportedCount, 1u);
    options.skipUnsupported = true;
    EXPECT_EQ(Joined(Import(tree + "X1 1 2 s10\n", options).warnings),
              "line 5: .tran ignored: it is inside a subcircuit\n"
              "line 6: Z1 in 1024 instances of X1: left out: a MESFET with a model, a nonlinear "
              "device: no kind here takes it\n");

    // Instances that share no path, each with a reason of its own: the first
    // reason is kept.
    const NetlistImport apart = Import("t\n.subckt s a b r=1\nR1 a b {r}\n.ends\nV1 1 0 AC 1\n"
                                       "X1 1 2 s r=0\nX2 1 2 s r=-1\nX3 1 2 s\nR2 2 0 1k\n",
                                       OutputAt("2"));
    EXPECT_EQ(Joined(apart.errors),
              "line 3: R1 in 2 instances: value 0 is not above 0, as a circuit's values are\n");

    // Beyond 50 errors only the count.
    std::string many = "t\nV1 1 0 AC 1\nR1 1 2 1k\n";
    for (int i = 1; i <= 60; ++i) many += "Z" + std::to_string(i) + " 1 2 0 zmod\n";
    const NetlistImport counted = Import(many, OutputAt("2"));
    ASSERT_EQ(counted.errors.size(), 50u);
    EXPECT_EQ(counted.errors.back(),
              "line 53: Z50: a MESFET with a model, a nonlinear device: no kind here takes it");
    // The ten not listed still count in errorCount, 50 + 10, and in unsupportedCount, so a caller
    // has to take the total from there and not from the size of the list.
    EXPECT_EQ(counted.errorsLeftOff, 10u);
    EXPECT_EQ(counted.errorCount(), 60u);
    EXPECT_EQ(counted.unsupportedCount, 60u);
}

TEST(NetlistImport, InputIsQuotedShortAndPrintableAndAFileNotANetlistNotAtAll) {
    // Together with the leading 1r this makes the 60 characters that are kept.
    const std::string r58(58, '7');
    const std::string head = "t\nV1 1 0 AC 1\nR9 1 2 1k\n";
    const struct {
        const char* what;
        std::string netlist;
        std::map<std::string, std::string> files;
        std::string errors;
    } cases[] = {
        {"a long value, twice in its message",
         head + "R1 1 2 1r" + std::string(100000, '7') + "\n",
         {},
         "line 4: R1: value 1r" + r58 + "...: '1r" + r58 + "...' is not a number\n"},
        {"a long name",
         head + "R" + std::string(1000, 'N') + " 1 2 0\n",
         {},
         "line 4: R" + std::string(59, 'N') +
             "...: value 0 is not above 0, as a circuit's "
             "values are\n"},
        {"escape sequences and other controls",
         head + "R\x1b[31mX\x07 1 2 1\x1b[2J\n",
         {},
         "line 4: R?[31MX?: value 1?[2j: '?[2j' is not read\n"},
        {"a UTF-8 name cut between characters",
         head + "R" + std::string(30, 'x') + "\xc3\xa4" + std::string(40, 'y') + " 1 2 0\n",
         {},
         "line 4: R" + std::string(30, 'X') + "\xc3\xa4" + std::string(28, 'Y') +
             "...: value 0 is not above 0, as a circuit's values are\n"},
        {"a file that is not a netlist",
         "t\n.include shadow\n" + head,
         {{"shadow", "root:$6$salt$secrethash:19000:0:99999:7:::\nR1 1 2 leak\n"}},
         "line 2: .include shadow: not a netlist: its line 1 is neither an element nor a "
         "dot-command\n"},
        {"a file with a NUL byte",
         "t\n.include data.bin\n" + head,
         {{"data.bin", std::string("R1 1 2 1k\nR2 1 2 leak") + '\0' + "\n"}},
         "line 2: .include data.bin: not a netlist: its line 2 holds a NUL byte\n"},
        {"a netlist that is not one",
         "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/:/bin/sh\n",
         {},
         "deck.cir: not a netlist: its line 2 is neither an element nor a dot-command\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact comparison also proves that nothing follows the refusal: the second line of the
        // file called shadow would read as a resistor, yet it leaves no message.
        EXPECT_EQ(Joined(Import(c.netlist, OutputAt("2"), c.files).errors), c.errors);
    }
}

// The system's reason for a failed read differs between platforms, so those messages are checked
// for the file's name and, for an include, for how they begin.
TEST(NetlistImport, ReadsAFileAndNamesOneThatCannotBeRead) {
    TempDir dir;
    WriteBytes(dir / "amp.net", "Amp\nV1 1 0 AC 1\nR1 1 2 1k\n.print ac v(2)\n");
    const NetlistImport imported = ImportNetlist(dir / "amp.net", {});
    ASSERT_TRUE(imported.imported()) << Joined(imported.errors);
    EXPECT_EQ(imported.circuit.description, "Amp");
    const NetlistImport missing = ImportNetlist(dir / "none.net", {});
    // Fatal, because the check below reads the first error.
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].find("none.net"), std::string::npos) << missing.errors[0];
    WriteBytes(dir / "inc.net", "Amp\n.include gone.lib\nV1 1 0 AC 1\nR1 1 2 1k\n.print ac v(2)\n");
    const NetlistImport included = ImportNetlist(dir / "inc.net", {});
    ASSERT_EQ(included.errors.size(), 1u);
    EXPECT_TRUE(included.errors[0].starts_with("line 2: .include gone.lib: "))
        << included.errors[0];
    // The name in the quoted .include starts at position 17, so a search from 20 on passes over it
    // and finds the name only if the reason repeats it.
    EXPECT_NE(included.errors[0].find("gone.lib", 20), std::string::npos) << included.errors[0];
}

} // namespace
} // namespace nodlux
