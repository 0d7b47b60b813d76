// nodlux op: the DC operating point of a SPICE netlist, as the import finds
// it: node voltages, source currents and each device's currents, region and
// small-signal parameters, as a table or as CSV.
#include "cli/cli_main.h"
#include "netlist/spice_netlist.h"
#include "text/letter_case.h"

#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kFormatOption[] = "--format";

constexpr OptionDeclaration kOptions[] = {
    {kFormatOption, "text|csv", "text (a table, the default) or csv", false},
};

} // namespace

const CommandDeclaration kOpCommand{
    "op",
    "Solves the DC operating point of the SPICE netlist NETLIST (capacitors open,\n"
    "inductors shorted, DC sources as given) with its D, Q, M and J devices, and\n"
    "prints node voltages, source currents and each device's currents, region and\n"
    "small-signal parameters in ngspice's names and units.",
    "NETLIST",
    "netlist",
    "the SPICE netlist",
    kOptions,
};

int OpBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseCommandArguments(kOpCommand, args, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<ParsedArguments>(parsed);
    const std::string prefix = MessagePrefix(kOpCommand);
    bool csv = false;
    if (const auto format = arguments.value(kFormatOption)) {
        // Compared in lower case, so CSV and csv choose the same; the refusal quotes the word as
        // it was typed.
        const std::string lower = Lower(*format);
        if (lower != "csv" && lower != "text")
            return RefuseArguments(kOpCommand, "--format " + *format + " is neither text nor csv",
                                   std::cerr);
        csv = lower == "csv";
    }
    const NetlistOperatingPoint solved = OperatingPointOfNetlist(arguments.operand);
    // Warnings come before the test for a solution, so they are printed whether or not one was
    // found. They go to standard error, which keeps standard output to the table or the CSV alone.
    for (const std::string& warning : solved.warnings)
        std::cerr << prefix << ": warning: " << warning << '\n';
    // Counts the warnings that are not in the list above: 3 of them print "and 3 more".
    if (solved.warningsLeftOff > 0)
        std::cerr << prefix << ": warning: and " << solved.warningsLeftOff << " more\n";
    // Without a point nothing goes to standard output. The closing line names the netlist, so a
    // failure says something even when the list of errors is empty.
    if (!solved.point) {
        for (const std::string& error : solved.errors) std::cerr << prefix << ": " << error << '\n';
        if (solved.errorsLeftOff > 0)
            std::cerr << prefix << ": and " << solved.errorsLeftOff << " more\n";
        std::cerr << prefix << ": " << arguments.operand << ": no operating point\n";
        return 1;
    }
    if (csv) {
        std::cout << OperatingPointCsvText(*solved.point);
    } else {
        for (const std::string& line : OperatingPointTable(*solved.point))
            std::cout << line << '\n';
    }
    // The stream buffers, so a full disk or a closed pipe may show only at the flush. Testing the
    // state after it keeps a cut-off table from ending with exit code 0.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << prefix << ": the output could not be written\n";
        return 1;
    }
    return 0;
}

} // namespace nodlux
