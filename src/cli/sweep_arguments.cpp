#include "cli/sweep_arguments.h"

#include "analysis/analysis_run.h"
#include "analysis/random_stream.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"

#include <charconv>
#include <limits>

namespace nodlux {

namespace {

// A frequency as the sweep form reads it, refusing texts that do not read as
// a number rather than taking them as 0.
std::optional<double> ReadFrequency(const std::string& text) {
    bool digit = false, nonZeroDigit = false;
    for (const char c : text) {
        if (kEngValueCharacters.find(c) == std::string_view::npos) return std::nullopt;
        digit = digit || (c >= '0' && c <= '9');
        nonZeroDigit = nonZeroDigit || (c >= '1' && c <= '9');
    }
    const double value = ParseEngValue(text);
    if (!digit || (value == 0 && nonZeroDigit)) return std::nullopt;
    return value;
}

std::optional<std::int16_t> ReadCount(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

} // namespace

std::variant<SweepArguments, std::string> ParseSweepArguments(const std::vector<std::string>& args,
                                                              std::string_view fileOption) {
    SweepArguments parsed;
    parsed.sweep.tolerancePasses = 1;
    std::optional<std::string> start, end, steps, passes;
    bool haveCircuit = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* option = a == "--start"    ? &start
                                             : a == "--end"    ? &end
                                             : a == "--steps"  ? &steps
                                             : a == "--passes" ? &passes
                                             : a == fileOption ? &parsed.file
                                                               : nullptr;
        if (option) {
            if (*option) return a + " given twice";
            if (i + 1 >= args.size() || args[i + 1].empty()) return a + " needs a value";
            *option = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else if (haveCircuit) {
            return "more than one circuit file: " + a;
        } else if (a.empty()) {
            return std::string("the circuit file name is empty");
        } else {
            parsed.circuit = a;
            haveCircuit = true;
        }
    }
    if (!haveCircuit) return std::string("no circuit file given");
    if (!start) return std::string("--start is missing");
    if (!end) return std::string("--end is missing");
    if (!steps) return std::string("--steps is missing");

    const auto startFrequency = ReadFrequency(*start);
    if (!startFrequency) return "--start " + *start + " is not a frequency";
    const auto endFrequency = ReadFrequency(*end);
    if (!endFrequency) return "--end " + *end + " is not a frequency";
    if (*startFrequency < 0) return "--start " + *start + " is negative: frequencies start at 0";
    if (*endFrequency < 0) return "--end " + *end + " is negative: frequencies start at 0";
    const auto stepCount = ReadCount(*steps);
    if (!stepCount) return "--steps " + *steps + " is not a whole number from 2 to 100";
    parsed.sweep.startFrequency = *startFrequency;
    parsed.sweep.endFrequency = *endFrequency;
    parsed.sweep.stepCount = *stepCount;
    if (passes) {
        const auto passCount = ReadCount(*passes);
        if (!passCount) return "--passes " + *passes + " is not a whole number from 1 to 32767";
        parsed.sweep.tolerancePasses = *passCount;
    }
    return parsed;
}

std::optional<int> LoadAndAnalyse(const SweepArguments& arguments, std::string_view command,
                                  std::string_view usage, Circuit& circuit, ResultStore& store,
                                  std::ostream& err) {
    CircuitFileResult loaded = ReadCircuitFile(arguments.circuit);
    if (const auto* error = std::get_if<CircuitFileError>(&loaded)) {
        err << "nodlux " << command << ": " << error->message << '\n';
        return 1;
    }
    circuit = std::move(std::get<Circuit>(loaded));
    if (const auto refusal = CheckCircuitForAnalysis(circuit)) {
        err << "nodlux " << command << ": " << arguments.circuit << ": " << *refusal << '\n';
        return 1;
    }
    if (const auto refusal = SweepCheck(arguments.sweep, circuit.settings.sweep)) {
        err << "nodlux " << command << ": " << *refusal << " ("
            << (circuit.settings.sweep == SweepKind::Linear ? "linear" : "logarithmic")
            << " sweep)\n"
            << usage;
        return 2;
    }
    RandomStream stream; // a fresh program start
    if (!RunAnalysis(circuit, arguments.sweep, stream, store)) {
        err << "nodlux " << command << ": the analysis was refused\n";
        return 1;
    }
    return std::nullopt;
}

} // namespace nodlux
