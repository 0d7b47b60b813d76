// Writes the files the whole-process benchmarks run (and the yield run's mask): the circuit file of
// the 100-node RC ladder and ngspice netlists of the same circuit, one for a single sweep and one
// for a tolerance run that alters every value in each pass; and, as netlists to import, the
// 500-element grid mesh and a chain of 20 transistor stages that comes in through its operating
// point.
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

// A chain of stages, each coupled into the next by a capacitor and biased by
// resistors from one supply: common-emitter stages of a bipolar transistor
// and, every other one, common-source stages of a MOSFET, each with its
// degeneration unbypassed, so that a stage's gain is near 1. Their models have
// no series resistances, which would add inner nodes to the matrix.
std::string TransistorChainNetlist(int stages) {
    std::ostringstream out;
    out << "A chain of " << stages << " transistor stages\n"
        << ".model chainnpn npn (is=1e-14 bf=160 vaf=90 ikf=0.1 ise=1e-14 ne=1.5 br=3\n"
        << "+ cje=8p vje=0.7 mje=0.33 cjc=3p vjc=0.6 mjc=0.3 tf=0.3n tr=40n)\n"
        << ".model chainnmos nmos (level=1 vto=0.8 kp=60u gamma=0.45 phi=0.65 lambda=0.03\n"
        << "+ tox=20n cgso=3e-10 cgdo=3e-10 cgbo=1e-10 ld=0.2u)\n"
        << "VCC 1 0 DC 12\nVIN 2 0 DC 0 AC 1\n";
    int drive = 2; // the node that drives the next stage
    for (int k = 1; k <= stages; ++k) {
        // The stage's control node, its output and its common terminal.
        const int control = 3 * k, output = 3 * k + 1, common = 3 * k + 2;
        const std::string n = std::to_string(k);
        out << "CC" << n << ' ' << drive << ' ' << control << " 10u\n";
        if (k % 2 == 1) {
            out << "RB" << n << "A 1 " << control << " 47k\nRB" << n << 'B' << ' ' << control
                << " 0 10k\nRC" << n << " 1 " << output << " 2.2k\nRE" << n << ' ' << common
                << " 0 2.2k\nQ" << n << ' ' << output << ' ' << control << ' ' << common
                << " chainnpn\n";
        } else {
            out << "RG" << n << "A 1 " << control << " 1Meg\nRG" << n << 'B' << ' ' << control
                << " 0 470k\nRD" << n << " 1 " << output << " 10k\nRS" << n << ' ' << common
                << " 0 4.7k\nM" << n << ' ' << output << ' ' << control << ' ' << common << ' '
                << common << " chainnmos W=20u L=2u\n";
        }
        drive = output;
    }
    out << "RLOAD " << drive << " 0 10k\n.print ac v(" << drive << ")\n.ac dec 25 1 10k\n.end\n";
    return out.str();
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
        !bench::WriteText(dir / "grid500.cir", bench::ImportNetlist(bench::GridMesh())) ||
        !bench::WriteText(dir / "chain20.cir", bench::TransistorChainNetlist(20))) {
        std::fprintf(stderr, "nodlux_bench_files: cannot write the netlists in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
