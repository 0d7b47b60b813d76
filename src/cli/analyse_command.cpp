// nodlux analyse: one analysis of a circuit file from a fresh start, written
// as Results, File writes it.
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "cli/sweep_arguments.h"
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

constexpr char kOutputOption[] = "--output";

constexpr auto kOptions = SweepOptions(
    {kOutputOption, "FILE", "the file for the results; standard output when left out", false});

// The circuit as File, Load names it in the banner: from the root.
std::string BannerPathText(const std::string& circuit) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(circuit, ignored);
    return CircuitFileText(absolute.empty() ? std::filesystem::path(circuit) : absolute);
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateText(local);
}

} // namespace

const CommandDeclaration kAnalyseCommand{
    "analyse",
    "Runs one analysis of CIRCUIT from a fresh start and writes what Results, File\n"
    "stores: the banner and the tables the circuit's settings ask for.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

int AnalyseBatchCommand(const std::vector<std::string>& args) {
    const auto parsed =
        ParseSweepArguments(kAnalyseCommand, args, kOutputOption, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);

    Circuit circuit;
    ResultStore store;
    if (const auto failed = LoadAndAnalyse(arguments, kAnalyseCommand, circuit, store, std::cerr))
        return *failed;

    std::ostringstream text;
    StreamSink sink(text);
    WriteResultsBanner(sink, TodayText(), BannerPathText(arguments.circuit));
    WriteResultsFileBody(sink, store, circuit.settings, circuit.description);
    return WriteCommandOutput(MessagePrefix(kAnalyseCommand), arguments.file, text.str(),
                              "the results", std::cout, std::cerr);
}

} // namespace nodlux
