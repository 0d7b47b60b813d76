/*
 * Rewrites a flat element list into one that uses only kinds a circuit can hold, in two passes.
 * The first finds the voltage sources that are sensed, the inductors that are coupled and the F, H
 * and K elements that must be dropped. The second walks the list in order and passes on, replaces
 * or drops each element by that result. Elements are recognised by address, so the input pointer
 * must point into the list, and the list must not change or move meanwhile.
 */
#include "netlist/equivalents.h"

#include "model/real6.h"
#include "netlist/netlist_text.h"

#include <set>

namespace nodlux::netlist {

namespace {

// The scope is in lower case already: R2 in x1 becomes "x1/r2", and at the top "/r2".
std::string Key(const std::string& scope, const std::string& name) {
    return scope + "/" + Lower(name);
}

} // namespace

// Of two elements with the same key try_emplace keeps the first; a later one is never found by
// name.
ElementNames::ElementNames(const std::vector<Element>& elements) {
    for (const Element& element : elements)
        byName_.try_emplace(Key(element.scope, element.name), &element);
}

const Element* ElementNames::find(const Element& element, const std::string& name,
                                  char letter) const {
    const auto found = byName_.find(Key(element.scope, name));
    // An F that names R1 as its sensing source gets null even though R1 exists.
    if (found == byName_.end() || Lower(name).front() != letter) return nullptr;
    return found->second;
}

std::string NotNamed(const Element& element, const std::string& name, char letter) {
    const std::string what = letter == 'v' ? "voltage source" : "inductor";
    return Quoted(Upper(name)) + " is no " + what + " of the netlist" +
           (element.scope.empty() ? "" : " in its subcircuit");
}

Mapping::Mapping(const std::vector<Element>& elements, Messages& messages,
                 std::vector<Element>& out)
    : names_(elements), messages_(messages), out_(out) {}

const Element* Mapping::named(const Element& element, const std::string& name, char letter) {
    const Element* found = names_.find(element, name, letter);
    if (!found) error(element, NotNamed(element, name, letter));
    return found;
}

// The copied subject makes a message about a part point at the statement it came from. The letter
// must be in the kinds table, since the kind is stored without a null test.
Element Mapping::part(const Element& element, char letter, const std::string& suffix,
                      std::vector<std::string> nodes, double value) const {
    Element part;
    part.kind = FindElementKind(letter);
    part.name = element.name + suffix;
    part.subject = element.subject;
    part.topLevel = element.topLevel;
    part.scope = element.scope;
    part.nodes = std::move(nodes);
    part.value = value;
    return part;
}

// The instance path goes in front to keep instances apart: E1 in x1.x3 with suffix m gives
// "x1.x3.e1.m".
std::string Mapping::node(const Element& element, const std::string& suffix) {
    return (element.scope.empty() ? "" : element.scope + ".") + Lower(element.name) + "." + suffix;
}

void Mapping::add(Element element) {
    const auto rounded = RoundToReal6(element.value);
    // Tests the value as rounded for a record, so no result, zero, a negative value and NaN all
    // end here. A gain of 1E35 over the 1E-6 ohm short is 1E41, above the upper limit.
    if (!rounded || !(*rounded > 0)) {
        messages_.error(element.subject, "its equivalent's " + element.name + " = " +
                                             MessageNumber(element.value) +
                                             " is outside the range a record holds (2.94E-39 to "
                                             "1.70E+38)");
        return;
    }
    out_.push_back(std::move(element));
}

namespace {

// The sources that F and H read and the inductors that K couples, each
// found once; a K on an inductor coupled before is refused.
struct Controls {
    std::set<const Element*> sensed, coupled, refused;
};

Controls FindControls(const std::vector<Element>& elements, const Element* input,
                      Mapping& mapping) {
    Controls controls;
    for (const Element& element : elements) {
        const char letter = element.kind->letter;
        if (letter == 'f' || letter == 'h') {
            // A missing source is reported by named() already, so only the input's own source
            // needs a message here.
            const Element* source = mapping.named(element, element.control, 'v');
            if (source && source == input)
                mapping.error(element, "it reads the current of the input's source, which a "
                                       "circuit's generator does not give");
            if (source && source != input)
                controls.sensed.insert(source);
            else
                controls.refused.insert(&element);
        }
        if (letter != 'k') continue;
        const Element* first = mapping.named(element, element.control, 'l');
        const Element* second = mapping.named(element, element.control2, 'l');
        if (!first || !second) {
            controls.refused.insert(&element);
        } else if (first == second || controls.coupled.contains(first) ||
                   controls.coupled.contains(second)) {
            mapping.error(element, "an inductor coupled twice: K couples pairs of inductors here");
            controls.refused.insert(&element);
        } else {
            // With K1 on L1 and L2, then K2 on L2 and L3, K1 keeps its pair, K2 is refused and L3
            // stays uncoupled.
            controls.coupled.insert({first, second});
        }
    }
    return controls;
}

// A voltage source other than the input's: a sensing resistor, a short, or
// refused when it has an AC value.
void OtherVoltageSource(const Element& source, const Controls& controls, bool skipUnsupported,
                        Mapping& mapping, Messages& messages) {
    if (controls.sensed.contains(&source)) {
        // Keeping the node order keeps the sign of the sensed current: 1 mA from + to - gives +1
        // nV.
        mapping.add(mapping.part(source, 'r', "", source.nodes, kShortOhms));
        return;
    }
    if (source.hasAc) {
        Unsupported(messages, skipUnsupported, source.subject,
                    "a second source with an AC value: a circuit has one generator");
        return;
    }
    messages.warning(source.subject, std::string(kShortedSourceNote));
    mapping.add(mapping.part(source, 'r', "", source.nodes, kShortOhms));
}

} // namespace

std::vector<Element> Equivalents(const std::vector<Element>& elements, const Element* input,
                                 bool skipUnsupported, Messages& messages) {
    std::vector<Element> out;
    Mapping mapping(elements, messages, out);
    // Must finish before the loop, since an F, H or K may stand after the element it names.
    const Controls controls = FindControls(elements, input, mapping);
    for (const Element& element : elements) {
        const char letter = element.kind->letter;
        // Tested before the letter, or the input's source would become a short.
        if (&element == input) {
            out.push_back(element);
        } else if (letter == 'v') {
            OtherVoltageSource(element, controls, skipUnsupported, mapping, messages);
        } else if (letter == 'i' && element.hasAc) {
            Unsupported(messages, skipUnsupported, element.subject,
                        "a current source with an AC value: a circuit's one generator is the "
                        "input's voltage source");
        } else if (letter == 'i') {
            messages.warning(element.subject, std::string(kOpenSourceNote));
        } else if (controls.coupled.contains(&element) || controls.refused.contains(&element)) {
            // The K that couples two inductors supplies their replacement, so passing them on as
            // well would put them in the circuit twice.
            continue;
        } else if (element.kind->map) {
            element.kind->map(element, mapping);
        } else {
            out.push_back(element);
        }
    }
    return out;
}

} // namespace nodlux::netlist
