/*
 * Takes a netlist through reading, flattening and building, each stage handing its result to the
 * next, and ends with either a circuit or a solved DC operating point. The stages of a run report
 * into one Messages object, and finish() writes what it gathered into the result, so it has to
 * come after the last stage. A reading that stopped skips the later stages but still reports why.
 */
#include "netlist/spice_netlist.h"

#include "model/file_io.h"
#include "netlist/ac_sweep.h"
#include "netlist/builder.h"
#include "netlist/device_expansion.h"
#include "netlist/flattener.h"
#include "netlist/messages.h"
#include "netlist/model_cards.h"
#include "netlist/netlist_text.h"
#include "netlist/operating_point_text.h"
#include "netlist/statements.h"

namespace nodlux {

namespace fs = std::filesystem;

namespace {

// The netlist's .ac lines read, the last one's sweep kept.
void ReadSweeps(const netlist::FlatNetlist& flat, netlist::Messages& messages,
                NetlistImport& result) {
    for (const auto& [statement, words] : flat.sweeps) {
        NetlistImport sweepMessages;
        // Assigned unconditionally: a later .ac line replaces the sweep of an earlier one even
        // when it brings errors of its own.
        result.sweep = netlist::ReadSweep(statement, words, flat.parameters, sweepMessages);
        for (std::string& error : sweepMessages.errors) messages.error(std::move(error));
        for (std::string& warning : sweepMessages.warnings) messages.warning(std::move(warning));
    }
}

} // namespace

NetlistImport ImportNetlist(const fs::path& path, const NetlistImportOptions& options) {
    // One byte more than the reader takes, so that it can say the netlist is larger.
    const FilePrefix read = ReadFilePrefix(path, netlist::kMaxNetlistBytes + 1);
    if (!read.error.empty()) {
        NetlistImport result;
        result.errors.push_back(read.error);
        return result;
    }
    NetlistImport result = ImportNetlistText(read.bytes, path, options);
    // ReadStatements lists just the included files. With the netlist put in front, files[n] is the
    // file of statements whose source is n: 0 the netlist, 1 the first include.
    result.files.insert(result.files.begin(), path);
    return result;
}

NetlistImport ImportNetlistText(std::string_view text, const fs::path& path,
                                const NetlistImportOptions& options) {
    NetlistImport result;
    netlist::Messages messages;
    netlist::NetlistStatements read = netlist::ReadStatements(text, path, messages);
    result.files = std::move(read.files);
    // An include loop or a limit leaves nothing whole to import.
    if (!read.stopped) {
        netlist::FlatNetlist flat = netlist::Flatten(std::move(read.statements), options, messages);
        ReadSweeps(flat, messages, result);
        // With errors and no element, there is nothing to build a circuit of.
        if (!flat.elements.empty() || messages.errorCount() == 0)
            netlist::BuildCircuit(std::move(flat), read.title, options, messages, result);
    }
    messages.finish(result);
    return result;
}

NetlistOperatingPoint OperatingPointOfNetlist(const fs::path& path) {
    NetlistOperatingPoint result;
    // finish() fills a NetlistImport, so this one serves to carry the messages over; its circuit
    // stays unused.
    NetlistImport messagesOut;
    netlist::Messages messages;
    // A file over the limit of 16777216 bytes comes back as 16777217, which ReadStatements
    // refuses; asking for the limit alone would cut it short unnoticed.
    const FilePrefix read = ReadFilePrefix(path, netlist::kMaxNetlistBytes + 1);
    if (!read.error.empty()) {
        result.errors.push_back(read.error);
        return result;
    }
    netlist::NetlistStatements statements = netlist::ReadStatements(read.bytes, path, messages);
    if (!statements.stopped) {
        netlist::FlatNetlist flat =
            netlist::Flatten(std::move(statements.statements), NetlistImportOptions{}, messages);
        // Done before the error count is tested, so that a fault in a model also keeps the circuit
        // from being solved.
        netlist::ApplyPassiveModels(flat.elements, flat.models, messages);
        if (messages.errorCount() == 0) {
            if (const auto circuit = netlist::BuildDcCircuit(flat, messages)) {
                OperatingPointResult solved = SolveOperatingPoint(*circuit);
                for (const ParameterWarning& warning : solved.warnings)
                    messages.warning(netlist::ParameterWarningText(warning));
                if (!solved.point) messages.error(solved.failure);
                result.point = std::move(solved.point);
            }
        }
    }
    messages.finish(messagesOut);
    result.errors = std::move(messagesOut.errors);
    result.warnings = std::move(messagesOut.warnings);
    result.errorsLeftOff = messagesOut.errorsLeftOff;
    result.warningsLeftOff = messagesOut.warningsLeftOff;
    // Keeps the rule that a point comes with no errors, whichever stage reported one, even if the
    // solver found a solution.
    if (!result.errors.empty()) result.point.reset();
    return result;
}

std::vector<std::string> OperatingPointTable(const OperatingPoint& point) {
    return netlist::OperatingPointLines(point);
}

std::string OperatingPointCsvText(const OperatingPoint& point) {
    return netlist::OperatingPointCsv(point);
}

std::string QuotedNetlistText(std::string_view text) {
    return netlist::Quoted(text);
}

} // namespace nodlux
