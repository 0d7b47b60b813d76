/*
 * Writes a circuit's header and then its table entries as text into a TextSink. WriteEntry handles
 * one entry: it finds the row of kKindLines for the entry's kind and calls that row's two
 * functions, values first and then nodes. Both write to the sink and return a number, which
 * ListCircuit adds to a running count that decides when to ask the sink for a page pause. The
 * value function leaves its last line open so that WriteEntry can still put the tolerance on it.
 */
#include "output/circuit_listing.h"

#include "model/eng_value.h"
#include "model/printable_text.h"
#include "output/number_format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace nodlux {

namespace {

// Lines counted since the last pause, at which the listing breaks a page. The
// count steers the pauses only; it is not the number of lines written.
constexpr int kPageLines = 20;

std::string Node(std::int16_t n) {
    return std::to_string(n);
}
// Labels such as "To node" carry no space of their own and rely on this padding: node 7 comes out
// as "  7".
std::string Node3(std::int16_t n) {
    return Whole(n, 3);
}

// The lines of a kind: its value lines, the last one without its line end,
// and its node lines; each returns what it adds to the line count.
struct KindLines {
    ComponentKind kind;
    // Must leave the sink in the middle of a line; WriteEntry adds the tolerance and the line end.
    int (*values)(const ComponentRecord& r, TextSink& out);
    // Must end its last line, since the next entry begins with a bare line end that is meant to
    // give an empty line.
    int (*nodes)(const ComponentRecord& r, TextSink& out);
};

// Writes one line but returns 3, so a resistor adds 2 + 0 + 3 = 5 to the page count.
int FromToNodes(const ComponentRecord& r, TextSink& out) {
    out.line("From node " + Node3(r.fromNode()) + "  " + "To node" + Node3(r.toNode()) + "  ");
    return 3;
}

// Rows are found by kind, so their order is free. The lambdas capture nothing, which lets them
// convert to the plain function pointers of KindLines. A new kind needs a row here, or LinesOf
// hands it kOtherKind.
constexpr KindLines kKindLines[] = {
    {ComponentKind::Resistor,
     [](const ComponentRecord& r, TextSink& out) {
         out.write("RESISTOR " + FormatEngValue(r.value()) + " ohms");
         return 0;
     },
     FromToNodes},
    {ComponentKind::Capacitor,
     [](const ComponentRecord& r, TextSink& out) {
         out.write("CAPACITOR " + FormatEngValue(r.value()) + "F");
         return 0;
     },
     FromToNodes},
    {ComponentKind::Inductor,
     [](const ComponentRecord& r, TextSink& out) {
         out.write("INDUCTOR " + FormatEngValue(r.value()) + "H");
         return 0;
     },
     FromToNodes},
    {ComponentKind::CurrentSource,
     [](const ComponentRecord& r, TextSink& out) {
         out.write("SOURCE " + FormatEngValue(r.current()) + "A");
         return 0;
     },
     [](const ComponentRecord& r, TextSink& out) {
         const int added = FromToNodes(r, out);
         out.line("+ Control Node" + Node3(r.controlPlusNode()));
         out.line("- Control Node" + Node3(r.controlMinusNode()));
         return added + 2;
     }},
    {ComponentKind::Transistor,
     [](const ComponentRecord& r, TextSink& out) {
         out.line("TRANSISTOR " + PrintableText(r.device()) + " ");
         // hoe is held in siemens and shown in microsiemens: 2.5e-5 becomes 25.0.
         out.write("hie =" + FormatEngValue(r.hie()) + " ohms" + "hfe =" + Fixed(r.hfe(), 6, 1) +
                   " hoe =" + Fixed(r.hoe() * 1000000, 6, 1) + " uS" +
                   " fT =" + FrequencyText(r.omegaT()));
         return 3;
     },
     [](const ComponentRecord& r, TextSink& out) {
         out.line("Base node " + Node(r.baseNode()) + "  " + "Emitter node " +
                  Node(r.emitterNode()) + "  " + "Collector node " + Node(r.collectorNode()) +
                  "  ");
         return 4;
     }},
    {ComponentKind::Opamp,
     [](const ComponentRecord& r, TextSink& out) {
         out.line("OPAMP " + PrintableText(r.device()));
         out.line("Rin =" + FormatEngValue(r.rin()) + " ohms" +
                  " Rout =" + FormatEngValue(r.rout()) + " ohms");
         // The gain is held as a plain ratio and shown in decibels: 100000 gives 20 * 5 = 100 dB.
         out.write("Gain bandwidth =" + FrequencyText(r.omegaGbw()) +
                   " Open loop gain =" + Fixed(20 * std::log10(r.openLoopGain()), 4, 0) + " dB");
         return 2;
     },
     [](const ComponentRecord& r, TextSink& out) {
         out.line("Non inverting node " + Node(r.nonInvertingNode()) + " " + "  Inverting node " +
                  Node(r.invertingNode()) + "  " + "  Output node " + Node(r.opampOutputNode()) +
                  " ");
         return 4;
     }},
    {ComponentKind::Transformer,
     [](const ComponentRecord& r, TextSink& out) {
         out.write("TRANSFORMER Turns ratio 1 :: " + Fixed(r.turnsRatio(), 5, 2) + " ");
         return 0;
     },
     [](const ComponentRecord& r, TextSink& out) {
         out.line("Primary from node   " + Node(r.primaryFromNode()) + "  " + "to node " +
                  Node(r.primaryToNode()) + "  ");
         out.line("Secondary from node " + Node(r.secondaryFromNode()) + "  " + "to node " +
                  Node(r.secondaryToNode()) + "  ");
         return 5;
     }},
    {ComponentKind::Fet,
     [](const ComponentRecord& r, TextSink& out) {
         out.line("FET " + PrintableText(r.device()));
         // gm is held in siemens, so 0.005 shows as 5.0 mmho.
         out.write("Gfs =" + Fixed(r.gm() * 1000, 6, 1) + " mmho" + " Cgs =" +
                   FormatEngValue(r.cgs()) + "F" + " Cgd =" + FormatEngValue(r.cgd()) + "F");
         return 2;
     },
     [](const ComponentRecord& r, TextSink& out) {
         out.line("Gate node " + Node(r.gateNode()) + "  " + "Source node " + Node(r.sourceNode()) +
                  "  " + "Drain node " + Node(r.drainNode()) + "  ");
         return 4;
     }},
    {ComponentKind::TransmissionLine,
     [](const ComponentRecord& r, TextSink& out) {
         out.write("TRANSMISSION LINE  Zo =  " + Fixed(r.z0(), 5, 2) + " ohms  " + "Line length= " +
                   Fixed(r.length(), 5, 2) + " cm " + "Er= " + Fixed(r.er(), 5, 2));
         return 1;
     },
     [](const ComponentRecord& r, TextSink& out) {
         out.line("From" + Node3(r.fromNode()) + "  To" + Node3(r.toNode()));
         return 1;
     }},
};

// A kind without lines of its own (an empty slot or an unknown kind) lists
// no values and the nodes of a resistor.
constexpr KindLines kOtherKind{ComponentKind::EmptySlot,
                               [](const ComponentRecord&, TextSink&) { return 0; }, FromToNodes};

// The reference returned is to kKindLines or kOtherKind, which live as long as the program, so a
// caller may keep it.
const KindLines& LinesOf(ComponentKind kind) {
    for (const KindLines& lines : kKindLines)
        if (lines.kind == kind) return lines;
    return kOtherKind;
}

// Writes entry i and returns what it adds to the line count.
int WriteEntry(const Circuit& circuit, int i, TextSink& out) {
    const ComponentRecord& r = circuit.entry(i);
    out.endLine();
    // A deleted entry keeps its number and its place in the listing, but its kind and values are
    // not read.
    if (r.deleted() != 0) {
        out.line("Component " + std::to_string(i) + " has been deleted");
        return 2;
    }
    out.line("Component " + Whole(i, 3) + " ...... " + PrintableText(r.name()));
    const KindLines& lines = LinesOf(r.kind());
    int added = 2 + lines.values(r, out);
    if (circuit.settings.toleranceEntries) out.write(" " + Fixed(r.tolerance(), 7, 2) + " %");
    // Ends the line that the value function left open. For a kind without value lines this gives
    // an empty line, or one with the tolerance alone.
    out.endLine();
    added += lines.nodes(r, out);
    return added;
}

} // namespace

