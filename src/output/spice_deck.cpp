/*
 * Writes a circuit as an ngspice deck whose control block runs the sweep point by point and prints
 * a table of the results. DeckBuilder turns the components into netlist lines, plus alter commands
 * for gains that depend on frequency, and DeckShape carries the values that several sections need.
 * The sections go out in a fixed order, netlist, input, runs and table, because the runs alter and
 * measure elements defined above them and the table reads vectors that the runs filled.
 */
#include "output/spice_deck.h"

#include "analysis/analysis_run.h"
#include "analysis/kind_stamps.h"
#include "model/kind_constants.h"
#include "model/real6.h"
#include "output/number_format.h"
#include "text/letter_case.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace nodlux {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A computed value: the shortest text that reads back as the double.
std::string Number(double value) {
    return ShortestText(value);
}

// A field of a record: the shortest text that a record stores as the same
// Real6, so 100n reads as 1e-07 rather than 1.0000000000005664e-07.
std::string FieldText(double value) {
    // Without a Real6 form there is nothing to compare a shorter text with, so the double is
    // written in full.
    const std::optional<double> stored = RoundToReal6(value);
    if (!stored) return Number(value);
    // Tries one significant digit, then two, and stops at the first text that rounds to the same
    // Real6. For 100n the first pass gives "1e-07", which already matches. Seventeen digits
    // reproduce any finite double, so the search has an end.
    for (int digits = 1; digits <= 17; ++digits) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        const double shorter = std::strtod(buffer, nullptr);
        if (RoundToReal6(shorter) == stored) return Number(shorter);
    }
    return Number(value);
}

std::string Node(int node) {
    return std::to_string(node);
}

// Decks are ASCII: anything else in a name or description becomes "?".
std::string AsciiText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The test is on the unsigned byte, so a character outside ASCII gives one "?" for each of
        // its bytes. Control characters, line breaks among them, are replaced too, which keeps the
        // text on one line of the deck.
        out += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return out;
}

// Element and node names: SPICE takes them without regard to case, and some
// characters end a name or start a comment, so a component's name is kept to
// letters, digits and "_", and made unique.
class Names {
  public:
    // The name wanted, or, when it is taken, the name with "_" and the
    // component's number after it.
    std::string claim(const std::string& wanted, int number) {
        // Upper case makes "r1" and "R1" the same name, as SPICE sees them. Each insert that fails
        // adds the suffix again: if R1 and R1_7 are taken, component 7 gets R1_7_7. The name
        // returned is reserved, so asking twice for one element gives two different names; callers
        // keep the result when they need it again.
        std::string name = Upper(wanted);
        while (!used_.insert(name).second) name += "_" + std::to_string(number);
        return name;
    }

  private:
    std::set<std::string> used_;
};

// What a component is called in the deck: its name, kept to the characters a
// SPICE name may hold; "N" and its number when it has none.
std::string Token(const ComponentRecord& record, int number) {
    std::string token;
    // The cast matters because isalnum is undefined for a negative char. A name "R.1" becomes
    // "R_1", which may equal another component's token; claim then tells the elements apart.
    for (const char c : record.name())
        token += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    // The result is never empty, which MainName relies on when it looks at the first character.
    return token.empty() ? "N" + std::to_string(number) : token;
}

// The element of a component's main part: its name when that starts with the
// element's letter already (R1, G1, T1), else the letter before it.
std::string MainName(char letter, const std::string& token) {
    // For a resistor, "R1" stays "R1" and "LOAD" becomes "RLOAD", since SPICE reads the type of an
    // element from its first letter.
    return UpperAscii(token.front()) == letter ? token : std::string(1, letter) + token;
}

// A line of the netlist with the component's tolerance as a comment.
std::string WithTolerance(std::string line, const ComponentRecord& record) {
    // In ngspice ";" starts a comment at the end of a line, so the tolerance informs the reader
    // and has no effect on the simulation. This text must stay last on the line.
    if (record.tolerance() != 0) line += " ; tolerance " + FieldText(record.tolerance()) + " %";
    return line;
}

