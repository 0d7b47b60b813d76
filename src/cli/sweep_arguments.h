#pragma once
// What the batch commands that run a sweep share: their options
// (--start F --end F --steps N [--passes P], besides options of their own),
// reading them, and loading the circuit and running the analysis from a fresh
// start.
#include "analysis/result_store.h"
#include "analysis/sweep_settings.h"
#include "cli/arguments.h"
#include "model/circuit.h"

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
inline constexpr OptionDeclaration kStepsOption{"--steps", "N",
                                                "the number of frequencies, from 2 to 100", true};
inline constexpr OptionDeclaration kPassesOption{
    "--passes", "P", "the passes of a tolerance run, from 1 to 32767 (1 when left out)", false};

// The options of a sweep command: the sweep's, then the command's own.
template <typename... Own>
constexpr std::array<OptionDeclaration, 4 + sizeof...(Own)> SweepOptions(const Own&... own) {
    return {kStartOption, kEndOption, kStepsOption, kPassesOption, own...};
}

struct SweepArguments {
    std::string circuit;
    SweepSettings sweep;
    ParsedArguments options; // every option given, the command's own among them
};

// A sweep command's arguments, or the exit code when they end the command: 0
// after its --help, 2 after a refusal (see ParseCommandArguments).
std::variant<SweepArguments, int> ParseSweepArguments(const CommandDeclaration& command,
                                                      const std::vector<std::string>& args,
                                                      std::ostream& out, std::ostream& err);

// Reads and checks the circuit file and runs its sweep into store with a
// fresh random stream. On failure writes "nodlux COMMAND: reason" to err (and
// the usage line for a refused sweep) and returns the exit code: 1 for a
// circuit that cannot be used, 2 for a sweep that the circuit's sweep kind
// refuses.
std::optional<int> LoadAndAnalyse(const SweepArguments& arguments,
                                  const CommandDeclaration& command, Circuit& circuit,
                                  ResultStore& store, std::ostream& err);

} // namespace nodlux
