// nodlux analyse: one analysis of a circuit file from a fresh start, written
// as Results, File writes it.
#include "cli/cli_main.h"
#include "cli/sweep_arguments.h"
#include "model/file_io.h"
#include "model/file_names.h"
#include "output/result_tables.h"
#include "output/results_banner.h"
#include "output/stream_sink.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kUsage[] = "usage: nodlux analyse CIRCUIT --start F --end F --steps N "
                          "[--passes P] [--output FILE]\n";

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
    const auto parsed = ParseSweepArguments(args, "--output");
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::cerr << "nodlux analyse: " << *reason << '\n' << kUsage;
        return 2;
    }
    const auto& arguments = std::get<SweepArguments>(parsed);

    Circuit circuit;
    ResultStore store;
    if (const auto failed = LoadAndAnalyse(arguments, "analyse", kUsage, circuit, store, std::cerr))
        return *failed;

    std::ostringstream text;
    StreamSink sink(text);
    WriteResultsBanner(sink, TodayText(), CircuitPathText(arguments.circuit));
    WriteResultsFileBody(sink, store, circuit.settings, circuit.description);

    if (arguments.file) {
        const std::string fault = ReplaceFileContents(*arguments.file, text.str());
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
