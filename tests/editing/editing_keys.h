#pragma once
// Key scripts for the editing screens: New Circuit, form fields, the menus.
#include "support/program_harness.h"

#include <string_view>

namespace nodlux::testing {

// Replaces the current form field's text (the cursor starts at its end) and
// goes on to the next field.
inline void TypeField(MemoryTerminal& t, std::string_view text, int next = keys::kTab) {
    for (int i = 0; i < 12; ++i) t.pushKey(keys::kBackspace);
    t.pushText(text);
    t.pushKey(next);
}

// Fills fields from the current one on; empty texts skip a field unchanged.
inline void TypeFields(MemoryTerminal& t, std::initializer_list<std::string_view> texts) {
    for (const auto text : texts) {
        if (text.empty())
            t.pushKey(keys::kTab);
        else
            TypeField(t, text);
    }
}

// From the title screen: File, New, the description and the tolerance answer.
inline void StartNewCircuit(ProgramHarness& h, std::string_view description = "Test",
                            bool tolerance = true) {
    h.passTitle();
    h.terminal.pushKeys({'f', 'n'});
    h.terminal.pushText(description);
    h.terminal.pushKey(keys::kEnter);
    h.terminal.pushKey(tolerance ? 'y' : 'n');
}

// Esc in the component menu, then Enter on the output node proposed.
inline void FinishEntry(ProgramHarness& h) {
    h.terminal.pushKeys({keys::kEsc, keys::kEnter});
}

} // namespace nodlux::testing
