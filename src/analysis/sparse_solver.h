#pragma once
// The reduction of ReduceToTwoPort restricted to the entries of one circuit
// that can be non-zero. It does the same floating-point operations in the
// same order on every entry that takes part, so its two-port is bit for bit
// that of the dense form; it only leaves out the products with an entry that
// is exactly zero, which change nothing there.
#include "analysis/admittance_matrix.h"
#include "analysis/solver.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nodlux {

// What the reduction of one circuit touches, worked out once per run from the
// entries its stamps write: for every node eliminated, highest first, the
// rows above it with an entry in its column and the columns with an entry in
// its row, fill-in included. The entries that take part are numbered as
// slots 1 up; slot 0 stands for every other entry and stays zero.
//
// Where every stamp adds the same values to [a][b] and [b][a] (symmetric),
// the matrix of every lane stays symmetric bit for bit as it is reduced: the
// update of [p][i] multiplies and adds the same numbers as that of [i][p],
// the other way round, which IEEE arithmetic does exactly alike. Such a plan
// updates only the entries on and below the diagonal, reads the rows' entries
// from the columns' and [2][1] for [1][2].
class ReductionPlan {
  public:
    ReductionPlan(const EntryPattern& stamped, int activeSize, bool symmetric = false);

    int activeSize() const { return activeSize_; }
    // The stamped entries and the fill-in: every entry the reduction may write.
    const EntryPattern& pattern() const { return pattern_; }
    std::size_t slotCount() const { return cells_.size(); } // slot 0 included
    // The slot of an entry; 0 for an entry outside the pattern.
    std::uint32_t slotOf(int row, int column) const {
        return slots_[AdmittanceMatrix::cell(row, column)];
    }

    // A row or column of an elimination: the node and the slot of its entry
    // in the pivot's column or row.
    struct Link {
        int node;
        std::uint32_t slot;
    };
    struct Step {
        int node;
        std::uint32_t pivotSlot;
        std::size_t rowsBegin, rowsEnd;       // into links_
        std::size_t columnsBegin, columnsEnd; // into links_
        std::size_t targetsBegin;             // into targets_, row by row
    };

    const std::vector<Step>& steps() const { return steps_; }
    // Whether the plan is a symmetric one: asked for, and the pattern
    // symmetric.
    bool symmetric() const { return symmetric_; }
    // The first column link of a step's row link r: the column of the row's
    // own node in a symmetric plan (nodes highest first), else the first.
    std::size_t firstColumn(const Step& step, std::size_t r) const {
        return symmetric_ ? step.columnsBegin + (r - step.rowsBegin) : step.columnsBegin;
    }
    const std::vector<Link>& links() const { return links_; }
    // The slot of [row][column] of every update, in the order of the steps,
    // their rows and their columns; with kFillsIn where the update is the
    // first to write an entry that no stamp writes (fill-in), which the
    // reduction then starts from zero without reading it.
    static constexpr std::uint32_t kFillsIn = std::uint32_t{1} << 31;
    const std::vector<std::uint32_t>& targets() const { return targets_; }

  private:
    friend class SparseSolver;

    int activeSize_;
    bool symmetric_ = false;
    EntryPattern pattern_;
    std::vector<std::uint16_t> slots_; // by AdmittanceMatrix::cell
    std::vector<std::size_t> cells_;   // by slot
    std::vector<Step> steps_;
    std::vector<Link> links_;
    std::vector<std::uint32_t> targets_;
};

// A solver's matrices hold kLanes points of the same circuit side by side,
// entry by entry; a group of points is reduced together, node by node, the
// same operation on every lane at once, as many lanes to a vector instruction
// as the processor's vector width (VectorWidth) allows.
inline constexpr int kSolverLanes = 8;

// The vector widths of the reduction, in doubles: 2 is the portable form,
// for any processor; 4 (AVX2) and 8 (AVX-512) are chosen at run time where
// the processor has them. Every width gives the same bits.
std::vector<int> AvailableVectorWidths(); // the portable form first
int BestVectorWidth();                    // the widest available

