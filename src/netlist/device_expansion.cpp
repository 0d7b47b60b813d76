#include "netlist/device_expansion.h"

#include "model/circuit.h"
#include "model/real6.h"
#include "netlist/device_elements.h"
#include "netlist/equivalents.h"
#include "netlist/netlist_text.h"
#include "netlist/operating_point_text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nodlux::netlist {

namespace {

bool IsDevice(const Element& element) {
    return element.kind->role == ElementRole::Device;
}
// A current source: a bias of the operating point, open in the analysis.
bool IsBias(const Element& element) {
    return element.kind->letter == 'i';
}
bool IsVoltageSource(const Element& element) {
    return element.kind->role == ElementRole::InputSource;
}

// The DC circuit's node numbers by name: ground 0, the others from 1 in order.
struct DcNodes {
    std::vector<std::string> names{"0"};
    std::map<std::string, int, std::less<>> numbers;

    int number(const std::string& name) {
        if (IsGround(name)) return 0;
        const auto [found, added] = numbers.try_emplace(name, static_cast<int>(names.size()));
        if (added) names.push_back(name);
        return found->second;
    }
};

struct DeviceLetter {
    char letter;
    DcElementKind kind;
    std::vector<std::string> types; // the model types it takes
    const char* what;
};
const DeviceLetter& DeviceLetterOf(char letter) {
    static const DeviceLetter kLetters[] = {
        {'d', DcElementKind::Diode, {"d"}, "a diode"},
        {'q', DcElementKind::Bjt, {"npn", "pnp"}, "a bipolar transistor"},
        {'m', DcElementKind::Mosfet, {"nmos", "pmos"}, "a MOSFET"},
        {'j', DcElementKind::Jfet, {"njf", "pjf"}, "a JFET"},
    };
    for (const DeviceLetter& entry : kLetters)
        if (entry.letter == letter) return entry;
    return kLetters[0];
}

// A device inside instances is named with their path, so that two instances'
// devices (and their internal nodes) stay apart.
std::string DeviceName(const Element& element) {
    const std::string& path = element.device->path;
    return path.empty() ? element.name : Upper(path) + "." + element.name;
}

// A device's DC element: its nodes, model and instance parameters; empty
// after an error.
std::optional<DcElement> DeviceElement(const Element& element, const FlatNetlist& flat,
                                       DcNodes& nodes, Messages& messages) {
    const DeviceLetter& letter = DeviceLetterOf(element.kind->letter);
    const DeviceInstance& instance = *element.device;
    DcElement dc;
    dc.kind = letter.kind;
    dc.name = DeviceName(element);
    for (const std::string& node : element.nodes) dc.nodes.push_back(nodes.number(node));
    std::size_t next = 0;
    // A BJT's fourth word is its substrate node when the fifth is its model.
    if (letter.kind == DcElementKind::Bjt && instance.words.size() > 1 &&
        !FindModel(flat.models, instance.words[0], instance.path) &&
        FindModel(flat.models, instance.words[1], instance.path)) {
        dc.nodes.push_back(nodes.number(instance.nodes[0]));
        next = 1;
    }
    const std::string& modelName = instance.words.at(next);
    const NetlistModel* model = FindModel(flat.models, modelName, instance.path);
    if (!model) {
        messages.error(element.subject, "model " + Quoted(modelName) + " is not defined");
        return std::nullopt;
    }
    if (std::find(letter.types.begin(), letter.types.end(), model->card.type) ==
        letter.types.end()) {
        messages.error(element.subject, "model " + Quoted(modelName) + " (" + model->where +
                                            ") is of type " + Quoted(model->card.type) +
                                            ", not one of " + letter.what);
        return std::nullopt;
    }
    dc.model = model->card;
    for (std::size_t i = next + 1; i < instance.words.size(); ++i) {
        if (instance.words[i] == "off") continue; // a hint to the iteration, not a value
        if (instance.numbers[i] && !dc.instance.contains("area")) {
            dc.instance["area"] = *instance.numbers[i];
            continue;
        }
        messages.warning(element.subject, Quoted(instance.words[i]) + " is not read");
    }
    for (const auto& [name, value] : instance.parameters) dc.instance[name] = value;
    return dc;
}

// An element's name in the DC circuit: with its instance path.
std::string DcName(const Element& element) {
    return element.subject.path.empty() ? element.name : element.subject.path + "." + element.name;
}

// The voltage source whose current an F or H reads, by its DC name; empty
// after an error.
std::optional<std::string> SensedName(const Element& element, const ElementNames& names,
                                      Messages& messages) {
    const Element* source = names.find(element, element.control, 'v');
    if (!source) {
        messages.error(element.subject, NotNamed(element, element.control, 'v'));
        return std::nullopt;
    }
    return DcName(*source);
}

// A linear element or source's DC element.
std::optional<DcElement> LinearElement(const Element& element, const ElementNames& names,
                                       DcNodes& nodes, Messages& messages) {
    DcElement dc;
    dc.name = DcName(element);
    for (const std::string& node : element.nodes) dc.nodes.push_back(nodes.number(node));
    dc.value = element.value;
    switch (element.kind->letter) {
    case 'r':
        dc.kind = DcElementKind::Resistor;
        break;
    case 'c':
        dc.kind = DcElementKind::Capacitor;
        break;
    case 'l':
    case 't': // a line is a wire in DC
        dc.kind = DcElementKind::Inductor;
        break;
    case 'g':
        dc.kind = DcElementKind::Vccs;
        break;
    case 'e':
        dc.kind = DcElementKind::Vcvs;
        break;
    case 'f':
    case 'h': {
        dc.kind = element.kind->letter == 'f' ? DcElementKind::Cccs : DcElementKind::Ccvs;
        std::optional<std::string> control = SensedName(element, names, messages);
        if (!control) return std::nullopt;
        dc.control = std::move(*control);
        break;
    }
    case 'v':
    case 'i':
        dc.kind = element.kind->letter == 'v' ? DcElementKind::VoltageSource
                                              : DcElementKind::CurrentSource;
        dc.value = element.dcValue;
        if (std::isnan(dc.value)) {
            messages.error(element.subject, "its DC value is not a value");
            return std::nullopt;
        }
        break;
    default:
        messages.error(element.subject, "the operating point here takes no " +
                                            Upper(std::string(1, element.kind->letter)) +
                                            " beside devices");
        return std::nullopt;
    }
    return dc;
}

// The source that drives the input, as the input is chosen: the one from
// --input to ground, else the first with an AC value.
const Element* InputSource(const std::vector<Element>& elements,
                           const NetlistImportOptions& options) {
    for (const Element& element : elements) {
        if (!IsVoltageSource(element)) continue;
        if (options.inputNode
                ? element.nodes[0] == Lower(*options.inputNode) && IsGround(element.nodes[1])
                : element.hasAc)
            return &element;
    }
    return nullptr;
}

// The voltage sources that F and H read: they stay, for the equivalents to
// make them sensing resistors.
std::set<const Element*> SensedSources(const std::vector<Element>& elements) {
    const ElementNames names(elements);
    std::set<const Element*> sensed;
    for (const Element& element : elements)
        if (element.kind->letter == 'f' || element.kind->letter == 'h')
            if (const Element* source = names.find(element, element.control, 'v'))
                sensed.insert(source);
    return sensed;
}

// Nodes joined by the shorts of the DC voltage sources: each group named
// by ground when it holds ground, else by its first node.
class NodeMerge {
  public:
    std::string find(const std::string& node) {
        const std::string name = IsGround(node) ? "0" : node;
        const auto found = parent_.find(name);
        if (found == parent_.end() || found->second == name) return name;
        return found->second = find(found->second);
    }
    void join(const std::string& a, const std::string& b) {
        const std::string ra = find(a), rb = find(b);
        if (ra == rb) return;
        if (rb == "0")
            parent_[ra] = rb;
        else
            parent_[rb] = ra;
    }

