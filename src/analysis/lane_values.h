#pragma once
// The values of the lanes of a SparseSolver as the stamps compute them:
// pairs in the processor's vector registers. Element-wise IEEE arithmetic:
// every lane gets exactly what the same expression on doubles gives.
#include "analysis/sparse_solver.h"

#include <cstdint>
#include <cstring>

namespace nodlux::lanes {

using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairMask = std::int64_t __attribute__((vector_size(2 * sizeof(double))));
static_assert(kSolverLanes % 2 == 0);
inline constexpr int kPairs = kSolverLanes / 2;

[[gnu::always_inline]] inline Pair LoadPair(const double* at) {
    Pair p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

[[gnu::always_inline]] inline void StorePair(double* at, Pair p) {
    std::memcpy(at, &p, sizeof p);
}

// Where the mask is set a, elsewhere b.
[[gnu::always_inline]] inline Pair Select(PairMask mask, Pair a, Pair b) {
    PairMask aBits, bBits;
    std::memcpy(&aBits, &a, sizeof aBits);
    std::memcpy(&bBits, &b, sizeof bBits);
    const PairMask merged = (aBits & mask) | (bBits & ~mask);
    Pair result;
    std::memcpy(&result, &merged, sizeof result);
    return result;
}

// One number on every lane of a group, lanes 2 i and 2 i + 1 in pair i.
struct Group {
    Pair pair[kPairs];
};

// The element-wise form of an operation, pair by pair.
template <class F> [[gnu::always_inline]] inline Group EachPair(const F& f) {
    Group g;
    for (int i = 0; i < kPairs; ++i) g.pair[i] = f(i);
    return g;
}

[[gnu::always_inline]] inline Group Broadcast(double v) {
    return EachPair([&](int) { return Pair{v, v}; });
}
[[gnu::always_inline]] inline Group LoadGroup(const double* at) {
    return EachPair([&](int i) { return LoadPair(at + 2 * i); });
}
[[gnu::always_inline]] inline void StoreGroup(double* at, const Group& g) {
    for (int i = 0; i < kPairs; ++i) StorePair(at + 2 * i, g.pair[i]);
}

[[gnu::always_inline]] inline Group operator+(const Group& a, const Group& b) {
    return EachPair([&](int i) { return a.pair[i] + b.pair[i]; });
}
[[gnu::always_inline]] inline Group operator-(const Group& a, const Group& b) {
    return EachPair([&](int i) { return a.pair[i] - b.pair[i]; });
}
[[gnu::always_inline]] inline Group operator*(const Group& a, const Group& b) {
    return EachPair([&](int i) { return a.pair[i] * b.pair[i]; });
}
[[gnu::always_inline]] inline Group operator/(const Group& a, const Group& b) {
    return EachPair([&](int i) { return a.pair[i] / b.pair[i]; });
}
[[gnu::always_inline]] inline Group operator-(const Group& a) {
    return EachPair([&](int i) { return -a.pair[i]; });
}
// A double with the lanes: as if broadcast to every lane first.
[[gnu::always_inline]] inline Group operator+(double a, const Group& b) {
    return Broadcast(a) + b;
}
[[gnu::always_inline]] inline Group operator*(const Group& a, double b) {
    return a * Broadcast(b);
}
[[gnu::always_inline]] inline Group operator/(const Group& a, double b) {
    return a / Broadcast(b);
}
[[gnu::always_inline]] inline Group operator/(double a, const Group& b) {
    return Broadcast(a) / b;
}
// Where a lane of test is zero (either sign) a, elsewhere b.
[[gnu::always_inline]] inline Group SelectWhereZero(const Group& test, const Group& a,
                                                    const Group& b) {
    return EachPair([&](int i) { return Select(test.pair[i] == 0, a.pair[i], b.pair[i]); });
}
// WhereZero of the stamps, lane by lane.
[[gnu::always_inline]] inline Group WhereZero(const Group& test, double atZero,
                                              const Group& otherwise) {
    return SelectWhereZero(test, Broadcast(atZero), otherwise);
}

} // namespace nodlux::lanes
