#include "model/circuit.h"

#include <algorithm>

namespace nodlux {

void Circuit::setName(int i, std::string_view name) {
    entry(i).setName(name);
    names.at(static_cast<std::size_t>(i)) = entry(i).name();
}

void Circuit::markDeleted(int i) {
    entry(i) = ComponentRecord::Blank();
    entry(i).setDeleted(1);
    setName(i, kDeletedName);
}

void Circuit::clear() {
    table.fill(ComponentRecord::Blank());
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
        const auto& r = entry(i);
        if (!r.isLive()) continue;
        for (const auto n : r.nodes()) highest = std::max<int>(highest, n);
    }
    nodeCount = static_cast<std::int16_t>(highest);
    if (outputNode > nodeCount) outputNode = nodeCount;
}

} // namespace nodlux
