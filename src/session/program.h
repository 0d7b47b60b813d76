#pragma once
// All state of one run of the program, in one object, so that a test can
// start a fresh program on an in-memory terminal.
#include "analysis/model_choices.h"
#include "analysis/random_stream.h"
#include "analysis/result_store.h"
#include "analysis/sweep_settings.h"
#include "model/circuit.h"
#include "model/file_io.h"
#include "model/model_file.h"
#include "session/form_variables.h"
#include "session/output_window.h"
#include "session/results_channel.h"
#include "ui/forms.h"
#include "ui/toolkit.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nodlux {

// What Results, Yield needs of the latest analysis: the circuit as it was
// analysed, its sweep and device models, and where the random stream stood
// before it, so that the yield's passes are the run's own per-circuit passes.
struct LatestRun {
    Circuit circuit;
    SweepSettings sweep;
    DeviceModels models = DeviceModels::Stored;
    std::uint32_t seed = 0;
};

struct ProgramFlags {
    bool circuitChanged = false;
    bool graphicsAvailable = false;
};

struct EditingState {
    int currentIndex = 1;
    bool loadModelAnswer = false;
    // The kind whose numbers a slot still holds after its form was left with
    // Esc; EmptySlot when the slot holds none.
    ComponentKind givenBackKind = ComponentKind::EmptySlot;
    // The lines of the model file just loaded that did not read as numbers,
    // for the form that shows the values to name them.
    std::vector<UnreadModelLine> unreadModelLines;
};

class Program {
  public:
    explicit Program(Terminal& terminal);

    Toolkit toolkit;
    // The entry forms' tables and the variables their fields are bound to.
    FormTables forms{toolkit};
    FormVariables formVariables;
    Circuit circuit;
    SweepSettings sweep;
    ResultStore results;
    RandomStream random;
    ProgramFlags flags;
    EditingState editing;
    ScreenState screen;
    // Where the printer's output goes; the channel's print jobs end there.
    PrintJobHandler printJob;
    // The output window, where the results channel writes by default.
    OutputWindowSink outputWindow{toolkit, screen};
    ResultsChannel channel{outputWindow, printJob};
    MenuBarDefinition mainMenu;
    std::filesystem::path startDirectory;
    // Breaks the circuit saves and results files off at a step: a test's
    // fault; empty in the program.
    ReplaceFault writeFault;

    // The graphs are shown as pixels (sixel) rather than character cells.
    bool pixelGraphics = false;

    // The device models and tolerance draws of the next run: settings of the
    // program, not of the circuit. They are kept in settingsFile, read at
    // start and written when they change; empty (as in the tests), nothing
    // is read or written.
    ModelChoices choices;
    std::filesystem::path settingsFile;
    // Why settingsFile could not be read at start, empty when it was read or
    // is not there. The user's file is then left as it is: Config changes
    // hold for this run only.
    std::string settingsUnread;
    // The mask of Results, Yield (Config, Mask File), kept in the settings
    // file; empty for none.
    std::string maskFile;
    std::optional<LatestRun> latestRun;

    bool beep() const { return circuit.settings.beep; }
};

// Empties the circuit and restores the working defaults.
void ResetCircuit(Program& program);

} // namespace nodlux
