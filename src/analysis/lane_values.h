#pragma once
// The values of the four lanes of a SparseSolver, as two pairs in the
// processor's vector registers. Element-wise IEEE arithmetic: every lane gets
// exactly what the same expression on doubles gives.
#include "analysis/sparse_solver.h"

#include <cstdint>
#include <cstring>

namespace nodlux::lanes {

using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairMask = std::int64_t __attribute__((vector_size(2 * sizeof(double))));
static_assert(kSolverLanes == 4);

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

// Four lanes: lanes 0 and 1 in lo, 2 and 3 in hi.
struct Quad {
    Pair lo, hi;
};

[[gnu::always_inline]] inline Quad Broadcast(double v) {
    return {Pair{v, v}, Pair{v, v}};
}
[[gnu::always_inline]] inline Quad LoadQuad(const double* at) {
    return {LoadPair(at), LoadPair(at + 2)};
}
[[gnu::always_inline]] inline void StoreQuad(double* at, const Quad& q) {
    StorePair(at, q.lo);
    StorePair(at + 2, q.hi);
}

[[gnu::always_inline]] inline Quad operator+(const Quad& a, const Quad& b) {
    return {a.lo + b.lo, a.hi + b.hi};
}
[[gnu::always_inline]] inline Quad operator-(const Quad& a, const Quad& b) {
    return {a.lo - b.lo, a.hi - b.hi};
}
[[gnu::always_inline]] inline Quad operator*(const Quad& a, const Quad& b) {
    return {a.lo * b.lo, a.hi * b.hi};
}
[[gnu::always_inline]] inline Quad operator/(const Quad& a, const Quad& b) {
    return {a.lo / b.lo, a.hi / b.hi};
}
[[gnu::always_inline]] inline Quad operator-(const Quad& a) {
    return {-a.lo, -a.hi};
}
// A double with the lanes: as if broadcast to every lane first.
[[gnu::always_inline]] inline Quad operator+(double a, const Quad& b) {
    return Broadcast(a) + b;
}
[[gnu::always_inline]] inline Quad operator*(const Quad& a, double b) {
    return a * Broadcast(b);
}
[[gnu::always_inline]] inline Quad operator/(const Quad& a, double b) {
    return a / Broadcast(b);
}
[[gnu::always_inline]] inline Quad operator/(double a, const Quad& b) {
    return Broadcast(a) / b;
}
// Where a lane of test is zero (either sign) a, elsewhere b.
[[gnu::always_inline]] inline Quad SelectWhereZero(const Quad& test, const Quad& a, const Quad& b) {
    return {Select(test.lo == 0, a.lo, b.lo), Select(test.hi == 0, a.hi, b.hi)};
}
// WhereZero of the stamps, lane by lane.
[[gnu::always_inline]] inline Quad WhereZero(const Quad& test, double atZero,
                                             const Quad& otherwise) {
    return SelectWhereZero(test, Broadcast(atZero), otherwise);
}

} // namespace nodlux::lanes
