#pragma once
// The stamps of a decoded circuit on all lanes of a SparseSolver at once.
#include "analysis/sparse_solver.h"
#include "analysis/stamps.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nodlux {

// The points of a group, one per lane of a SparseSolver: the angular
// frequency of each and the stream its draws come from.
struct LanePoints {
    std::array<double, kSolverLanes> omega{};
    std::array<RandomStream, kSolverLanes> streams{};
    bool varied = false; // a tolerance run
};

// The stamps of a decoded circuit on every lane of a SparseSolver at its own
// point, each lane drawing from its own stream what DecodedCircuit::stamp
// would draw there. The kinds that allow it (resistors, capacitors and
// inductors) are stamped on all lanes at once, into the slots the plan gives
// their entries, their discrete variations looked up by draw (or, 8 wide,
// worked out, but for a resistance's conductance); the other kinds lane by
// lane.
class LaneStamps {
  public:
    // varied: for the points of a tolerance run, which vary the values.
    LaneStamps(const DecodedCircuit& circuit, const ReductionPlan& plan, bool varied = true);
    // Sets every entry of every lane to what clear() and then the stamps
    // would give, whatever the stamps and reductions of this plan left in
    // the solver: an entry that a stamp writes first is stored rather than
    // added to, the others that a stamp or the reduction writes are cleared,
    // and the rest are zero from the solver's making or its clear(). Into
    // the lanes of one of the solver's banks.
    void stamp(LanePoints& points, SparseSolver& solver, int bank = 0) const;
    // The same for two groups of points at once, into banks 0 and 1.
    void stampBanks(LanePoints& first, LanePoints& second, SparseSolver& solver) const;

  private:
    struct Widths;
    template <class Tag, int banks>
    void stampWith(LanePoints* const* points, SparseSolver& solver, int firstBank) const;

    // Where a two-terminal stamp between mapped nodes p and q goes: v is
    // added at [p][p] and [q][q], subtracted at [p][q] and [q][p]; entries
    // of node 0 are left out.
    struct TwoTerminal {
        std::array<std::uint32_t, 2> added{};
        std::array<std::uint32_t, 2> subtracted{};
        int addedCount = 0, subtractedCount = 0;
        // By part (0 real, 1 imaginary): the entries that the first write of
        // the item to that part writes first in a point, bit i for added[i],
        // bit 2 + i for subtracted[i]. The value is then 0 plus or minus v.
        std::array<std::uint8_t, 2> first{};
    };
    // The entries of a two-terminal stamp between mapped nodes p and q.
    static TwoTerminal twoTerminalEntries(int p, int q, const ReductionPlan& plan);

    struct Item {
        std::size_t record;  // into the circuit's records
        TwoTerminal entries; // of a kind stamped on all lanes at once
        // Into discreteValues_, for each of its discrete variations in turn:
        // the values it takes, 100, by draw. Variations of the same value
        // and tolerance share them.
        std::array<std::uint32_t, 2> tables{};
    };

    const DecodedCircuit* circuit_;
    std::vector<Item> items_;
    std::vector<double> discreteValues_; // only for varied points
    // The parts of slots (offsets into the solver's values, kSolverLanes
    // doubles each) written in a point but not first by a stamp: cleared
    // before the stamps.
    std::vector<std::uint32_t> cleared_;
};

} // namespace nodlux
