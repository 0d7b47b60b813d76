#include "editing/component_kinds.h"

#include "editing/form_layouts.h"

namespace nodlux {

namespace {

bool NamedWithValue(const ComponentRecord& record) {
    return record.value() > 0 && !record.name().empty();
}

constexpr ComponentKindEntry kKinds[] = {
    {ComponentKind::Resistor, "  Resistor", kPassiveTable, "RESISTOR", "", NamedWithValue, nullptr},
    {ComponentKind::Capacitor, "  Capacitor", kPassiveTable, "CAPACITOR", "", NamedWithValue,
     nullptr},
    {ComponentKind::Inductor, "  Inductor", kPassiveTable, "INDUCTOR", "", NamedWithValue, nullptr},
    {ComponentKind::Transistor, "  Transistor", kTransistorTable, "TRANSISTOR", "*.TRN",
     [](const ComponentRecord& record) {
         return record.hie() > 0 && !record.name().empty() && record.hoe() > 0 &&
                record.hfe() > 0 && record.ic() != 0;
     },
     nullptr},
    {ComponentKind::Opamp, "  Opamp", kOpampTable, "OPAMP", "*.AMP",
     [](const ComponentRecord& record) {
         return record.rin() > 0 && record.rout() > 0 && !record.name().empty() &&
                record.openLoopGain() != 0 && record.omegaGbw() != 0;
     },
     // So that the form's decibels (0 dB) are defined.
     [](ComponentRecord& record) { record.setOpenLoopGain(1.0); }},
    {ComponentKind::Fet, "  Fet", kFetTable, "FET", "*.FET",
     [](const ComponentRecord& record) {
         return record.gm() > 0 && !record.name().empty() && record.cgs() > 0 && record.cgd() != 0;
     },
     nullptr},
    {ComponentKind::TransmissionLine, "  Line", kLineTable, " Transmission Line ", "",
     [](const ComponentRecord& record) { return record.z0() > 0; }, nullptr},
    {ComponentKind::Transformer, "  Xformer", kTransformerTable, "TRANSFORMER", "",
     [](const ComponentRecord& record) { return record.turnsRatio() > 0; }, nullptr},
    {ComponentKind::CurrentSource, "  Source", kCurrentSourceTable, "CURRENT SOURCE", "",
     [](const ComponentRecord& record) { return record.current() > 0; }, nullptr},
};

static_assert(kKinds[0].kind == ComponentKind::Resistor); // for EntryOfKind

} // namespace

std::span<const ComponentKindEntry> ComponentKindEntries() {
    return kKinds;
}

const ComponentKindEntry* FindComponentKind(ComponentKind kind) {
    for (const ComponentKindEntry& entry : kKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

const ComponentKindEntry& EntryOfKind(ComponentKind kind) {
    const ComponentKindEntry* entry = FindComponentKind(kind);
    return entry != nullptr ? *entry : kKinds[0];
}

} // namespace nodlux
