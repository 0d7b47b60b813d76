/*
 * Sweeps a circuit pass by pass and keeps, for each mask range, only the worst margin and the
 * point where it occurred. RunYield first sorts the mask's ranges by sweep point, runs one pass
 * without variation for the nominal margins, then lets several threads claim batches of varied
 * passes. Each pass goes through RunYieldPass, which stamps and reduces the points in groups,
 * turns them into results in sweep order and hands them to MeetPoint. The threads share the plan,
 * the shape and the mask for reading, and each writes only the slots of its own passes. The
 * YieldResult methods then derive pass and fail from the stored margins.
 */
#include "analysis/yield_run.h"

#include "analysis/analysis_run.h"
#include "analysis/quantities.h"
#include "analysis/random_stream.h"
#include "analysis/solver.h"
#include "analysis/sparse_solver.h"
#include "analysis/stamps.h"
#include "model/printable_text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>
#include <thread>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;
// Being negative it fails the range, and being below every finite margin it stays the worst of the
// pass, whatever the later points give.
constexpr double kUndefinedMargin = -std::numeric_limits<double>::infinity();

// A stamp run for its draws only, keeping the first: the variation that
// stands for the component's value.
class FirstDraw {
  public:
    explicit FirstDraw(const Variation& variation) : variation_(variation) {}
    double omega() const { return 1; }
    DeviceModels models() const { return DeviceModels::Stored; }
    double discrete(double v, double tol) { return keep(v, PerturbDiscrete(v, tol, variation_)); }
    double continuous(double v, double tol) {
        return keep(v, PerturbContinuous(v, tol, variation_));
    }
    // The matrix writes do nothing: the stamp runs for the values it sends through discrete and
    // continuous, and its entries are dropped.
    void conductance(double, int, int) const {}
    void susceptance(double, int, int) const {}
    void entry(int, int, double) const {}
    void imaginaryEntry(int, int, double) const {}

    double unvaried = 0, drawn = 0;

  private:
    // Records only the first call but returns the varied value on each one, so the stamp carries
    // on with the numbers it would use in a sweep.
    double keep(double v, double x) {
        if (draws_++ == 0) {
            unvaried = v;
            drawn = x;
        }
        return x;
    }
    Variation variation_;
    // Calls so far; while it is 0, unvaried and drawn still hold their initial 0.
    int draws_ = 0;
};

bool IsTwoTerminal(ComponentKind kind) {
    return kind == ComponentKind::Resistor || kind == ComponentKind::Capacitor ||
           kind == ComponentKind::Inductor;
}

// The value a component's first draw varies, as its record holds it.
std::optional<double> DrawnField(const ComponentRecord& record) {
    // Kinds without a case give none, and DrawnComponents then leaves them out even when they have
    // a tolerance.
    switch (record.kind()) {
    case ComponentKind::Resistor:
    case ComponentKind::Capacitor:
    case ComponentKind::Inductor:
        return record.value();
    case ComponentKind::CurrentSource:
        return record.current();
    case ComponentKind::Transistor:
        return record.hfe();
    case ComponentKind::Opamp:
        return record.openLoopGain();
    case ComponentKind::Fet:
        return record.gm();
    default:
        return std::nullopt;
    }
}

// The values the pass starting at stream draws for the components, in the
// order of drawn.
void DrawPassValues(const Circuit& circuit, RandomStream stream,
                    const std::vector<DrawnComponent>& drawn, double* out) {
    // Cursor into drawn. Both lists run in ascending entry order, so one forward walk matches
    // them.
    std::size_t next = 0;
    const Variation variation{stream, true};
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        // Components that are not in drawn are still stamped below; only deleted ones are passed
        // over, and their entry numbers stay in use.
        if (record.deleted() != 0) continue;
        WithStampOf(record.kind(), [&]<class D>(std::type_identity<D>) {
            FirstDraw s(variation);
            D::stamp(D::decode(record), s);
            if (next < drawn.size() && drawn[next].index == i) {
                // The stamp may vary a quantity derived from the record's field, so for the other
                // kinds the relative change is applied to the field: a nominal of 100 with 0.04
                // varied to 0.042 is reported as 105. A resistor, capacitor or inductor reports
                // the drawn value itself, as does an unvaried value of 0, which cannot be divided
                // by.
                out[next] = IsTwoTerminal(record.kind()) || s.unvaried == 0
                                ? s.drawn
                                : drawn[next].nominal * (s.drawn / s.unvaried);
                ++next;
            }
        });
    }
}

