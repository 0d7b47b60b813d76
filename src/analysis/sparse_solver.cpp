#include "analysis/sparse_solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
// (The C library's header is C, with _Bool, which Clang refuses in C++.)
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) &&                            \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define NODLUX_GLIBC_CPU_FEATURES 1
#endif

namespace nodlux {

namespace {

using Nodes = EntryPattern::Columns; // a set of nodes, bit n % 64 of word n / 64

// The nodes of a set below k.
Nodes Below(Nodes nodes, int k) {
    for (std::size_t w = 0; w < nodes.size(); ++w) {
        const int first = static_cast<int>(64 * w);
        if (k <= first)
            nodes[w] = 0;
        else if (k < first + 64)
            nodes[w] &= (std::uint64_t{1} << (k - first)) - 1;
    }
    return nodes;
}

// f(node) for every node of a set, lowest first.
template <class F> void EachFromLowest(const Nodes& nodes, const F& f) {
    for (std::size_t w = 0; w < nodes.size(); ++w)
        for (std::uint64_t bits = nodes[w]; bits != 0; bits &= bits - 1)
            f(static_cast<int>(64 * w) + std::countr_zero(bits));
}

// f(node) for every node of a set, highest first.
template <class F> void EachFromHighest(const Nodes& nodes, const F& f) {
    for (std::size_t w = nodes.size(); w-- > 0;)
        for (std::uint64_t bits = nodes[w]; bits != 0;
             bits &= ~(std::uint64_t{1} << (63 - std::countl_zero(bits))))
            f(static_cast<int>(64 * w) + 63 - std::countl_zero(bits));
}

} // namespace

ReductionPlan::ReductionPlan(const EntryPattern& stamped, int activeSize, bool symmetric)
    : activeSize_(activeSize), pattern_(stamped) {
    // The pattern by column as well as by row: the rows of each column.
    std::array<Nodes, kMatrixNodes + 1> inColumn{};
    for (int r = 1; r <= kMatrixNodes; ++r)
        EachFromHighest(pattern_.columns(r), [&](int c) {
            inColumn[static_cast<std::size_t>(c)][static_cast<std::size_t>(r / 64)] |=
                std::uint64_t{1} << (r % 64);
        });
    // The fill-in, node by node as the reduction goes: every row above k
    // with an entry in column k gains the columns below k of row k.
    for (int k = activeSize; k > 2; --k) {
        const Nodes rows = Below(inColumn[static_cast<std::size_t>(k)], k);
        const Nodes columns = Below(pattern_.columns(k), k);
        EachFromHighest(rows, [&](int i) { pattern_.insertColumns(i, columns); });
        EachFromHighest(columns, [&](int p) {
            Nodes& column = inColumn[static_cast<std::size_t>(p)];
            for (std::size_t w = 0; w < column.size(); ++w) column[w] |= rows[w];
        });
    }
    // Symmetric values need a symmetric pattern, which the fill-in keeps.
    symmetric_ = symmetric;
    for (int r = 1; r <= kMatrixNodes && symmetric_; ++r)
        symmetric_ = pattern_.columns(r) == inColumn[static_cast<std::size_t>(r)];
    constexpr std::size_t kCells = std::size_t{kMatrixNodes + 1} * (kMatrixNodes + 1);
    slots_.assign(kCells, 0);
    cells_.push_back(0); // slot 0
    for (int r = 1; r <= kMatrixNodes; ++r) {
        EachFromLowest(pattern_.columns(r), [&](int c) {
            slots_[AdmittanceMatrix::cell(r, c)] = static_cast<std::uint16_t>(cells_.size());
            cells_.push_back(AdmittanceMatrix::cell(r, c));
        });
    }
    std::vector<bool> filledIn(cells_.size()); // by slot: written by an update before
    for (int k = activeSize; k > 2; --k) {
        Step step{k, slotOf(k, k), links_.size(), 0, 0, 0, targets_.size()};
        // Highest node first: the updates the next steps read soonest (the
        // next pivot's row and column) come first, so that the next step's
        // divisions need not wait for the last of this one's. An entry is
        // updated once in a step, so the order changes no bits.
        // Symmetric: the rows are the columns' nodes, their entries read
        // from the columns' (the same values).
        EachFromHighest(Below(inColumn[static_cast<std::size_t>(k)], k), [&](int i) {
            links_.push_back({i, symmetric_ ? slotOf(k, i) : slotOf(i, k)});
        });
        step.rowsEnd = step.columnsBegin = links_.size();
        EachFromHighest(Below(pattern_.columns(k), k), [&](int p) {
            links_.push_back({p, slotOf(k, p)});
        });
        step.columnsEnd = links_.size();
        // A node with nothing in its row, column or pivot changes nothing.
        if (step.rowsBegin == step.columnsEnd && step.pivotSlot == 0) {
            links_.resize(step.rowsBegin);
            continue;
        }
        for (std::size_t r = step.rowsBegin; r < step.rowsEnd; ++r) {
            for (std::size_t c = firstColumn(step, r); c < step.columnsEnd; ++c) {
                const int row = links_[r].node, column = links_[c].node;
                const std::uint32_t slot = slotOf(row, column);
                const bool fillsIn = !stamped.contains(row, column) && !filledIn[slot];
                filledIn[slot] = true;
                targets_.push_back(slot | (fillsIn ? kFillsIn : 0));
            }
        }
        steps_.push_back(step);
    }
}

// The reduction's vectors: GCC's vector extensions, one source for every
// width. The portable form uses 2-wide vectors, which every processor that
// GCC or Clang targets has or emulates (SSE2 on x86-64); the 4- and 8-wide
// forms are the same source compiled for AVX2 and AVX-512 through target
// attributes, in this one file, and chosen at run time by what the processor
// reports. The vector operations are element-wise IEEE additions,
// subtractions, multiplications, divisions and comparisons, with no fused
// multiply-add (-ffp-contract=off), so every width gives the bits of the
// scalar expression. A SIMD library would give the same bits: Highway needs
// its shared library at run time (Debian ships no static one), which the
// statically linked program cannot have, and xsimd dispatches between
// files compiled with per-target flags, where an inline function compiled
// for AVX2 can be the one the linker keeps for the portable form.

// The helpers below pass 4- and 8-wide vectors by value; they are always
// inlined into the function of their width, so no call between code with
// and without AVX passes one.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// The vector of width doubles (spelled out: GCC drops a vector_size that
// depends on a template parameter).
template <int width> struct VectorOf;
template <> struct VectorOf<2> { using Values = double __attribute__((vector_size(16))); };
template <> struct VectorOf<4> { using Values = double __attribute__((vector_size(32))); };
template <> struct VectorOf<8> { using Values = double __attribute__((vector_size(64))); };

template <class V> [[gnu::always_inline]] inline V Load(const double* at) {
    V v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <class V> [[gnu::always_inline]] inline void Store(double* at, const V& v) {
    std::memcpy(at, &v, sizeof v);
}

// The lanes of one chunk: parts vectors of V, lanes chunk + j width to
// chunk + (j + 1) width in part j. The parts' chains of updates are independent,
// so that the latency of one part's divisions hides behind the others' work.
template <class V, int parts> struct Parts { V re[parts], im[parts]; };

// Part j of an entry lies stride doubles after part j - 1: the next width lanes,
// or the same lanes of the next bank.
template <class V, int parts>
[[gnu::always_inline]] inline Parts<V, parts> LoadParts(const double* re, std::size_t at,
                                                        std::size_t stride) {
    Parts<V, parts> x;
#pragma GCC unroll 8
    for (int j = 0; j < parts; ++j) {
        x.re[j] = Load<V>(re + at + static_cast<std::size_t>(j) * stride);
        x.im[j] = Load<V>(re + at + kSolverLanes + static_cast<std::size_t>(j) * stride);
    }
    return x;
}

template <class V, int parts>
[[gnu::always_inline]] inline void StoreParts(double* re, std::size_t at, const Parts<V, parts>& x,
                                              std::size_t stride) {
#pragma GCC unroll 8
    for (int j = 0; j < parts; ++j) {
        Store(re + at + static_cast<std::size_t>(j) * stride, x.re[j]);
        Store(re + at + kSolverLanes + static_cast<std::size_t>(j) * stride, x.im[j]);
    }
}

// One update [i][p] -= [i][k] [k][p] / [k][k] of every lane, from the product
// [i][k] [k][p], the pivot and its squared magnitude d, as ReduceToTwoPort
// does it; the target at of the lanes' values re, returned as stored.
template <class V, int parts>
[[gnu::always_inline]] inline Parts<V, parts>
Update(double* re, std::uint32_t target, const Parts<V, parts>& product,
       const Parts<V, parts>& pivot, const V (&d)[parts], std::size_t stride) {
    constexpr std::size_t kStride = 2 * kSolverLanes;
    const std::size_t at = (target & ~ReductionPlan::kFillsIn) * kStride;
    // A fill-in entry is zero before its first update.
    const bool fillsIn = (target & ReductionPlan::kFillsIn) != 0;
    const Parts<V, parts> x = fillsIn ? Parts<V, parts>{} : LoadParts<V, parts>(re, at, stride);
    Parts<V, parts> y;
#pragma GCC unroll 8
    for (int j = 0; j < parts; ++j) {
        const V tRe = pivot.re[j] * product.re[j] + pivot.im[j] * product.im[j];
        const V tIm = pivot.re[j] * product.im[j] - pivot.im[j] * product.re[j];
        y.re[j] = tRe != 0 ? x.re[j] - tRe / d[j] : x.re[j];
        y.im[j] = tIm != 0 ? x.im[j] - tIm / d[j] : x.im[j];
    }
    StoreParts(re, at, y, stride);
    return y;
}

// The first keptCount updates of a step (0, 1 or 2), kept in registers for
// the next: where the next step reads one of them (its pivot, a row or a
// column: a chain of nodes, each the highest neighbour of the one after it),
// it need not wait for the store. Slot 0 is never an update's.
template <class Lanes> struct Kept {
    std::uint32_t firstSlot = 0, secondSlot = 0;
    Lanes first, second;
};

template <class V, int parts, int keptCount>
[[gnu::always_inline]] inline Parts<V, parts>
Fetch(const double* re, std::uint32_t slot, const Kept<Parts<V, parts>>& kept, std::size_t stride) {
    static_assert(keptCount >= 0 && keptCount <= 2);
    if (keptCount > 0 && slot == kept.firstSlot) return kept.first;
    if (keptCount > 1 && slot == kept.secondSlot) return kept.second;
    return LoadParts<V, parts>(re, slot * 2 * kSolverLanes, stride);
}

// Update of the step's update number index, kept where it is one of the
// first keptCount.
template <class V, int parts, int keptCount>
[[gnu::always_inline]] inline void
UpdateAndKeep(double* re, const std::uint32_t* target, std::ptrdiff_t index,
              const Parts<V, parts>& product, const Parts<V, parts>& pivot, const V (&d)[parts],
              Kept<Parts<V, parts>>& written, std::size_t stride) {
    const Parts<V, parts> y = Update<V, parts>(re, *target, product, pivot, d, stride);
    if (keptCount > 0 && index == 0) {
        written.firstSlot = *target & ~ReductionPlan::kFillsIn;
        written.first = y;
    } else if (keptCount > 1 && index == 1) {
        written.secondSlot = *target & ~ReductionPlan::kFillsIn;
        written.second = y;
    }
}

// The updates of one row r of a step: in a symmetric plan its first is its
// diagonal entry, [i][k] [k][i] with [k][i] the row's own entry, whose
// imaginary part's two products are one product twice (IEEE multiplication
// commutes).
template <class V, int parts, int keptCount>
[[gnu::always_inline]] inline void
UpdateRow(const ReductionPlan& plan, const ReductionPlan::Step& step, const ReductionPlan::Link* r,
          const Parts<V, parts>& a, double* re, const Parts<V, parts>& pivot, const V (&d)[parts],
          const Kept<Parts<V, parts>>& kept, const std::uint32_t*& target,
          Kept<Parts<V, parts>>& written, std::size_t stride) {
    const ReductionPlan::Link* links = plan.links().data();
    const ReductionPlan::Link* columnsEnd = links + step.columnsEnd;
    const std::uint32_t* firstTarget = plan.targets().data() + step.targetsBegin;
    const ReductionPlan::Link* c =
        links + plan.firstColumn(step, static_cast<std::size_t>(r - links));
    Parts<V, parts> product;
    if (plan.symmetric()) {
        assert(c->slot == r->slot);
#pragma GCC unroll 8
        for (int j = 0; j < parts; ++j) {
            product.re[j] = a.re[j] * a.re[j] - a.im[j] * a.im[j];
            const V m = a.re[j] * a.im[j];
            product.im[j] = m + m;
        }
        UpdateAndKeep<V, parts, keptCount>(re, target, target - firstTarget, product, pivot, d,
                                           written, stride);
        ++c, ++target;
    }
    for (; c != columnsEnd; ++c, ++target) {
        const Parts<V, parts> b = Fetch<V, parts, keptCount>(re, c->slot, kept, stride);
#pragma GCC unroll 8
        for (int j = 0; j < parts; ++j) {
            product.re[j] = a.re[j] * b.re[j] - a.im[j] * b.im[j];
            product.im[j] = a.re[j] * b.im[j] + a.im[j] * b.re[j];
        }
        UpdateAndKeep<V, parts, keptCount>(re, target, target - firstTarget, product, pivot, d,
                                           written, stride);
    }
}

// One step of the elimination on the lanes of re: its updates, and the
// finiteness check of its pivot, row and column entries added to bad. The
// step's first keptCount updates are returned, for the next. An entry a step writes
// is not read in it.
template <class V, int parts, int keptCount>
[[gnu::always_inline]] inline Kept<Parts<V, parts>>
ReduceStep(const ReductionPlan& plan, const ReductionPlan::Step& step, double* re,
           const Kept<Parts<V, parts>>& kept, V (&bad)[parts], std::size_t stride) {
    const ReductionPlan::Link* links = plan.links().data();
    const Parts<V, parts> pivot = Fetch<V, parts, keptCount>(re, step.pivotSlot, kept, stride);
    V d[parts], sum[parts];
#pragma GCC unroll 8
    for (int j = 0; j < parts; ++j) {
        d[j] = pivot.re[j] * pivot.re[j] + pivot.im[j] * pivot.im[j];
        sum[j] = pivot.re[j] + pivot.im[j];
    }
    Kept<Parts<V, parts>> written;
    const std::uint32_t* target = plan.targets().data() + step.targetsBegin;
    for (const ReductionPlan::Link *r = links + step.rowsBegin, *rowsEnd = links + step.rowsEnd;
         r != rowsEnd; ++r) {
        const Parts<V, parts> a = Fetch<V, parts, keptCount>(re, r->slot, kept, stride);
#pragma GCC unroll 8
        for (int j = 0; j < parts; ++j) sum[j] += a.re[j] + a.im[j];
        UpdateRow<V, parts, keptCount>(plan, step, r, a, re, pivot, d, kept, target, written,
                                       stride);
    }
    // In a symmetric plan the columns' entries are the rows'.
    const ReductionPlan::Link* columnsEnd = links + step.columnsEnd;
    for (const ReductionPlan::Link* c = plan.symmetric() ? columnsEnd : links + step.columnsBegin;
         c != columnsEnd; ++c) {
        const Parts<V, parts> b = LoadParts<V, parts>(re, c->slot * 2 * kSolverLanes, stride);
#pragma GCC unroll 8
        for (int j = 0; j < parts; ++j) sum[j] += b.re[j] + b.im[j];
    }
#pragma GCC unroll 8
    for (int j = 0; j < parts; ++j) bad[j] += sum[j] * 0;
    return written;
}

// The elimination of every step of the plan, lanes chunk to chunk + parts width of
// every slot (the lanes never meet), each update [i][p] -= [i][k] [k][p] /
// [k][k] term by term as in ReduceToTwoPort; an update whose term t is zero
// leaves the entry as it is (a NaN t is not zero). Leaving out the products
// with zero entries is exact only where the pivot, row and column entries
// are finite: their sum is finite when they all are (an infinite or NaN part
// makes it infinite or NaN), so the sum of each step times zero, added up
// over the steps, stays zero just for a lane whose entries were all finite
// (a sum that overflows only sends the lane to the dense form for nothing).
// It goes to check, lane by lane, for the caller to test once.
template <int width, int parts, int keptCount>
[[gnu::always_inline]] inline void ReduceChunks(const ReductionPlan& plan, double* values,
                                                double* check) {
    using V = typename VectorOf<width>::Values;
    static_assert(sizeof(V) == width * sizeof(double) && kSolverLanes % (width * parts) == 0);
    for (int chunk = 0; chunk < kSolverLanes; chunk += width * parts) {
        V bad[parts] = {};
        Kept<Parts<V, parts>> kept;
        for (const ReductionPlan::Step& step : plan.steps())
            kept = ReduceStep<V, parts, keptCount>(plan, step, values + chunk, kept, bad, width);
#pragma GCC unroll 8
        for (int j = 0; j < parts; ++j) Store(check + chunk + j * width, bad[j]);
    }
}

// The same for two banks of lanes, each a vector of width = kSolverLanes
// doubles, side by side: their steps' chains hide each other's latency.
template <int width, int keptCount>
[[gnu::always_inline]] inline void ReduceBanks(const ReductionPlan& plan, double* values,
                                               std::size_t bankStride, double* check) {
    using V = typename VectorOf<width>::Values;
    static_assert(width == kSolverLanes);
    V bad[2] = {};
    Kept<Parts<V, 2>> kept;
    for (const ReductionPlan::Step& step : plan.steps())
        kept = ReduceStep<V, 2, keptCount>(plan, step, values, kept, bad, bankStride);
    Store(check, bad[0]);
    Store(check + kSolverLanes, bad[1]);
}

// The kernels of each width, as measured: 8 wide, the eight lanes are one
// vector, and where the steps make few updates each (a ladder) they are one
// chain of latencies, which the two kept updates shorten; where they make
// many (a mesh), the updates hide each other's latency and the checks of the
// kept ones cost more than they save. Narrower, two vectors side by side
// hide each other's latency, and keeping updates as well would crowd the
// registers (sixteen).
using Kernel = void (*)(const ReductionPlan&, double*, double*);

void ReducePortable(const ReductionPlan& plan, double* values, double* check) {
    ReduceChunks<2, 2, 0>(plan, values, check);
}

#if defined(__x86_64__) || defined(__i386__)
#define NODLUX_WIDE_VECTORS 1
[[gnu::target("avx2")]] void ReduceAvx2(const ReductionPlan& plan, double* values, double* check) {
    ReduceChunks<4, 2, 0>(plan, values, check);
}
[[gnu::target("avx512f")]] void ReduceAvx512(const ReductionPlan& plan, double* values,
                                             double* check) {
    ReduceChunks<8, 1, 0>(plan, values, check);
}
[[gnu::target("avx512f")]] void ReduceBanksAvx512(const ReductionPlan& plan, double* values,
                                                  std::size_t bankStride, double* check) {
    ReduceBanks<8, 0>(plan, values, bankStride, check);
}
[[gnu::target("avx512f")]] void ReduceAvx512Chain(const ReductionPlan& plan, double* values,
                                                  double* check) {
    ReduceChunks<8, 1, 2>(plan, values, check);
}
#endif

// Whether the steps of a plan make few updates each: at most six on average
// (the ladders make three).
bool Chained(const ReductionPlan& plan) {
    return plan.targets().size() <= 6 * plan.steps().size();
}

Kernel KernelOf(int width, const ReductionPlan& plan) {
#ifdef NODLUX_WIDE_VECTORS
    if (width == 8) return Chained(plan) ? ReduceAvx512Chain : ReduceAvx512;
    if (width == 4) return ReduceAvx2;
#else
    (void)plan;
#endif
    assert(width == 2);
    return ReducePortable;
}

// The values start on a cache line, so that a slot's real parts fill one.
constexpr std::size_t kAlignment = 64;

double* Aligned(std::vector<double>& values) {
    const auto address = reinterpret_cast<std::uintptr_t>(values.data());
    const std::size_t skip = (kAlignment - address % kAlignment) % kAlignment / sizeof(double);
    return values.data() + skip;
}

} // namespace

std::vector<int> AvailableVectorWidths() {
    std::vector<int> widths{2};
#if defined(NODLUX_WIDE_VECTORS) && defined(NODLUX_GLIBC_CPU_FEATURES)
    // What the C library found at start (usable: the system saves the
    // registers too). libgcc's own check asks the processor again at every
    // start, which in a virtual machine costs as much as a short analysis.
    if (CPU_FEATURE_ACTIVE(AVX2)) widths.push_back(4);
    if (CPU_FEATURE_ACTIVE(AVX512F)) widths.push_back(8);
#elif defined(NODLUX_WIDE_VECTORS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) widths.push_back(4);
    if (__builtin_cpu_supports("avx512f")) widths.push_back(8);
#endif
    return widths;
}

int BestVectorWidth() {
    static const int best = AvailableVectorWidths().back();
    return best;
}

SparseSolver::SparseSolver(const ReductionPlan& plan, int width)
    : plan_(&plan), width_(width == 0 ? BestVectorWidth() : width),
      bankSize_((plan.slotCount() * 2 * kLanes + kAlignment / sizeof(double) - 1) /
                (kAlignment / sizeof(double)) * (kAlignment / sizeof(double))),
      storage_(kBanks * bankSize_ + kAlignment / sizeof(double), 0.0), values_(Aligned(storage_)) {
    const std::vector<int> widths = AvailableVectorWidths();
    assert(std::find(widths.begin(), widths.end(), width_) != widths.end());
}

void SparseSolver::clear() {
    std::fill(values_, values_ + kBanks * bankSize_, 0.0);
}

AdmittanceMatrix& SparseSolver::denseMatrix() {
    if (!dense_) dense_.emplace();
    return *dense_;
}

std::uint32_t SparseSolver::reduce(int count, std::array<TwoPort, kLanes>& twoPorts, int bank) {
    alignas(kAlignment) double check[kLanes];
    KernelOf(width_, *plan_)(*plan_, bankValues(bank), check);
    return collect(bank, count, check, twoPorts);
}

std::array<std::uint32_t, SparseSolver::kBanks>
SparseSolver::reduceBanks(const std::array<int, kBanks>& counts, BankTwoPorts& twoPorts) {
    static_assert(kBanks == 2);
    alignas(kAlignment) double check[kBanks * kLanes];
#ifdef NODLUX_WIDE_VECTORS
    // Where the steps make many updates, they hide each other's latency
    // already, and the two banks together only crowd the cache.
    if (width_ == 8 && Chained(*plan_)) {
        ReduceBanksAvx512(*plan_, values_, bankSize_, check);
    } else
#endif
    {
        const Kernel kernel = KernelOf(width_, *plan_);
        for (int bank = 0; bank < kBanks; ++bank)
            kernel(*plan_, bankValues(bank), check + bank * kLanes);
    }
    std::array<std::uint32_t, kBanks> handedBack{};
    for (int bank = 0; bank < kBanks; ++bank) {
        const auto b = static_cast<std::size_t>(bank);
        handedBack[b] = collect(bank, counts[b], check + bank * kLanes, twoPorts[b]);
    }
    return handedBack;
}

std::uint32_t SparseSolver::collect(int bank, int count, const double* check,
                                    std::array<TwoPort, kLanes>& twoPorts) {
    // A symmetric reduction keeps [2][1] for [1][2].
    const std::uint32_t s11 = plan_->slotOf(1, 1);
    const std::uint32_t s12 = plan_->symmetric() ? plan_->slotOf(2, 1) : plan_->slotOf(1, 2);
    const std::uint32_t s21 = plan_->slotOf(2, 1), s22 = plan_->slotOf(2, 2);
    const double* values = bankValues(bank);
    const auto at = [&](std::uint32_t slot, int lane) {
        const std::size_t i = std::size_t{slot} * 2 * kLanes + static_cast<std::size_t>(lane);
        return ComplexValue{values[i], values[i + kLanes]};
    };
    std::uint32_t handedBack = 0;
    for (int lane = 0; lane < count; ++lane) {
        const auto l = static_cast<std::size_t>(lane);
        if (check[l] != 0) {
            handedBack |= std::uint32_t{1} << lane;
            ++denseFallbacks_;
            continue;
        }
        twoPorts[l] = {at(s11, lane), at(s12, lane), at(s21, lane), at(s22, lane)};
    }
    return handedBack;
}

} // namespace nodlux
