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
std::string Node3(std::int16_t n) {
    return Whole(n, 3);
}

// The value lines of a live entry, the last one without its line end, and
// what they add to the line count.
int WriteValues(const ComponentRecord& r, TextSink& out) {
    switch (r.kind()) {
    case ComponentKind::Resistor:
        out.write("RESISTOR " + FormatEngValue(r.value()) + " ohms");
        return 0;
    case ComponentKind::Capacitor:
        out.write("CAPACITOR " + FormatEngValue(r.value()) + "F");
        return 0;
    case ComponentKind::Inductor:
        out.write("INDUCTOR " + FormatEngValue(r.value()) + "H");
        return 0;
    case ComponentKind::CurrentSource:
        out.write("SOURCE " + FormatEngValue(r.current()) + "A");
        return 0;
    case ComponentKind::Transistor:
        out.line("TRANSISTOR " + PrintableText(r.device()) + " ");
        out.write("hie =" + FormatEngValue(r.hie()) + " ohms" + "hfe =" + Fixed(r.hfe(), 6, 1) +
                  " hoe =" + Fixed(r.hoe() * 1000000, 6, 1) + " uS" +
                  " fT =" + FrequencyText(r.omegaT()));
        return 3;
    case ComponentKind::Fet:
        out.line("FET " + PrintableText(r.device()));
        out.write("Gfs =" + Fixed(r.gm() * 1000, 6, 1) + " mmho" + " Cgs =" +
                  FormatEngValue(r.cgs()) + "F" + " Cgd =" + FormatEngValue(r.cgd()) + "F");
        return 2;
    case ComponentKind::Transformer:
        out.write("TRANSFORMER Turns ratio 1 :: " + Fixed(r.turnsRatio(), 5, 2) + " ");
        return 0;
    case ComponentKind::TransmissionLine:
        out.write("TRANSMISSION LINE  Zo =  " + Fixed(r.z0(), 5, 2) + " ohms  " + "Line length= " +
                  Fixed(r.length(), 5, 2) + " cm " + "Er= " + Fixed(r.er(), 5, 2));
        return 1;
    case ComponentKind::Opamp:
        out.line("OPAMP " + PrintableText(r.device()));
        out.line("Rin =" + FormatEngValue(r.rin()) + " ohms" +
                 " Rout =" + FormatEngValue(r.rout()) + " ohms");
        out.write("Gain bandwidth =" + FrequencyText(r.omegaGbw()) +
                  " Open loop gain =" + Fixed(20 * std::log10(r.openLoopGain()), 4, 0) + " dB");
        return 2;
    default:
        return 0;
    }
}

// The node lines of a live entry and what they add to the line count.
int WriteNodes(const ComponentRecord& r, TextSink& out) {
    switch (r.kind()) {
    case ComponentKind::Transistor:
        out.line("Base node " + Node(r.baseNode()) + "  " + "Emitter node " +
                 Node(r.emitterNode()) + "  " + "Collector node " + Node(r.collectorNode()) + "  ");
        return 4;
    case ComponentKind::Fet:
        out.line("Gate node " + Node(r.gateNode()) + "  " + "Source node " + Node(r.sourceNode()) +
                 "  " + "Drain node " + Node(r.drainNode()) + "  ");
        return 4;
    case ComponentKind::Opamp:
        out.line("Non inverting node " + Node(r.nonInvertingNode()) + " " + "  Inverting node " +
                 Node(r.invertingNode()) + "  " + "  Output node " + Node(r.opampOutputNode()) +
                 " ");
        return 4;
    case ComponentKind::TransmissionLine:
        out.line("From" + Node3(r.fromNode()) + "  To" + Node3(r.toNode()));
        return 1;
    case ComponentKind::Transformer:
        out.line("Primary from node   " + Node(r.primaryFromNode()) + "  " + "to node " +
                 Node(r.primaryToNode()) + "  ");
        out.line("Secondary from node " + Node(r.secondaryFromNode()) + "  " + "to node " +
                 Node(r.secondaryToNode()) + "  ");
        return 5;
    default:
        break;
    }
    out.line("From node " + Node3(r.fromNode()) + "  " + "To node" + Node3(r.toNode()) + "  ");
    if (r.kind() != ComponentKind::CurrentSource) return 3;
    out.line("+ Control Node" + Node3(r.controlPlusNode()));
    out.line("- Control Node" + Node3(r.controlMinusNode()));
    return 3 + 2;
}

// Writes entry i and returns what it adds to the line count.
int WriteEntry(const Circuit& circuit, int i, TextSink& out) {
    const ComponentRecord& r = circuit.entry(i);
    out.endLine();
    if (r.deleted() != 0) {
        out.line("Component " + std::to_string(i) + " has been deleted");
        return 2;
    }
    out.line("Component " + Whole(i, 3) + " ...... " + PrintableText(r.name()));
    int added = 2 + WriteValues(r, out);
    if (circuit.settings.toleranceEntries) out.write(" " + Fixed(r.tolerance(), 7, 2) + " %");
    out.endLine();
    added += WriteNodes(r, out);
    return added;
}

} // namespace

void ListCircuit(const Circuit& circuit, TextSink& sink) {
    if (circuit.nodeCount == 0) return;
    int lineCount = 1;
    const auto pauseWhenFull = [&] {
        if (lineCount >= kPageLines && sink.pausePage()) lineCount = 1;
    };

    sink.line(PrintableText(circuit.description));
    sink.line("No. of Nodes " + Whole(circuit.nodeCount, 3));
    sink.line("No of Components " + Whole(circuit.componentCount, 3));
    sink.line("Output Node " + Whole(circuit.outputNode, 3));
    lineCount += 3;

    const int count = std::min<int>(circuit.componentCount, kMaxComponents);
    for (int i = 1; i <= count; ++i) {
        pauseWhenFull();
        lineCount += WriteEntry(circuit, i, sink);
        pauseWhenFull();
    }
}

} // namespace nodlux