// One lane of a solver's matrices, as the stamps write it: entries by row and
// column as in AdmittanceMatrix. Only entries of the plan's pattern may be
// written; every other entry reads as zero.
class LaneMatrix {
  public:
    double& re(int row, int column) const { return values_[offset(row, column)]; }
    double& im(int row, int column) const { return values_[offset(row, column) + kSolverLanes]; }

  private:
    friend class SparseSolver;
    LaneMatrix(const ReductionPlan& plan, double* values, int lane)
        : plan_(&plan), values_(values), lane_(lane) {}
    std::size_t offset(int row, int column) const {
        const std::uint32_t slot = plan_->slotOf(row, column);
        assert(slot != 0); // the plan was made from these stamps
        return std::size_t{slot} * 2 * kSolverLanes + static_cast<std::size_t>(lane_);
    }

    const ReductionPlan* plan_;
    double* values_;
    int lane_;
};

// The matrices of one thread.
class SparseSolver {
  public:
    static constexpr int kLanes = kSolverLanes;
    // Banks of kLanes lanes each: two groups of points stamped together
    // (LaneStamps::stampBanks) and reduced together (reduceBanks), each
    // hiding the other's latencies.
    static constexpr int kBanks = 2;

    // width: one of AvailableVectorWidths(); 0 for the widest.
    explicit SparseSolver(const ReductionPlan& plan, int width = 0);
    SparseSolver(const SparseSolver&) = delete; // values_ points into storage_
    SparseSolver& operator=(const SparseSolver&) = delete;

    int vectorWidth() const { return width_; }

    // Every entry of every lane of every bank to zero.
    void clear();
    // A lane of a bank to stamp into.
    LaneMatrix lane(int lane, int bank = 0) { return {*plan_, bankValues(bank), lane}; }
    // An entry of all lanes of a bank at once, by its slot in the plan: its
    // real parts, lane by lane, and kLanes doubles on its imaginary parts.
    // Slot 0 must not be written.
    double* lanesAt(std::uint32_t slot, int bank = 0) {
        return bankValues(bank) + std::size_t{slot} * 2 * kLanes;
    }

    // Reduces the stamped lanes 0 to count - 1 in place, each as
    // ReduceToTwoPort would its matrix (the fill-in entries need not be
    // cleared before: the reduction writes them first), and returns the lanes (bit l for lane
    // l) whose two-ports the dense form must give instead: where a pivot, row
    // or column entry of a lane is not finite, the products with zero entries
    // are not zero (0 times infinity). Their twoPorts are left as they were.
    std::uint32_t reduce(int count, std::array<TwoPort, kLanes>& twoPorts, int bank = 0);
    // The same for the lanes 0 to counts[b] - 1 of both banks b at once.
    using BankTwoPorts = std::array<std::array<TwoPort, kLanes>, kBanks>;
    std::array<std::uint32_t, kBanks> reduceBanks(const std::array<int, kBanks>& counts,
                                                  BankTwoPorts& twoPorts);

    // How many lanes reduce() has handed back since the solver was made.
    int denseFallbacks() const { return denseFallbacks_; }

    // A dense matrix for the lanes handed back, made when first needed.
    AdmittanceMatrix& denseMatrix();

  private:
    double* bankValues(int bank) const {
        assert(bank >= 0 && bank < kBanks);
        return values_ + static_cast<std::size_t>(bank) * bankSize_;
    }
    // The two-ports of the lanes of a bank that check finds finite; the others
    // handed back.
    std::uint32_t collect(int bank, int count, const double* check,
                          std::array<TwoPort, kLanes>& twoPorts);

    const ReductionPlan* plan_;
    int width_;
    std::size_t bankSize_; // doubles, whole cache lines
    std::vector<double> storage_;
    // Slot s of bank b: the real parts of the lanes at b bankSize_ + 2 kLanes
    // s, the imaginary parts after them; in storage_, from a cache line on.
    double* values_;
    std::optional<AdmittanceMatrix> dense_;
    int denseFallbacks_ = 0;
};

} // namespace nodlux
