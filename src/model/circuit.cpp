/*
 * Changes the circuit's table while keeping the names array and the node counts in step with it.
 */
#include "model/circuit.h"

#include <algorithm>

namespace nodlux {

void Circuit::setName(int i, std::string_view name) {
    entry(i).setName(name);
    // Reads the name back from the record, so both copies are cut alike: "Filter1" gives "Filte".
    names.at(static_cast<std::size_t>(i)) = entry(i).name();
}

void Circuit::markDeleted(int i) {
    // Blanking comes first, as it would wipe the flag and the name.
    entry(i) = ComponentRecord::blank();
    entry(i).setDeleted(1);
    setName(i, kDeletedName);
}

void Circuit::clear() {
    table.fill(ComponentRecord::blank());
    names.fill(std::string());
    componentCount = 0;
    nodeCount = 0;
    outputNode = 0;
    description.clear();
    settings.sweep = SweepKind::Logarithmic;
    settings.format = ImpedanceFormat::Polar;
    settings.impedances = false;
    settings.returnLoss = false;
    references = ReferenceImpedances{};
}

void Circuit::recountNodes() {
    int highest = 0;
    for (int i = 1; i <= componentCount; ++i) {
        const auto& record = entry(i);
        if (!record.isLive()) continue;
        for (const auto node : record.nodes()) highest = std::max<int>(highest, node);
    }
    nodeCount = static_cast<std::int16_t>(highest);
    // With nodes up to 4 in use, an output node of 7 becomes 4.
    if (outputNode > nodeCount) outputNode = nodeCount;
}

} // namespace nodlux
