/*
 * Builds the refusal, progress and pass texts as strings and draws nothing itself.
 */
#include "shell/analysis_texts.h"

#include "analysis/analysis_run.h"

#include <cstdio>

namespace nodlux {

std::optional<std::string> AnalysisRefusalText(const Circuit& circuit) {
    if (circuit.nodeCount == 0) return std::string(kNoCircuitText);
    return CheckCircuitForAnalysis(circuit);
}

std::string ProgressText(double percent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3.1f%%", percent);
    const std::string text = buffer;
    // 5.0 gives "5.0%", four characters, so a blank goes in front; "12.5%" already has five and
    // stays as it is.
    return text.size() < 5 ? " " + text : text;
}

std::string MonteCarloRunText(int passNumber, int passCount) {
    return "Monte Carlo Run " + std::to_string(passNumber) + " of " + std::to_string(passCount);
}

} // namespace nodlux
