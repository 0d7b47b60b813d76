#pragma once
// The commands behind the main menu's items.
namespace nodlux {

class Program;

void NewCircuitCommand(Program& p);
void LoadCircuitCommand(Program& p);
void SaveCircuitCommand(Program& p);
void ModifyCommand(Program& p, int item);
void ConfigCommand(Program& p, int item);
void DataCommand(Program& p, int item);
void AnalyseCommand(Program& p);
void ResultsCommand(Program& p, int item);
void GraphCommand(Program& p);

// Start-up work of the later subsystems: the entry forms' tables and the
// graphics probe.
void DefineEntryForms(Program& p);
bool ProbeGraphics(Program& p);

} // namespace nodlux