  private:
    std::map<std::string, std::string, std::less<>> parent_;
};

Element Made(const Element& device, char letter, const std::string& name,
             std::vector<std::string> nodes, double value) {
    Element element;
    element.kind = FindElementKind(letter);
    element.name = name;
    element.subject = device.subject;
    element.subject.name = Quoted(name);
    element.topLevel = device.topLevel;
    element.nodes = std::move(nodes);
    element.value = value;
    return element;
}

// The record elements of one small-signal element; empty (with an error)
// where a record cannot hold it.
std::vector<Element> RecordsOf(const Element& device, const nodlux::LinearElement& linear,
                               const std::string& name, const std::string& transcapacitance,
                               const std::function<std::string(int)>& node, Messages& messages) {
    const double magnitude = std::fabs(linear.value);
    const bool negative = linear.value < 0;
    const std::string a = node(linear.a), b = node(linear.b);
    const std::string ca = node(linear.controlA), cb = node(linear.controlB);
    auto held = [&](double value) {
        const auto rounded = RoundToReal6(value);
        if (rounded && *rounded > 0) return true;
        messages.warning(device.subject, name + " = " + MessageNumber(linear.value) +
                                             " is left out: a record cannot hold it");
        return false;
    };
    switch (linear.kind) {
    case LinearKind::Conductance:
        // A negative conductance is a VCCS that its own voltage controls.
        if (negative)
            return held(magnitude) ? std::vector{Made(device, 'g', name, {b, a, a, b}, magnitude)}
                                   : std::vector<Element>{};
        return held(1 / magnitude) ? std::vector{Made(device, 'r', name, {a, b}, 1 / magnitude)}
                                   : std::vector<Element>{};
    case LinearKind::Resistance:
    case LinearKind::Capacitance:
        if (negative) {
            messages.error(device.subject, name + " = " + MessageNumber(linear.value) +
                                               " is negative: no record holds it");
            return {};
        }
        if (!held(magnitude)) return {};
        return {Made(device, linear.kind == LinearKind::Resistance ? 'r' : 'c', name, {a, b},
                     magnitude)};
    case LinearKind::Transconductance:
        if (!held(magnitude)) return {};
        return {Made(device, 'g', name,
                     negative ? std::vector{b, a, ca, cb} : std::vector{a, b, ca, cb}, magnitude)};
    case LinearKind::Transcapacitance: {
        // C dV(ca, cb)/dt from a to b: 1 S of V(ca, cb) into an inductor of C
        // henries to ground, whose voltage jwC V(ca, cb) then drives 1 S from
        // a to b (named NAMEtci, NAMEtcl, NAMEtco).
        if (!held(magnitude)) return {};
        const std::string inner = Lower(name) + "#", ground = "0";
        return {Made(device, 'g', transcapacitance + "i", {ground, inner, ca, cb}, 1),
                Made(device, 'l', transcapacitance + "l", {inner, ground}, magnitude),
                Made(device, 'g', transcapacitance + "o",
                     negative ? std::vector{b, a, inner, ground} : std::vector{a, b, inner, ground},
                     1)};
    }
    }
    return {};
}

// The outputs asked for on the nodes that the shorts joined; a node joined
// to ground as a reference is ground's.
void MergePrinted(std::vector<FlatNetlist::Printed>& printed, NodeMerge& merge) {
    for (FlatNetlist::Printed& line : printed) {
        line.asked.node = merge.find(line.asked.node);
        if (line.asked.reference.empty()) continue;
        line.asked.reference = merge.find(line.asked.reference);
        if (IsGround(line.asked.reference)) line.asked.reference.clear();
    }
}

// Errors naming the devices when their equivalents pass a circuit's limits.
void CheckExpandedLimits(const std::vector<Element>& elements,
                         const std::vector<std::string>& lines, Messages& messages) {
    std::set<std::string> nodes;
    std::size_t components = 0;
    for (const Element& element : elements) {
        if (IsVoltageSource(element)) continue;
        ++components;
        for (const std::string& node : element.nodes)
            if (!IsGround(node)) nodes.insert(node);
    }
    if (components <= static_cast<std::size_t>(kMaxComponents) &&
        nodes.size() <= static_cast<std::size_t>(kMaxNodes))
        return;
    std::string used;
    for (const std::string& line : lines) used += (used.empty() ? "" : "; ") + line;
    messages.error("with the devices' equivalents the circuit has " + std::to_string(components) +
                   " components and " + std::to_string(nodes.size()) + " nodes (at most " +
                   std::to_string(kMaxComponents) + " and " + std::to_string(kMaxNodes) +
                   "); the devices: " + used);
}

} // namespace

