// nodlux list: the circuit listing of a circuit file, as Data, Print prints it.
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "model/circuit_file.h"
#include "output/circuit_listing.h"
#include "output/stream_sink.h"

#include <iostream>
#include <sstream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kOutputOption[] = "--output";

constexpr OptionDeclaration kOptions[] = {
    {kOutputOption, "FILE", "the file for the listing; standard output when left out", false},
};

} // namespace

const CommandDeclaration kListCommand{
    "list",
    "Writes the circuit listing of CIRCUIT as Data, Print prints it.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

int ListBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseCommandArguments(kListCommand, args, std::cout, std::cerr);
    // Parsing gives either an exit code, which ends the command here, or the arguments; past this
    // line the variant holds ParsedArguments and std::get cannot throw.
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<ParsedArguments>(parsed);
    const std::string prefix = MessagePrefix(kListCommand);

    const std::string circuitFile = FindCircuitFile(arguments.operand);
    const std::optional<std::string> output = arguments.value(kOutputOption);
    // Refused before the circuit is read or a listing is written. The comparison uses circuitFile,
    // the name that is read below, rather than the operand as typed; without --output there is no
    // file to compare and the check is skipped.
    if (const auto refusal = output ? OutputOverInput(std::string(kOutputOption) + " " + *output,
                                                      *output, circuitFile, "the circuit")
                                    : std::nullopt)
        return RefuseArguments(kListCommand, *refusal, std::cerr);
    const CircuitFileResult loaded = ReadCircuitFile(circuitFile);
    if (const auto* error = std::get_if<CircuitFileError>(&loaded)) {
        std::cerr << prefix << ": " << error->message << '\n';
        return 1;
    }
    const Circuit& circuit = std::get<Circuit>(loaded);
    // A circuit that loads but has no nodes is a failure: exit code 1, with no listing written.
    if (circuit.nodeCount == 0) {
        std::cerr << prefix << ": Nothing to List (" << arguments.operand << " has no nodes)\n";
        return 1;
    }

    // The listing is built whole in memory; its text then goes out in one call, whose result is
    // the exit code.
    std::ostringstream text;
    StreamSink sink(text);
    ListCircuit(circuit, sink);
    return WriteCommandOutput(prefix, output, text.str(), "the listing", std::cout, std::cerr);
}

} // namespace nodlux
