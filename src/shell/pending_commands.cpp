// Menu items whose commands are not built yet do nothing.
#include "shell/commands.h"

namespace nodlux {

void NewCircuitCommand(Program&) {}
void ModifyCommand(Program&, int) {}
void DataCommand(Program&, int) {}
void AnalyseCommand(Program&) {}
void DefineEntryForms(Program&) {}

} // namespace nodlux
