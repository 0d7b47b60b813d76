#pragma once
// SPICE netlists read as circuits: the linear elements that have a kind here
// (R, C, L, G, T) become records, E, F, H and K equivalents of those kinds
// (netlist/equivalents.h), the semiconductor devices (D, Q, M, J) their
// small-signal equivalents at the DC operating point, the AC voltage source
// names the input, and every element that cannot be imported is named with
// its line and the reason. The import is the statement reader
// (netlist/statements.h), the subcircuit flattener (netlist/flattener.h) with
// the table of element kinds (netlist/element_kinds.h) and the builder
// (netlist/builder.h), one after the other; values are read by
// netlist/expression.h.
#include "devices/operating_point.h"
#include "model/circuit.h"
#include "netlist/expression.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodlux {

// Name of the resistor that carries the load reference impedance in decks
// that this program writes: from the output node to ground.
inline constexpr std::string_view kLoadReferenceElement = "rloadref";
// The parameter that carries the generator reference resistance.
inline constexpr std::string_view kSourceReferenceParam = "nodlux_source";
inline constexpr double kDefaultSourceOhms = 50.0;

struct NetlistImportOptions {
    std::optional<std::string> inputNode;  // the netlist's node that becomes node 1
    std::optional<std::string> outputNode; // the netlist's node that is the output
    std::optional<double> loadR;           // load reference resistance, ohms
    std::optional<double> sourceR;         // generator reference resistance, ohms
    // Elements that have no kind here are left out with a warning, not refused.
    bool skipUnsupported = false;
    // Of a file that defines subcircuits and instantiates none: the one
    // imported as a two-port, and its input, output and ground pins.
    std::optional<std::string> subcircuit;
    std::vector<std::string> pins;
};

// The sweep of the netlist's .ac line, as the sweep form holds it.
struct NetlistSweep {
    SweepKind kind = SweepKind::Logarithmic;
    double startFrequency = 0; // Hz
    double endFrequency = 0;   // Hz
    int stepCount = 0;         // points - 1
};

// Where a reference impedance came from.
enum class TerminationOrigin { Option, Netlist, Default };

struct NetlistImport {
    Circuit circuit;
    std::optional<NetlistSweep> sweep;
    // "line 7: D1: ..."; the import failed when there is any. Each is given
    // once: one about an element in subcircuits once per source line, with the
    // number of instances ("line 3: R1 in 4096 instances of X1: ...").
    std::vector<std::string> errors;
    // How many of the errors are elements that have no kind here, which
    // skipUnsupported leaves out.
    std::size_t unsupportedCount = 0;
    // Lines and elements left out, and dot-commands ignored.
    std::vector<std::string> warnings;
    // Beyond the first 50 errors, and the first 50 warnings, only the count.
    std::size_t errorsLeftOff = 0;
    std::size_t warningsLeftOff = 0;
    // The elements whose names a circuit does not hold as they are: cut to
    // five characters, or numbered apart from a name taken before, as
    // "RLONGNAME (line 3) as RLONG" or "R1 (line 6 in X2) as R12".
    std::vector<std::string> renamed;
    // Node names of the netlist with their numbers, in number order.
    std::vector<std::pair<std::string, int>> nodes;
    std::string outputNodeName;
    // The output line that named it ("vdb(out) at line 8"), if one did.
    std::string outputFrom;
    // When no output is named: the nodes that could be it, one of which
    // outputNode picks.
    std::vector<std::string> outputCandidates;
    TerminationOrigin loadOrigin = TerminationOrigin::Default;
    TerminationOrigin sourceOrigin = TerminationOrigin::Default;
    // The files read, each once: the netlist (when read from its file), then
    // the files it includes, as they were opened.
    std::vector<std::filesystem::path> files;
    // Of a netlist with semiconductor devices: the DC operating point, and
    // for each device its point and the elements it became, one line each.
    std::optional<OperatingPoint> operatingPoint;
    std::vector<std::string> devices;

    bool imported() const { return errors.empty(); }
    std::size_t errorCount() const { return errors.size() + errorsLeftOff; }
};

// Reads the netlist at path and its .include files (relative to the file that
// includes them).
NetlistImport ImportNetlist(const std::filesystem::path& path, const NetlistImportOptions& options);

// The same for a netlist's text; path names it in messages and is where its
// .include files are looked for.
NetlistImport ImportNetlistText(std::string_view text, const std::filesystem::path& path,
                                const NetlistImportOptions& options);

// The DC operating point of the netlist at path: its DC circuit solved, as
// the import solves it. errors and warnings are the import's; point is set
// when there is one (errors then empty).
struct NetlistOperatingPoint {
    std::optional<OperatingPoint> point;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::size_t errorsLeftOff = 0;
    std::size_t warningsLeftOff = 0;
};
NetlistOperatingPoint OperatingPointOfNetlist(const std::filesystem::path& path);

// The operating point's table and CSV, as `nodlux op` prints them.
std::vector<std::string> OperatingPointTable(const OperatingPoint& point);
std::string OperatingPointCsvText(const OperatingPoint& point);

// Netlist text as the import's messages quote it: at most 60 characters,
// "..." after a longer text, control characters as PrintableText writes them.
std::string QuotedNetlistText(std::string_view text);

} // namespace nodlux