// The value of the range's quantity among a point's results; none when it
// has no value.
std::optional<double> QuantityValue(MaskQuantity quantity, const PointResults& r,
                                    const ReferenceImpedances& references) {
    // Input reflection is taken against the generator's impedance and output reflection against
    // the load's.
    const ComplexValue generator{references.generatorR, references.generatorX};
    const ComplexValue load{references.loadR, references.loadX};
    double value = 0;
    switch (quantity) {
    case MaskQuantity::Gain:
        value = r.magnitudeDb;
        break;
    case MaskQuantity::Phase:
        value = r.phaseDeg;
        break;
    case MaskQuantity::Delay:
        value = r.delay;
        break;
    case MaskQuantity::Zin:
        value = r.zinP;
        break;
    case MaskQuantity::Zout:
        value = r.zoutP;
        break;
    case MaskQuantity::InputRl:
        value = ComputeReflection(r.zinP, r.zinQ, generator).returnLoss;
        break;
    case MaskQuantity::OutputRl:
        value = ComputeReflection(r.zoutP, r.zoutQ, load).returnLoss;
        break;
    case MaskQuantity::InputVswr:
        value = ComputeReflection(r.zinP, r.zinQ, generator).vswr;
        break;
    case MaskQuantity::OutputVswr:
        value = ComputeReflection(r.zoutP, r.zoutQ, load).vswr;
        break;
    }
    // The marker is an ordinary number that would pass as a result, so it is tested apart from
    // infinities and NaN. MeetPoint turns the empty return into kUndefinedMargin.
    if (value == kOverflowMarker || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The mask as the points of the sweep meet it: the ranges each point lies in.
struct PointRanges {
    // byStep[k] holds indices into mask.ranges, ascending. With ranges 1 to 8 MHz and 5 to 20 MHz,
    // a point at 6 MHz has 0 and 1, and one at 10 MHz has only 1.
    std::vector<std::vector<int>> byStep;
};

// Worked out once per run, because the frequencies are the same in every pass; the passes then
// look ranges up by step without comparing frequencies.
PointRanges RangesByStep(const Mask& mask, const std::vector<double>& frequencies) {
    PointRanges ranges;
    ranges.byStep.resize(frequencies.size());
    for (std::size_t k = 0; k < frequencies.size(); ++k)
        for (std::size_t i = 0; i < mask.ranges.size(); ++i) {
            const MaskRange& range = mask.ranges[i];
            // Listing the range here would let a point without a delay count as minus infinity and
            // fail the range in every pass.
            if (k == 0 && range.quantity == MaskQuantity::Delay) continue; // no value there
            if (range.holdsFrequency(frequencies[k]))
                ranges.byStep[k].push_back(static_cast<int>(i));
        }
    return ranges;
}

// What a pass needs besides the circuit: shared between the threads.
struct YieldShape {
    SweepPlan sweep;
    int stepCount = 0;
    // Borrowed from RunYield's caller and only read; the workers are joined before RunYield
    // returns.
    const Mask* mask = nullptr;
    PointRanges ranges;
    ReferenceImpedances references;
};

// Holds the point's results against the ranges it lies in.
void MeetPoint(const YieldShape& shape, int step, const PointResults& results,
               RangeMargin* margins) {
    for (const int i : shape.ranges.byStep[static_cast<std::size_t>(step)]) {
        const MaskRange& range = shape.mask->ranges[static_cast<std::size_t>(i)];
        const std::optional<double> value =
            QuantityValue(range.quantity, results, shape.references);
        const double margin = value ? range.margin(*value) : kUndefinedMargin;
        RangeMargin& worst = margins[i];
        // A step of -1 marks a range not met yet, so its initial margin of 0 is not mistaken for a
        // result. The strict comparison keeps the earliest point when margins tie.
        if (worst.step < 0 || margin < worst.margin)
            worst = {margin, step, value ? *value : std::numeric_limits<double>::quiet_NaN()};
    }
}

// One pass with every point stamped from the draws that start at passDraws
// (or without variation), reduced eight points at a time, two groups of
// eight stamped and reduced together in the solver's two banks, as a
// per-circuit tolerance
// run's pass; its margins into margins, one per range.
void RunYieldPass(const YieldShape& shape, const CircuitPlan& plan, const RandomStream& passDraws,
                  bool varied, SparseSolver& solver, RunState& state, RangeMargin* margins) {
    constexpr int kLanes = SparseSolver::kLanes;
    static_assert(SparseSolver::kBanks == 2);
    // Puts every step back to -1, which MeetPoint needs to recognise the first point of a range.
    std::fill(margins, margins + shape.mask->ranges.size(), RangeMargin{});
    std::array<LanePoints, SparseSolver::kBanks> points;
    SparseSolver::BankTwoPorts twoPorts;
    // Runs on through successive calls of prepare, so the groups must be prepared in sweep order,
    // each exactly once.
    double omega = shape.sweep.startOmega;
    // The group from point first on, for a bank; its point count.
    const auto prepare = [&](int first, int bank) {
        LanePoints& group = points[static_cast<std::size_t>(bank)];
        group.varied = varied;
        // The sweep has stepCount + 1 points, so the last group may be short: with stepCount 9 the
        // group from point 8 has 2.
        const int count = std::min(kLanes, shape.stepCount + 1 - first);
        for (int lane = 0; lane < kLanes; ++lane) {
            group.omega[static_cast<std::size_t>(lane)] = omega;
            // Lanes past the count repeat the last point's frequency, so they hold a real
            // frequency and the sweep does not run ahead; the step to the next group follows the
            // loop.
            if (lane + 1 < count) omega = omega * shape.sweep.multiplier + shape.sweep.addend;
        }
        // Every lane starts from the same stream, so all points of the pass see the same component
        // values: one circuit, not a new one per point.
        group.streams.fill(passDraws);
        omega = omega * shape.sweep.multiplier + shape.sweep.addend;
        return count;
    };
    // Must be called group by group in sweep order, since state.delay carries over from one point
    // to the next. Bit n of handedBack marks lane n as not reduced by the sparse solver.
    const auto results = [&](int first, int count, int bank, std::uint32_t handedBack) {
        const LanePoints& group = points[static_cast<std::size_t>(bank)];
        std::array<TwoPort, kLanes>& groupTwoPorts = twoPorts[static_cast<std::size_t>(bank)];
        for (int lane = 0; lane < count; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            if (handedBack & (std::uint32_t{1} << lane)) {
                // Stamped again and reduced by the dense form, as the run does.
                AdmittanceMatrix& matrix = solver.denseMatrix();
                matrix.clear();
                // A fresh copy of the pass's stream gives the dense stamp the same draws as the
                // lanes had.
                RandomStream replay = passDraws;
                plan.stamps.stamp(group.omega[l], matrix, Variation{replay, varied});
                groupTwoPorts[l] = ReduceToTwoPort(matrix, plan.reduction.activeSize());
            }
            state.twoPort = groupTwoPorts[l];
            const Transfer transfer = ComputeTransfer(groupTwoPorts[l], plan.references);
            if (!transfer.defined) {
                MarkPointUndefined(state.results, state.delay, group.omega[l]);
            } else {
                ComputeTransferQuantities(transfer, group.omega[l], state.results, state.delay);
                // Mask ranges on impedance, return loss or VSWR have values only if this flag is
                // set; RunYield sets it when the mask needs it.
                if (plan.impedances)
                    ComputeImpedances(groupTwoPorts[l], plan.references, state.results);
            }
            MeetPoint(shape, first + lane, state.results, margins);
        }
    };
    for (int first = 0; first <= shape.stepCount; first += 2 * kLanes) {
        const int one = prepare(first, 0);
        // No point is left for the second bank. With stepCount 7 the 8 points fit one group and
        // this branch runs; with stepCount 8 the second bank takes the single point 8.
        if (first + kLanes > shape.stepCount) {
            plan.laneStamps.stamp(points[0], solver, 0);
            results(first, one, 0, solver.reduce(one, twoPorts[0]));
            break;
        }
        const int two = prepare(first + kLanes, 1);
        plan.laneStamps.stampBanks(points[0], points[1], solver);
        const std::array<std::uint32_t, 2> handedBack = solver.reduceBanks({one, two}, twoPorts);
        // Both groups are reduced by now, but the results are still taken from the lower points
        // first, as the delay requires.
        results(first, one, 0, handedBack[0]);
        results(first + kLanes, two, 1, handedBack[1]);
    }
    // The next pass uses the same state, and its first point must not form a delay with this
    // pass's last.
    state.delay.restart();
}

} // namespace

// Repeats the recurrence RunYieldPass steps through, so index k here is step k there. A start of 1
// kHz with multiplier 2 and addend 0 gives 1000, 2000 and 4000 Hz for a stepCount of 2.
std::vector<double> SweepFrequencies(const SweepSettings& sweep, SweepKind kind) {
    const SweepPlan plan = PlanSweep(sweep, kind);
    std::vector<double> frequencies;
    double omega = plan.startOmega;
    for (int step = 0; step <= sweep.stepCount; ++step) {
        frequencies.push_back(omega / (2 * kPi));
        omega = omega * plan.multiplier + plan.addend;
    }
    return frequencies;
}

std::vector<DrawnComponent> DrawnComponents(const Circuit& circuit) {
    std::vector<DrawnComponent> drawn;
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        // The order of this list fixes the columns of YieldResult::draws.
        if (record.deleted() != 0 || record.tolerance() == 0) continue;
        const std::optional<double> field = DrawnField(record);
        if (!field) continue;
        drawn.push_back({i, PrintableText(record.name()), *field});
    }
    return drawn;
}

