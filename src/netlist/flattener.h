#pragma once
// The subcircuit flattener: the statements of a netlist read as the elements
// of one flat circuit. .subckt ... .ends definitions (nested ones known
// everywhere) are gathered, every X instance is replaced by the elements of
// its subcircuit, with its parameters and its nodes ("X1.mid" for a node
// inside X1), and .param, the output lines and .ac are taken; the
// dot-commands with no meaning in an AC analysis are named in one note.
// Takes the statements, gives the elements in order and what the builder
// reads besides; every fault goes to the messages.
#include "netlist/element_kinds.h"
#include "netlist/expression.h"
#include "netlist/messages.h"
#include "netlist/model_cards.h"
#include "netlist/output_forms.h"
#include "netlist/statements.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nodlux::netlist {

struct FlatNetlist {
    // Every element read, those of each instance too, in the netlist's order.
    std::vector<Element> elements;
    // The netlist's own .param values, outside every subcircuit.
    Scope parameters;
    // The node voltages the output lines ask for, in the netlist's order.
    struct Printed {
        AskedOutput asked;
        std::string where; // "line 5"
    };
    std::vector<Printed> printed;
    // A subcircuit imported as a two-port: its name, input and output.
    struct TwoPort {
        std::string name, input, output;
    };
    std::optional<TwoPort> twoPort;
    // The .ac lines with their words in lower case.
    std::vector<std::pair<Statement, std::vector<std::string>>> sweeps;
    // The .model cards, those inside subcircuits once per instance.
    std::vector<NetlistModel> models;
    // The .temp, degrees Celsius.
    std::optional<double> temperature;
};

// Whether an element is the load reference resistor a deck of this program
// holds at its top level (RLOADREF), and whether the elements hold one: are
// those of a deck this program wrote.
bool IsLoadReferenceName(const Element& element);
bool IsOwnDeck(const std::vector<Element>& elements);

// Instances nest at most 16 deep; the flattening stops, with an error, after
// 20000 element lines (each instance's counted) or 1 MB of statements read in
// instances, and an instance path ("X1.X3") is at most 256 characters.
// skipUnsupported: an element that has no kind here is left out with a
// warning, not refused. A netlist that defines subcircuits and has no
// element of its own (a filter library), or one that options.subcircuit
// names, is one subcircuit as a two-port: the one named, else the only one;
// its first pin the input, its second the output and its last, of three,
// ground, or the pins options.pins names.
FlatNetlist Flatten(std::vector<Statement> statements, const NetlistImportOptions& options,
                    Messages& messages);

} // namespace nodlux::netlist
