// nodlux import: a SPICE netlist written as a circuit file, with the
// terminations it was given and the sweep words of its .ac line.
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "model/circuit_file.h"
#include "netlist/spice_netlist.h"
#include "output/touchstone_writer.h"
#include "text/number_text.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <variant>

namespace nodlux {

namespace {

// Each name is used both in the declaration below and in the lookup of its value; a lookup under
// another spelling would find nothing.
constexpr char kOutputOption[] = "--output";
constexpr char kInputOption[] = "--input";
constexpr char kOutputNodeOption[] = "--output-node";
constexpr char kLoadOption[] = "--load";
constexpr char kSourceOption[] = "--source";
constexpr char kSkipOption[] = "--skip-unsupported";
constexpr char kSubcircuitOption[] = "--subckt";
constexpr char kPinsOption[] = "--pins";

// Only --output is required, so the parsing refuses a command line without it; any other option
// left out reaches ReadOptions as no value.
constexpr OptionDeclaration kOptions[] = {
    {kOutputOption, "CIRCUIT.CIR", "the circuit file to write", true},
    {kInputOption, "NODE", "the netlist's input node (the AC source's positive node if left out)",
     false},
    {kOutputNodeOption, "NODE",
     "the output node (else the first .print, .plot, .probe or .meas node)", false},
    {kLoadOption, "R", "the load reference resistance (else RLOADREF, else the largest held)",
     false},
    {kSourceOption, "R", "the generator reference resistance (else nodlux_source, else 50)", false},
    {kSkipOption, "", "leave out elements that have no kind here, with a warning", false},
    {kSubcircuitOption, "NAME", "of a filter library, the subcircuit imported as a two-port",
     false},
    {kPinsOption, "IN,OUT[,GND]", "the two-port's pins (else its first, second and third of three)",
     false},
};

// A frequency as nodlux analyse reads it back: the number without the plus
// of an exponent, which its frequencies do not take ("1e13").
std::string FrequencyWord(double value) {
    // 1e+13 becomes 1e13; a negative exponent such as 1e-05 has no plus and stays as it is.
    std::string word = MessageNumber(value);
    if (const auto plus = word.find("e+"); plus != std::string::npos) word.erase(plus + 1, 1);
    return word;
}

// A resistance option's value, or the refusal.
std::variant<std::optional<double>, std::string> Ohms(const ParsedArguments& arguments,
                                                      std::string_view option) {
    const auto text = arguments.value(option);
    // A missing option is not a refusal: the empty value leaves the choice of resistance to the
    // import, which records its origin in the result.
    if (!text) return std::optional<double>();
    const auto ohms = ReadReferenceOhms(*text);
    // The negated comparison also refuses a NaN, for which > is false; infinity passes it and is
    // caught by isfinite.
    if (!ohms || !(*ohms > 0) || !std::isfinite(*ohms))
        return std::string(option) + " " + *text + " is not a resistance above 0 ohms (50, 1K)";
    return ohms;
}

// The pins of --pins IN,OUT[,GND], or empty when they are not two or three names.
std::vector<std::string> Pins(const std::string& text) {
    std::vector<std::string> pins;
    std::string pin;
    // The added comma ends the last name like the others: "1,2" is read as "1,2," and gives the
    // pins 1 and 2.
    for (const char c : text + ",") {
        if (c != ',') {
            pin += c;
            continue;
        }
        // One empty name spoils the whole list, so "1,,2" is refused, and so is "1,2," with its
        // comma at the end.
        if (pin.empty()) return {};
        pins.push_back(pin);
        pin.clear();
    }
    if (pins.size() < 2 || pins.size() > 3) return {};
    return pins;
}

// The import's options, or the refusal of a bad one.
std::variant<NetlistImportOptions, std::string> ReadOptions(const ParsedArguments& arguments) {
    NetlistImportOptions options;
    options.inputNode = arguments.value(kInputOption);
    options.outputNode = arguments.value(kOutputNodeOption);
    options.skipUnsupported = arguments.given(kSkipOption);
    options.subcircuit = arguments.value(kSubcircuitOption);
    // Pins gives an empty list for text it cannot use, and that is what marks the refusal here.
    // Without the option the list stays as it was constructed.
    if (const auto pins = arguments.value(kPinsOption)) {
        options.pins = Pins(*pins);
        if (options.pins.empty()) return "--pins " + *pins + " is not IN,OUT or IN,OUT,GND";
    }
    // Each option is paired with the field it fills, so both resistances pass the same check.
    // --load comes first, and its refusal is the one given when both are bad.
    for (const auto& [option, target] :
         {std::pair{kLoadOption, &options.loadR}, std::pair{kSourceOption, &options.sourceR}}) {
        const auto ohms = Ohms(arguments, option);
        if (const auto* refusal = std::get_if<std::string>(&ohms)) return *refusal;
        *target = std::get<std::optional<double>>(ohms);
    }
    return options;
}

// The resistance shown is the one held by the imported circuit; loadOrigin only chooses the words
// that say where it came from.
std::string LoadText(const NetlistImport& imported) {
    const std::string ohms = MessageNumber(imported.circuit.references.loadR) + " ohms";
    switch (imported.loadOrigin) {
    case TerminationOrigin::Option:
        return "Load reference " + ohms + " (--load)";
    case TerminationOrigin::Netlist:
        return "Load reference " + ohms + " (RLOADREF, from the output node to ground)";
    case TerminationOrigin::Default:
        break;
    }
    // Reached through Default. Standing after the switch, it also leaves no path without a return
    // value.
    return "Load reference " + ohms +
           ", the largest a circuit holds: only the netlist's own load loads the output "
           "(--load sets another)";
}

// Built like LoadText, from the generator reference and its origin. The parameter is named through
// kSourceReferenceParam, so the message follows that constant.
std::string SourceText(const NetlistImport& imported) {
    const std::string ohms = MessageNumber(imported.circuit.references.generatorR) + " ohms";
    switch (imported.sourceOrigin) {
    case TerminationOrigin::Option:
        return "Generator reference " + ohms + " (--source)";
    case TerminationOrigin::Netlist:
        return "Generator reference " + ohms + " (.param " + std::string(kSourceReferenceParam) +
               ")";
    case TerminationOrigin::Default:
        break;
    }
    return "Generator reference " + ohms + ", the default (--source sets another)";
}

} // namespace

// The extern declaration in cli_main.h gives this constant external linkage, which a const at
// namespace scope would not have by itself; the table of batch commands in cli_main.cpp refers to
// it.
const CommandDeclaration kImportCommand{
    "import",
    "Reads the SPICE netlist NETLIST (R, C, L, G, E, F, H, K and T elements, one AC\n"
    "voltage source as the input, .param, .subckt, .include, .ac) and writes it as a\n"
    "circuit file. D, Q, M and J devices become their small-signal equivalents\n"
    "at the DC operating point. Every element that cannot be imported is named\n"
    "with its line.",
    "NETLIST",
    "netlist",
    "the SPICE netlist",
    kOptions,
};

// Works in the order arguments, import, write, report. A bad argument, or an output that would
// replace an input, gives 2; a failed import or write gives 1. The summary on standard output
// appears only once the circuit file has been written.
int ImportBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseCommandArguments(kImportCommand, args, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<ParsedArguments>(parsed);
    const std::string prefix = MessagePrefix(kImportCommand);

    // The option values are checked before the netlist is imported, so a bad one is refused with
    // the usage line and no import is run.
    const auto read = ReadOptions(arguments);
    if (const auto* refusal = std::get_if<std::string>(&read))
        return RefuseArguments(kImportCommand, *refusal, std::cerr);
    const NetlistImportOptions& options = std::get<NetlistImportOptions>(read);

    // There is a value to take here: --output is required, and the parsing refuses it when it is
    // left out or empty.
    const std::string file = *arguments.value(kOutputOption);
    // Netlists are often named .cir too: the circuit file must not replace one.
    if (const auto refusal = OutputOverInput(std::string(kOutputOption) + " " + file, file,
                                             arguments.operand, "the netlist"))
        return RefuseArguments(kImportCommand, *refusal, std::cerr);

    const NetlistImport imported = ImportNetlist(arguments.operand, options);
    // Nor a file the netlist includes.
    std::error_code ec;
    // The included files are known only after the import, so this check cannot join the one above.
    // It starts at 1 because the operand itself has been compared there. An output that does not
    // exist yet only sets ec and counts as different.
    for (std::size_t i = 1; i < imported.files.size(); ++i)
        if (std::filesystem::equivalent(imported.files[i], file, ec))
            return RefuseArguments(kImportCommand,
                                   "--output " + file +
                                       " is a file the netlist includes; name another file",
                                   std::cerr);
    // Warnings come before the test for failure, so they are shown whether or not the import
    // succeeds.
    for (const std::string& warning : imported.warnings)
        std::cerr << prefix << ": warning: " << warning << '\n';
    if (imported.warningsLeftOff > 0)
        std::cerr << prefix << ": warning: and " << imported.warningsLeftOff << " more\n";
    if (!imported.imported()) {
        for (const std::string& error : imported.errors)
            std::cerr << prefix << ": " << error << '\n';
        if (imported.errorsLeftOff > 0)
            std::cerr << prefix << ": and " << imported.errorsLeftOff << " more\n";
        // WriteCircuitFile has not been called at this point, so an older file under the output's
        // name keeps its contents.
        std::cerr << prefix << ": " << arguments.operand << " not imported ("
                  << imported.errorCount() << (imported.errorCount() == 1 ? " error" : " errors")
                  << "); nothing written\n";
        return 1;
    }
    // A failed write ends the command here, before any line of the summary can say that the
    // netlist was imported.
    if (const std::string failure = WriteCircuitFile(file, imported.circuit); !failure.empty()) {
        std::cerr << prefix << ": " << failure << '\n';
        return 1;
    }

    const Circuit& circuit = imported.circuit;
    std::cout << "Imported " << arguments.operand << " into " << file << ": "
              << circuit.componentCount << " components, " << circuit.nodeCount
              << " nodes, output node " << circuit.outputNode << " ("
              << QuotedNetlistText(imported.outputNodeName)
              << (imported.outputFrom.empty() ? "" : ", from " + imported.outputFrom) << ")\n";
    std::cout << "Nodes:";
    // Gives a line such as "Nodes: in 1, out 2", the name in the netlist's own spelling followed
    // by the value paired with it.
    for (std::size_t i = 0; i < imported.nodes.size(); ++i)
        std::cout << (i == 0 ? " " : ", ") << QuotedNetlistText(imported.nodes[i].first) << " "
                  << imported.nodes[i].second;
    std::cout << '\n';
    for (const std::string& device : imported.devices) std::cout << "Device " << device << '\n';
    // The first name brings the heading and the last one the line end, so an empty list prints
    // nothing, and two names give "Renamed: A, B".
    for (std::size_t i = 0; i < imported.renamed.size(); ++i)
        std::cout << (i == 0 ? "Renamed: " : ", ") << imported.renamed[i]
                  << (i + 1 == imported.renamed.size() ? "\n" : "");
    std::cout << SourceText(imported) << '\n' << LoadText(imported) << '\n';
    // The sweep is printed as a command for the new file, which is why its frequencies go through
    // FrequencyWord: nodlux analyse would not take the plus of 1e+13.
    if (const auto& sweep = imported.sweep)
        std::cout << "Sweep " << (sweep->kind == SweepKind::Linear ? "linear" : "logarithmic")
                  << ": nodlux analyse " << file << " --start "
                  << FrequencyWord(sweep->startFrequency) << " --end "
                  << FrequencyWord(sweep->endFrequency) << " --steps " << sweep->stepCount << '\n';
    else
        std::cout << "No .ac line: give --start, --end and --steps to nodlux analyse\n";
    return 0;
}

} // namespace nodlux
