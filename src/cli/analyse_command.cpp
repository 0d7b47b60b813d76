// nodlux analyse: one analysis of a circuit file from a fresh start, written
// as Results, File writes it.
#include "analysis/analysis_run.h"
#include "cli/cli_main.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "model/file_io.h"
#include "output/result_tables.h"
#include "output/results_banner.h"
#include "output/stream_sink.h"
#include "shell/file_names.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kUsage[] = "usage: nodlux analyse CIRCUIT --start F --end F --steps N "
                          "[--passes P] [--output FILE]\n";

struct AnalyseArguments {
    std::string circuit;
    SweepSettings sweep;
    std::optional<std::string> output;
};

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

// The arguments, or the reason they are refused.
std::variant<AnalyseArguments, std::string>
ParseAnalyseArguments(const std::vector<std::string>& args) {
    AnalyseArguments parsed;
    parsed.sweep.tolerancePasses = 1;
    std::optional<std::string> start, end, steps, passes;
    bool haveCircuit = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* option = a == "--start"    ? &start
                                             : a == "--end"    ? &end
                                             : a == "--steps"  ? &steps
                                             : a == "--passes" ? &passes
                                             : a == "--output" ? &parsed.output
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

// What the results banner names after a load: the circuit's directory and
// its name without extension.
std::string CircuitPathText(const std::string& circuit) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(circuit, ignored);
    const std::filesystem::path& path =
        absolute.empty() ? std::filesystem::path(circuit) : absolute;
    return DirectoryText(path.parent_path()) + path.stem().string();
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateText(local);
}

} // namespace

int AnalyseBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseAnalyseArguments(args);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::cerr << "nodlux analyse: " << *reason << '\n' << kUsage;
        return 2;
    }
    const auto& arguments = std::get<AnalyseArguments>(parsed);

    const CircuitFileResult loaded = ReadCircuitFile(arguments.circuit);
    if (const auto* error = std::get_if<CircuitFileError>(&loaded)) {
        std::cerr << "nodlux analyse: " << error->message << '\n';
        return 1;
    }
    const Circuit& circuit = std::get<Circuit>(loaded);
    if (const auto refusal = CheckCircuitForAnalysis(circuit)) {
        std::cerr << "nodlux analyse: " << arguments.circuit << ": " << *refusal << '\n';
        return 1;
    }
    if (const auto refusal = SweepCheck(arguments.sweep, circuit.settings.sweep)) {
        std::cerr << "nodlux analyse: " << *refusal << " ("
                  << (circuit.settings.sweep == SweepKind::Linear ? "linear" : "logarithmic")
                  << " sweep)\n"
                  << kUsage;
        return 2;
    }

    RandomStream stream; // a fresh program start
    ResultStore store;
    if (!RunAnalysis(circuit, arguments.sweep, stream, store)) {
        std::cerr << "nodlux analyse: the analysis was refused\n";
        return 1;
    }

    std::ostringstream text;
    StreamSink sink(text);
    WriteResultsBanner(sink, TodayText(), CircuitPathText(arguments.circuit));
    WriteResultsFileBody(sink, store, circuit.settings, circuit.description);

    if (arguments.output) {
        const std::string fault = ReplaceFileContents(*arguments.output, text.str());
        if (!fault.empty()) {
            std::cerr << "nodlux analyse: " << fault << '\n';
            return 1;
        }
        return 0;
    }
    std::cout << text.str() << std::flush;
    if (!std::cout) {
        std::cerr << "nodlux analyse: cannot write the results to standard output\n";
        return 1;
    }
    return 0;
}

} // namespace nodlux