std::optional<DcCircuit> BuildDcCircuit(const FlatNetlist& flat, Messages& messages) {
    DcCircuit circuit;
    circuit.temperature = flat.temperature.value_or(27);
    const ElementNames names(flat.elements);
    DcNodes nodes;
    bool read = true;
    for (const Element& element : flat.elements) {
        if (element.kind->letter == 'k') {
            // Coupled inductors are shorts in DC like any inductor; only
            // their names must hold.
            for (const std::string* inductor : {&element.control, &element.control2})
                if (!names.find(element, *inductor, 'l')) {
                    messages.error(element.subject, NotNamed(element, *inductor, 'l'));
                    read = false;
                }
            continue;
        }
        const std::optional<DcElement> dc = IsDevice(element)
                                                ? DeviceElement(element, flat, nodes, messages)
                                                : LinearElement(element, names, nodes, messages);
        if (dc)
            circuit.elements.push_back(*dc);
        else
            read = false;
    }
    if (!read) return std::nullopt;
    circuit.nodeCount = static_cast<int>(nodes.names.size());
    circuit.nodeNames = nodes.names;
    return circuit;
}

std::optional<std::vector<Element>> ExpandDevices(FlatNetlist& flat,
                                                  const NetlistImportOptions& options,
                                                  Messages& messages, NetlistImport& result) {
    std::vector<Element>& elements = flat.elements;
    if (std::none_of(elements.begin(), elements.end(), IsDevice)) return std::move(elements);
    const std::optional<DcCircuit> dc = BuildDcCircuit(flat, messages);
    if (!dc) return std::nullopt;
    const OperatingPointResult solved = SolveOperatingPoint(*dc);
    for (const ParameterWarning& warning : solved.warnings)
        messages.warning(ParameterWarningText(warning));
    if (!solved.point) {
        messages.error(solved.failure);
        return std::nullopt;
    }
    const OperatingPoint& point = *solved.point;
    const Element* input = InputSource(elements, options);
    const std::set<const Element*> sensed = SensedSources(elements);
    // A DC voltage source is a short: its nodes become one. The input, a
    // source that F or H reads and a second one with an AC value stay for
    // the equivalents.
    const auto shorted = [&](const Element& element) {
        return IsVoltageSource(element) && &element != input && !sensed.contains(&element) &&
               !element.hasAc;
    };
    NodeMerge merge;
    for (const Element& element : elements)
        if (shorted(element)) merge.join(element.nodes[0], element.nodes[1]);
    const auto node = [&](int number) {
        return merge.find(number < dc->nodeCount ? dc->nodeNames[number]
                                                 : Lower(point.nodeNames[number]));
    };
    std::vector<Element> expanded;
    std::vector<std::string> lines;
    std::size_t device = 0;
    const std::size_t errors = messages.errorCount();
    for (Element& element : elements) {
        // A current source with an AC value stays, for the equivalents to refuse.
        if (IsBias(element) && !element.hasAc) {
            messages.warning(element.subject, std::string(kOpenSourceNote));
            continue;
        }
        if (shorted(element)) {
            messages.warning(element.subject, std::string(kShortedSourceNote));
            continue;
        }
        if (!IsDevice(element)) {
            for (std::string& name : element.nodes) name = merge.find(name);
            expanded.push_back(std::move(element));
            continue;
        }
        const DeviceReport& report = point.devices[device++];
        std::vector<std::string> became;
        for (const nodlux::LinearElement& linear : report.equivalent) {
            const std::string name = element.name + linear.name.substr(report.name.size());
            for (Element& made :
                 RecordsOf(element, linear, name, element.name + "tc", node, messages)) {
                became.push_back(made.name);
                expanded.push_back(std::move(made));
            }
        }
        lines.push_back(DeviceSummary(element.subject, report, became));
    }
    MergePrinted(flat.printed, merge);
    CheckExpandedLimits(expanded, lines, messages);
    result.operatingPoint = point;
    result.devices = std::move(lines);
    if (messages.errorCount() != errors) return std::nullopt;
    return expanded;
}

} // namespace nodlux::netlist
