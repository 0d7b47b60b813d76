#pragma once
// The texts that the Analyse command and the batch commands show around an
// analysis run.
#include "model/circuit.h"

#include <optional>
#include <string>

namespace nodlux {

// The text of Analyse with no circuit in memory.
inline constexpr char kNoCircuitText[] =
    " No circuit Description...Please Enter or Load Circuit Details";

// Why the circuit cannot be analysed, as the user is told, or empty:
// kNoCircuitText for a circuit without nodes, else the engine's refusal.
[[nodiscard]] std::optional<std::string> AnalysisRefusalText(const Circuit& circuit);

// The progress box text: one decimal, at least " 0.0%" wide.
std::string ProgressText(double percent);

// The status line of a tolerance run at the start of each pass.
std::string MonteCarloRunText(int passNumber, int passCount);

} // namespace nodlux