// The frequencies of the sweep's points, in Hz, as RunAnalysis steps them.
std::vector<double> PointOmegas(const SweepSettings& sweep, SweepKind kind) {
    const SweepPlan plan = PlanSweep(sweep, kind);
    // The values are angular frequencies in rad/s; ShapeOf divides them by two pi for the deck.
    // Both ends count, so a stepCount of 10 gives 11 points.
    std::vector<double> omegas;
    double omega = plan.startOmega;
    for (int step = 0; step <= sweep.stepCount; ++step) {
        omegas.push_back(omega);
        // One formula serves even and proportional spacing: a multiplier of 1 leaves a constant
        // difference, an addend of 0 a constant ratio. Each point builds on the one before, so
        // rounding accumulates along the sweep.
        omega = omega * plan.multiplier + plan.addend;
    }
    return omegas;
}

// The deck as it is built: the netlist's blocks and the alter lines that
// each point runs first.
struct Deck {
    // Finished lines, comments and blank separators included, in the order they are written.
    std::vector<std::string> netlist;
    std::vector<std::string> alters; // before the runs of a point
};

// Translates the components one after another into a Deck. The names claimed so far are kept
// across components, so an element of a later one cannot take a name already used. It keeps a
// reference to the circuit, which must outlive it.
class DeckBuilder {
  public:
    DeckBuilder(const Circuit& circuit, DeviceModels models)
        : circuit_(circuit), singlePole_(models == DeviceModels::SinglePole) {}

    // Component numbers start at 1 and are not closed up: a deleted entry leaves a comment in its
    // place, so the numbers in the deck match those of the circuit. The deck is moved out at the
    // end, so a builder is good for one call.
    Deck build() {
        for (int i = 1; i <= circuit_.componentCount; ++i) {
            const ComponentRecord& record = circuit_.entry(i);
            if (record.deleted() != 0) {
                deck_.netlist.push_back("* " + std::to_string(i) + ": deleted");
                deck_.netlist.push_back("");
                continue;
            }
            component(record, i);
        }
        return std::move(deck_);
    }

  private:
    void block(int number, const std::string& token, const std::string& what,
               std::vector<std::string> lines) {
        deck_.netlist.push_back("* " + std::to_string(number) + " " + token + ": " + what);
        for (std::string& line : lines) deck_.netlist.push_back(std::move(line));
        deck_.netlist.push_back("");
    }

    // The resistor the analysis puts across inductors and lines. The deck needs the same one, or
    // its results would drift from the analysis wherever that resistance counts.
    std::string shunt(const std::string& token, int number, int from, int to) {
        return names_.claim("R" + token + "_SHUNT", number) + " " + Node(from) + " " + Node(to) +
               " " + Number(kShuntResistance);
    }

