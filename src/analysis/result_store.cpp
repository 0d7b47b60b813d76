/*
 * Keeps running upper and lower limits per point over the passes of a run, and derives group delay
 * limits from the stored delays. Indexing is unchecked, so growTo must have made room for k before
 * StoreLimits writes there.
 */
#include "analysis/result_store.h"

namespace nodlux {

namespace {
void Limit(LimitPair& pair, int k, double value, bool firstPass) {
    // Overwriting discards whatever an earlier run left at k, which would otherwise widen the new
    // limits.
    if (firstPass) {
        pair.upper[k] = value;
        pair.lower[k] = value;
        return;
    }
    // After a first pass of 3, a pass of 5 raises only upper; a NaN fails both comparisons and
    // changes nothing.
    if (value > pair.upper[k]) pair.upper[k] = value;
    if (value < pair.lower[k]) pair.lower[k] = value;
}
} // namespace

void ResultStore::growTo(int pointCount, bool withTwoPorts) {
    const auto size = static_cast<std::size_t>(pointCount) + 1;
    const auto grow = [size](auto& values) {
        if (values.size() < size) values.resize(size);
    };
    grow(frequency);
    for (LimitPair* pair : {&magnitude, &phase, &delay, &zinP, &zinQ, &zoutP, &zoutQ, &inputRl,
                            &outputRl, &inputVswr, &outputVswr}) {
        grow(pair->upper);
        grow(pair->lower);
    }
    if (withTwoPorts) grow(twoPorts);
}

LimitPair GroupDelay(const ResultStore& store) {
    // A negated marker would no longer match the readers' exact comparison.
    const auto negated = [](double value) { return value == kOverflowMarker ? value : -value; };
    LimitPair group;
    group.upper.resize(store.delay.lower.size());
    group.lower.resize(store.delay.upper.size());
    for (std::size_t k = 0; k < group.upper.size(); ++k) {
        // Delays from -3 to -1 give group limits of 3 above and 1 below.
        group.upper[k] = negated(store.delay.lower[k]);
        group.lower[k] = negated(store.delay.upper[k]);
    }
    return group;
}

void StoreLimits(ResultStore& store, int k, const PointResults& results, bool firstPass) {
    Limit(store.phase, k, results.phaseDeg, firstPass);
    Limit(store.magnitude, k, results.magnitudeDb, firstPass);
    Limit(store.delay, k, results.delay, firstPass);
    Limit(store.zinP, k, results.zinP, firstPass);
    Limit(store.zinQ, k, results.zinQ, firstPass);
    Limit(store.zoutP, k, results.zoutP, firstPass);
    Limit(store.zoutQ, k, results.zoutQ, firstPass);
}

} // namespace nodlux
