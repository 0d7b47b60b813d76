#pragma once
// The yield of a circuit against a mask: every pass is one circuit built
// from per-circuit draws, swept and held against the mask as its points come
// out, so that a run keeps a few numbers per pass and range rather than its
// results. The passes are shared out between threads; each pass starts where
// a per-circuit tolerance run's pass of the same number starts, so its
// results are that pass's, on any number of threads.
#include "analysis/model_choices.h"
#include "analysis/sweep_settings.h"
#include "analysis/yield_mask.h"
#include "model/circuit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nodlux {

// The frequencies of the sweep's points, in Hz, as a run stores them.
std::vector<double> SweepFrequencies(const SweepSettings& sweep, SweepKind kind);

// The worst margin of one range in one pass, and the point where it is
// found (index into the sweep). An undefined result is -infinity.
struct RangeMargin {
    double margin = 0;
    int step = -1;
    double value = 0; // the quantity there; NaN when undefined
};

// A component whose value a pass draws: the first variation of its stamp
// (the value of a resistor, capacitor or inductor, the transconductance of
// a source, transistor, opamp or FET), when its tolerance is not 0.
struct DrawnComponent {
    int index = 0;    // entry of the circuit
    std::string name; // printable
    double nominal = 0;
};

// The components a pass draws, in the circuit's order.
std::vector<DrawnComponent> DrawnComponents(const Circuit& circuit);

struct YieldResult {
    int passCount = 0;
    std::vector<double> frequencies;  // Hz
    std::vector<RangeMargin> nominal; // by range: the circuit without tolerances
    // By pass, then range: passes[pass * rangeCount + range].
    std::vector<RangeMargin> passes;
    std::vector<DrawnComponent> drawn;
    // By pass, then component of drawn: the value drawn; only when asked.
    std::vector<double> draws;
    int rangeCount = 0;

    const RangeMargin& margin(int pass, int range) const {
        return passes[static_cast<std::size_t>(pass * rangeCount + range)];
    }
    // Whether the pass holds every range; its worst margin over all ranges.
    bool passMet(int pass) const;
    bool nominalMet() const;
    int metCount() const;
    // The range a pass fails first, in the mask's order, or -1.
    int firstFailed(int pass) const;
};

struct YieldOptions {
    int threads = 0;     // 0: AnalysisThreads()
    int vectorWidth = 0; // as RunOptions
    bool keepDraws = false;
};

// Runs sweep.tolerancePasses passes of the circuit under the device models,
// the first starting at seed (a fresh program start: 0). The circuit, the
// sweep and the mask's points must have passed CheckCircuitForAnalysis,
// SweepCheck and CheckMaskPoints.
YieldResult RunYield(const Circuit& circuit, const SweepSettings& sweep, DeviceModels models,
                     const Mask& mask, std::uint32_t seed, const YieldOptions& options = {});

// The 95 % Wilson score interval of met successes in n trials.
struct Interval {
    double low = 0, high = 0;
};
Interval WilsonInterval(int met, int n, double z = 1.959963984540054);

} // namespace nodlux
