/*
 * Carries a flattened netlist through a chain of phases to numbered nodes and component records.
 * The phases share no state but the message list, and BuildCircuit hands the result of one to the
 * next. After a fault in choosing a node or a reference the chain goes on, so one import can
 * report several faults. The error count is tested once, just before the records are built, and
 * the code after that test looks up nodes and rounds references without checks of its own.
 */
#include "netlist/builder.h"

#include "model/kind_constants.h"
#include "model/real6.h"
#include "netlist/device_expansion.h"
#include "netlist/equivalents.h"
#include "netlist/model_cards.h"
#include "netlist/netlist_text.h"

#include <algorithm>
#include <set>

namespace nodlux::netlist {

namespace {

bool IsSource(const Element& element) {
    return element.kind->role == ElementRole::InputSource;
}

bool Is(const Element& element, ComponentKind kind) {
    return element.kind->record == kind;
}

// The load reference resistor: from a node to ground.
bool IsLoadReference(const Element& element) {
    return IsLoadReferenceName(element) &&
           (IsGround(element.nodes[0]) != IsGround(element.nodes[1]));
}

// The number a node of a deck of this program's names, when it is one.
std::optional<int> Numbered(const std::string& node) {
    // At most three digits keep stoi within range. Refusing a leading zero means that two
    // different names cannot give the same number: "01" and "0" are refused, "12" gives 12.
    if (node.empty() || node.size() > 3 || node.front() == '0' ||
        !std::all_of(node.begin(), node.end(), IsDigit))
        return std::nullopt;
    const int number = std::stoi(node);
    if (number > kMaxNodes) return std::nullopt;
    return number;
}

// Cuts the name to kNameLength and, while the result is taken, replaces its tail with a number
// from 2 up. With a length of five, RLOAD1 becomes RLOAD and RLOAD2 after it becomes RLOA2; at
// number 10 another letter gives way, as in RLO10, so the limit holds. The result is entered in
// taken, so names that must differ have to share one set.
std::string UniqueName(const std::string& name, std::set<std::string>& taken) {
    std::string cut = name.substr(0, kNameLength);
    for (int n = 2; taken.contains(cut); ++n) {
        const std::string number = std::to_string(n);
        cut = name.substr(0, kNameLength - number.size()) + number;
    }
    taken.insert(cut);
    return cut;
}

// Works on bytes, not characters: a two-byte UTF-8 letter becomes two question marks. A title
// beyond kDescriptionLength is cut without a message.
std::string DescriptionOf(std::string_view title) {
    std::string description;
    for (const char c : title) {
        if (description.size() == kDescriptionLength) break;
        const auto byte = static_cast<unsigned char>(c);
        description += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return description;
}

// The input when --input names it: the source that drives it, if any.
Input NamedInput(const std::vector<Element>& elements, const std::string& named,
                 Messages& messages) {
    // The name is put in lower case before it is compared with the elements' nodes. Finding no
    // source from this node to ground is no error; the source then stays null.
    Input input{Lower(named), nullptr};
    if (IsGround(input.node)) messages.error("--input " + Quoted(named) + " is ground");
    for (const Element& element : elements)
        if (!input.source && IsSource(element) && element.nodes[0] == input.node &&
            IsGround(element.nodes[1]))
            input.source = &element;
    return input;
}

// The input that the first AC voltage source drives.
Input DrivenInput(const std::vector<Element>& elements, Messages& messages) {
    // Only the first AC source counts; a later one is not tried when the first is wired wrongly.
    // After an error the node stays empty, which NumberNodes and CheckLimits accept as no input.
    Input input;
    for (const Element& element : elements)
        if (!input.source && IsSource(element) && element.hasAc) input.source = &element;
    if (!input.source) {
        messages.error("no AC voltage source (V... AC 1) drives an input; --input names the "
                       "input node");
    } else if (!IsGround(input.source->nodes[1])) {
        messages.error(input.source->subject,
                       "the input source's negative node must be ground, not " +
                           Quoted(input.source->nodes[1]));
    } else if (IsGround(input.source->nodes[0])) {
        messages.error(input.source->subject, "the input source drives ground");
    } else {
        input.node = input.source->nodes[0];
    }
    return input;
}

} // namespace

// The source in the result points into elements, so it holds only while that vector is neither
// changed nor destroyed.
Input ChooseInput(const std::vector<Element>& elements, const NetlistImportOptions& options,
                  Messages& messages) {
    return options.inputNode ? NamedInput(elements, *options.inputNode, messages)
                             : DrivenInput(elements, messages);
}

namespace {

// The first output asked for that is not the input; an error for a
// difference of two nodes.
OutputChoice PrintedOutput(const std::vector<FlatNetlist::Printed>& printed, const Input& input,
                           Messages& messages) {
    for (const FlatNetlist::Printed& line : printed) {
        const AskedOutput& asked = line.asked;
        // Such a line is passed over without a message: a deck that prints v(in) and then v(out)
        // gets out.
        if (asked.reference.empty() && (IsGround(asked.node) || asked.node == input.node)) continue;
        if (!asked.reference.empty() && !IsGround(asked.node)) {
            // The search ends here even when a later line asks for a single node. The caller
            // notices the raised error count and stops too.
            messages.error(line.where + ": " + Quoted(asked.form) +
                           " is the difference of two nodes; the output is one node's voltage "
                           "to ground (--output-node names it)");
            return {};
        }
        // v(0,n) is the voltage of n turned round: its magnitude is the same.
        const std::string node = asked.reference.empty() ? asked.node : asked.reference;
        // The input test again, for v(0,in), whose node is known only once the pair is turned
        // round.
        if (node == input.node) continue;
        return {node, Quoted(asked.form) + " at " + line.where, {}};
    }
    return {};
}

// The nodes that could be the output: joined by an element, not ground, not
// the input, not inside a subcircuit or a device ("q1#base") and not driven
// by a source.
std::vector<std::string> OutputCandidates(const std::vector<Element>& elements,
                                          const Input& input) {
    // The input starts in the set because an input chosen by name may have no source that would
    // add it below.
    std::set<std::string> driven{input.node};
    // A supply holds its node at AC ground; a 0 V source that senses a
    // current drives nothing, and its nodes are one node in the analysis.
    for (const Element& element : elements)
        if (IsSource(element) && !element.nodes.empty() &&
            !(element.kind->letter == 'v' && !element.hasAc && element.dcValue == 0))
            driven.insert(element.nodes[0]);
    // The set filters out repeats, while the vector keeps the order of appearance, which is the
    // order the error message lists them in.
    std::vector<std::string> candidates;
    std::set<std::string> seen;
    for (const Element& element : elements)
        for (const std::string& node : element.nodes)
            if (!IsGround(node) && !driven.contains(node) &&
                node.find_first_of(".#") == std::string::npos && seen.insert(node).second)
                candidates.push_back(node);
    return candidates;
}

// Names at most 20 nodes to bound the message: 23 candidates give 20 names "and 3 more".
std::string CandidateText(const std::vector<std::string>& candidates) {
    constexpr std::size_t kNamed = 20;
    std::string text;
    for (std::size_t i = 0; i < candidates.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + Quoted(candidates[i]);
    if (candidates.size() > kNamed)
        text += " and " + std::to_string(candidates.size() - kNamed) + " more";
    return text;
}

} // namespace

OutputChoice ChooseOutput(const std::vector<Element>& elements, const NetlistImportOptions& options,
                          const std::vector<FlatNetlist::Printed>& printed, const Input& input,
                          Messages& messages) {
    OutputChoice choice;
    if (options.outputNode) {
        choice.node = Lower(*options.outputNode);
    } else {
        // PrintedOutput returns an empty node both when no line gives an output and when it has
        // logged an error; only the error count tells the two apart. After an error the load
        // reference is not tried, and no second message about a missing output is added.
        const std::size_t before = messages.errorCount();
        choice = PrintedOutput(printed, input, messages);
        if (messages.errorCount() != before) return choice;
    }
    // A reference, so a node found through the load resistor below is written into choice itself.
    std::string& output = choice.node;
    for (const Element& element : elements)
        if (output.empty() && IsLoadReference(element))
            output = IsGround(element.nodes[0]) ? element.nodes[1] : element.nodes[0];
    if (output.empty()) {
        const std::vector<std::string>& candidates = choice.candidates =
            OutputCandidates(elements, input);
        messages.error(candidates.empty()
                           ? std::string("no output node: --output-node NODE names it")
                           : "no output node: --output-node NODE picks one of " +
                                 CandidateText(candidates));
    } else if (IsGround(output)) {
        messages.error("the output node " + Quoted(output) + " is ground");
    }
    return choice;
}

// Takes the list by value and moves the elements it keeps into the result, in their order. Sources
// are dropped whatever the options say, so anything that needs them must run earlier.
LoadReference TakeLoadReference(std::vector<Element> elements, const NetlistImportOptions& options,
                                const std::string& output) {
    LoadReference taken;
    taken.reference = {kReal6Max, TerminationOrigin::Default};
    if (options.loadR) taken.reference = {*options.loadR, TerminationOrigin::Option};
    for (Element& element : elements) {
        if (IsSource(element)) continue;
        // The origin also marks whether the choice is still open. With --load given, or once one
        // resistor has been taken, a further load reference resistor stays an ordinary component,
        // and so does one that does not touch the output.
        if (taken.reference.origin == TerminationOrigin::Default && IsLoadReference(element) &&
            (element.nodes[0] == output || element.nodes[1] == output)) {
            taken.reference = {element.value, TerminationOrigin::Netlist};
            continue;
        }
        taken.components.push_back(std::move(element));
    }
    return taken;
}

// Marks the shunts first and removes them afterwards, so that indices stay valid during the
// search. Each inductor or line claims at most one resistor, joined to its two nodes in either
// order. Two parallel inductors with three such resistors across them therefore leave one resistor
// in the circuit.
std::vector<Element> FoldBackShunts(std::vector<Element> components) {
    std::vector<bool> shunt(components.size(), false);
    for (const Element& element : components) {
        if (!Is(element, ComponentKind::Inductor) && !Is(element, ComponentKind::TransmissionLine))
            continue;
        for (std::size_t j = 0; j < components.size(); ++j) {
            const Element& other = components[j];
            const bool across =
                (other.nodes[0] == element.nodes[0] && other.nodes[1] == element.nodes[1]) ||
                (other.nodes[0] == element.nodes[1] && other.nodes[1] == element.nodes[0]);
            // The test of the mark keeps two parallel inductors from claiming the same resistor.
            // The value must match exactly, and a resistor that is not at the top level is kept
            // whatever its value.
            if (!shunt[j] && Is(other, ComponentKind::Resistor) && other.topLevel &&
                other.value == kShuntResistance && across) {
                shunt[j] = true;
                break;
            }
        }
    }
    std::vector<Element> kept;
    for (std::size_t j = 0; j < components.size(); ++j)
        if (!shunt[j]) kept.push_back(std::move(components[j]));
    return kept;
}

// The option's value is returned unchecked and left to CheckLimits. A parameter that fails is
// logged here and answered with the default, so the later check does not report the same fault
// again.
Reference ChooseSourceReference(const NetlistImportOptions& options, const Scope& parameters,
                                Messages& messages) {
    if (options.sourceR) return {*options.sourceR, TerminationOrigin::Option};
    const Reference fallback{kDefaultSourceOhms, TerminationOrigin::Default};
    if (!parameters.entries.contains(kSourceReferenceParam)) return fallback;
    const std::string name(kSourceReferenceParam);
    std::string reason;
    const double value = Evaluate(name, parameters, reason);
    if (!reason.empty()) {
        messages.error(".param " + name + ": " + reason);
        return fallback;
    }
    // Negated so that a NaN is refused as well. A value for which RoundToReal6 gives nothing must
    // not pass, because BuildCircuit dereferences that result.
    if (!(value > 0) || !RoundToReal6(value)) {
        messages.error(".param " + name + "=" + MessageNumber(value) +
                       " is not a resistance above 0");
        return fallback;
    }
    return {value, TerminationOrigin::Netlist};
}

// Walks the components twice: first to learn whether every name can stand as its own number, then
// to number them. It is all or nothing, since a kept number could clash with one handed out from
// 2. Components in-a and a-b with input in give in 1, a 2 and b 3; an own deck with nodes 1, 7 and
// 3 keeps them, and its count is 7.
NodeNumbers NumberNodes(const std::vector<Element>& components, const std::string& input,
                        const std::string& output, bool ownDeck) {
    bool keepNumbers = ownDeck && input == "1" && (output.empty() || Numbered(output));
    for (const Element& element : components)
        for (const std::string& node : element.nodes)
            keepNumbers = keepNumbers && (IsGround(node) || Numbered(node));
    NodeNumbers nodes;
    // The input gets its number before the walk, so it is 1 wherever it first appears, and even
    // when no component joins it; inputUsed tells that case apart.
    if (!input.empty()) nodes.numbers[input] = 1;
    int next = 2;
    for (const Element& element : components)
        for (const std::string& node : element.nodes) {
            if (node == input) nodes.inputUsed = true;
            if (IsGround(node) || nodes.numbers.contains(node)) continue;
            // The dereference rests on the first walk, which leaves keepNumbers true only if each
            // node other than ground has a number.
            nodes.numbers[node] = keepNumbers ? *Numbered(node) : next++;
        }
    for (const auto& entry : nodes.numbers) nodes.count = std::max(nodes.count, entry.second);
    return nodes;
}

// What follows in BuildCircuit depends on these errors: once they are passed, the output is in the
// node map, both references can be rounded, and the counts are within the circuit's limits.
void CheckLimits(const std::vector<Element>& components, const NodeNumbers& nodes,
                 const std::string& input, const std::string& output, double loadR, double sourceR,
                 Messages& messages) {
    // Given only when no earlier phase has logged an error. It is tested first, so the errors
    // below do not hold it back.
    if (!input.empty() && !nodes.inputUsed && messages.errorCount() == 0)
        messages.warning("the input node " + Quoted(input) + " joins no component");
    // An empty or ground output already has its error from ChooseOutput and is not reported twice.
    if (!output.empty() && !IsGround(output) && !nodes.numbers.contains(output))
        messages.error("the output node " + Quoted(output) + " joins no component");
    if (nodes.count > kMaxNodes)
        messages.error(std::to_string(nodes.count) + " nodes, more than the " +
                       std::to_string(kMaxNodes) + " a circuit holds");
    if (components.size() > static_cast<std::size_t>(kMaxComponents))
        messages.error(std::to_string(components.size()) + " components, more than the " +
                       std::to_string(kMaxComponents) + " a circuit holds");
    if (!(loadR > 0) || !RoundToReal6(loadR))
        messages.error("load reference " + MessageNumber(loadR) + " is not a resistance above 0");
    if (!(sourceR > 0) || !RoundToReal6(sourceR))
        messages.error("generator reference " + MessageNumber(sourceR) +
                       " is not a resistance above 0");
}

// Needs the numbers that NumberNodes made from these same components, because the lookup below
// dereferences its result without a test. Records are filled from index 1 in component order, so
// of two names that cut alike the earlier keeps the plain cut.
Records BuildRecords(const std::vector<Element>& components, const NodeNumbers& nodes,
                     const std::string& title) {
    Records records;
    Circuit& circuit = records.circuit;
    circuit.description = DescriptionOf(title);
    std::set<std::string> taken;
    int index = 0;
    for (const Element& element : components) {
        ComponentRecord record = ComponentRecord::blank();
        const NodeNumber number = [&](std::size_t i) {
            return static_cast<std::int16_t>(
                IsGround(element.nodes[i]) ? 0 : nodes.numbers.find(element.nodes[i])->second);
        };
        element.kind->fill(element, number, record);
        // Set after fill, so the element's first two nodes become the record's ends whatever fill
        // has written there.
        record.setFromNode(number(0));
        record.setToNode(number(1));
        ++index;
        circuit.entry(index) = record;
        const std::string name = UniqueName(element.name, taken);
        circuit.setName(index, name);
        if (name != element.name) {
            const Subject& subject = element.subject;
            records.renamed.push_back(Quoted(element.name) + " (" + subject.where +
                                      (subject.path.empty() ? "" : " in " + subject.path) +
                                      ") as " + Quoted(name));
        }
    }
    circuit.componentCount = static_cast<std::int16_t>(index);
    return records;
}

void BuildCircuit(FlatNetlist flat, const std::string& title, const NetlistImportOptions& given,
                  Messages& messages, NetlistImport& result) {
    // A two-port's pins are its input and output unless the options name others.
    NetlistImportOptions options = given;
    if (flat.twoPort) {
        if (!options.inputNode) options.inputNode = flat.twoPort->input;
        if (!options.outputNode) options.outputNode = flat.twoPort->output;
    }
    ApplyPassiveModels(flat.elements, flat.models, messages);
    std::optional<std::vector<Element>> expanded = ExpandDevices(flat, options, messages, result);
    // Without an expanded list the import ends here, before an input or output is chosen.
    if (!expanded) return;
    flat.elements = std::move(*expanded);
    const Input input = ChooseInput(flat.elements, options, messages);
    OutputChoice choice = ChooseOutput(flat.elements, options, flat.printed, input, messages);
    result.outputCandidates = std::move(choice.candidates);
    result.outputFrom = std::move(choice.from);
    const std::string output = choice.node;
    result.outputNodeName = output;
    // Equivalents reads input.source from the old list before the assignment replaces that list.
    // From then on the pointer must not be followed; the later phases use input.node alone.
    flat.elements = Equivalents(flat.elements, input.source, options.skipUnsupported, messages);
    // Asked before TakeLoadReference, which moves the elements out of flat and drops the sources.
    const bool ownDeck = IsOwnDeck(flat.elements);
    LoadReference load = TakeLoadReference(std::move(flat.elements), options, output);
    result.loadOrigin = load.reference.origin;
    std::vector<Element> components =
        ownDeck ? FoldBackShunts(std::move(load.components)) : std::move(load.components);
    const Reference source = ChooseSourceReference(options, flat.parameters, messages);
    result.sourceOrigin = source.origin;
    const NodeNumbers nodes = NumberNodes(components, input.node, output, ownDeck);
    result.nodes.assign(nodes.numbers.begin(), nodes.numbers.end());
    // The map yields its entries in name order, where "10" comes before "2"; this puts them in
    // order of number.
    std::sort(result.nodes.begin(), result.nodes.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    CheckLimits(components, nodes, input.node, output, load.reference.ohms, source.ohms, messages);
    // The nodes, the origins and the output's name are in result by now, so they are there after a
    // failed import too, while its circuit has not been written by this function.
    if (messages.errorCount() != 0) return;

    Records records = BuildRecords(components, nodes, flat.twoPort ? flat.twoPort->name : title);
    result.circuit = std::move(records.circuit);
    result.renamed = std::move(records.renamed);
    Circuit& circuit = result.circuit;
    circuit.nodeCount = static_cast<std::int16_t>(nodes.count);
    circuit.outputNode = static_cast<std::int16_t>(nodes.numbers.find(output)->second);
    // The sweep has to be in result before this call; without one the circuit keeps the kind it
    // was made with.
    if (result.sweep) circuit.settings.sweep = result.sweep->kind;
    circuit.references.generatorR = *RoundToReal6(source.ohms);
    circuit.references.loadR = *RoundToReal6(load.reference.ohms);
}

} // namespace nodlux::netlist
