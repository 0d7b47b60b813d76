#pragma once
// The element kinds the import knows, one entry each in one table: the
// element's letter, its pins, the rules its values are read by and what it
// becomes (a record of a component kind, the input, a subcircuit's instance,
// or a refusal with the reason). A new kind is a new entry.
#include "model/component_record.h"
#include "netlist/expression.h"
#include "netlist/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux::netlist {

struct ElementKind;
struct DeviceInstance;

// An element as its statement gives it, nodes flattened.
struct Element {
    const ElementKind* kind = nullptr;
    std::string name; // as written, upper case
    Subject subject;  // where and which, for messages: "line 7: R2 in X1"
    bool topLevel = true;
    // R C L T: from, to; G: out+, out-, control+, control-; V: +, -.
    std::vector<std::string> nodes;
    double value = 0;                             // ohms, farads, henries, A/V; Z0 of a line
    double delay = 0;                             // a line's TD, seconds
    double tolerance = 0;                         // percent, of R, C and L
    std::string model;                            // the .model an R, C or L names, lower case
    bool hasAc = false;                           // a V source with an AC value
    double dcValue = 0;                           // a V or I source's DC value, volts or amperes
    std::shared_ptr<const DeviceInstance> device; // of D, Q, M, J
};

// An element that has no kind here: refused, or left out with a warning when
// skipUnsupported.
void Unsupported(Messages& messages, bool skipUnsupported, const Subject& subject,
                 const std::string& reason);

// Where reading an element's values happens: the parameters they are
// evaluated in, the messages, and the elements read.
class ElementReading {
  public:
    ElementReading(const Scope& scope, Messages& messages, bool skipUnsupported,
                   std::vector<Element>& elements)
        : scope_(scope), messages_(messages), skipUnsupported_(skipUnsupported),
          elements_(elements) {}

    void error(const Subject& subject, std::string text) {
        messages_.error(subject, std::move(text));
    }
    void warning(const Subject& subject, std::string text) {
        messages_.warning(subject, std::move(text));
    }
    void unsupported(const Subject& subject, const std::string& reason) {
        Unsupported(messages_, skipUnsupported_, subject, reason);
    }
    // The value of a word, or empty after an error about subject.
    std::optional<double> valueOf(const std::string& word, const Subject& subject,
                                  std::string_view what);
    // A positive value that a record holds, or empty after an error.
    std::optional<double> recordValue(double value, const Subject& subject, std::string_view what);
    const Scope& scope() const { return scope_; }
    // The element read.
    void add(Element element) { elements_.push_back(std::move(element)); }

  private:
    const Scope& scope_;
    Messages& messages_;
    bool skipUnsupported_;
    std::vector<Element>& elements_;
};

// What an element becomes.
enum class ElementRole {
    Record,      // a component record of its kind
    InputSource, // the input's source, or an element refused
    Instance,    // a subcircuit's elements
    Refused,     // nothing: no kind here takes it
    Device,      // a semiconductor device: its small-signal equivalent at the operating point
    BiasSource,  // a DC source of the operating point, open for the analysis; refused
                 // (its refusal) in a netlist without devices
};

// The number of an element's node in the circuit, by its index in nodes.
using NodeNumber = std::function<std::int16_t(std::size_t)>;

struct ElementKind {
    char letter;           // in lower case
    std::size_t pins;      // its node words, after its name
    std::string_view form; // how a netlist writes it
    ElementRole role;
    std::optional<ComponentKind> record; // of a Record
    std::string_view refusal;            // of a Refused kind: why
    // The value rules: reads the statement's words (in lower case, the name
    // first) into the element, whose nodes are mapped already when there are
    // enough words, and adds it; or gives the reason it cannot.
    void (*read)(const std::vector<std::string>& words, Element element, ElementReading& reading);
    // The record it becomes, but for its from and to nodes.
    void (*fill)(const Element& element, const NodeNumber& number, ComponentRecord& record);
};

// Every kind, in the order of the table.
std::span<const ElementKind> ElementKinds();
// The kind an element's first letter (any case) names, or null.
const ElementKind* FindElementKind(char letter);

} // namespace nodlux::netlist
