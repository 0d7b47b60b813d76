// The netlist importer on arbitrary text, as it is and with unsupported
// elements left out. Either the netlist is refused with at least one reason,
// or the circuit holds only the kinds a netlist maps onto, within the limits,
// with positive Real6 values, nodes up to the node count and unique names.
#include "fuzz_support.h"
#include "model/real6.h"
#include "netlist/spice_netlist.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using nodlux::ComponentKind;

namespace {

// NaN already fails the first comparison, so isfinite has only infinity left to catch. The last
// comparison holds only for a value that rounding to Real6 leaves unchanged, so even a double off
// by its last bits fails.
bool Positive(double value) {
    return value > 0 && std::isfinite(value) && nodlux::RoundToReal6(value) == value;
}

void Check(const nodlux::NetlistImport& imported) {
    // The return keeps the bounds below, such as at least one node, from being demanded of a
    // refused netlist.
    if (!imported.imported()) {
        NODLUX_FUZZ_CHECK(imported.circuit.componentCount == 0, "a refused netlist left %d records",
                          imported.circuit.componentCount);
        return;
    }
    const nodlux::Circuit& circuit = imported.circuit;
    // Checked before the loop below uses the count to index records and names.
    NODLUX_FUZZ_CHECK(circuit.componentCount >= 0 &&
                          circuit.componentCount <= nodlux::kMaxComponents,
                      "%d components", circuit.componentCount);
    NODLUX_FUZZ_CHECK(circuit.nodeCount >= 1 && circuit.nodeCount <= nodlux::kMaxNodes, "%d nodes",
                      circuit.nodeCount);
    NODLUX_FUZZ_CHECK(circuit.outputNode >= 1 && circuit.outputNode <= circuit.nodeCount,
                      "output node %d of %d", circuit.outputNode, circuit.nodeCount);
    NODLUX_FUZZ_CHECK(Positive(circuit.references.generatorR) && Positive(circuit.references.loadR),
                      "references %g and %g", circuit.references.generatorR,
                      circuit.references.loadR);
    // Holds the names met so far. insert().second is false for a repeat, so a second R1 fails at
    // the later of the two records.
    std::set<std::string> names;
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const nodlux::ComponentRecord& record = circuit.entry(i);
        const std::string name = record.name();
        // The comparison with circuit.names[i] keeps the separate name list in step with the
        // records, both numbered from 1.
        NODLUX_FUZZ_CHECK(!name.empty() && names.insert(name).second && name == circuit.names[i],
                          "record %d named '%s' twice, empty or out of step", i, name.c_str());
        // Node 0 is ground: a record may use it although nodeCount does not count it.
        for (const std::int16_t node : record.nodes())
            NODLUX_FUZZ_CHECK(node >= 0 && node <= circuit.nodeCount, "record %d at node %d", i,
                              node);
        switch (record.kind()) {
        case ComponentKind::Resistor:
        case ComponentKind::Capacitor:
        case ComponentKind::Inductor:
            NODLUX_FUZZ_CHECK(Positive(record.value()), "record %d holds %g", i, record.value());
            // Both ends are allowed, and a NaN tolerance fails either comparison.
            NODLUX_FUZZ_CHECK(record.tolerance() >= 0 && record.tolerance() <= 100,
                              "record %d has tolerance %g", i, record.tolerance());
            break;
        case ComponentKind::CurrentSource:
            NODLUX_FUZZ_CHECK(Positive(record.current()), "record %d holds %g A/V", i,
                              record.current());
            break;
        case ComponentKind::Transformer:
            NODLUX_FUZZ_CHECK(Positive(record.turnsRatio()), "transformer %d: ratio %g", i,
                              record.turnsRatio());
            break;
        case ComponentKind::TransmissionLine:
            NODLUX_FUZZ_CHECK(
                Positive(record.z0()) && Positive(record.length()) && record.er() == 1,
                "line %d: Z0 %g, %g cm, Er %g", i, record.z0(), record.length(), record.er());
            break;
        // Transistors, opamps and FETs end up here too. The constant false makes any kind without
        // a case of its own a failure, so a kind newly added to the importer needs a case here.
        default:
            NODLUX_FUZZ_CHECK(false, "record %d of kind %d", i, record.kindByte());
        }
    }
    // The sweep is optional, and a netlist without one passes. Equal start and end frequencies
    // fail, as SweepCheck would refuse them.
    if (const auto& sweep = imported.sweep)
        NODLUX_FUZZ_CHECK(sweep->stepCount >= 2 && sweep->stepCount <= nodlux::kMaxSweepSteps &&
                              sweep->endFrequency > sweep->startFrequency,
                          "a sweep of %d steps from %g to %g", sweep->stepCount,
                          sweep->startFrequency, sweep->endFrequency);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto path = nodlux::fuzz::ScratchDirectory() / "deck.cir";
    nodlux::NetlistImportOptions options;
    Check(nodlux::ImportNetlistText(text, path, options));
    // The second run changes both options on the same text. The output node is given as text and
    // arbitrary input may have no node 2, so a refusal is as acceptable here as a circuit; Check
    // handles both.
    options.skipUnsupported = true;
    options.outputNode = "2";
    Check(nodlux::ImportNetlistText(text, path, options));
    return 0;
}
