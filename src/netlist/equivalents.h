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
#include <vector>

namespace nodlux::netlist {

// The resistance that stands for a short: a voltage source with no AC
// value, a controlled voltage source's output and a sensing source. Small
// beside the resistances of a circuit, large enough that the voltage across
// a sensing source keeps its digits.
inline constexpr double kShortOhms = 1e-6;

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
    void add(Element element) { out_.push_back(std::move(element)); }
    void error(const Element& element, std::string text) {
        messages_.error(element.subject, std::move(text));
    }

  private:
    std::map<std::string, const Element*, std::less<>> byName_;
    Messages& messages_;
    std::vector<Element>& out_;
};

// Every element as kinds a circuit has; input is the input's source.
std::vector<Element> Equivalents(const std::vector<Element>& elements, const Element* input,
                                 bool skipUnsupported, Messages& messages);

} // namespace nodlux::netlist