    // Writes the block of one component. Kinds that need a single element are handled here; those
    // with several parts or with a gain set at each point have their own methods, which get the
    // naming lambda as a parameter. A kind without a case adds nothing to the deck.
    void component(const ComponentRecord& r, int number) {
        const std::string token = Token(r, number);
        const auto main = [&](char letter) {
            return names_.claim(MainName(letter, token), number);
        };
        // Secondary elements carry the component's token and a role, so the capacitor between gate
        // and source of Q1 is CQ1_GS.
        const auto part = [&](char letter, const char* role) {
            return names_.claim(std::string(1, letter) + token + "_" + role, number);
        };
        const auto ends = [](int a, int b) {
            return "from node " + Node(a) + " to node " + Node(b);
        };
        switch (r.kind()) {
        case ComponentKind::Resistor:
            block(number, token, "resistor, " + ends(r.fromNode(), r.toNode()),
                  {WithTolerance(main('R') + " " + Node(r.fromNode()) + " " + Node(r.toNode()) +
                                     " " + FieldText(r.value()),
                                 r)});
            break;
        case ComponentKind::Capacitor:
            block(number, token, "capacitor, " + ends(r.fromNode(), r.toNode()),
                  {WithTolerance(main('C') + " " + Node(r.fromNode()) + " " + Node(r.toNode()) +
                                     " " + FieldText(r.value()),
                                 r)});
            break;
        case ComponentKind::Inductor:
            block(number, token,
                  "inductor, " + ends(r.fromNode(), r.toNode()) + ", with the analysis's shunt",
                  {WithTolerance(main('L') + " " + Node(r.fromNode()) + " " + Node(r.toNode()) +
                                     " " + FieldText(r.value()),
                                 r),
                   shunt(token, number, r.fromNode(), r.toNode())});
            break;
        // A G element lists the node its current leaves, the node it enters, then the two
        // controlling nodes. The current runs through the source from the first node to the
        // second, so swapping one pair reverses the sign.
        case ComponentKind::CurrentSource:
            block(number, token,
                  "source of Current x V(" + Node(r.controlPlusNode()) + "," +
                      Node(r.controlMinusNode()) + "), " + ends(r.fromNode(), r.toNode()),
                  {WithTolerance(main('G') + " " + Node(r.fromNode()) + " " + Node(r.toNode()) +
                                     " " + Node(r.controlPlusNode()) + " " +
                                     Node(r.controlMinusNode()) + " " + FieldText(r.current()),
                                 r)});
            break;
        case ComponentKind::Transistor:
            transistor(r, number, token, part);
            break;
        case ComponentKind::Opamp:
            opamp(r, number, token, part);
            break;
        case ComponentKind::Transformer:
            transformer(r, number, token, part);
            break;
        // The small-signal FET: gm times the gate-source voltage flows from drain to source, with
        // a capacitor from the gate to each of the other two nodes.
        case ComponentKind::Fet: {
            const std::string g = Node(r.gateNode()), d = Node(r.drainNode()),
                              s = Node(r.sourceNode());
            block(number, token,
                  "FET " + AsciiText(r.device()) + ", gate " + g + ", drain " + d + ", source " + s,
                  {WithTolerance(main('G') + " " + d + " " + s + " " + g + " " + s + " " +
                                     FieldText(r.gm()),
                                 r),
                   part('C', "GS") + " " + g + " " + s + " " + FieldText(r.cgs()),
                   part('C', "GD") + " " + g + " " + d + " " + FieldText(r.cgd())});
            break;
        }
        case ComponentKind::TransmissionLine:
            line(r, number, token, main);
            break;
        default:
            break;
        }
    }

    template <class Part>
    void transistor(const ComponentRecord& r, int number, const std::string& token,
                    const Part& part) {
        const std::string b = Node(r.baseNode()), c = Node(r.collectorNode()),
                          e = Node(r.emitterNode());
        // Claimed once and kept, because the alter line below must address the same element; a
        // second claim would return another name.
        const std::string gain = part('G', "GM");
        // HIE is the input resistance and hoe a conductance, so its resistor is 1 / hoe. The
        // source carries hfe / hie times the base-emitter voltage, which equals hfe times the
        // current in HIE. DIFF is the transconductance ic / kThermalVoltage divided by omegaT. All
        // of these are written under both device models.
        block(
            number, token,
            "transistor " + AsciiText(r.device()) + ", base " + b + ", collector " + c +
                ", emitter " + e +
                (singlePole_ ? "; the transconductance hfe / hie"
                             : "; the transconductance hfe / (1 + hfe w / wT) / hie is set "
                               "at each point"),
            {part('R', "HIE") + " " + b + " " + e + " " + FieldText(r.hie()),
             part('R', "HOE") + " " + c + " " + e + " " + Number(1 / r.hoe()),
             WithTolerance(
                 gain + " " + c + " " + e + " " + b + " " + e + " " + Number(r.hfe() / r.hie()), r),
             part('C', "DIFF") + " " + b + " " + e + " " +
                 Number(r.ic() / (r.omegaT() * kThermalVoltage))});
        // Single pole: the diffusion capacitance alone rolls the gain off.
        if (singlePole_) return;
        // The netlist holds the gain at zero frequency, and this line replaces it before each run.
        // With hfe 100 and hie 1000 the netlist has 0.1; at w = wT / 100 the expression gives 100
        // / (1 + 1) / 1000 = 0.05. The factor is real, so it lowers the gain without turning its
        // phase.
        const std::string hfe = FieldText(r.hfe());
        deck_.alters.push_back("alter @" + gain + "[gain] = " + hfe + "/(" + hfe + "*w/" +
                               FieldText(r.omegaT()) + "+1)/" + FieldText(r.hie()));
    }

