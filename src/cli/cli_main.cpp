#include "cli/cli_main.h"

#include "shell/interactive.h"

#include <csignal>
#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kPrinterOption[] = "--printer";
constexpr char kVersionOption[] = "--version";

constexpr OptionDeclaration kOptions[] = {
    {kPrinterOption, "PATH", "a file or device for the printer's output", false, "a path"},
    {kVersionOption, "", "the program's version", false},
};

// The program itself, without a command word.
constexpr CommandDeclaration kProgram{"", "", "", "", "", kOptions};

struct BatchCommand {
    const CommandDeclaration& declaration;
    int (*run)(const std::vector<std::string>&);
};

const BatchCommand kBatchCommands[] = {
    {kAnalyseCommand, AnalyseBatchCommand}, {kListCommand, ListBatchCommand},
    {kGraphCommand, GraphBatchCommand},     {kPlotCommand, PlotBatchCommand},
    {kImportCommand, ImportBatchCommand},   {kOpCommand, OpBatchCommand},
    {kSpiceCommand, SpiceBatchCommand},     {kYieldCommand, YieldBatchCommand},
};

void PrintUsage(std::ostream& out) {
    constexpr std::size_t kHelpColumn = 43; // where "the interactive analyser" starts
    // Its one switch, --version, has a line of its own below.
    std::string first = "usage: " + CommandLineText(kProgram, false);
    first.resize(std::max(kHelpColumn, first.size() + 1), ' ');
    out << first << "the interactive analyser\n";
    for (const BatchCommand& command : kBatchCommands)
        out << "       " << CommandLineText(command.declaration) << '\n';
    out << "       nodlux --help | " << kVersionOption << '\n';
}

} // namespace

int CliMain(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) a write that reaches it fails and
    // is reported, rather than ending the program half-way through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty())
        for (const BatchCommand& command : kBatchCommands)
            if (args.front() == command.declaration.word)
                return command.run(std::vector<std::string>(args.begin() + 1, args.end()));

    const auto parsed = ParseArguments(kProgram, args);
    if (std::holds_alternative<HelpAsked>(parsed)) {
        PrintUsage(std::cout);
        return 0;
    }
    if (const auto* refusal = std::get_if<ArgumentRefusal>(&parsed)) {
        std::cerr << MessagePrefix(kProgram) << ": " << refusal->reason << '\n';
        PrintUsage(std::cerr);
        return 2;
    }
    const auto& arguments = std::get<ParsedArguments>(parsed);
    if (arguments.given(kVersionOption)) {
        std::cout << "nodlux " NODLUX_VERSION "\n";
        return 0;
    }
    return RunInteractive(arguments.value(kPrinterOption));
}

} // namespace nodlux
