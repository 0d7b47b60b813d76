#pragma once
// All state of one run of the program, in one object, so that a test can
// start a fresh program on an in-memory terminal.
#include "analysis/random_stream.h"
#include "analysis/result_store.h"
#include "analysis/sweep_settings.h"
#include "model/circuit.h"
#include "model/file_io.h"
#include "session/form_variables.h"
#include "session/results_channel.h"
#include "ui/forms.h"
#include "ui/toolkit.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace nodlux {

// Where the printer's output goes: the spooler, a file, or a test's capture.
// Returns an empty text on success, else the reason for the status line.
using PrintJobHandler = std::function<std::string(const std::string& bytes, bool raw)>;

struct ProgramFlags {
    bool circuitChanged = false;
    bool proceed = true;
    bool quitRequested = false;
    bool lastAnswer = false;
    bool graphicsAvailable = false;
    int mainPick = 1;
    int subPick = 0;
};

struct EditingState {
    int currentIndex = 1;
    bool modifyMode = false;
    bool entryFinished = false;
    bool loadModelAnswer = false;
    int pickedIndex = 0;
    std::uint8_t pickedDeleted = 0;
    // The kind whose numbers a slot still holds after its form was left with
    // Esc; EmptySlot when the slot holds none.
    ComponentKind givenBackKind = ComponentKind::EmptySlot;
};

struct ScreenState {
    std::uint8_t statusColour = colour::kRed;
    std::uint8_t workAreaColour = colour::kBlue;
    std::string currentPathText; // at most 80 characters
    // The circuit file loaded or saved last, as the results banner names it:
    // its directory and its name without extension. Empty for a circuit
    // never loaded or saved.
    std::string circuitFileText;
    int listingLineCount = 1;
};

class Program {
  public:
    explicit Program(Terminal& terminal);

    Toolkit tk;
    // The entry forms' tables and the variables their fields are bound to.
    FormTables forms{tk};
    FormVariables formVariables;
    Circuit circuit;
    SweepSettings sweep;
    ResultStore results;
    RandomStream random;
    ProgramFlags flags;
    EditingState editing;
    ScreenState screen;
    ResultsChannel channel;
    MenuBarDefinition mainMenu;
    PrintJobHandler printJob;
    std::filesystem::path startDirectory;
    // Breaks the circuit saves and results files off at a step: a test's
    // fault; empty in the program.
    ReplaceFault writeFault;

    // The graphs are shown as pixels (sixel) rather than character cells.
    bool pixelGraphics = false;

    bool beep() const { return circuit.settings.beep; }
};

// Empties the circuit and restores the working defaults.
void ResetCircuit(Program& p);

} // namespace nodlux
