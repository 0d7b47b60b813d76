#include "analysis/lane_stamps.h"

#include "analysis/lane_values.h"
#include "analysis/matrix_stamps.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <map>
#include <tuple>

namespace nodlux {

namespace {

// The values a discrete variation of v can take, by its draw: worked out
// once per run with the arithmetic of PerturbDiscrete, so that a draw is a
// look-up. For a resistance, its conductances are looked up instead, which
// saves two divisions.
constexpr int kDiscreteDraws = 100;
void AppendDiscreteValues(double v, double tol, bool conductance, std::vector<double>& values) {
    for (int r = 0; r < kDiscreteDraws; ++r) {
        const double step = DiscreteStep(v, tol, 2.0 * r);
        values.push_back(conductance ? ConductanceOf(step) : step);
    }
}

// A stamp run of a kind stamped on all lanes, for the arguments of its
// discrete variations and the parts it writes (0 real, 1 imaginary), in
// order.
class DiscreteArguments {
  public:
    double omega() const { return 1; } // the varied values do not depend on it
    double discrete(double v, double tol) {
        arguments_.push_back({v, tol, false});
        return v;
    }
    double discreteConductance(double v, double tol) {
        arguments_.push_back({v, tol, true});
        return v;
    }
    void conductance(double, int, int) { parts_.push_back(0); }
    void susceptance(double, int, int) { parts_.push_back(1); }

    struct Arguments {
        double v, tol;
        bool conductance; // of a resistance v
    };
    const std::vector<Arguments>& arguments() const { return arguments_; }
    const std::vector<int>& parts() const { return parts_; }
    // For the next stamp, keeping the memory.
    void clear() {
        arguments_.clear();
        parts_.clear();
    }

