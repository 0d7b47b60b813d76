#pragma once
// A fresh program on the in-memory terminal, driven by scripted keys.
#include "analysis/analysis_run.h"
#include "model/circuit_file.h"
#include "session/program.h"
#include "shell/main_menu.h"
#include "support/sweep.h"
#include "support/temp_dir.h"
#include "ui/keys.h"
#include "ui/memory_terminal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace nodlux::testing {

struct ProgramHarness {
    explicit ProgramHarness(bool colour = true)
        : terminal(colour), program(std::make_unique<Program>(terminal)) {}

    // Runs the program from start-up until it ends (returns its exit code)
    // or until it waits for a key that the script does not hold (returns -1,
    // leaving the screen as it was at that moment).
    int run() {
        try {
            return RunProgram(*program);
        } catch (const ScriptExhausted&) {
            return -1;
        }
    }

    // Keys that pass the title screen.
    void passTitle() { terminal.pushKey(' '); }

    std::string row(int number) const { return terminal.rowText(number); }

    MemoryTerminal terminal;
    std::unique_ptr<Program> program;
};

// The program holding a fixture circuit and the results of one run over it.
inline void LoadAndRun(Program& program, const char* fixture, double start, double end, int steps) {
    program.circuit = std::get<Circuit>(ReadCircuitFile(Fixture(fixture)));
    program.sweep = Sweep(start, end, steps);
    ASSERT_TRUE(RunAnalysis(program.circuit, program.sweep, program.random, program.results));
}

} // namespace nodlux::testing
