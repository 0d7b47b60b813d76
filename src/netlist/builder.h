#pragma once
// The builder: a flat netlist made a circuit. In its phases, each a function
// that returns its piece: make each semiconductor device its small-signal
// equivalent at the operating point (netlist/device_expansion.h), choose the input (node 1) and the
// output, take the load reference and the generator reference, fold back the shunts that a deck of
// this program's writes beside its inductors and lines, number the nodes, check the limits of a
// circuit, and build the records. Takes the flat netlist with its title and the options; gives the
// circuit, its nodes, references and renamed elements in the import; every fault goes to the
// messages, and a circuit is built only when there is none.
#include "netlist/flattener.h"
#include "netlist/messages.h"
#include "netlist/spice_netlist.h"

#include <map>
#include <string>
#include <vector>

namespace nodlux::netlist {

// The input node and the source that drives it (null when none does).
struct Input {
    std::string node;
    const Element* source = nullptr;
};

// The node --input names, else the first AC voltage source's; the other
// sources are the equivalents' (netlist/equivalents.h).
Input ChooseInput(const std::vector<Element>& elements, const NetlistImportOptions& options,
                  Messages& messages);

// The output node: --output-node, else the first node an output line asks
// for that is not the input (from says which), else the node of the load
// reference resistor. With none, the error names the candidates, which go to
// candidates: the nodes that no source drives, the input and those inside
// subcircuits aside.
struct OutputChoice {
    std::string node;
    std::string from; // "vdb(out) at line 8", when an output line named it
    std::vector<std::string> candidates;
};
OutputChoice ChooseOutput(const std::vector<Element>& elements, const NetlistImportOptions& options,
                          const std::vector<FlatNetlist::Printed>& printed, const Input& input,
                          Messages& messages);

struct Reference {
    double ohms = 0;
    TerminationOrigin origin = TerminationOrigin::Default;
};

// The components, sources aside, and the load reference: --load, else the
// resistor RLOADREF from the output node to ground, which is then no
// component, else the largest resistance a record holds.
struct LoadReference {
    std::vector<Element> components;
    Reference reference;
};
LoadReference TakeLoadReference(std::vector<Element> elements, const NetlistImportOptions& options,
                                const std::string& output);

// The components without the 1E8 ohm resistors a deck of this program's
// writes across each inductor and line: the model's own shunts.
std::vector<Element> FoldBackShunts(std::vector<Element> components);

// The generator reference: --source, else .param nodlux_source, else 50 ohms.
Reference ChooseSourceReference(const NetlistImportOptions& options, const Scope& parameters,
                                Messages& messages);

// Ground 0, the input 1, the other nodes from 2 in order of appearance; in a
// deck of this program's, the numbers it names.
struct NodeNumbers {
    std::map<std::string, int, std::less<>> numbers; // ground not among them
    int count = 0;                                   // the highest number
    bool inputUsed = false;                          // a component joins the input
};
NodeNumbers NumberNodes(const std::vector<Element>& components, const std::string& input,
                        const std::string& output, bool ownDeck);

// Errors for what a circuit cannot hold, and the warning for an input that
// joins nothing.
void CheckLimits(const std::vector<Element>& components, const NodeNumbers& nodes,
                 const std::string& input, const std::string& output, double loadR, double sourceR,
                 Messages& messages);

// The components as records, named as a circuit's names are (cut to five
// characters, numbered apart); renamed gets each name changed so.
struct Records {
    Circuit circuit;
    std::vector<std::string> renamed;
};
Records BuildRecords(const std::vector<Element>& components, const NodeNumbers& nodes,
                     const std::string& title);

// All the phases, into result.
void BuildCircuit(FlatNetlist flat, const std::string& title, const NetlistImportOptions& options,
                  Messages& messages, NetlistImport& result);

} // namespace nodlux::netlist
