#pragma once
// Every component kind as entry knows it, one entry per kind: its item in the
// component menu, the form it is entered on and the form's title, the model
// files it may be loaded from and the values a new entry of the kind starts
// with. What the check after F10 asks of each field is in form_layouts.h.
#include "model/component_record.h"

#include <span>
#include <string_view>

namespace nodlux {

struct ComponentKindEntry {
    ComponentKind kind;
    std::string_view menuItem;
    int formTable; // kPassiveTable to kLineTable
    std::string_view formTitle;
    // The mask of its model files; empty for a kind without them.
    std::string_view modelFiles;
    // Sets what a new entry starts with once its kind is set; nullptr: nothing.
    void (*startValues)(ComponentRecord& record);
};

// The kinds that can be entered, in the order of the component menu.
std::span<const ComponentKindEntry> ComponentKindEntries();
// The entry of a kind; nullptr for a kind that cannot be entered.
const ComponentKindEntry* FindComponentKind(ComponentKind kind);
// The entry of a kind, that of a resistor for a kind that cannot be entered:
// such a record is shown on the passive form.
const ComponentKindEntry& EntryOfKind(ComponentKind kind);

} // namespace nodlux