void ListCircuit(const Circuit& circuit, TextSink& sink) {
    if (circuit.nodeCount == 0) return;
    int lineCount = 1;
    // The count goes back to 1 only when pausePage reports a real wait; otherwise it stays at the
    // limit or above and the next call asks again. With resistors, which add 5, it runs from 4
    // after the header to 9, 14, 19 and 24, so the first pause is asked for after the fourth.
    const auto pauseWhenFull = [&] {
        if (lineCount >= kPageLines && sink.pausePage()) lineCount = 1;
    };

    // The description heads every page of the listing on the screen.
    sink.beginSection({PrintableText(circuit.description)});
    sink.line("No. of Nodes " + Whole(circuit.nodeCount, 3));
    sink.line("No of Components " + Whole(circuit.componentCount, 3));
    sink.line("Output Node " + Whole(circuit.outputNode, 3));
    lineCount += 3;

    // Entries are numbered from 1. The cap keeps a component count larger than the table from
    // indexing past its end.
    const int count = std::min<int>(circuit.componentCount, kMaxComponents);
    for (int i = 1; i <= count && !sink.stopped(); ++i) {
        pauseWhenFull();
        lineCount += WriteEntry(circuit, i, sink);
        pauseWhenFull();
    }
}

} // namespace nodlux
