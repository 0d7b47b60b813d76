#include "netlist/element_kinds.h"

#include "model/kind_constants.h"
#include "model/real6.h"
#include "netlist/device_elements.h"
#include "netlist/equivalents.h"
#include "netlist/netlist_text.h"

#include <cmath>
#include <limits>
#include <set>

namespace nodlux::netlist {

void Unsupported(Messages& messages, bool skipUnsupported, const Subject& subject,
                 const std::string& reason) {
    if (skipUnsupported)
        messages.warning(subject, "left out: " + reason);
    else
        messages.error(subject, reason, true);
}

std::optional<double> ElementReading::valueOf(const std::string& word, const Subject& subject,
                                              std::string_view what) {
    std::string reason;
    const double value = Evaluate(word, scope_, reason);
    if (!reason.empty()) {
        error(subject, std::string(what) + " " + Quoted(word) + ": " + reason);
        return std::nullopt;
    }
    return value;
}

std::optional<double> ElementReading::recordValue(double value, const Subject& subject,
                                                  std::string_view what) {
    const auto rounded = RoundToReal6(value);
    if (!(value > 0)) {
        error(subject, std::string(what) + " " + MessageNumber(value) +
                           " is not above 0, as a circuit's values are");
        return std::nullopt;
    }
    if (!rounded || *rounded == 0) {
        error(subject, std::string(what) + " " + MessageNumber(value) +
                           " is outside the range a record holds (2.94E-39 to 1.70E+38)");
        return std::nullopt;
    }
    return *rounded;
}

namespace {

// The words after a passive element's value: m= and those without effect in
// a small-signal analysis. The multiplier, or empty after a message.
std::optional<double> Multiplier(const std::vector<std::string>& words, Element& element,
                                 ElementReading& reading) {
    double multiplier = 1;
    for (std::size_t i = 4; i < words.size(); ++i) {
        const auto [name, setting] = KeyValue(words[i]);
        // The word after the value names a .model card (netlist/model_cards.h).
        if (i == 4 && name.empty() && IsLetter(words[i].front())) {
            element.model = words[i];
            continue;
        }
        static const std::set<std::string, std::less<>> kNoAcEffect = {
            "ic", "tc", "tc1", "tc2", "temp", "dtemp", "tnom", "noisy"};
        if (kNoAcEffect.contains(name)) continue;
        if (name == "m") {
            const auto m = reading.valueOf(setting, element.subject, "m");
            if (!m) return std::nullopt;
            if (!(*m > 0)) {
                reading.error(element.subject, "m=" + Quoted(setting) + " is not above 0");
                return std::nullopt;
            }
            multiplier = *m;
            continue;
        }
        if (name.empty()) {
            reading.unsupported(element.subject, "'" + Quoted(words[i]) +
                                                     "' after the value is not read "
                                                     "(a model is not imported)");
        } else {
            reading.unsupported(element.subject, "parameter " + Quoted(name) + " is not read");
        }
        return std::nullopt;
    }
    return multiplier;
}

// R, C and L: two nodes and a value, which valueKey may name; m elements in
// parallel, whose conductances (or capacitances, when parallelAdds) add up.
void ReadPassive(const std::vector<std::string>& words, Element element, ElementReading& reading,
                 std::string_view valueKey, bool parallelAdds) {
    if (words.size() < 4) {
        reading.error(element.subject, "two nodes and a value are needed");
        return;
    }
    auto [key, text] = KeyValue(words[3]);
    if (!key.empty() && key != std::string(1, element.kind->letter) && key != valueKey) {
        reading.error(element.subject, Quoted(words[3]) + " is not a value");
        return;
    }
    const auto value = reading.valueOf(text, element.subject, "value");
    if (!value) return;
    const auto multiplier = Multiplier(words, element, reading);
    if (!multiplier) return;
    const double total = parallelAdds ? *value * *multiplier : *value / *multiplier;
    const auto stored = reading.recordValue(total, element.subject, "value");
    if (!stored) return;
    element.value = *stored;
    if (element.tolerance < 0 || element.tolerance > 100) {
        reading.warning(element.subject, "tolerance " + MessageNumber(element.tolerance) +
                                             " % is not read: it is not from 0 to 100");
        element.tolerance = 0;
    }
    reading.add(std::move(element));
}

void ReadResistor(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    ReadPassive(words, std::move(element), reading, "resistance", false);
}

void ReadCapacitor(const std::vector<std::string>& words, Element element,
                   ElementReading& reading) {
    ReadPassive(words, std::move(element), reading, "capacitance", true);
}

void ReadInductor(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    ReadPassive(words, std::move(element), reading, "inductance", false);
}

void FillPassive(const Element& element, const NodeNumber&, ComponentRecord& record) {
    record.setKind(*element.kind->record);
    record.setValue(element.value);
    record.setTolerance(element.tolerance);
}

// The gain at words[index], by value, value= or gain=, with nothing after
// it; empty after a message.
std::optional<double> ReadGain(const std::vector<std::string>& words, std::size_t index,
                               const Element& element, ElementReading& reading,
                               const std::string& what) {
    auto [key, text] = KeyValue(words[index]);
    if (!key.empty() && key != "value" && key != "gain") {
        reading.error(element.subject, Quoted(words[index]) + " is not a " + what);
        return std::nullopt;
    }
    const auto gain = reading.valueOf(text, element.subject, what);
    if (!gain) return std::nullopt;
    for (std::size_t i = index + 1; i < words.size(); ++i) {
        reading.unsupported(element.subject,
                            "'" + Quoted(words[i]) + "' after the " + what + " is not read");
        return std::nullopt;
    }
    return gain;
}

// The gain of a G or E: two output nodes, two control nodes and the gain
// (by value, value= or gain=); empty after a message.
std::optional<double> ReadFourNodeGain(const std::vector<std::string>& words,
                                       const Element& element, ElementReading& reading,
                                       const std::string& what) {
    // Where the control nodes would be, a behavioural form instead.
    static const std::string kBehavioural[] = {"poly", "value", "table", "laplace",
                                               "cur",  "vol",   "freq"};
    if (words.size() > 3)
        for (const std::string& word : kBehavioural)
            if (words[3] == word || words[3].starts_with(word + "=") ||
                words[3].starts_with(word + "(") || words[3].starts_with(word + "{")) {
                reading.unsupported(element.subject, "a behavioural source (" + word +
                                                         ") has no kind here; one "
                                                         "with two control nodes and a " +
                                                         what + " has");
                return std::nullopt;
            }
    if (words.size() < 6) {
        reading.error(element.subject, "four nodes and a " + what + " are needed");
        return std::nullopt;
    }
    return ReadGain(words, 5, element, reading, what);
}

// G: two output nodes, two control nodes and a transconductance.
void ReadVccs(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    const auto gm = ReadFourNodeGain(words, element, reading, "transconductance");
    if (!gm) return;
    // A source of no current changes nothing.
    if (*gm == 0) {
        reading.warning(element.subject, "left out: a transconductance of 0 gives no current");
        return;
    }
    // A negative transconductance is the same source turned round.
    if (*gm < 0) std::swap(element.nodes[0], element.nodes[1]);
    const auto stored = reading.recordValue(std::fabs(*gm), element.subject, "transconductance");
    if (!stored) return;
    element.value = *stored;
    reading.add(std::move(element));
}

// E: two output nodes, two control nodes and a voltage gain.
void ReadVcvs(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    const auto gain = ReadFourNodeGain(words, element, reading, "gain");
    if (!gain) return;
    element.value = *gain;
    reading.add(std::move(element));
}

// F and H: two output nodes, the voltage source whose current they read,
// and the gain.
void ReadCurrentControlled(const std::vector<std::string>& words, Element element,
                           ElementReading& reading) {
    if (words.size() < 5 || KeyValue(words[3]).first.size() > 0) {
        reading.unsupported(element.subject,
                            "two nodes, a voltage source and a gain are needed (a polynomial "
                            "or behavioural form has no kind here)");
        return;
    }
    const auto gain = ReadGain(words, 4, element, reading, "gain");
    if (!gain) return;
    element.control = words[3];
    element.value = *gain;
    reading.add(std::move(element));
}

// K: two inductors and the coupling factor.
void ReadCoupling(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    if (words.size() != 4) {
        reading.error(element.subject, "two inductors and a coupling factor are needed");
        return;
    }
    const auto [key, text] = KeyValue(words[3]);
    const auto k = reading.valueOf(text, element.subject, "coupling factor");
    if (!k) return;
    if (!(std::fabs(*k) <= 1) || (!key.empty() && key != "k")) {
        reading.error(element.subject,
                      "coupling factor " + Quoted(words[3]) + " is not from -1 to 1");
        return;
    }
    element.control = words[1];
    element.control2 = words[2];
    element.value = *k;
    reading.add(std::move(element));
}

// V(out+) - V(out-) = gain (V(control+) - V(control-)): a transconductance
// of gain / kShortOhms into a resistance of kShortOhms.
void AddVoltageSource(const Element& element, const std::vector<std::string>& nodes, double gain,
                      Mapping& mapping) {
    if (gain != 0) {
        std::vector<std::string> into = {nodes[1], nodes[0], nodes[2], nodes[3]};
        if (gain < 0) std::swap(into[0], into[1]);
        mapping.add(mapping.part(element, 'g', "", into, std::fabs(gain) / kShortOhms));
    }
    mapping.add(mapping.part(element, 'r', "R", {nodes[0], nodes[1]}, kShortOhms));
}

void MapVcvs(const Element& element, Mapping& mapping) {
    AddVoltageSource(element, element.nodes, element.value, mapping);
}

// The current of F's or H's source as the voltage across its sensing
// resistor, from its positive node to its negative.
const Element* Sensing(const Element& element, Mapping& mapping) {
    return mapping.named(element, element.control, 'v');
}

void MapCccs(const Element& element, Mapping& mapping) {
    const Element* source = Sensing(element, mapping);
    if (!source || element.value == 0) return;
    std::vector<std::string> nodes = {element.nodes[0], element.nodes[1], source->nodes[0],
                                      source->nodes[1]};
    if (element.value < 0) std::swap(nodes[0], nodes[1]);
    mapping.add(mapping.part(element, 'g', "", nodes, std::fabs(element.value) / kShortOhms));
}

void MapCcvs(const Element& element, Mapping& mapping) {
    const Element* source = Sensing(element, mapping);
    if (!source) return;
    AddVoltageSource(element,
                     {element.nodes[0], element.nodes[1], source->nodes[0], source->nodes[1]},
                     element.value / kShortOhms, mapping);
}

// An ideal transformer, secondary = ratio x primary, of four
// transconductances through an internal node held by 1 ohm: a gyrator of
// ratio x g from the primary and one of g from the secondary. Seen from the
// ports it is the transformer kind's stamp with a conductance of g^2 =
// 1 / kShortOhms, which holds the ratio some seventy times closer than the
// kind's own. Each value appears on both sides of its gyrator, so the
// values' rounding in the record moves only the ratio, by a trillionth,
// and leaves no stray conductance across a port.
void AddIdealTransformer(const Element& element, const std::vector<std::string>& nodes,
                         double ratio, Mapping& mapping) {
    const std::string &pf = nodes[0], &pt = nodes[1], &sf = nodes[2], &st = nodes[3];
    const std::string x = Mapping::node(element, "x");
    const double g = 1 / std::sqrt(kShortOhms);
    mapping.add(mapping.part(element, 'g', "GP", {pt, pf, x, "0"}, ratio * g));
    mapping.add(mapping.part(element, 'g', "GX", {x, "0", pf, pt}, ratio * g));
    mapping.add(mapping.part(element, 'g', "GY", {x, "0", st, sf}, g));
    mapping.add(mapping.part(element, 'g', "GS", {sf, st, x, "0"}, g));
    mapping.add(mapping.part(element, 'r', "RX", {x, "0"}, 1));
}

// Two coupled inductors: the leakage L1 (1 - k^2) in series, the
// magnetizing inductance k^2 L1 across an ideal transformer's primary, and
// its secondary at sqrt(L2 / L1) / k times the primary's voltage.
void MapCoupling(const Element& element, Mapping& mapping) {
    const Element* first = mapping.named(element, element.control, 'l');
    const Element* second = mapping.named(element, element.control2, 'l');
    if (!first || !second) return;
    if (element.value == 0) {
        mapping.add(*first);
        mapping.add(*second);
        return;
    }
    const double k = std::fabs(element.value);
    std::vector<std::string> secondary = second->nodes;
    if (element.value < 0) std::swap(secondary[0], secondary[1]);
    std::string primary = first->nodes[0];
    if (k < 1) {
        primary = Mapping::node(element, "m");
        mapping.add(mapping.part(element, 'l', "LL", {first->nodes[0], primary},
                                 first->value * (1 - k * k)));
    }
    mapping.add(mapping.part(element, 'l', "LM", {primary, first->nodes[1]}, first->value * k * k));
    AddIdealTransformer(element, {primary, first->nodes[1], secondary[0], secondary[1]},
                        std::sqrt(second->value / first->value) / k, mapping);
}

void FillVccs(const Element& element, const NodeNumber& number, ComponentRecord& record) {
    record.setKind(ComponentKind::CurrentSource);
    record.setCurrent(element.value);
    record.setControlPlusNode(number(2));
    record.setControlMinusNode(number(3));
}

// The delay of a line's words after its nodes: TD=, or F= and NL=; empty
// after a message.
struct LineValues {
    std::optional<double> z0, delay, frequency, length;
};

std::optional<LineValues> ReadLineValues(const std::vector<std::string>& words,
                                         const Element& element, ElementReading& reading) {
    LineValues values;
    for (std::size_t i = 5; i < words.size(); ++i) {
        const auto [name, text] = KeyValue(words[i]);
        std::optional<double>* target = nullptr;
        if (name == "z0" || name == "zo") target = &values.z0;
        if (name == "td") target = &values.delay;
        if (name == "f") target = &values.frequency;
        if (name == "nl") target = &values.length;
        if (name == "ic") continue;
        if (!target) {
            reading.unsupported(element.subject, "'" + Quoted(words[i]) +
                                                     "' is not read (a lossless line "
                                                     "takes Z0= with TD=, or F= and NL=)");
            return std::nullopt;
        }
        *target = reading.valueOf(text, element.subject, name);
        if (!*target) return std::nullopt;
    }
    return values;
}

// T: a lossless line from n1 to n2, both referred to ground.
void ReadLine(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    if (words.size() < 5) {
        reading.error(element.subject, "four nodes and Z0= are needed");
        return;
    }
    const auto values = ReadLineValues(words, element, reading);
    if (!values) return;
    auto [z0, delay, frequency, length] = *values;
    if (!IsGround(element.nodes[1]) || !IsGround(element.nodes[3])) {
        reading.unsupported(element.subject,
                            "a line whose return nodes are not ground: this program's line is "
                            "referred to ground");
        return;
    }
    if (!z0) {
        reading.error(element.subject, "Z0= is missing");
        return;
    }
    if (!delay) {
        if (!frequency) {
            reading.error(element.subject, "TD=, or F= with NL=, is missing");
            return;
        }
        if (!(*frequency > 0)) {
            reading.error(element.subject, "F=" + MessageNumber(*frequency) + " is not above 0");
            return;
        }
        delay = length.value_or(0.25) / *frequency;
    }
    const auto impedance = reading.recordValue(*z0, element.subject, "Z0");
    if (!impedance) return;
    // The line's length in centimetres at Er 1 gives the same delay.
    if (!reading.recordValue(*delay * kSpeedOfLight * 100, element.subject, "length (cm)")) return;
    element.nodes = {element.nodes[0], element.nodes[2]};
    element.value = *impedance;
    element.delay = *delay;
    reading.add(std::move(element));
}

void FillLine(const Element& element, const NodeNumber&, ComponentRecord& record) {
    record.setKind(ComponentKind::TransmissionLine);
    record.setLength(element.delay * kSpeedOfLight * 100);
    record.setZ0(element.value);
    record.setEr(1.0);
}

// V and I: two nodes; an AC value other than 0 ("AC", "AC 1", "AC=1",
// "vac=1") makes a V the input's source. Other values are of no analysis here.
void ReadSource(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    if (words.size() < 3) {
        reading.error(element.subject, "two nodes are needed");
        return;
    }
    for (std::size_t i = 3; i < words.size(); ++i) {
        const auto [key, text] = KeyValue(words[i]);
        std::optional<double> magnitude;
        if (key == "ac" || key == "vac" || key == "iac")
            magnitude = reading.valueOf(text, element.subject, "AC value");
        else if (words[i] == "ac" && i + 1 < words.size() &&
                 (ParseSpiceNumber(words[i + 1]) || words[i + 1].front() == '{'))
            magnitude = reading.valueOf(words[i + 1], element.subject, "AC value");
        else if (words[i] == "ac")
            magnitude = 1;
        if (magnitude) element.hasAc = *magnitude != 0;
    }
    // Read only for the operating point of a netlist with devices, which
    // refuses a source whose DC value is not a value.
    std::string reason;
    element.dcValue = SourceDcValue(words, reading.scope(), reason);
    if (!reason.empty()) element.dcValue = std::numeric_limits<double>::quiet_NaN();
    reading.add(std::move(element));
}

constexpr ElementKind Refused(char letter, std::string_view refusal) {
    return {letter, 0, "", ElementRole::Refused, std::nullopt, refusal, nullptr, nullptr, nullptr};
}

constexpr ElementKind kKinds[] = {
    {'r', 2, "R n1 n2 value (or r=) [m=]", ElementRole::Record, ComponentKind::Resistor, "",
     ReadResistor, FillPassive},
    {'c', 2, "C n1 n2 value (or c=) [m=]", ElementRole::Record, ComponentKind::Capacitor, "",
     ReadCapacitor, FillPassive},
    {'l', 2, "L n1 n2 value (or l=) [m=]", ElementRole::Record, ComponentKind::Inductor, "",
     ReadInductor, FillPassive},
    {'g', 4, "G n+ n- nc+ nc- gm (or value=)", ElementRole::Record, ComponentKind::CurrentSource,
     "", ReadVccs, FillVccs},
    {'t', 4, "T n1 0 n2 0 Z0= TD= (or F= NL=)", ElementRole::Record,
     ComponentKind::TransmissionLine, "", ReadLine, FillLine},
    {'v', 2, "V n+ 0 AC 1 (no AC value: a short)", ElementRole::InputSource, std::nullopt, "",
     ReadSource, nullptr},
    {'x', 0, "X nodes... subcircuit [params]", ElementRole::Instance, std::nullopt, "", nullptr,
     nullptr},
    {'e', 4, "E n+ n- nc+ nc- gain (or value=)", ElementRole::Mapped, std::nullopt, "", ReadVcvs,
     nullptr, MapVcvs},
    {'f', 2, "F n+ n- Vsense gain", ElementRole::Mapped, std::nullopt, "", ReadCurrentControlled,
     nullptr, MapCccs},
    {'h', 2, "H n+ n- Vsense transresistance", ElementRole::Mapped, std::nullopt, "",
     ReadCurrentControlled, nullptr, MapCcvs},
    {'k', 0, "K L1 L2 coupling", ElementRole::Mapped, std::nullopt, "", ReadCoupling, nullptr,
     MapCoupling},
    {'i', 2, "I n+ n- (no AC value: open)", ElementRole::Mapped, std::nullopt, "", ReadSource,
     nullptr, nullptr},
    {'d', 2, "D anode cathode model [area]", ElementRole::Device, std::nullopt, "", ReadDevice,
     nullptr},
    {'q', 3, "Q c b e [substrate] model [area]", ElementRole::Device, std::nullopt, "", ReadDevice,
     nullptr},
    {'j', 3, "J d g s model [area]", ElementRole::Device, std::nullopt, "", ReadDevice, nullptr},
    {'m', 4, "M d g s b model [w= l= ...]", ElementRole::Device, std::nullopt, "", ReadDevice,
     nullptr},
    Refused('z', "a MESFET with a model, a nonlinear device"),
    Refused('b', "a behavioural source (B)"),
};

} // namespace

std::span<const ElementKind> ElementKinds() {
    return kKinds;
}

const ElementKind* FindElementKind(char letter) {
    const char lower = Lower(std::string_view(&letter, 1)).front();
    for (const ElementKind& kind : kKinds)
        if (kind.letter == lower) return &kind;
    return nullptr;
}

} // namespace nodlux::netlist
