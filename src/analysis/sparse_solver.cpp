#include "analysis/sparse_solver.h"

#include "analysis/lane_values.h"

#include <algorithm>

namespace nodlux {

ReductionPlan::ReductionPlan(const EntryPattern& stamped, int activeSize)
    : activeSize_(activeSize), pattern_(stamped) {
    // The fill-in, node by node as the reduction goes.
    std::vector<int> rows, columns;
    for (int k = activeSize; k > 2; --k) {
        rows.clear();
        columns.clear();
        for (int i = 1; i < k; ++i)
            if (pattern_.contains(i, k)) rows.push_back(i);
        for (int p = 1; p < k; ++p)
            if (pattern_.contains(k, p)) columns.push_back(p);
        for (const int i : rows)
            for (const int p : columns) pattern_.insert(i, p);
    }
    constexpr std::size_t kCells = std::size_t{kMatrixNodes + 1} * (kMatrixNodes + 1);
    slots_.assign(kCells, 0);
    cells_.push_back(0); // slot 0
    for (int r = 1; r <= kMatrixNodes; ++r) {
        for (int c = 1; c <= kMatrixNodes; ++c) {
            if (!pattern_.contains(r, c)) continue;
            slots_[AdmittanceMatrix::cell(r, c)] = static_cast<std::uint16_t>(cells_.size());
            cells_.push_back(AdmittanceMatrix::cell(r, c));
        }
    }
    for (int k = activeSize; k > 2; --k) {
        Step step{k, slotOf(k, k), links_.size(), 0, 0, 0};
        for (int i = 1; i < k; ++i)
            if (pattern_.contains(i, k)) links_.push_back({i, slotOf(i, k)});
        step.rowsEnd = step.columnsBegin = links_.size();
        for (int p = 1; p < k; ++p)
            if (pattern_.contains(k, p)) links_.push_back({p, slotOf(k, p)});
        step.columnsEnd = links_.size();
        // A node with nothing in its row, column or pivot changes nothing.
        if (step.rowsBegin == step.columnsEnd && step.pivotSlot == 0) continue;
        steps_.push_back(step);
    }
}

SparseSolver::SparseSolver(const ReductionPlan& plan)
    : plan_(&plan), values_(plan.slotCount() * 2 * kLanes, 0.0) {}

void SparseSolver::clear() {
    std::fill(values_.begin(), values_.end(), 0.0);
}

void SparseSolver::copyLane(int lane, AdmittanceMatrix& matrix) const {
    matrix.clear();
    for (std::size_t s = 1; s < plan_->cells_.size(); ++s) {
        const std::size_t cell = plan_->cells_[s];
        const int row = static_cast<int>(cell / (kMatrixNodes + 1));
        const int column = static_cast<int>(cell % (kMatrixNodes + 1));
        const std::size_t at = s * 2 * kLanes + static_cast<std::size_t>(lane);
        matrix.re(row, column) = values_[at];
        matrix.im(row, column) = values_[at + kLanes];
    }
}

namespace {

// Two lanes of an entry's real or imaginary part, the width of the
// processor's vector registers (passed by value: a native vector).
using lanes::LoadPair;
using lanes::Pair;
using lanes::StorePair;

// One entry of all lanes: the real parts of lanes 0, 1 and 2, 3, then the
// imaginary parts.
struct Entry {
    Pair re0, re1, im0, im1;
};

[[gnu::always_inline]] inline Entry Load(const double* values, std::uint32_t slot) {
    const double* at = values + std::size_t{slot} * 2 * kSolverLanes;
    return {LoadPair(at), LoadPair(at + 2), LoadPair(at + 4), LoadPair(at + 6)};
}

[[gnu::always_inline]] inline void Store(double* values, std::uint32_t slot, const Entry& e) {
    double* at = values + std::size_t{slot} * 2 * kSolverLanes;
    StorePair(at, e.re0);
    StorePair(at + 2, e.re1);
    StorePair(at + 4, e.im0);
    StorePair(at + 6, e.im1);
}

// x - t/d where t is not zero, x where it is: the update of ReduceToTwoPort
// with its test, lane by lane, as bit masks (a NaN t is not zero).
[[gnu::always_inline]] inline Pair Update(Pair x, Pair t, Pair d) {
    return lanes::Select(t != 0, x - t / d, x);
}

// One pair of lanes of an update [i][p] -= [i][k] [k][p] / [k][k], term by
// term as in ReduceToTwoPort.
struct Terms {
    Pair re, im;
};
[[gnu::always_inline]] inline Terms Eliminated(Pair tRe0, Pair tIm0, Pair aRe, Pair aIm, Pair bRe,
                                               Pair bIm, Pair pivotRe, Pair pivotIm, Pair d) {
    const Pair productRe = aRe * bRe - aIm * bIm;
    const Pair productIm = aRe * bIm + aIm * bRe;
    const Pair tRe = pivotRe * productRe + pivotIm * productIm;
    const Pair tIm = pivotRe * productIm - pivotIm * productRe;
    return {Update(tRe0, tRe, d), Update(tIm0, tIm, d)};
}

} // namespace

void SparseSolver::reduce(int count, std::array<TwoPort, kLanes>& twoPorts) {
    std::array<bool, kLanes> done{};
    double* values = values_.data();
    const ReductionPlan::Link* links = plan_->links_.data();
    const std::uint16_t* slots = plan_->slots_.data();
    for (const ReductionPlan::Step& step : plan_->steps_) {
        const int k = step.node;
        const ReductionPlan::Link *rows = links + step.rowsBegin, *rowsEnd = links + step.rowsEnd;
        const ReductionPlan::Link *columns = links + step.columnsBegin,
                                  *columnsEnd = links + step.columnsEnd;
        const Entry pivot = Load(values, step.pivotSlot);

        // Leaving out the products with zero entries is exact only where the
        // pivot, row and column entries are finite. Their sum is finite when
        // they all are (an infinite or NaN part makes it infinite or NaN), and
        // s - s is 0 just for a finite sum; a sum that overflows only sends
        // the lane to the dense form for nothing.
        Pair sum0 = pivot.re0 + pivot.im0, sum1 = pivot.re1 + pivot.im1;
        for (const auto* r = rows; r != rowsEnd; ++r) {
            const Entry e = Load(values, r->slot);
            sum0 += e.re0 + e.im0;
            sum1 += e.re1 + e.im1;
        }
        for (const auto* c = columns; c != columnsEnd; ++c) {
            const Entry e = Load(values, c->slot);
            sum0 += e.re0 + e.im0;
            sum1 += e.re1 + e.im1;
        }
        const Pair check0 = sum0 - sum0, check1 = sum1 - sum1;
        const double checks[kLanes] = {check0[0], check0[1], check1[0], check1[1]};
        for (int lane = 0; lane < count; ++lane) {
            const auto l = static_cast<std::size_t>(lane);
            if (done[l] || checks[l] == 0) continue;
            if (!dense_) dense_.emplace();
            copyLane(lane, *dense_);
            twoPorts[l] = ReduceToTwoPort(*dense_, k);
            done[l] = true;
            ++denseFallbacks_;
        }

        // The other lanes go on whatever a finished lane holds.
        const Pair d0 = pivot.re0 * pivot.re0 + pivot.im0 * pivot.im0;
        const Pair d1 = pivot.re1 * pivot.re1 + pivot.im1 * pivot.im1;
        for (const auto* r = rows; r != rowsEnd; ++r) {
            const Entry a = Load(values, r->slot);
            const std::size_t rowCell = AdmittanceMatrix::cell(r->node, 0);
            for (const auto* c = columns; c != columnsEnd; ++c) {
                const Entry b = Load(values, c->slot);
                const std::uint32_t target = slots[rowCell + static_cast<std::size_t>(c->node)];
                const Entry t = Load(values, target);
                const Terms lanes01 =
                    Eliminated(t.re0, t.im0, a.re0, a.im0, b.re0, b.im0, pivot.re0, pivot.im0, d0);
                const Terms lanes23 =
                    Eliminated(t.re1, t.im1, a.re1, a.im1, b.re1, b.im1, pivot.re1, pivot.im1, d1);
                Store(values, target, {lanes01.re, lanes23.re, lanes01.im, lanes23.im});
            }
        }
    }
    const std::uint32_t s11 = plan_->slotOf(1, 1), s12 = plan_->slotOf(1, 2);
    const std::uint32_t s21 = plan_->slotOf(2, 1), s22 = plan_->slotOf(2, 2);
    const auto at = [&](std::uint32_t slot, int lane) {
        const std::size_t i = std::size_t{slot} * 2 * kLanes + static_cast<std::size_t>(lane);
        return ComplexValue{values[i], values[i + kLanes]};
    };
    for (int lane = 0; lane < count; ++lane) {
        const auto l = static_cast<std::size_t>(lane);
        if (!done[l]) twoPorts[l] = {at(s11, lane), at(s12, lane), at(s21, lane), at(s22, lane)};
    }
}

} // namespace nodlux
