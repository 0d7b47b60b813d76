#pragma once
#include "cli/arguments.h"

#include <string>
#include <vector>

namespace nodlux {

// The command line: a batch command word (analyse, list, graph, import, op, spice, yield), --help,
// --version, --printer PATH, or nothing for the interactive program.
int CliMain(int argc, char** argv);

// Batch commands; args exclude the command word. Exit codes: 0 success (and
// --help), 1 a file or circuit that cannot be used, 2 a bad argument.
int AnalyseBatchCommand(const std::vector<std::string>& args);
int ListBatchCommand(const std::vector<std::string>& args);
int GraphBatchCommand(const std::vector<std::string>& args);
int PlotBatchCommand(const std::vector<std::string>& args);
// A SPICE netlist written as a circuit file.
int ImportBatchCommand(const std::vector<std::string>& args);
int SpiceBatchCommand(const std::vector<std::string>& args);
// The DC operating point of a SPICE netlist with devices.
int OpBatchCommand(const std::vector<std::string>& args);
// The yield against a mask, and which part drives the spread.
int YieldBatchCommand(const std::vector<std::string>& args);

// Their arguments.
extern const CommandDeclaration kAnalyseCommand;
extern const CommandDeclaration kListCommand;
extern const CommandDeclaration kGraphCommand;
extern const CommandDeclaration kPlotCommand;
extern const CommandDeclaration kImportCommand;
extern const CommandDeclaration kSpiceCommand;
extern const CommandDeclaration kOpCommand;
extern const CommandDeclaration kYieldCommand;

} // namespace nodlux