  private:
    std::vector<Arguments> arguments_;
    std::vector<int> parts_;
};

// The stamps of a kind on all lanes at once, each lane at its own point and
// drawing from its own stream: the operations of MatrixStamps lane by lane,
// into the slots of the one pair of nodes the kind's entries were planned
// for; the discrete variations from the item's values by draw. width: of the
// vectors the stamps are compiled for; banks: of the solver, the lanes of
// banks from firstBank on (two groups of points at once).
template <class Entries, int width, int banks> class AllLanes {
    using Group = lanes::GroupOf<width, banks>;

  public:
    // The entries are those of the kind's two nodes, from and to.
    // seeds: the lanes' streams of each bank, which the variations advance.
    AllLanes(SparseSolver& solver, int firstBank, const Entries& entries, bool varied,
             lanes::Seeds* seeds, const Group& omega, int from, int to,
             const double* discreteValues, const std::uint32_t* tables)
        : solver_(solver), firstBank_(firstBank), entries_(entries), varied_(varied), seeds_(seeds),
          omega_(omega), from_(from), to_(to), discreteValues_(discreteValues), tables_(tables) {}

    Group omega() const { return omega_; }
    Group discrete(double v, double tol) {
        // 8 wide, a look-up is a gather, which costs more than DiscreteStep's
        // arithmetic on the lanes (one division); narrower, it costs less.
        if constexpr (width == 8) {
            if (!varied_) return lanes::Broadcast<width, banks>(v);
            ++tables_;
            Group twiceDraws;
            for (int b = 0; b < banks; ++b) {
                const lanes::Draws draws = lanes::DrawHundred(seeds_[b]);
                twiceDraws.part[b] = __builtin_convertvector(draws, typename Group::Part) * 2.0;
            }
            return DiscreteStep(v, tol, twiceDraws);
        }
        return lookUp(v, tol, false);
    }
    // ConductanceOf(discrete(v, tol)), without its division.
    Group discreteConductance(double v, double tol) { return lookUp(v, tol, true); }
    void conductance(const Group& g, int a, int b) { add(0, g, a, b); }
    void susceptance(const Group& v, int a, int b) { add(1, v, a, b); }

  private:
    Group lookUp([[maybe_unused]] double v, [[maybe_unused]] double tol,
                 [[maybe_unused]] bool conductance) {
        if (!varied_) return lanes::Broadcast<width, banks>(conductance ? ConductanceOf(v) : v);
        const double* values = discreteValues_ + *tables_++;
        [[maybe_unused]] const double middle = DiscreteStep(v, tol, 2.0 * (kDiscreteDraws / 2));
        assert(values[kDiscreteDraws / 2] == (conductance ? ConductanceOf(middle) : middle));
        lanes::Draws draws[banks];
        for (int b = 0; b < banks; ++b) draws[b] = lanes::DrawHundred(seeds_[b]);
        return lanes::LookUp<width, banks>(values, draws);
    }
    // The real parts of a slot's lanes come first, then the imaginary ones.
    // An entry written first here starts from zero, whatever it held.
    void add(std::size_t part, const Group& v, [[maybe_unused]] int a, [[maybe_unused]] int b) {
        assert(a == from_ && b == to_);
        const unsigned first = entries_.first[part] & ~written_[part];
        written_[part] = 0xF;
        for (int i = 0; i < entries_.addedCount; ++i)
            update(entries_.added[static_cast<std::size_t>(i)], part, (first >> i & 1) != 0, v, 1);
        for (int i = 0; i < entries_.subtractedCount; ++i)
            update(entries_.subtracted[static_cast<std::size_t>(i)], part,
                   (first >> (2 + i) & 1) != 0, v, -1);
    }
    // The slot's part plus v (sign 1) or minus v (sign -1), from zero where
    // it is written first, in every bank.
    void update(std::uint32_t slot, std::size_t part, bool writtenFirst, const Group& v, int sign) {
        Group x = lanes::Broadcast<width, banks>(0);
        double* at[banks];
        for (int b = 0; b < banks; ++b) {
            at[b] = solver_.lanesAt(slot, firstBank_ + b) + part * kSolverLanes;
            if (!writtenFirst) lanes::LoadBank(x, b, at[b]);
        }
        const Group y = sign > 0 ? x + v : x - v;
        for (int b = 0; b < banks; ++b) lanes::StoreBank(at[b], b, y);
    }

    SparseSolver& solver_;
    int firstBank_;
    const Entries& entries_;
    bool varied_;
    lanes::Seeds* seeds_;
    Group omega_;
    int from_, to_;
    const double* discreteValues_;
    const std::uint32_t* tables_;       // the item's, in turn
    std::array<unsigned, 2> written_{}; // by part: after the item's first write there
};

// The stamps of a kind on each lane in turn, out of line: inlined, they would
// crowd the loop over the kinds stamped on all lanes at once.
template <class D>
[[gnu::noinline]] void StampLaneByLane(const typename D::Fields& fields, int outputNode,
                                       DeviceModels models, LanePoints& points,
                                       SparseSolver& solver, int bank) {
    for (int l = 0; l < kSolverLanes; ++l) {
        const auto lane = static_cast<std::size_t>(l);
        LaneMatrix matrix = solver.lane(l, bank);
        const StampTargetOf<LaneMatrix> one{matrix, outputNode};
        MatrixStamps<LaneMatrix> s(one, points.omega[lane],
                                   Variation{points.streams[lane], points.varied}, models);
        D::stamp(fields, s);
    }
}

// The entries a kind stamped lane by lane writes.
template <class D> EntryPattern LaneByLaneEntries(const Decoded<D>& decoded, int outputNode) {
    DiscardingMatrix discarding;
    EntryPattern entries;
    RandomStream unused;
    const StampTargetOf<DiscardingMatrix> target{discarding, outputNode, &entries};
    MatrixStamps<DiscardingMatrix> s(target, 1, Variation{unused, false});
    D::stamp(decoded.fields, s);
    return entries;
}

} // namespace

LaneStamps::TwoTerminal LaneStamps::twoTerminalEntries(int p, int q, const ReductionPlan& plan) {
    // The entries of StampTwoTerminal, in its order.
    TwoTerminal e;
    if (p != q) {
        if (p != 0) e.added[static_cast<std::size_t>(e.addedCount++)] = plan.slotOf(p, p);
        if (q != 0) e.added[static_cast<std::size_t>(e.addedCount++)] = plan.slotOf(q, q);
        // A symmetric reduction reads only the entry below the diagonal.
        if (p != 0 && q != 0 && plan.symmetric()) {
            e.subtracted[0] = plan.slotOf(std::max(p, q), std::min(p, q));
            e.subtractedCount = 1;
        } else if (p != 0 && q != 0) {
            e.subtracted = {plan.slotOf(p, q), plan.slotOf(q, p)};
            e.subtractedCount = 2;
        }
    }
    // The plan was made from these stamps: none of them is slot 0.
    for (int k = 0; k < e.addedCount; ++k) assert(e.added[static_cast<std::size_t>(k)] != 0);
    for (int k = 0; k < e.subtractedCount; ++k)
        assert(e.subtracted[static_cast<std::size_t>(k)] != 0);
    return e;
}

LaneStamps::LaneStamps(const DecodedCircuit& circuit, const ReductionPlan& plan, bool varied)
    : circuit_(&circuit) {
    const std::vector<DecodedRecord>& records = circuit.records();
    // By slot and part: whether a stamp before has written it in a point.
    std::vector<std::array<bool, 2>> written(plan.slotCount());
    std::vector<std::array<bool, 2>> storedFirst(plan.slotCount());
    // The tables of discrete values by the bits of the value and the
    // tolerance and whether of a conductance: the same arithmetic on the
    // same numbers.
    std::map<std::tuple<std::uint64_t, std::uint64_t, bool>, std::size_t> tables;
    DiscreteArguments arguments; // of each item in turn
    for (std::size_t i = 0; i < records.size(); ++i) {
        Item item{i, {}, {}};
        std::visit(
            [&]<class D>(const Decoded<D>& decoded) {
                if constexpr (!D::allLanes) {
                    // Stamped lane by lane: every entry it writes, both parts.
                    const EntryPattern entries =
                        LaneByLaneEntries<D>(decoded, circuit.outputNode());
                    for (int r = 1; r <= plan.activeSize(); ++r)
                        for (int c = 1; c <= plan.activeSize(); ++c)
                            if (entries.contains(r, c)) written[plan.slotOf(r, c)] = {true, true};
                } else {
                    item.entries =
                        twoTerminalEntries(MapNode(decoded.fields.from, circuit.outputNode()),
                                           MapNode(decoded.fields.to, circuit.outputNode()), plan);
                    const TwoTerminal& e = item.entries;
                    arguments.clear();
                    D::stamp(decoded.fields, arguments);
                    for (const int part : arguments.parts()) {
                        const auto p = static_cast<std::size_t>(part);
                        const auto note = [&](std::uint32_t slot, int bit) {
                            if (!written[slot][p]) {
                                written[slot][p] = storedFirst[slot][p] = true;
                                item.entries.first[p] |= static_cast<std::uint8_t>(1 << bit);
                            }
                        };
                        for (int k = 0; k < e.addedCount; ++k)
                            note(e.added[static_cast<std::size_t>(k)], k);
                        for (int k = 0; k < e.subtractedCount; ++k)
                            note(e.subtracted[static_cast<std::size_t>(k)], 2 + k);
                    }
                    if (!varied) return;
                    assert(arguments.arguments().size() <= item.tables.size());
                    std::size_t k = 0;
                    for (const auto& [v, tol, conductance] : arguments.arguments()) {
                        const auto key =
                            std::make_tuple(std::bit_cast<std::uint64_t>(v),
                                            std::bit_cast<std::uint64_t>(tol), conductance);
                        auto [table, added] = tables.try_emplace(key, discreteValues_.size());
                        if (added) AppendDiscreteValues(v, tol, conductance, discreteValues_);
                        item.tables[k++] = static_cast<std::uint32_t>(table->second);
                    }
                }
            },
            records[i]);
        items_.push_back(item);
    }
    // The reduction writes its targets, both parts, and a fill-in entry
    // first (so that the stamps need not clear it).
    for (const std::uint32_t target : plan.targets()) {
        const std::uint32_t slot = target & ~ReductionPlan::kFillsIn;
        written[slot] = {true, true};
        if ((target & ReductionPlan::kFillsIn) != 0) storedFirst[slot] = {true, true};
    }
    // What neither the stamps nor the reduction write (slot 0 with it) stays
    // zero from the solver's making.
    for (std::uint32_t slot = 1; slot < plan.slotCount(); ++slot)
        for (std::uint32_t part = 0; part < 2; ++part)
            if (written[slot][part] && !storedFirst[slot][part])
                cleared_.push_back((2 * slot + part) * kSolverLanes);
}

namespace {

// f(alternative) for the alternative a record holds, called directly rather
// than through std::visit's table, so that it can be inlined into the
// stamps of each vector width.
template <std::size_t I = 0, class F>
[[gnu::always_inline]] inline void WithDecoded(const DecodedRecord& record, const F& f) {
    if constexpr (I < std::variant_size_v<DecodedRecord>) {
        if (record.index() == I)
            f(*std::get_if<I>(&record));
        else
            WithDecoded<I + 1>(record, f);
    }
}

} // namespace

template <class Tag, int banks>
[[gnu::always_inline]] inline void
LaneStamps::stampWith(LanePoints* const* points, SparseSolver& solver, int firstBank) const {
    using Group = lanes::GroupOf<Tag::kWidth, banks>;
    Group omega;
    for (int b = 0; b < banks; ++b) lanes::LoadBank(omega, b, points[b]->omega.data());
    const std::vector<DecodedRecord>& records = circuit_->records();
    // The streams as vectors while the kinds on all lanes draw, in the
    // points between the other kinds.
    lanes::Seeds seeds[banks];
    const auto loadSeeds = [&] {
        for (int b = 0; b < banks; ++b)
            for (int l = 0; l < kSolverLanes; ++l)
                seeds[b][l] = points[b]->streams[static_cast<std::size_t>(l)].seed();
    };
    const auto storeSeeds = [&] {
        for (int b = 0; b < banks; ++b)
            for (int l = 0; l < kSolverLanes; ++l)
                points[b]->streams[static_cast<std::size_t>(l)] = RandomStream(seeds[b][l]);
    };
    const lanes::GroupOf<Tag::kWidth> zero = lanes::Broadcast<Tag::kWidth>(0);
    for (int b = 0; b < banks; ++b) {
        double* const values = solver.lanesAt(0, firstBank + b);
        for (const std::uint32_t at : cleared_) lanes::StoreGroup(values + at, zero);
    }
    loadSeeds();
    for (const Item& item : items_) {
        WithDecoded(records[item.record], [&]<class D>(const Decoded<D>& decoded) {
            if constexpr (D::allLanes) {
                AllLanes<TwoTerminal, Tag::kWidth, banks> s(
                    solver, firstBank, item.entries, points[0]->varied, seeds, omega,
                    decoded.fields.from, decoded.fields.to, discreteValues_.data(),
                    item.tables.data());
                D::stamp(decoded.fields, s);
            } else {
                storeSeeds();
                for (int b = 0; b < banks; ++b)
                    StampLaneByLane<D>(decoded.fields, circuit_->outputNode(), circuit_->models(),
                                       *points[b], solver, firstBank + b);
                loadSeeds();
            }
        });
    }
    storeSeeds();
}

// The stamps on all lanes, once for each vector width of the reduction: the
// same source, every call in it inlined (flatten) so that the lanes' numbers
// are worked on as wide as the target allows. The lanes' arithmetic is
// element-wise IEEE arithmetic at every width.
struct LaneStamps::Widths {
    struct Portable {
        static constexpr int kWidth = 2;
    };
    struct Avx2 {
        static constexpr int kWidth = 4;
    };
    struct Avx512 {
        static constexpr int kWidth = 8;
    };
    template <int banks>
    [[gnu::flatten]] static void portable(const LaneStamps& stamps, LanePoints* const* points,
                                          SparseSolver& solver, int firstBank) {
        stamps.stampWith<Portable, banks>(points, solver, firstBank);
    }
#if defined(__x86_64__) || defined(__i386__)
    template <int banks>
    [[gnu::flatten, gnu::target("avx2")]] static void
    avx2(const LaneStamps& stamps, LanePoints* const* points, SparseSolver& solver, int firstBank) {
        stamps.stampWith<Avx2, banks>(points, solver, firstBank);
    }
    template <int banks>
    [[gnu::flatten, gnu::target("avx512f")]] static void
    avx512(const LaneStamps& stamps, LanePoints* const* points, SparseSolver& solver,
           int firstBank) {
        stamps.stampWith<Avx512, banks>(points, solver, firstBank);
    }
#endif
    template <int banks>
    static void stamp(const LaneStamps& stamps, LanePoints* const* points, SparseSolver& solver,
                      int firstBank) {
#if defined(__x86_64__) || defined(__i386__)
        if (solver.vectorWidth() == 8) return avx512<banks>(stamps, points, solver, firstBank);
        if (solver.vectorWidth() == 4) return avx2<banks>(stamps, points, solver, firstBank);
#endif
        portable<banks>(stamps, points, solver, firstBank);
    }
};

void LaneStamps::stamp(LanePoints& points, SparseSolver& solver, int bank) const {
    LanePoints* const group[] = {&points};
    Widths::stamp<1>(*this, group, solver, bank);
}

void LaneStamps::stampBanks(LanePoints& first, LanePoints& second, SparseSolver& solver) const {
    static_assert(SparseSolver::kBanks == 2);
    assert(first.varied == second.varied);
    LanePoints* const groups[] = {&first, &second};
    Widths::stamp<2>(*this, groups, solver, 0);
}

} // namespace nodlux
