#include "netlist/element_kinds.h"

#include "model/kind_constants.h"
#include "model/real6.h"
#include "netlist/device_elements.h"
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
        error(subject, std::string(what) + " " + NumberText(value) +
                           " is not above 0, as a circuit's values are");
        return std::nullopt;
    }
    if (!rounded || *rounded == 0) {
        error(subject, std::string(what) + " " + NumberText(value) +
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
        reading.warning(element.subject, "tolerance " + NumberText(element.tolerance) +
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

// G: two output nodes, two control nodes and a transconductance.
void ReadVccs(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    // Where the control nodes would be, a behavioural form instead.
    static const std::string kBehavioural[] = {"poly", "value", "table", "laplace",
                                               "cur",  "vol",   "freq"};
    if (words.size() > 3)
        for (const std::string& word : kBehavioural)
            if (words[3] == word || words[3].starts_with(word + "=") ||
                words[3].starts_with(word + "(") || words[3].starts_with(word + "{")) {
                reading.unsupported(element.subject,
                                    "a behavioural source (" + word +
                                        ") has no kind here; a VCCS with two control nodes and "
                                        "a transconductance has");
                return;
            }
    if (words.size() < 6) {
        reading.error(element.subject, "four nodes and a transconductance are needed");
        return;
    }
    auto [key, text] = KeyValue(words[5]);
    if (!key.empty() && key != "value" && key != "gain") {
        reading.error(element.subject, Quoted(words[5]) + " is not a transconductance");
        return;
    }
    const auto gm = reading.valueOf(text, element.subject, "transconductance");
    if (!gm) return;
    for (std::size_t i = 6; i < words.size(); ++i) {
        reading.unsupported(element.subject,
                            "'" + Quoted(words[i]) + "' after the transconductance is not read");
        return;
    }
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
            reading.error(element.subject, "F=" + NumberText(*frequency) + " is not above 0");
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

// V: two nodes; the input's source when it has an AC value.
void ReadSource(const std::vector<std::string>& words, Element element, ElementReading& reading) {
    if (words.size() < 3) {
        reading.error(element.subject, "two nodes are needed");
        return;
    }
    element.hasAc = HasAcValue(words, reading.scope());
    // Read only for the operating point of a netlist with devices, which
    // refuses a source whose DC value is not a value.
    std::string reason;
    element.dcValue = SourceDcValue(words, reading.scope(), reason);
    if (!reason.empty()) element.dcValue = std::numeric_limits<double>::quiet_NaN();
    reading.add(std::move(element));
}

constexpr ElementKind Refused(char letter, std::string_view refusal) {
    return {letter, 0, "", ElementRole::Refused, std::nullopt, refusal, nullptr, nullptr};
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
    {'v', 2, "V n+ 0 AC 1", ElementRole::InputSource, std::nullopt, "", ReadSource, nullptr},
    {'x', 0, "X nodes... subcircuit [params]", ElementRole::Instance, std::nullopt, "", nullptr,
     nullptr},
    {'i', 2, "I n+ n- [DC] value", ElementRole::BiasSource, std::nullopt,
     "a current source: the only source imported is the input's AC voltage source",
     ReadCurrentSource, nullptr},
    {'d', 2, "D anode cathode model [area]", ElementRole::Device, std::nullopt, "", ReadDevice,
     nullptr},
    {'q', 3, "Q c b e [substrate] model [area]", ElementRole::Device, std::nullopt, "", ReadDevice,
     nullptr},
    {'j', 3, "J d g s model [area]", ElementRole::Device, std::nullopt, "", ReadDevice, nullptr},
    {'m', 4, "M d g s b model [w= l= ...]", ElementRole::Device, std::nullopt, "", ReadDevice,
     nullptr},
    Refused('z', "a MESFET with a model, a nonlinear device"),
    Refused('e', "a voltage-controlled voltage source (E)"),
    Refused('f', "a current-controlled current source (F)"),
    Refused('h', "a current-controlled voltage source (H)"),
    Refused('b', "a behavioural source (B)"),
    Refused('k', "coupled inductors (K): this program's transformer is ideal"),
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
