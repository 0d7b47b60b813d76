// nodlux spice: the ngspice deck of a circuit file with a given sweep.
#include "analysis/analysis_run.h"
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "cli/sweep_arguments.h"
#include "model/circuit_file.h"
#include "output/spice_deck.h"
#include "shell/analysis_texts.h"

#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr OptionDeclaration kOutputOption{
    "--output", "FILE", "the file for the deck; standard output when left out", false};

// A deck reproduces one pass: no --passes, and so no --draws.
constexpr OptionDeclaration kOptions[] = {kStartOption, kEndOption, kStepsOption, kModelsOption,
                                          kOutputOption};

} // namespace

const CommandDeclaration kSpiceCommand{
    "spice",
    "Writes CIRCUIT as an ngspice deck that reproduces a single-pass analysis over\n"
    "the sweep: ngspice -b DECK prints, between the lines nodlux-data-begin and\n"
    "nodlux-data-end, one line per frequency with the transfer in dB and degrees\n"
    "and, when the circuit's Impedances setting is on, |Zin|, its angle, |Zout| and\n"
    "its angle, under the device models of --models or the settings file.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

int SpiceBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(kSpiceCommand, args, std::cout, std::cerr);
    // An exit code means that parsing has already settled the command; otherwise the variant holds
    // the sweep arguments, with --output among their options.
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);
    const std::string prefix = MessagePrefix(kSpiceCommand);
    const std::optional<std::string> file = arguments.options.value(kOutputOption.name);
    // Refused before the circuit is read, so a deck is not written over the circuit it comes from.
    // Without --output there is no file to compare, and nullopt skips the refusal.
    if (const auto refusal = file ? OutputOverInput(std::string(kOutputOption.name) + " " + *file,
                                                    *file, arguments.circuit, "the circuit")
                                  : std::nullopt)
        return RefuseArguments(kSpiceCommand, *refusal, std::cerr);

    const CircuitFileResult loaded = ReadCircuitFile(arguments.circuit);
    // Gets the result of the load whether it succeeded or not. The std::get below throws on a
    // failed load, so it depends on this call having returned an exit code for one.
    if (const auto refused = RefuseUnrunnable(arguments, kSpiceCommand, loaded, std::cerr))
        return *refused;
    const Circuit& circuit = std::get<Circuit>(loaded);
    // The settings file is read only for a choice left open: a deck has no
    // use for the tolerance draws.
    const DeviceModels models =
        arguments.models ? *arguments.models : RunChoices(arguments, prefix, std::cerr).models;
    // The deck is made as one text first and then handed over, to the file or, without --output,
    // to standard output. It takes the sweep from the arguments, not from the circuit alone, and
    // the result of the writing is the exit code.
    return WriteCommandOutput(prefix, file, SpiceDeckText(circuit, arguments.sweep, models),
                              "the deck", std::cout, std::cerr);
}

} // namespace nodlux
