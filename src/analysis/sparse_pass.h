#pragma once
// What the passes of a run share inside the engine, whether they run one
// after another (analysis_run.cpp) or in batches on threads
// (parallel_run.cpp): the shape of the run, the results of a point from its
// two-port, and one pass with the sparse reduction.
#include "analysis/analysis_run.h"
#include "analysis/solver.h"

#include <algorithm>
#include <array>
#include <cassert>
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

// The groups of points of a pass, one point per lane, in the order the pass
// walks them: each lane drawing from the stream where the point before it
// leaves off.
class PassGroups {
  public:
    static constexpr int kLanes = SparseSolver::kLanes;

    // A group of a bank: its first point, its points and where their streams
    // stood before the stamps.
    struct Group {
        int first = 0, count = 0;
        LanePoints points;
        std::array<RandomStream, kLanes> beforeStamps;
        RandomStream end; // the last point's stream after its stamps
    };

    PassGroups(const RunShape& shape, const CircuitPlan& plan, RandomStream& stream, bool varied)
        : shape_(shape), plan_(plan), stream_(stream),
          // The ignored draw and, in a tolerance run, the stamps' draws.
          nextPoint_(1 + (varied ? static_cast<std::uint64_t>(plan.drawsPerPoint) : 0)),
          perCircuit_(varied && shape.draws == ToleranceDraws::PerCircuit),
          omega_(shape.sweep.startOmega) {
        group_.fill({});
        for (Group& group : group_) group.points.varied = varied;
    }

    // The group from point first on, for bank of the solver: its points and
    // streams, to be stamped. The stream moves on as the group's stamps will
    // move it: a lane's stamps make the draws of a point.
    Group& prepare(int first, int bank) {
        Group& group = group_[static_cast<std::size_t>(bank)];
        LanePoints& points = group.points;
        group.first = first;
        group.count = std::min(kLanes, shape_.stepCount + 1 - first);
        const int count = group.count;
        for (int lane = 0; lane < kLanes; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            points.streams[l] = lane == 0 ? stream_ : nextPoint_.after(points.streams[l - 1]);
            points.omega[l] = omega_;
            if (lane + 1 < count) omega_ = omega_ * shape_.sweep.multiplier + shape_.sweep.addend;
        }
        // Where the last point's stamps leave its stream.
        group.end = nextPoint_.after(points.streams[static_cast<std::size_t>(count - 1)]);
        for (RandomStream& s : points.streams) s.DrawInteger(100); // made at every point
        if (first == 0) passDraws_ = points.streams[0];
        if (perCircuit_) {
            // Every lane draws the first point's values; the stream moves on
            // as the lanes' own draws would have moved it.
            stream_ = points.streams[static_cast<std::size_t>(count - 1)];
            stream_.skip(static_cast<std::uint64_t>(plan_.drawsPerPoint));
            points.streams.fill(passDraws_);
        } else {
            stream_ = group.end;
        }
        group.beforeStamps = points.streams;
        omega_ = omega_ * shape_.sweep.multiplier + shape_.sweep.addend;
        return group;
    }

  private:
    const RunShape& shape_;
    const CircuitPlan& plan_;
    RandomStream& stream_;
    StreamSkip nextPoint_;
    bool perCircuit_;
    RandomStream passDraws_; // where the first point's draws start
    double omega_;
    std::array<Group, SparseSolver::kBanks> group_;
};

// The same pass with the sparse reduction: the points in groups, one per
// lane (PassGroups); two groups stamped together into the solver's two
// banks and reduced together, then their results derived and handed on
// point by point.
template <class OnPoint>
void RunSparsePass(const RunShape& shape, const CircuitPlan& plan, RandomStream& stream,
                   bool varied, SparseSolver& solver, RunState& state, const OnPoint& onPoint) {
    constexpr int kLanes = SparseSolver::kLanes;
    static_assert(SparseSolver::kBanks == 2);
    PassGroups groups(shape, plan, stream, varied);
    SparseSolver::BankTwoPorts twoPorts;
    const auto results = [&](const PassGroups::Group& group, std::uint32_t handedBack,
                             std::array<TwoPort, kLanes>& groupTwoPorts) {
        const LanePoints& points = group.points;
        for (int lane = 0; lane < group.count; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            if (handedBack & (std::uint32_t{1} << lane))
                groupTwoPorts[l] =
                    DenseTwoPort(plan, points.omega[l], group.beforeStamps[l], varied, solver);
            const bool defined = DerivePointResults(groupTwoPorts[l], plan.impedances,
                                                    points.omega[l], plan.references, state);
            onPoint(group.first + lane, points.omega[l], defined);
        }
    };
    // The stamps moved each group's last stream where prepare() said.
    [[maybe_unused]] const auto endsAsPrepared = [&](const PassGroups::Group& group) {
        return (varied && shape.draws == ToleranceDraws::PerCircuit) ||
               group.points.streams[static_cast<std::size_t>(group.count - 1)].seed() ==
                   group.end.seed();
    };
    for (int first = 0; first <= shape.stepCount; first += 2 * kLanes) {
        PassGroups::Group& one = groups.prepare(first, 0);
        if (first + kLanes > shape.stepCount) {
            plan.laneStamps.stamp(one.points, solver, 0); // clears what it does not write
            assert(endsAsPrepared(one));
            results(one, solver.reduce(one.count, twoPorts[0]), twoPorts[0]);
            break;
        }
        PassGroups::Group& two = groups.prepare(first + kLanes, 1);
        plan.laneStamps.stampBanks(one.points, two.points, solver);
        assert(endsAsPrepared(one) && endsAsPrepared(two));
        const std::array<std::uint32_t, 2> handedBack =
            solver.reduceBanks({one.count, two.count}, twoPorts);
        results(one, handedBack[0], twoPorts[0]);
        results(two, handedBack[1], twoPorts[1]);
    }
}

} // namespace nodlux
