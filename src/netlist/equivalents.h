#pragma once
// The equivalents: the elements that a circuit has no kind for, made of the
// kinds it has. A controlled source (E, F, H) becomes transconductances and
// resistors, coupled inductors (K) inductors and an ideal transformer of
// transconductances, the voltage source that F or H reads a sensing
// resistor, every other voltage source but the input a short and a current
// source with no AC value an opening. The parts are named after the element they come from ("E1R",
// node "e1.m"). Takes the flat elements and the input's source; gives the
// elements of kinds a circuit has; every fault goes to the messages.
#include "netlist/element_kinds.h"
#include "netlist/messages.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux::netlist {

// The resistance that stands for a short: a voltage source with no AC
// value, a controlled voltage source's output and a sensing source. Small
// beside the resistances of a circuit, large enough that the voltage across
// a sensing source keeps its digits.
inline constexpr double kShortOhms = 1e-6;

// The elements of a netlist by name, each within its subcircuit instance.
class ElementNames {
  public:
    explicit ElementNames(const std::vector<Element>& elements);
    // The element that element names (a sensing source, an inductor) in its
    // own subcircuit instance, of the letter; null when there is none.
    const Element* find(const Element& element, const std::string& name, char letter) const;

  private:
    std::map<std::string, const Element*, std::less<>> byName_;
};

// Why element's name of a source or inductor finds none: "'VX' is no voltage
// source of the netlist".
std::string NotNamed(const Element& element, const std::string& name, char letter);

// The notes on the sources that the analysis takes out.
inline constexpr std::string_view kShortedSourceNote =
    "a short in the analysis: a voltage source with no AC value";
inline constexpr std::string_view kOpenSourceNote =
    "left out: a current source with no AC value is open in the analysis";

// What an element's equivalent (ElementKind::map) is built with.
class Mapping {
  public:
    Mapping(const std::vector<Element>& elements, Messages& messages, std::vector<Element>& out);

    // The element that element names (a sensing source, an inductor) in its
    // own subcircuit instance, of the letter; null after an error.
    const Element* named(const Element& element, const std::string& name, char letter);
    // A part of element's equivalent: of the table's kind letter, named
    // after element with suffix, on nodes.
    Element part(const Element& element, char letter, const std::string& suffix,
                 std::vector<std::string> nodes, double value) const;
    // An internal node of element's equivalent.
    static std::string node(const Element& element, const std::string& suffix);
    // A part of an equivalent, or an error where its value is one that a
    // record cannot hold (a gain of 1E35 over the short, a coupling of 1E-30).
    void add(Element element);
    void error(const Element& element, std::string text) {
        messages_.error(element.subject, std::move(text));
    }

  private:
    ElementNames names_;
    Messages& messages_;
    std::vector<Element>& out_;
};

// Every element as kinds a circuit has; input is the input's source.
std::vector<Element> Equivalents(const std::vector<Element>& elements, const Element* input,
                                 bool skipUnsupported, Messages& messages);

} // namespace nodlux::netlist
