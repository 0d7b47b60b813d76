#pragma once
// Key scripts for the editing screens: New Circuit, form fields, the menus.
#include "support/program_harness.h"

#include <functional>
#include <memory>
#include <string_view>

namespace nodlux::testing {

// Replaces the current form field's text (the cursor starts at its end) and
// goes on to the next field.
inline void TypeField(MemoryTerminal& terminal, std::string_view text, int next = keys::kTab) {
    for (int i = 0; i < 12; ++i) terminal.pushKey(keys::kBackspace);
    terminal.pushText(text);
    terminal.pushKey(next);
}

// Fills fields from the current one on; empty texts skip a field unchanged.
inline void TypeFields(MemoryTerminal& terminal, std::initializer_list<std::string_view> texts) {
    for (const auto text : texts) {
        if (text.empty())
            terminal.pushKey(keys::kTab);
        else
            TypeField(terminal, text);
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

// Puts the circuit into the program (Beep kept) when the main menu first
// waits for a key, then hands every wait to look (if given).
inline void WithCircuitAtFirstMenu(ProgramHarness& h, const Circuit& circuit,
                                   std::function<void(const MemoryTerminal&)> look = {}) {
    auto placed = std::make_shared<bool>(false);
    h.terminal.onRead = [&h, circuit, placed, look](const MemoryTerminal& terminal) {
        if (!*placed && terminal.textAt(8, 1, "Modify")) {
            const bool beep = h.program->circuit.settings.beep;
            h.program->circuit = circuit;
            h.program->circuit.settings.beep = beep;
            *placed = true;
        }
        if (look) look(terminal);
    };
}

// A circuit of resistors of 1k, each between the two nodes given.
inline Circuit Resistors(std::initializer_list<std::pair<int, int>> nodes) {
    Circuit circuit;
    circuit.description = "Resistors";
    int i = 0;
    for (const auto& [from, to] : nodes) {
        ComponentRecord& record = circuit.entry(++i);
        record.setKind(ComponentKind::Resistor);
        record.setValue(1000);
        record.setFromNode(static_cast<std::int16_t>(from));
        record.setToNode(static_cast<std::int16_t>(to));
        circuit.setName(i, "R" + std::to_string(i));
    }
    circuit.componentCount = static_cast<std::int16_t>(i);
    circuit.recountNodes();
    circuit.outputNode = circuit.nodeCount;
    return circuit;
}

} // namespace nodlux::testing
