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
class Mapping;
struct DeviceInstance;

// An element as its statement gives it, nodes flattened.
struct Element {
    const ElementKind* kind = nullptr;
    std::string name; // as written, upper case
    Subject subject;  // where and which, for messages: "line 7: R2 in X1"
    bool topLevel = true;
    // R C L T: from, to; G E: out+, out-, control+, control-; V I F H: +, -.
    std::vector<std::string> nodes;
    std::string scope;    // the instance path in lower case ("x1.x3"), empty at the top
    std::string control;  // F H: the sensing source; K: the first inductor (lower case)
    std::string control2; // K: the second inductor
    double value = 0;     // ohms, farads, henries, A/V; Z0 of a line; gains; K's coupling
    double delay = 0;     // a line's TD, seconds
    double tolerance = 0; // percent, of R, C and L
    std::string model;    // the .model an R, C or L names, lower case
    bool hasAc = false;   // a V or I source with an AC value other than 0
    double dcValue = 0;   // a V or I source's DC value, volts or amperes (NaN: not a value)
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
    InputSource, // the input's source, else a short or a sensing element
    Instance,    // a subcircuit's elements
    Mapped,      // an equivalent of elements of other kinds (map)
    Refused,     // nothing: no kind here takes it
    Device,      // a semiconductor device: its small-signal equivalent at the operating point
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
    // Of a Mapped kind: adds the element's equivalent.
    void (*map)(const Element& element, Mapping& mapping) = nullptr;
};

// Every kind, in the order of the table.
std::span<const ElementKind> ElementKinds();
// The kind an element's first letter (any case) names, or null.
const ElementKind* FindElementKind(char letter);

} // namespace nodlux::netlist