    template <class Part>
    void opamp(const ComponentRecord& r, int number, const std::string& token, const Part& part) {
        const std::string plus = Node(r.nonInvertingNode()), minus = Node(r.invertingNode()),
                          out = Node(r.opampOutputNode());
        const std::string what = "opamp " + AsciiText(r.device()) + ", + input " + plus +
                                 ", - input " + minus + ", output " + out;
        const std::string a = FieldText(r.openLoopGain());
        if (singlePole_) {
            // A0 (V+ - V-) into 1 ohm parallel to A0 / wGBW farads: the node
            // holds A0 / (1 + j A0 w / wGBW) (V+ - V-), for any A0 (0 too).
            const std::string pole = names_.claim(token + "_POLE", number);
            // The POLE source drives from ground into the pole node, so a positive input
            // difference gives a positive voltage there. The GM source then pushes V(pole) / Rout
            // into the output across Rout, which is the Norton form of V(pole) behind Rout. The
            // gain is thus a fixed network, and no alter line is needed.
            block(number, token,
                  what + "; the gain A / (1 + j A w / wGBW) is the voltage of node " + pole,
                  {part('R', "IN") + " " + plus + " " + minus + " " + FieldText(r.rin()),
                   part('G', "POLE") + " 0 " + pole + " " + plus + " " + minus + " " + a,
                   part('R', "POLE") + " " + pole + " 0 1",
                   part('C', "POLE") + " " + pole + " 0 " + Number(r.openLoopGain() / r.omegaGbw()),
                   part('R', "OUT") + " " + out + " 0 " + FieldText(r.rout()),
                   WithTolerance(part('G', "GM") + " 0 " + out + " " + pole + " 0 " +
                                     Number(1 / r.rout()),
                                 r)});
            return;
        }
        const std::string gain = part('G', "GM");
        // Current runs from the output to ground under control of minus against plus; the two
        // reversals cancel, so a positive input difference raises the output. With A 1e5 and Rout
        // 100 the source has 1000 siemens, and 1000 times 100 ohms gives back the gain of 1e5
        // without a load.
        block(number, token,
              what + "; the transconductance A / (1 + A w / wGBW) / Rout is set at each point",
              {part('R', "IN") + " " + plus + " " + minus + " " + FieldText(r.rin()),
               part('R', "OUT") + " " + out + " 0 " + FieldText(r.rout()),
               WithTolerance(gain + " " + out + " 0 " + minus + " " + plus + " " +
                                 Number(r.openLoopGain() / r.rout()),
                             r)});
        // As for the transistor, a real factor set before each run: at w = wGBW / A the
        // denominator is 2 and the gain is half its value at zero frequency.
        deck_.alters.push_back("alter @" + gain + "[gain] = " + a + "/(" + a + "*w/" +
                               FieldText(r.omegaGbw()) + "+1)/" + FieldText(r.rout()));
    }

    template <class Part>
    void transformer(const ComponentRecord& r, int number, const std::string& token,
                     const Part& part) {
        const std::string p1 = Node(r.primaryFromNode()), p2 = Node(r.primaryToNode()),
                          s1 = Node(r.secondaryFromNode()), s2 = Node(r.secondaryToNode());
        const std::string n = FieldText(r.turnsRatio());
        // An F element takes its control from the current through a voltage source, hence this
        // source of 0 V in series with the secondary. The name is kept because the F line repeats
        // it.
        const std::string sense = part('V', "SENSE");
        const std::string a = names_.claim(token + "_A", number);
        const std::string m = names_.claim(token + "_B", number);
        // The secondary path runs from s1 through the sense source and the series resistance to a
        // source of n times the primary voltage. The F source returns n times the secondary
        // current to the primary with its nodes reversed, so the power taken on one side appears
        // on the other. With n = 2, 1 V on the primary gives 2 V, and 1 A entering at s1 drives 2
        // A out at p1.
        block(number, token,
              "ideal transformer 1 : " + n + ", primary " + p1 + " to " + p2 + ", secondary " + s1 +
                  " to " + s2 + ", with the analysis's secondary resistance of 1/" +
                  Number(kTransformerConductance) + " ohms",
              {sense + " " + s1 + " " + a + " 0",
               part('R', "SERIES") + " " + a + " " + m + " " + Number(1 / kTransformerConductance),
               part('E', "VOLTAGE") + " " + m + " " + s2 + " " + p1 + " " + p2 + " " + n,
               part('F', "CURRENT") + " " + p2 + " " + p1 + " " + sense + " " + n});
    }

