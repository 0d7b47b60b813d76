#pragma once
// What the batch commands that run a sweep share: their options
// (--start F --end F --steps N [--passes P], besides options of their own),
// reading them, and loading the circuit and running the analysis from a fresh
// start.
#include "analysis/model_choices.h"
#include "analysis/result_store.h"
#include "analysis/sweep_settings.h"
#include "cli/arguments.h"
#include "model/circuit.h"
#include "model/circuit_file.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace nodlux {

inline constexpr OptionDeclaration kStartOption{
    "--start", "F", "the first frequency, in engineering notation (100, 4K7, 2.5M)", true};
inline constexpr OptionDeclaration kEndOption{"--end", "F", "the last frequency", true};
inline constexpr OptionDeclaration kStepsOption{
    "--steps", "N", "the steps of the sweep, from 2 to 100000 (N + 1 frequencies)", true};
inline constexpr OptionDeclaration kPassesOption{
    "--passes", "P", "the passes of a tolerance run, from 1 to 32767 (1 when left out)", false};
// The program's own settings for this run, over those of its settings file.
inline constexpr OptionDeclaration kModelsOption{
    "--models", "stored|single-pole",
    "device models: the stored roll-off, or single-pole gains with phase", false};
inline constexpr OptionDeclaration kDrawsOption{
    "--draws", "per-point|per-circuit",
    "tolerance draws: afresh at every point, or once per pass (a circuit)", false};

// The options of a sweep command: the sweep's, then the command's own.
template <typename... Own>
constexpr std::array<OptionDeclaration, 6 + sizeof...(Own)> SweepOptions(const Own&... own) {
    return {kStartOption,  kEndOption,   kStepsOption, kPassesOption,
            kModelsOption, kDrawsOption, own...};
}

struct SweepArguments {
    std::string circuit;
    SweepSettings sweep;
    // The choices given on the command line; the others come from the
    // settings file.
    std::optional<DeviceModels> models;
    std::optional<ToleranceDraws> draws;
    ParsedArguments options; // every option given, the command's own among them
};

// A sweep command's arguments, or the exit code when they end the command: 0
// after its --help, 2 after a refusal (see ParseCommandArguments).
std::variant<SweepArguments, int> ParseSweepArguments(const CommandDeclaration& command,
                                                      const std::vector<std::string>& args,
                                                      std::ostream& out, std::ostream& err);

// The choices of the run: those given, the rest from the program's settings
// file (a file that cannot be used is named on err and gives the defaults).
ModelChoices RunChoices(const SweepArguments& arguments, std::string_view prefix,
                        std::ostream& err);

// The circuit file the arguments name (matched without regard to case),
// read and checked whole. The caller keeps the result: a circuit is 57 KB,
// made once in place rather than copied out.
CircuitFileResult ReadArgumentCircuit(const SweepArguments& arguments);

// The exit code when the circuit read cannot be swept as the arguments ask,
// with the reason written to err as "nodlux COMMAND: reason" (and the usage
// line for a refused sweep): 1 for a file or circuit that cannot be used, 2
// for a sweep that the circuit's sweep kind refuses; none when it can.
[[nodiscard]] std::optional<int> RefuseUnrunnable(const SweepArguments& arguments,
                                                  const CommandDeclaration& command,
                                                  const CircuitFileResult& loaded,
                                                  std::ostream& err);

// Runs the sweep of the circuit read into store with a fresh random stream
// under RunChoices. On failure (a refused file among them) writes "nodlux
// COMMAND: reason" to err (and the usage line for a refused sweep) and
// returns the exit code: 1 for a circuit that cannot be used, 2 for a sweep
// that the circuit's sweep kind refuses. A run that lasts shows its progress
// on standard error when that is a terminal.
[[nodiscard]] std::optional<int> AnalyseCircuit(const SweepArguments& arguments,
                                                const CommandDeclaration& command,
                                                const CircuitFileResult& loaded, ResultStore& store,
                                                std::ostream& err);

} // namespace nodlux
