#include "cli/cli_main.h"

#include "model/circuit_file.h"
#include "model/file_io.h"
#include "output/circuit_listing.h"
#include "output/stream_sink.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kUsage[] = "usage: nodlux list CIRCUIT [--output FILE]\n";

struct ListArguments {
    std::string circuit;
    std::optional<std::string> output;
};

// The arguments, or the reason they are refused.
std::variant<ListArguments, std::string> ParseListArguments(const std::vector<std::string>& args) {
    ListArguments parsed;
    bool haveCircuit = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--output") {
            if (parsed.output) return std::string("--output given twice");
            if (i + 1 >= args.size() || args[i + 1].empty())
                return std::string("--output needs a file name");
            parsed.output = args[++i];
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
    return parsed;
}

} // namespace

int ListBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseListArguments(args);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::cerr << "nodlux list: " << *reason << '\n' << kUsage;
        return 2;
    }
    const auto& arguments = std::get<ListArguments>(parsed);

    const CircuitFileResult loaded = ReadCircuitFile(arguments.circuit);
    if (const auto* error = std::get_if<CircuitFileError>(&loaded)) {
        std::cerr << "nodlux list: " << error->message << '\n';
        return 1;
    }
    const Circuit& circuit = std::get<Circuit>(loaded);
    if (circuit.nodeCount == 0) {
        std::cerr << "nodlux list: Nothing to List (" << arguments.circuit << " has no nodes)\n";
        return 1;
    }

    std::ostringstream text;
    StreamSink sink(text);
    ListCircuit(circuit, sink);

    if (arguments.output) {
        const std::string fault = ReplaceFileContents(*arguments.output, text.str());
        if (!fault.empty()) {
            std::cerr << "nodlux list: " << fault << '\n';
            return 1;
        }
        return 0;
    }
    std::cout << text.str() << std::flush;
    if (!std::cout) {
        std::cerr << "nodlux list: cannot write the listing to standard output\n";
        return 1;
    }
    return 0;
}

} // namespace nodlux