    template <class Main>
    void line(const ComponentRecord& r, int number, const std::string& token, const Main& main) {
        // Length is in centimetres, so it is divided by 100 before the speed of light in m/s is
        // applied. A line of 30 cm with Er 4 gives 0.3 x 2 / 3e8, about 2 ns.
        const double delay = (r.length() / 100) * std::sqrt(r.er()) / kSpeedOfLight;
        const std::string from = Node(r.fromNode()), to = Node(r.toNode());
        const std::string what = "lossless line, Z0 " + FieldText(r.z0()) + " ohms, " +
                                 FieldText(r.length()) + " cm, Er " + FieldText(r.er()) + ", " +
                                 ends(r.fromNode(), r.toNode()) + ", with the analysis's shunt";
        std::vector<std::string> lines;
        // With no electrical length the analysis joins the ends.
        const std::string element = main(delay == 0 ? 'R' : 'T');
        if (delay == 0)
            lines.push_back(element + " " + from + " " + to + " " + Number(kSmallestLineTerm));
        else
            lines.push_back(WithTolerance(element + " " + from + " 0 " + to +
                                              " 0 Z0=" + FieldText(r.z0()) + " TD=" + Number(delay),
                                          r));
        // Added in both cases, so a line of no length still gets its shunt beside the small
        // resistor.
        lines.push_back(shunt(token, number, r.fromNode(), r.toNode()));
        block(number, token, what, std::move(lines));
    }

    static std::string ends(int a, int b) { return "from node " + Node(a) + " to node " + Node(b); }

    const Circuit& circuit_;
    const bool singlePole_;
    // Elements and the extra inner nodes share this one set. Circuit nodes are plain numbers, and
    // the inner names contain letters, so the two cannot meet.
    Names names_;
    Deck deck_;
};

// The node the generator drives: node 1, or node 2 when the output is node 1
// (the two trade places in the analysis).
int DrivenNode(const Circuit& circuit) {
    return circuit.outputNode == 1 ? 2 : 1;
}

} // namespace

