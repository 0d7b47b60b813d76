#pragma once
// What the passes of a run share inside the engine, whether they run one
// after another (analysis_run.cpp) or in batches on threads
// (parallel_run.cpp): the shape of the run, the results of a point from its
// two-port, and one pass with the sparse reduction.
#include "analysis/analysis_run.h"
#include "analysis/solver.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nodlux {

// The sweep and pass counts of one run, when it draws, and the percent of
// its progress text.
struct RunShape {
    SweepPlan sweep;
    int stepCount;
    int passCount;
    ToleranceDraws draws = ToleranceDraws::PerPoint;

    double passPercent(int step) const {
        return step / (static_cast<double>(stepCount) * passCount) * 100;
    }
};

// The results of a point from its two-port, into state; false for an
// undefined point.
inline bool DerivePointResults(const TwoPort& twoPort, bool impedances, double omega,
                               const ReferenceAdmittances& references, RunState& state) {
    state.twoPort = twoPort;
    const Transfer transfer = ComputeTransfer(twoPort, references);
    if (!transfer.defined) {
        MarkPointUndefined(state.results, state.delay, omega);
        return false;
    }
    ComputeTransferQuantities(transfer, omega, state.results, state.delay);
    if (impedances) ComputeImpedances(twoPort, references, state.results);
    return true;
}

// The two-port of a point the solver hands back: the point stamped again,
// from where its stream stood before its stamps, and reduced by the dense
// form.
inline TwoPort DenseTwoPort(const CircuitPlan& plan, double omega, RandomStream stream, bool varied,
                            SparseSolver& solver) {
    AdmittanceMatrix& matrix = solver.denseMatrix();
    matrix.clear();
    plan.stamps.stamp(omega, matrix, Variation{stream, varied});
    return ReduceToTwoPort(matrix, plan.reduction.activeSize());
}

// The same pass with the sparse reduction: the points in groups, one per
// lane, each lane drawing from the stream where the point before it leaves
// off; each group stamped and reduced together, then its results derived and
// handed on point by point.
template <class OnPoint>
void RunSparsePass(const RunShape& shape, const CircuitPlan& plan, RandomStream& stream,
                   bool varied, SparseSolver& solver, RunState& state, const OnPoint& onPoint) {
    constexpr int kLanes = SparseSolver::kLanes;
    // The ignored draw and, in a tolerance run, the stamps' draws.
    const std::uint64_t drawsPerPoint = 1 + (varied ? plan.drawsPerPoint : 0);
    const StreamSkip nextPoint(drawsPerPoint);
    const bool perCircuit = varied && shape.draws == ToleranceDraws::PerCircuit;
    RandomStream passDraws; // where the first point's draws start
    LanePoints points;
    points.varied = varied;
    std::array<TwoPort, kLanes> twoPorts;
    double omega = shape.sweep.startOmega;
    for (int first = 0; first <= shape.stepCount; first += kLanes) {
        const int count = std::min(kLanes, shape.stepCount + 1 - first);
        for (int lane = 0; lane < kLanes; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            points.streams[l] = lane == 0 ? stream : nextPoint.after(points.streams[l - 1]);
            points.omega[l] = omega;
            if (lane + 1 < count) omega = omega * shape.sweep.multiplier + shape.sweep.addend;
        }
        for (RandomStream& s : points.streams) s.DrawInteger(100); // made at every point
        if (first == 0) passDraws = points.streams[0];
        if (perCircuit) {
            // Every lane draws the first point's values; the stream moves on
            // as the lanes' own draws would have moved it.
            stream = points.streams[static_cast<std::size_t>(count - 1)];
            stream.skip(static_cast<std::uint64_t>(plan.drawsPerPoint));
            points.streams.fill(passDraws);
        }
        const std::array<RandomStream, kLanes> beforeStamps = points.streams;
        plan.laneStamps.stamp(points, solver); // clears what it does not write
        if (!perCircuit) stream = points.streams[static_cast<std::size_t>(count - 1)];
        const std::uint32_t handedBack = solver.reduce(count, twoPorts);
        for (int lane = 0; lane < count; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            if (handedBack & (std::uint32_t{1} << lane))
                twoPorts[l] = DenseTwoPort(plan, points.omega[l], beforeStamps[l], varied, solver);
            const bool defined = DerivePointResults(twoPorts[l], plan.impedances, points.omega[l],
                                                    plan.references, state);
            onPoint(first + lane, points.omega[l], defined);
        }
        omega = omega * shape.sweep.multiplier + shape.sweep.addend;
    }
}

} // namespace nodlux