bool YieldResult::passMet(int pass) const {
    return firstFailed(pass) < 0;
}

int YieldResult::firstFailed(int pass) const {
    // A margin of exactly 0 lies on the limit and counts as met. The result is the first failure
    // in mask order, not the worst one.
    for (int r = 0; r < rangeCount; ++r)
        if (margin(pass, r).margin < 0) return r;
    return -1;
}

bool YieldResult::nominalMet() const {
    return std::none_of(nominal.begin(), nominal.end(),
                        [](const RangeMargin& m) { return m.margin < 0; });
}

int YieldResult::metCount() const {
    int met = 0;
    for (int pass = 0; pass < passCount; ++pass) met += passMet(pass) ? 1 : 0;
    return met;
}

YieldResult RunYield(const Circuit& circuit, const SweepSettings& sweep, DeviceModels models,
                     const Mask& mask, std::uint32_t seed, const YieldOptions& options) {
    const SweepKind kind = circuit.settings.sweep;
    YieldResult result;
    result.passCount = sweep.tolerancePasses;
    result.rangeCount = static_cast<int>(mask.ranges.size());
    result.frequencies = SweepFrequencies(sweep, kind);
    result.drawn = DrawnComponents(circuit);

    YieldShape shape;
    shape.sweep = PlanSweep(sweep, kind);
    shape.stepCount = sweep.stepCount;
    shape.mask = &mask;
    shape.ranges = RangesByStep(mask, result.frequencies);
    shape.references = circuit.references;
    // The mask can ask for impedances that the circuit's own settings leave off.
    const bool impedances = circuit.settings.impedances || mask.needsImpedances();

    {
        CircuitPlan nominalPlan(circuit, models, false);
        nominalPlan.impedances = impedances;
        SparseSolver solver(nominalPlan.reduction, options.vectorWidth);
        RunState state;
        result.nominal.resize(mask.ranges.size());
        RunYieldPass(shape, nominalPlan, RandomStream(), false, solver, state,
                     result.nominal.data());
    }

    CircuitPlan plan(circuit, models, true);
    plan.impedances = impedances;
    const int passCount = result.passCount;
    const std::size_t rangeCount = mask.ranges.size();
    // Sized before any thread starts, so each pass writes its own block without a lock; resizing
    // during the run would move the blocks.
    result.passes.resize(static_cast<std::size_t>(passCount) * rangeCount);
    if (options.keepDraws)
        result.draws.resize(static_cast<std::size_t>(passCount) * result.drawn.size());
    // As a tolerance run: the ignored draw and the stamps' draws at every
    // point, the ignored draw after the pass.
    const std::uint64_t drawsPerPass = static_cast<std::uint64_t>(sweep.stepCount + 1) *
                                           (1 + static_cast<std::uint64_t>(plan.drawsPerPoint)) +
                                       1;

    constexpr int kBatch = 64;
    // Rounds up: 130 passes make 3 batches, the last holding passes 128 and 129.
    const int batchCount = (passCount + kBatch - 1) / kBatch;
    std::atomic<int> nextBatch{0};
    // The solver and state are written during a pass, so each thread has its own; the plan is
    // shared.
    const auto work = [&] {
        SparseSolver solver(plan.reduction, options.vectorWidth);
        RunState state; // carries from pass to pass only what no pass here reads
        // The atomic increment gives each batch to exactly one thread, and a thread stops at the
        // first number past the end.
        for (int b; (b = nextBatch.fetch_add(1)) < batchCount;) {
            const int end = std::min(passCount, (b + 1) * kBatch);
            // The start depends on the pass number alone, not on the thread. With 101 points and 4
            // draws per point a pass spans 101 * 5 + 1 = 506 draws, so pass 2 starts 1013 draws
            // after the seed.
            for (int pass = b * kBatch; pass < end; ++pass) {
                // The pass's draws start after the ignored draw of its first point.
                const RandomStream passDraws(
                    SeedAfter(seed, static_cast<std::uint64_t>(pass) * drawsPerPass + 1));
                RunYieldPass(shape, plan, passDraws, true, solver, state,
                             &result.passes[static_cast<std::size_t>(pass) * rangeCount]);
                if (options.keepDraws)
                    DrawPassValues(
                        circuit, passDraws, result.drawn,
                        &result.draws[static_cast<std::size_t>(pass) * result.drawn.size()]);
            }
        }
    };
    // More threads than batches would find nothing to do. With no passes the count is 0 and work
    // returns at once.
    const int threads =
        std::min(options.threads > 0 ? options.threads : AnalysisThreads(), batchCount);
    // Declared after everything work refers to, so that on an exception the threads are joined
    // before those objects go.
    std::vector<std::jthread> workers;
    try {
        for (int t = 1; t < threads; ++t) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads: the calling thread takes the rest.
    }
    // The calling thread is one of the count, which is why the loop above starts at 1.
    work();
    workers.clear(); // joined: every pass is in
    return result;
}

Interval WilsonInterval(int met, int n, double z) {
    // Without trials nothing is known, so the interval is the whole range.
    if (n <= 0) return {0, 1};
    const double p = static_cast<double>(met) / n;
    const double z2 = z * z;
    const double centre = (p + z2 / (2.0 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4.0 * n * n));
    // Stays informative at the extremes: 10 met of 10 gives about 0.72 to 1, not a width of 0. The
    // clamps keep rounding from pushing an end outside 0 to 1.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

} // namespace nodlux
