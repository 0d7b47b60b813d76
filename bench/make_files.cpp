// Writes the files the whole-process benchmarks run (and the yield run's mask): the circuit file of
// the 100-node RC ladder and ngspice netlists of the same circuit, one for a single sweep and one
// for a tolerance run that alters every value in each pass; and the 500-element grid mesh as a
// netlist to import.
//   nodlux_bench_files DIRECTORY
#include "bench_circuits.h"
#include "model/circuit_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nodlux::bench {
namespace {

// The sweep of the benchmarks: 1 Hz to 10 kHz, 100 logarithmic steps, that
// is 25 points per decade.
constexpr char kNgspiceSweep[] = "ac dec 25 1 10k";

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The ladder's elements as netlist lines: node 1 driven by 1 V, the output
// loaded by the load reference resistance (or, without load, left to the
// importer's reference impedance).
std::string NetlistBody(const Circuit& circuit, bool load = true) {
    std::ostringstream out;
    out << circuit.description << "\nV1 1 0 DC 0 AC 1\n";
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        const char letter = record.kind() == ComponentKind::Resistor ? 'R' : 'C';
        out << letter << i << ' ' << record.fromNode() << ' ' << record.toNode() << ' '
            << Number(record.value()) << '\n';
    }
    if (load)
        out << "RLOAD " << circuit.outputNode << " 0 " << Number(circuit.references.loadR) << '\n';
    return out.str();
}

std::string SweepNetlist(const Circuit& circuit) {
    return NetlistBody(circuit) + ".control\n" + kNgspiceSweep + "\nquit\n.endc\n.end\n";
}

// A netlist for the import: the elements, the output and an .ac line of
// the sweep.
std::string ImportNetlist(const Circuit& circuit) {
    return NetlistBody(circuit, false) + ".print ac v(" + std::to_string(circuit.outputNode) +
           ")\n.ac dec 25 1 10k\n.end\n";
}

// Every pass alters every value within its tolerance, uniformly, and sweeps.
std::string ToleranceNetlist(const Circuit& circuit, int passes) {
    std::ostringstream out;
    out << NetlistBody(circuit) << ".control\nlet run = 0\ndowhile run < " << passes << '\n';
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        const char letter = record.kind() == ComponentKind::Resistor ? 'R' : 'C';
        out << "alter " << letter << i << " = " << Number(record.value()) << "*(1+"
            << Number(record.tolerance() / 100) << "*sunif(0))\n";
    }
    out << kNgspiceSweep << "\ndestroy all\nlet run = run + 1\nend\nquit\n.endc\n.end\n";
    return out.str();
}

// A mask for the ladder's yield run: its pass band, a stop band, and the
// phase at every point, so that every point of every pass is held against
// at least one range.
constexpr char kLadderMask[] = "[[gain]]\nfrom = 1\nto = 3\nmin = -3\nmax = 0\n"
                               "[[gain]]\nfrom = \"2K\"\nto = \"10K\"\nmax = -195\n"
                               "[[phase]]\nfrom = 1\nto = \"10K\"\nmin = -180\nmax = 180\n";

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace
} // namespace nodlux::bench

int main(int argc, char** argv) {
    using namespace nodlux;
    if (argc != 2) {
        std::fprintf(stderr, "usage: nodlux_bench_files DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const Circuit ladder = bench::RcLadder(100);
    std::string fault = WriteCircuitFile(dir / "LADDER100.CIR", ladder);
    // A small circuit for the longest sweep with the most passes.
    if (fault.empty()) fault = WriteCircuitFile(dir / "LADDER2.CIR", bench::RcLadder(2));
    if (!fault.empty()) {
        std::fprintf(stderr, "nodlux_bench_files: %s\n", fault.c_str());
        return 1;
    }
    if (!bench::WriteText(dir / "ladder100_sweep.cir", bench::SweepNetlist(ladder)) ||
        !bench::WriteText(dir / "ladder100_mc1000.cir", bench::ToleranceNetlist(ladder, 1000)) ||
        !bench::WriteText(dir / "ladder100_mask.toml", bench::kLadderMask) ||
        !bench::WriteText(dir / "grid500.cir", bench::ImportNetlist(bench::GridMesh()))) {
        std::fprintf(stderr, "nodlux_bench_files: cannot write the netlists in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
