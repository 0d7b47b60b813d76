#pragma once
// What a user meets of unsaved changes: File, Quit asks "All changes Lost
// y/(n) " before it drops a circuit that holds any, and ends the program at
// once otherwise.
#include "shell/main_menu.h"
#include "support/program_harness.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nodlux::testing {

inline constexpr std::string_view kQuitQuestion = "All changes Lost y/(n) ";

// Ends the script with File, Quit and runs the program: true when Quit asks
// (and waits for the answer the script does not hold), false when the
// program ends at once. The script before must leave it at the main menu.
inline bool QuitAsksAfterRun(ProgramHarness& h) {
    h.terminal.pushKeys({'f', 'q'});
    const int exitCode = h.run();
    const bool asks = h.terminal.textAt(1, 25, kQuitQuestion);
    EXPECT_EQ(exitCode, asks ? -1 : 0) << "File, Quit neither asked nor ended the program";
    return asks;
}

// For a program driven command by command: one pass of the main menu with
// File, Quit, answered N when it asks, so that the circuit stays for the next
// command (the screen does not). Returns whether Quit asked.
inline bool QuitAsks(ProgramHarness& h) {
    EXPECT_EQ(h.terminal.pendingKeys(), 0u) << "keys of an earlier command are left";
    auto look = std::move(h.terminal.onRead);
    bool asked = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (asked || !terminal.textAt(1, 25, kQuitQuestion)) return;
        asked = true;
        h.terminal.pushKey('n');
    };
    h.terminal.pushKeys({'f', 'q'});
    try {
        MainLoopState loop;
        MainMenuPass(*h.program, loop);
    } catch (const ScriptExhausted&) {
        ADD_FAILURE() << "File, Quit waited for more keys";
    }
    h.terminal.onRead = std::move(look);
    return asked;
}

} // namespace nodlux::testing