namespace {

// What the sections of a deck share: the run's output node, the load
// reference and the second run's load, which results it prints and the
// frequencies of its points.
struct DeckShape {
    // A reference, so a shape must not outlive the circuit it was made from.
    const Circuit& circuit;
    bool impedances;
    // True when the load reference has a reactance. The netlist holds only its resistance, so the
    // transfer must then be worked out from the two-port.
    bool reactiveLoad;
    std::string out;
    std::string loadR;
    // The second run's load: far enough from the first for the two to tell
    // the two-port apart.
    std::string otherLoadR;
    std::string points; // " f1 f2 ..." in Hz
    std::string count;  // of the points
};

DeckShape ShapeOf(const Circuit& circuit, const std::vector<double>& omegas) {
    const ReferenceImpedances& refs = circuit.references;
    std::string points;
    // Each value gets a leading blank, so the list can follow "foreach f" directly. Converting
    // here keeps the rest of the code that builds the deck in Hz.
    for (const double omega : omegas) points += " " + Number(omega / kTwoPi);
    // The second load is a millionth of the first, close to a short circuit: 50 ohms becomes
    // 5e-05. The two output voltages then differ widely, which the divisions by h1 - h2 in the
    // two-port need.
    return {circuit,
            circuit.settings.impedances,
            refs.loadX != 0,
            Node(circuit.outputNode),
            FieldText(refs.loadR),
            Number(refs.loadR * 1e-6),
            points,
            std::to_string(omegas.size())};
}

// The title, the comment that says what the deck prints, and the netlist.
void WriteDeckHeader(const DeckShape& shape, const Deck& deck, DeviceModels models,
                     TextSink& sink) {
    const Circuit& circuit = shape.circuit;
    const bool impedances = shape.impedances;
    const std::string& out = shape.out;
    // SPICE takes the first line of a deck as its title whatever it holds. A line must therefore
    // come before the comments and the netlist, and a circuit without a description gets a fixed
    // one.
    sink.line(circuit.description.empty() ? "NODLUX circuit" : AsciiText(circuit.description));
    sink.line("* The small-signal equivalent of a NODLUX circuit, for ngspice: ngspice -b DECK");
    sink.line("* prints, between the lines " + std::string(kSpiceDataBegin) + " and " +
              kSpiceDataEnd + ", one line per frequency");
    sink.line(
        std::string("* point: the frequency (Hz), the transfer (dB) and its phase (degrees)") +
        (impedances ? "," : "."));
    if (impedances)
        sink.line("* |Zin| (ohms), the angle of Zin (degrees), |Zout| (ohms), the angle of Zout.");
    sink.line("* Node " + Node(DrivenNode(circuit)) + " is driven by V1 (1 V); the output, node " +
              out + ", is loaded by the load reference");
    sink.line("* impedance (RLOADREF); the generator reference (nodlux_source) terminates the "
              "input for Zout.");
    if (models == DeviceModels::SinglePole)
        sink.line("* The analysis it reproduces is made under the device models: single pole.");
    sink.line("");
    for (const std::string& line : deck.netlist) sink.line(line);
}

// The source on the driven node and the two references.
void WriteDeckInput(const DeckShape& shape, TextSink& sink) {
    const Circuit& circuit = shape.circuit;
    const ReferenceImpedances& refs = circuit.references;
    const std::string& out = shape.out;
    const std::string& loadR = shape.loadR;
    const bool reactiveLoad = shape.reactiveLoad;
    sink.line("* The input and the references");
    // With 1 V of AC drive the output voltage is the transfer itself, and the current from V1 is
    // the input admittance under the connected load.
    sink.line("V1 " + Node(DrivenNode(circuit)) + " 0 AC 1");
    // The control block changes this element by name for the second run, so the name here and in
    // WriteDeckTwoPort must agree; the difference in case does not matter to ngspice.
    sink.line("RLOADREF " + out + " 0 " + loadR);
    sink.line(".param nodlux_source=" + FieldText(refs.generatorR));
    if (reactiveLoad)
        sink.line("* The load reference's reactance, " + FieldText(refs.loadX) +
                  " ohms, is added in the control block.");
    sink.line("");
}

// Within a point that is defined: the two-port from a second run, and from
// it the transfer under a reactive load and the impedances.
void WriteDeckTwoPort(const DeckShape& shape, TextSink& sink) {
    const ReferenceImpedances& refs = shape.circuit.references;
    const std::string& out = shape.out;
    const std::string& loadR = shape.loadR;
    const std::string& otherLoadR = shape.otherLoadR;
    const bool reactiveLoad = shape.reactiveLoad;
    sink.line("    * The two-port from a second run with another load resistance.");
    // The second run opens a new plot and makes it current, so the name of the first must be saved
    // before it.
    sink.line("    set nodlux_first = $curplot");
    sink.line("    alter rloadref = " + otherLoadR);
    sink.line("    ac lin 1 $f $f");
    // An alter lasts until the next one. Without this line the first run of the next point would
    // still have the small load.
    sink.line("    alter rloadref = " + loadR);
    sink.line("    let h1 = {$nodlux_first}.h");
    sink.line("    let i1 = {$nodlux_first}.iin");
    sink.line("    let h2 = v(" + out + ")");
    sink.line("    let i2 = -i(v1)");
    // With 1 V at the input, y21 + y22 h = -h / R holds for each load, and the difference of the
    // two equations gives y22. Take 50 ohms in series with loads of 50 and 5e-05: h1 is 0.5, h2
    // about 1e-06, and y22 = (0.02 - 0.01) / 0.5 = 0.02, which is 1 / 50.
    sink.line("    let y22 = (h2/" + otherLoadR + " - h1/" + loadR + ")/(h1 - h2)");
    sink.line("    let y21 = -(y22 + 1/" + loadR + ")*h1");
    // The input currents obey i = y11 + y12 h, so their difference gives y12 and either one then
    // gives y11. In the same example i1 is 0.01 and i2 0.02, so y12 = -0.01 / 0.5 = -0.02 and y11
    // = 0.01 + 0.01 = 0.02.
    sink.line("    let y12 = (i1 - i2)/(h1 - h2)");
    sink.line("    let y11 = i1 - y12*h1");
    sink.line("    let det = y11*y22 - y12*y21");
    if (reactiveLoad) {
        // The full load admittance replaces the resistance used in the runs. The transfer and Zin
        // follow from the y parameters, which belong to the circuit without its load.
        sink.line("    let yl = 1/(" + loadR + " + j(" + FieldText(refs.loadX) + "))");
        sink.line("    let h = -y21/(y22 + yl)");
        sink.line("    let zin = (y22 + yl)/(det + y11*yl)");
    } else {
        // The first run already had the real load, so its results hold as they are. They are
        // copied because the second plot is now current and has no h of its own.
        sink.line("    let h = h1");
        sink.line("    let zin = 1/i1");
    }
    // Zout is seen into the output with the generator reference across the input. The load
    // resistor does not enter it, since the y parameters leave it out.
    sink.line("    let ys = 1/(" + FieldText(refs.generatorR) + " + j(" +
              FieldText(refs.generatorX) + "))");
    sink.line("    let zout = (y11 + ys)/(det + y22*ys)");
}

// The control block's runs: each point on its own, its results kept in the
// constants plot.
void WriteDeckRuns(const DeckShape& shape, const Deck& deck, TextSink& sink) {
    const bool impedances = shape.impedances;
    const std::string& out = shape.out;
    const std::string& points = shape.points;
    const std::string& count = shape.count;
    sink.line(".control");
    sink.line("* Each point runs on its own; the results are kept in the constants plot.");
    const char* kept[] = {"nodlux_defined", "nodlux_db", "nodlux_phase"};
    const char* keptImpedances[] = {"nodlux_zin", "nodlux_zin_angle", "nodlux_zout",
                                    "nodlux_zout_angle"};
    // Multiplying by zero turns the counting vector into zeros. A point that is skipped later
    // therefore keeps nodlux_defined at 0, which the table tests.
    for (const char* vector : kept)
        sink.line(std::string("let ") + vector + " = 0*vector(" + count + ")");
    if (impedances)
        for (const char* vector : keptImpedances)
            sink.line(std::string("let ") + vector + " = 0*vector(" + count + ")");
    // foreach supplies only the frequency, so k counts along with it as the index into the kept
    // vectors.
    sink.line("let k = 0");
    sink.line("foreach f" + points);
    // The alter expressions use w, so it comes first, and both precede the run that must see the
    // new gains.
    if (!deck.alters.empty()) {
        sink.line("  let w = 2*pi*$f");
        for (const std::string& alter : deck.alters) sink.line("  " + alter);
    }
    sink.line("  ac lin 1 $f $f");
    sink.line("  let h = v(" + out + ")");
    // SPICE counts the current of a voltage source as entering its plus node, so the sign is
    // turned to get the current delivered to the circuit.
    sink.line("  let iin = -i(v1)");
    // An output of zero has no level in dB and no phase, so the point is left undefined and the
    // second run is skipped as well.
    sink.line("  if mag(h) ne 0");
    // Without impedances and with a purely resistive load one run is enough, and h from the first
    // plot is used directly.
    if (impedances || shape.reactiveLoad) WriteDeckTwoPort(shape, sink);
    sink.line("    let db = db(h)");
    sink.line("    let phase = 180/pi*ph(h)");
    if (impedances) {
        sink.line("    let zin_angle = 180/pi*ph(zin)");
        sink.line("    let zout_angle = 180/pi*ph(zout)");
    }
    // The results sit in the plot of the last run, while the kept vectors are in the constants
    // plot. The name is saved before the switch so that the lines below can still read them.
    sink.line("    set nodlux_run = $curplot");
    sink.line("    setplot const");
    sink.line("    let nodlux_defined[k] = 1");
    sink.line("    let nodlux_db[k] = {$nodlux_run}.db");
    sink.line("    let nodlux_phase[k] = {$nodlux_run}.phase");
    if (impedances) {
        sink.line("    let nodlux_zin[k] = mag({$nodlux_run}.zin)");
        sink.line("    let nodlux_zin_angle[k] = {$nodlux_run}.zin_angle");
        sink.line("    let nodlux_zout[k] = mag({$nodlux_run}.zout)");
        sink.line("    let nodlux_zout_angle[k] = {$nodlux_run}.zout_angle");
    }
    sink.line("  end");
    // Needed for an undefined point too, where the switch above was skipped. It must precede the
    // destroy, which removes the plots of the runs, and the count, since k belongs to the
    // constants plot.
    sink.line("  setplot const");
    sink.line("  destroy all");
    sink.line("  let k = k + 1");
    sink.line("end");
}

// The table of the kept results, between the data lines.
void WriteDeckTable(const DeckShape& shape, TextSink& sink) {
    const bool impedances = shape.impedances;
    const std::string& points = shape.points;
    sink.line("* The table, free of the runs' own messages.");
    sink.line(std::string("echo ") + kSpiceDataBegin);
    sink.line("let k = 0");
    sink.line("foreach f" + points);
    sink.line("  if nodlux_defined[k] ne 0");
    std::string echo = "    echo $f";
    // Writes the line that picks one element and adds its value to the echo command: for
    // "nodlux_db" and "db" it writes "let db = nodlux_db[k]" and appends " $&db". The order of the
    // calls is thus the order of the columns in the table.
    const auto shown = [&](const char* vector, const char* scalar) {
        sink.line(std::string("    let ") + scalar + " = " + vector + "[k]");
        echo += std::string(" $&") + scalar;
    };
    shown("nodlux_db", "db");
    shown("nodlux_phase", "phase");
    if (impedances) {
        shown("nodlux_zin", "zin");
        shown("nodlux_zin_angle", "zin_angle");
        shown("nodlux_zout", "zout");
        shown("nodlux_zout_angle", "zout_angle");
    }
    // The command is complete only after the last call of shown, and in the deck it must follow
    // the let lines whose values it prints.
    sink.line(echo);
    sink.line("  else");
    // The frequency is still printed, so the table keeps one line for each point and a reader can
    // match lines to the sweep.
    sink.line("    echo $f undefined");
    sink.line("  end");
    sink.line("  let k = k + 1");
    sink.line("end");
    sink.line(std::string("echo ") + kSpiceDataEnd);
}

} // namespace

