// Every component kind has its entry in every layer: the record, the stamp,
// the circuit listing, the entry form, the SPICE deck and the netlist import.
// A kind added to some of them and not to the others fails here.
#include "analysis/kind_stamps.h"
#include "editing/component_kinds.h"
#include "model/component_record.h"
#include "netlist/spice_netlist.h"
#include "output/circuit_listing.h"
#include "output/spice_deck.h"
#include "support/circuit_builder.h"
#include "support/recording_sink.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace nodlux {
namespace {

using K = ComponentKind;
using testing::CircuitBuilder;
using testing::Sweep;

// A circuit of one component of each kind, nodes 1 and 2 and ground.
Circuit OneOf(K kind) {
    CircuitBuilder b;
    switch (kind) {
    case K::Resistor:
        return b.resistor("R1", 1e3, 1, 2).build();
    case K::Capacitor:
        return b.capacitor("C1", 1e-9, 1, 2).build();
    case K::Inductor:
        return b.inductor("L1", 1e-6, 1, 2).build();
    case K::CurrentSource:
        return b.source("G1", 1e-3, 2, 0, 1, 0).build();
    case K::Transistor:
        return b.transistor("Q1", 100, 2e3, 1e-5, 1e9, 1, 1, 2, 0).build();
    case K::Opamp:
        return b.opamp("U1", 1e6, 75, 1e5, 6e6, 0, 1, 2).build();
    case K::Transformer:
        return b.transformer("X1", 2, 1, 0, 2, 0).build();
    case K::Fet:
        return b.fet("J1", 5e-3, 1e-12, 1e-12, 1, 2, 0).build();
    case K::TransmissionLine:
        return b.line("T1", 10, 50, 1, 1, 2).build();
    default:
        ADD_FAILURE() << "no circuit of kind " << static_cast<int>(kind);
        return Circuit();
    }
}

std::string Listing(const Circuit& circuit) {
    testing::RecordingSink sink;
    ListCircuit(circuit, sink);
    return sink.text();
}

// The netlist element the import turns into each kind, where there is one.
struct ImportRow {
    K kind;
    const char* element; // between "V1 1 0 AC 1" and the load; nullptr: not imported
};
constexpr ImportRow kImported[] = {
    {K::Resistor, "R1 1 2 1k"}, {K::Capacitor, "C1 1 2 1n"},
    {K::Inductor, "L1 1 2 1u"}, {K::CurrentSource, "G1 2 0 1 0 1m"},
    {K::Transistor, nullptr},                              // a subcircuit of G, R and C elements
    {K::Opamp, nullptr},        {K::Transformer, nullptr}, // needs E and F elements
    {K::Fet, nullptr},          {K::TransmissionLine, "T1 1 0 2 0 Z0=50 TD=1n"},
};

TEST(ComponentKinds, EveryLayerHasAnEntryForEveryKind) {
    ASSERT_EQ(std::size(kImported), kComponentKinds.size()) << "an import row for every kind";
    for (std::size_t i = 0; i < kComponentKinds.size(); ++i) {
        const K kind = kComponentKinds[i];
        SCOPED_TRACE(static_cast<int>(kind));
        const Circuit circuit = OneOf(kind);
        // The record: a circuit file keeps it.
        EXPECT_TRUE(IsComponentKind(static_cast<std::uint8_t>(kind)));
        // The stamp.
        EXPECT_TRUE(WithStampOf(kind, [](auto) {}));
        // The listing: lines of its own, not those of a kind it does not know.
        Circuit unknown = circuit;
        unknown.entry(1).setKind(static_cast<K>(200));
        EXPECT_NE(Listing(circuit), Listing(unknown));
        // The entry form.
        const ComponentKindEntry* entry = FindComponentKind(kind);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->menuItem.empty());
        // The deck: a commented block for the component.
        EXPECT_NE(SpiceDeckText(circuit, Sweep(100, 1e4, 2)).find("\n* 1 "), std::string::npos);
        // The import: the element it reads as the kind.
        ASSERT_EQ(kImported[i].kind, kind);
        if (kImported[i].element == nullptr) continue;
        NetlistImportOptions options;
        options.outputNode = "2";
        const NetlistImport imported = ImportNetlistText(std::string("t\nV1 1 0 AC 1\n") +
                                                             kImported[i].element + "\nRL 2 0 1k\n",
                                                         "kinds.cir", options);
        ASSERT_TRUE(imported.imported()) << imported.errors.front();
        EXPECT_EQ(imported.circuit.entry(1).kind(), kind);
    }
}

// And no layer knows a kind that the list does not hold.
TEST(ComponentKinds, NoLayerKnowsAKindOutsideTheList) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto kind = static_cast<K>(byte);
        if (std::ranges::find(kComponentKinds, kind) != kComponentKinds.end()) continue;
        EXPECT_FALSE(WithStampOf(kind, [](auto) {})) << byte;
        EXPECT_EQ(FindComponentKind(kind), nullptr) << byte;
        Circuit circuit = OneOf(K::Resistor);
        Circuit other = circuit;
        circuit.entry(1).setKind(kind);
        other.entry(1).setKind(static_cast<K>(byte == 200 ? 201 : 200));
        EXPECT_EQ(Listing(circuit), Listing(other)) << byte;
    }
}

} // namespace
} // namespace nodlux
