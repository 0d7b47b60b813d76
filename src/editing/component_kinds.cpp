/*
 * Holds the one table that ties each component kind to its menu text, form table, title,
 * model-file pattern and start values. The menu walks the whole table, while the two lookups
 * search it by kind: FindComponentKind reports a kind without a row, and EntryOfKind falls back to
 * the first row. The table is constant, so the references and pointers handed out stay valid.
 */
#include "editing/component_kinds.h"

#include "editing/form_layouts.h"

namespace nodlux {

namespace {

// The order of the rows is the order of the menu. An opamp starts with a gain of 1, since 20
// log10(1) is 0 dB, whereas a gain of 0 has no logarithm.
constexpr ComponentKindEntry kKinds[] = {
    {ComponentKind::Resistor, "  Resistor", kPassiveTable, "RESISTOR", "", nullptr},
    {ComponentKind::Capacitor, "  Capacitor", kPassiveTable, "CAPACITOR", "", nullptr},
    {ComponentKind::Inductor, "  Inductor", kPassiveTable, "INDUCTOR", "", nullptr},
    {ComponentKind::Transistor, "  Transistor", kTransistorTable, "TRANSISTOR", "*.TRN", nullptr},
    {ComponentKind::Opamp, "  Opamp", kOpampTable, "OPAMP", "*.AMP",
     // So that the form's decibels (0 dB) are defined.
     [](ComponentRecord& record) { record.setOpenLoopGain(1.0); }},
    {ComponentKind::Fet, "  Fet", kFetTable, "FET", "*.FET", nullptr},
    {ComponentKind::TransmissionLine, "  Line", kLineTable, " Transmission Line ", "", nullptr},
    {ComponentKind::Transformer, "  Xformer", kTransformerTable, "TRANSFORMER", "", nullptr},
    {ComponentKind::CurrentSource, "  Source", kCurrentSourceTable, "CURRENT SOURCE", "", nullptr},
};

static_assert(kKinds[0].kind == ComponentKind::Resistor); // for EntryOfKind

} // namespace

std::span<const ComponentKindEntry> ComponentKindEntries() {
    return kKinds;
}

// Gives null for a kind without a row, such as EmptySlot, so callers must test the result.
const ComponentKindEntry* FindComponentKind(ComponentKind kind) {
    for (const ComponentKindEntry& entry : kKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

// Suits callers that need an entry in every case; one that must notice an unlisted kind needs
// FindComponentKind.
const ComponentKindEntry& EntryOfKind(ComponentKind kind) {
    const ComponentKindEntry* entry = FindComponentKind(kind);
    return entry != nullptr ? *entry : kKinds[0];
}

} // namespace nodlux
