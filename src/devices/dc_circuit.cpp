/*
 * Collects circuit elements one by one through add, which the other two adders call before filling
 * in the fields of the element just appended, and turns node numbers into names for messages.
 */
#include "devices/dc_circuit.h"

#include <algorithm>
#include <utility>

namespace nodlux {

std::string DcCircuit::nodeName(int node) const {
    if (node >= 0 && node < static_cast<int>(nodeNames.size()) && !nodeNames[node].empty())
        return nodeNames[node];
    return std::to_string(node);
}

DcCircuit& DcCircuit::add(DcElementKind kind, std::string name, std::vector<int> nodes,
                          double value) {
    // Grows the count to cover the largest node number seen, so nodes {0, 4} make it at least 5;
    // it never shrinks.
    for (const int node : nodes) nodeCount = std::max(nodeCount, node + 1);
    DcElement element;
    element.kind = kind;
    element.name = std::move(name);
    element.nodes = std::move(nodes);
    element.value = value;
    elements.push_back(std::move(element));
    return *this;
}

DcCircuit& DcCircuit::addControlled(DcElementKind kind, std::string name, std::vector<int> nodes,
                                    double value, std::string control) {
    add(kind, std::move(name), std::move(nodes), value);
    // elements.back() is the element add has just pushed. The control is kept as a name, so the
    // element it names may be added later.
    elements.back().control = std::move(control);
    return *this;
}

DcCircuit& DcCircuit::addDevice(DcElementKind kind, std::string name, std::vector<int> nodes,
                                ModelCard model, std::map<std::string, double> instance) {
    add(kind, std::move(name), std::move(nodes), 0);
    elements.back().model = std::move(model);
    elements.back().instance = std::move(instance);
    return *this;
}

} // namespace nodlux