void WriteSpiceDeck(const Circuit& circuit, const SweepSettings& sweep, TextSink& sink,
                    DeviceModels models) {
    const std::vector<double> omegas = PointOmegas(sweep, circuit.settings.sweep);
    // The builder is a temporary, but the deck it returns owns its strings and stays valid. It is
    // complete before the first line goes out.
    const Deck deck = DeckBuilder(circuit, models).build();
    const DeckShape shape = ShapeOf(circuit, omegas);
    WriteDeckHeader(shape, deck, models, sink);
    WriteDeckInput(shape, sink);
    WriteDeckRuns(shape, deck, sink);
    WriteDeckTable(shape, sink);
    // Closes the control block that WriteDeckRuns opened and WriteDeckTable continued, so nothing
    // that belongs to the netlist may be written between those calls.
    sink.line(".endc");
    sink.line(".end");
}

namespace {

// Gathers what is written to it in one string, with "\n" at each line end on every platform.
class StringSink : public TextSink {
  public:
    void write(std::string_view text) override { text_ += text; }
    void endLine() override { text_ += '\n'; }
    // Moves the text out, so it is meant as the last call on a sink.
    std::string take() { return std::move(text_); }

  private:
    std::string text_;
};

} // namespace

std::string SpiceDeckText(const Circuit& circuit, const SweepSettings& sweep, DeviceModels models) {
    StringSink sink;
    WriteSpiceDeck(circuit, sweep, sink, models);
    return sink.take();
}

} // namespace nodlux
