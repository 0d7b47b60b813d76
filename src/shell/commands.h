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

// Those that ask for a file name return the answer they leave as the latest.
void LoadCircuitCommand(Program& p);
LatestAnswer SaveCircuitCommand(Program& p);
void ConfigCommand(Program& p, int item);
void AnalyseCommand(Program& p);
LatestAnswer ResultsCommand(Program& p, int item);
void GraphCommand(Program& p);

// Start-up work of the graphs: the graphics probe.
bool ProbeGraphics(Program& p);

} // namespace nodlux
