#include "editing/component_kinds.h"

#include "editing/form_layouts.h"

namespace nodlux {

namespace {

bool NamedWithValue(const ComponentRecord& r) {
    return r.value() > 0 && !r.name().empty();
}

constexpr ComponentKindEntry kKinds[] = {
    {ComponentKind::Resistor, "  Resistor", kPassiveTable, "RESISTOR", "", NamedWithValue, nullptr},
    {ComponentKind::Capacitor, "  Capacitor", kPassiveTable, "CAPACITOR", "", NamedWithValue,
     nullptr},
    {ComponentKind::Inductor, "  Inductor", kPassiveTable, "INDUCTOR", "", NamedWithValue, nullptr},
    {ComponentKind::Transistor, "  Transistor", kTransistorTable, "TRANSISTOR", "*.TRN",
     [](const ComponentRecord& r) {
         return r.hie() > 0 && !r.name().empty() && r.hoe() > 0 && r.hfe() > 0 && r.ic() != 0;
     },
     nullptr},
    {ComponentKind::Opamp, "  Opamp", kOpampTable, "OPAMP", "*.AMP",
     [](const ComponentRecord& r) {
         return r.rin() > 0 && r.rout() > 0 && !r.name().empty() && r.openLoopGain() != 0 &&
                r.omegaGbw() != 0;
     },
     // So that the form's decibels (0 dB) are defined.
     [](ComponentRecord& r) { r.setOpenLoopGain(1.0); }},
    {ComponentKind::Fet, "  Fet", kFetTable, "FET", "*.FET",
     [](const ComponentRecord& r) {
         return r.gm() > 0 && !r.name().empty() && r.cgs() > 0 && r.cgd() != 0;
     },
     nullptr},
    {ComponentKind::TransmissionLine, "  Line", kLineTable, " Transmission Line ", "",
     [](const ComponentRecord& r) { return r.z0() > 0; }, nullptr},
    {ComponentKind::Transformer, "  Xformer", kTransformerTable, "TRANSFORMER", "",
     [](const ComponentRecord& r) { return r.turnsRatio() > 0; }, nullptr},
    {ComponentKind::CurrentSource, "  Source", kCurrentSourceTable, "CURRENT SOURCE", "",
     [](const ComponentRecord& r) { return r.current() > 0; }, nullptr},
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
