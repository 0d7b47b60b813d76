#include "analysis/analysis_run.h"

#include "analysis/solver.h"
#include "analysis/stamps.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;

std::string NumberText(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string ComponentText(const Circuit& circuit, int i) {
    return "component " + std::to_string(i) + " (" + circuit.entry(i).name() + ")";
}

// A value of a live record that the stamps cannot use.
std::optional<std::string> CheckValues(const Circuit& circuit, int i) {
    const ComponentRecord& r = circuit.entry(i);
    const auto refuse = [&](const char* field, double v) -> std::optional<std::string> {
        return "Cannot analyse: " + ComponentText(circuit, i) + " has " + field + " = " +
               NumberText(v);
    };
    switch (r.kind()) {
    case ComponentKind::Resistor:
    case ComponentKind::Capacitor:
    case ComponentKind::Inductor:
        if (r.value() == 0) return refuse("Value", r.value());
        break;
    case ComponentKind::Transistor:
        if (r.hie() == 0) return refuse("Hie", r.hie());
        if (r.hoe() == 0) return refuse("Hoe", r.hoe());
        if (r.omegaT() == 0) return refuse("OmegaT", r.omegaT());
        break;
    case ComponentKind::Opamp:
        if (r.rin() == 0) return refuse("Rin", r.rin());
        if (r.rout() == 0) return refuse("Rout", r.rout());
        if (r.omegaGbw() == 0) return refuse("OmegaGBW", r.omegaGbw());
        break;
    case ComponentKind::TransmissionLine:
        if (r.z0() == 0) return refuse("Z0", r.z0());
        if (r.er() < 0) return refuse("Er", r.er());
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> CheckCircuitForAnalysis(const Circuit& circuit) {
    if (circuit.nodeCount == 0) return std::string(kNoCircuitText);
    if (circuit.nodeCount < 0 || circuit.nodeCount > kMatrixNodes)
        return "Cannot analyse: node count " + std::to_string(circuit.nodeCount) +
               " is outside 1 to 100";
    if (circuit.componentCount < 0 || circuit.componentCount > kMaxComponents)
        return "Cannot analyse: component count " + std::to_string(circuit.componentCount) +
               " is outside 0 to 500";
    if (circuit.outputNode < 1 || circuit.outputNode > circuit.nodeCount)
        return "Cannot analyse: output node " + std::to_string(circuit.outputNode) +
               " is not a node of the circuit";
    const ReferenceImpedances& refs = circuit.references;
    if (refs.generatorR == 0 && refs.generatorX == 0)
        return std::string("Cannot analyse: the generator reference impedance is 0");
    if (refs.loadR == 0 && refs.loadX == 0)
        return std::string("Cannot analyse: the load reference impedance is 0");
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& r = circuit.entry(i);
        if (r.deleted() != 0) continue;
        for (const int node : r.nodes()) {
            if (node < 0 || node > kMatrixNodes)
                return "Cannot analyse: " + ComponentText(circuit, i) + " uses node " +
                       std::to_string(node);
        }
        if (auto refusal = CheckValues(circuit, i)) return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> SweepCheck(const SweepSettings& sweep, SweepKind kind) {
    if (sweep.tolerancePasses < 1) return std::string("Tolerance passes must be 1 to 32767");
    if (sweep.stepCount < 2 || sweep.stepCount > kMaxPoints - 1)
        return std::string("Number of steps must be 2 to 100");
    if (kind == SweepKind::Linear) {
        if (!(sweep.endFrequency > sweep.startFrequency))
            return std::string("End frequency must be greater than start frequency");
    } else {
        if (!(sweep.startFrequency > 0))
            return std::string("Start frequency must be above 0 for a log sweep");
        if (!(sweep.endFrequency > 10 * sweep.startFrequency))
            return std::string("End frequency must be greater than 10 times start frequency");
    }
    return std::nullopt;
}

SweepPlan PlanSweep(const SweepSettings& sweep, SweepKind kind) {
    SweepPlan plan;
    if (kind == SweepKind::Logarithmic) {
        plan.multiplier =
            std::exp(std::log(sweep.endFrequency / sweep.startFrequency) / sweep.stepCount);
        plan.addend = 0;
    } else {
        plan.addend = (sweep.endFrequency - sweep.startFrequency) * 2 * kPi / sweep.stepCount;
        plan.multiplier = 1;
    }
    plan.startOmega = 2 * kPi * sweep.startFrequency;
    plan.endOmega = 2 * kPi * sweep.endFrequency;
    return plan;
}

std::string ProgressText(double percent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3.1f%%", percent);
    const std::string text = buffer;
    return text.size() < 5 ? " " + text : text;
}

std::string MonteCarloRunText(int passNumber, int passCount) {
    return "Monte Carlo Run " + std::to_string(passNumber) + " of " + std::to_string(passCount);
}

bool AnalysePoint(const Circuit& circuit, double omega, const ReferenceAdmittances& references,
                  const Variation& variation, AdmittanceMatrix& matrix, RunState& state) {
    matrix.clear();
    StampCircuit(circuit, omega, {matrix, circuit.outputNode}, variation);
    const TwoPort twoPort = ReduceToTwoPort(matrix, circuit.nodeCount);
    const Transfer transfer = ComputeTransfer(twoPort, references);
    if (!transfer.defined) {
        MarkPointUndefined(state.results, state.delay, omega);
        return false;
    }
    ComputeTransferQuantities(transfer, omega, state.results, state.delay);
    if (circuit.settings.impedances) ComputeImpedances(twoPort, references, state.results);
    return true;
}

bool RunAnalysis(const Circuit& circuit, const SweepSettings& sweep, RandomStream& stream,
                 ResultStore& store, const AnalysisObserver& observer) {
    const SweepKind kind = circuit.settings.sweep;
    if (CheckCircuitForAnalysis(circuit) || SweepCheck(sweep, kind)) return false;

    const SweepPlan plan = PlanSweep(sweep, kind);
    const int stepCount = sweep.stepCount;
    const int passCount = sweep.tolerancePasses;

    AdmittanceMatrix matrix;
    const Variation variation{stream, passCount > 1};
    const ReferenceAdmittances references = ComputeReferenceAdmittances(circuit.references);

    store.overflowFlag = false;
    RunState state;
    double completedPercent = 0;
    for (int pass = 0; pass < passCount; ++pass) {
        if (observer.passStarted) observer.passStarted(pass + 1, passCount);
        double omega = plan.startOmega;
        double passPercent = 0;
        for (int step = 0; step <= stepCount; ++step) {
            stream.DrawInteger(100); // made at every point, whatever the pass count
            if (!AnalysePoint(circuit, omega, references, variation, matrix, state))
                store.overflowFlag = true;
            passPercent = step / (static_cast<double>(stepCount) * passCount) * 100;
            if (observer.progress) observer.progress(passPercent + completedPercent);
            StoreLimits(store, step + 1, state.results, pass == 0);
            store.frequency[static_cast<std::size_t>(step + 1)] = omega / (2 * kPi);
            omega = omega * plan.multiplier + plan.addend;
        }
        if (pass + 1 < passCount) {
            completedPercent += passPercent;
            state.delay.restart();
        }
        if (passCount > 1) stream.DrawInteger(100);
    }

    store.pointCount = stepCount + 1;
    store.tolerancePasses = passCount;
    store.impedancesComputed = circuit.settings.impedances;
    store.returnLossComputed = circuit.settings.returnLoss;
    if (circuit.settings.returnLoss) ComputeReturnLoss(store, circuit.references, store.pointCount);
    if (circuit.settings.format == ImpedanceFormat::Cartesian)
        ConvertToCartesian(store, store.pointCount);
    store.resultsAvailable = true;
    return true;
}

} // namespace nodlux
