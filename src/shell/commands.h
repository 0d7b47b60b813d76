#pragma once
// The commands behind the main menu's items.
namespace nodlux {

class Program;

// The main menu's headings and each heading's items, numbered as the menu
// shows them from the left and from the top.
enum class MenuHeading { File = 1, Modify, Config, Data, Analyse, Results, Graph };
enum class FileItem { New = 1, Load, Save, Quit };
enum class ModifyItem { Add = 1, Change, Delete, Name, Output, Replace };
enum class ConfigItem {
    Format = 1,
    Generator,
    Load,
    ReturnLoss,
    Impedances,
    Sweep,
    Tolerance,
    Beep
};
enum class DataItem { Display = 1, Print };
enum class ResultsItem { Display = 1, File, Print };

void NewCircuitCommand(Program& p);
void LoadCircuitCommand(Program& p);
void SaveCircuitCommand(Program& p);
void ModifyCommand(Program& p, ModifyItem item);
void ConfigCommand(Program& p, ConfigItem item);
void DataCommand(Program& p, DataItem item);
void AnalyseCommand(Program& p);
void ResultsCommand(Program& p, ResultsItem item);
void GraphCommand(Program& p);

// Start-up work of the later subsystems: the entry forms' tables and the
// graphics probe.
void DefineEntryForms(Program& p);
bool ProbeGraphics(Program& p);

} // namespace nodlux
