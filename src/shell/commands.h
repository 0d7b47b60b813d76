#pragma once
// The commands behind the main menu's items: those of the shell here, the
// editing ones (New, Modify, Data, the entry forms) from editing/.
#include "editing/component_entry.h"
#include "editing/data_commands.h"
#include "editing/entry_forms.h"
#include "editing/modifications.h"
#include "session/screen.h"

namespace nodlux {

class Program;

// The main menu's headings and each heading's items, numbered as the menu
// shows them from the left and from the top (Modify's and Data's items are
// declared with their commands in editing/).
enum class MenuHeading { File = 1, Modify, Config, Data, Analyse, Results, Graph };
enum class FileItem { New = 1, Load, Save, Import, ExportNetlist, Quit };
enum class ConfigItem {
    Format = 1,
    Generator,
    Load,
    ReturnLoss,
    Impedances,
    Sweep,
    Tolerance,
    Beep,
    // Settings of the program, kept in its settings file, not in the circuit.
    DeviceModels,
    ToleranceDraws,
    MaskFile
};
enum class ResultsItem { Display = 1, File, Print, Export, Yield };

// Those that ask for a file name return the answer they leave as the latest.
void LoadCircuitCommand(Program& program);
// File, Import: a SPICE netlist as the circuit in memory.
void ImportNetlistCommand(Program& program);
LatestAnswer SaveCircuitCommand(Program& program);
void ConfigCommand(Program& program, ConfigItem item);
void AnalyseCommand(Program& program);
LatestAnswer ResultsCommand(Program& program, ResultsItem item);
// The latest run as a CSV or Touchstone file.
LatestAnswer ExportCommand(Program& program);
// The yield of the latest tolerance run's circuit against the mask file,
// with the sensitivities, in the output window.
void YieldCommand(Program& program);
// The circuit as an ngspice deck (.SP) over the sweep the sweep form confirms.
LatestAnswer ExportNetlistCommand(Program& program);
void GraphCommand(Program& program);
// The report plot of the latest run on the terminal (see plot_view.cpp).
void PlotViewCommand(Program& program);
// Graph: asks for the screens or the plot, then shows it.
void GraphChoiceCommand(Program& program);

// Start-up work of the graphs: the graphics probe.
bool ProbeGraphics(Program& program);

// Start-up: the choices from the program's settings file, when it has one; a
// file that cannot be used is named in a message and the defaults apply.
void LoadProgramSettings(Program& program);

} // namespace nodlux
