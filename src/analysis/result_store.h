#pragma once
// The results of the latest analysis run: per frequency point an upper and a
// lower limit of every quantity over the tolerance passes.
#include "analysis/model_choices.h"
#include "analysis/solver.h"
#include "model/circuit.h"

#include <cstdint>
#include <vector>

namespace nodlux {

// The points a fresh store holds; a longer run grows it (see growTo).
inline constexpr int kStorePoints = 101;

// Stands for an undefined result; readers compare by exact equality.
// The Real6 nearest to -123654.654123 (bytes 91 4D BA 53 83 F1).
inline constexpr double kOverflowMarker = -1037290420813.0 / 8388608.0;

// Indexes 1 to the points held; index 0 is unused.
using PointArray = std::vector<double>;

struct LimitPair {
    PointArray upper = PointArray(kStorePoints + 1);
    PointArray lower = PointArray(kStorePoints + 1);
};

struct ResultStore {
    PointArray frequency = PointArray(kStorePoints + 1);
    LimitPair magnitude; // dB
    LimitPair phase;     // degrees
    LimitPair delay;     // seconds; index 1 not meaningful
    LimitPair zinP, zinQ;
    LimitPair zoutP, zoutQ;
    LimitPair inputRl, outputRl;     // dB
    LimitPair inputVswr, outputVswr; // ratio

    bool resultsAvailable = false;
    bool overflowFlag = false;

    // What the latest run was: the tables and graphs read these rather than
    // the sweep form, which may have been edited and cancelled since.
    int pointCount = 0;      // StepCount + 1
    int tolerancePasses = 1; // above 1: a tolerance run
    // Which quantities the run computed: a setting switched on afterwards
    // must not show arrays that the run never wrote.
    bool impedancesComputed = false;
    bool returnLossComputed = false;
    // The form the impedance arrays hold: magnitude and phase, or real and
    // imaginary part. Tables and graphs label them by this, not by the Format
    // setting, which may have been switched since.
    ImpedanceFormat impedanceFormat = ImpedanceFormat::Polar;
    // The reference impedances the run used: the return losses and any
    // S-parameters belong to these, not to references set since.
    ReferenceImpedances references;
    // The device models and tolerance draws the run was made under.
    ModelChoices choices;

    // The reduced two-port of every point of a single-pass run, as the
    // solver left it, indexes 1 to pointCount like the arrays. A tolerance
    // run has no one network and leaves twoPortsStored false.
    std::vector<TwoPort> twoPorts = std::vector<TwoPort>(kStorePoints + 1);
    bool twoPortsStored = false;

    // Makes room for indexes 1 to pointCount in every array, and in the
    // two-ports when withTwoPorts is set. Never shrinks: the indexes above a
    // shorter run keep the values of an earlier one.
    void growTo(int pointCount, bool withTwoPorts);
};

// The results of the latest point, handed to StoreLimits. The impedances
// change only when they are computed, so with Impedances off they repeat
// the latest values.
struct PointResults {
    double magnitudeDb = 0;
    double phaseDeg = 0;
    double delay = 0;
    double zinP = 0, zinQ = 0; // magnitude in ohms, phase in degrees
    double zoutP = 0, zoutQ = 0;
};

// The group delay -dphi/domega at every point, the time delay's negative: its
// upper limit is the negated lower limit of the delay and the other way
// round. The overflow marker stays the marker.
LimitPair GroupDelay(const ResultStore& store);

// Stores the results of a point at index k: in the first pass of a run as
// both limits, in later passes where they exceed a limit (the marker takes
// part like any number).
void StoreLimits(ResultStore& store, int k, const PointResults& results, bool firstPass);

} // namespace nodlux
