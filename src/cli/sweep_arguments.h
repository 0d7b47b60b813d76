#pragma once
// What the batch commands that run a sweep share: their arguments
// (CIRCUIT --start F --end F --steps N [--passes P] and one file option) and
// loading the circuit and running the analysis from a fresh start.
#include "analysis/result_store.h"
#include "analysis/sweep_settings.h"
#include "model/circuit.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nodlux {

struct SweepArguments {
    std::string circuit;
    SweepSettings sweep;
    std::optional<std::string> file; // the value of the file option, when given
};

// The arguments, or the reason they are refused. fileOption names the one
// option that takes a file ("--output", "--png").
std::variant<SweepArguments, std::string> ParseSweepArguments(const std::vector<std::string>& args,
                                                              std::string_view fileOption);

// Reads and checks the circuit file and runs its sweep into store with a
// fresh random stream. On failure writes "nodlux COMMAND: reason" to err (and
// the usage for a refused sweep) and returns the exit code: 1 for a circuit
// that cannot be used, 2 for a sweep that the circuit's sweep kind refuses.
std::optional<int> LoadAndAnalyse(const SweepArguments& arguments, std::string_view command,
                                  std::string_view usage, Circuit& circuit, ResultStore& store,
                                  std::ostream& err);

} // namespace nodlux
