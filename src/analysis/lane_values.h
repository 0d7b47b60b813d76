#pragma once
// The values of the lanes of a SparseSolver as the stamps compute them, in
// the processor's vector registers. Element-wise IEEE arithmetic: every lane
// gets exactly what the same expression on doubles gives.
#include "analysis/random_stream.h"
#include "analysis/sparse_solver.h"

#include <cstdint>
#include <cstring>
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#include <immintrin.h> // declares the gather builtin
#endif

// The helpers below, and the stamps that use them, pass vectors wider than
// SSE by value; they are all inlined into the stamps of one width, so no call
// between code with and without AVX passes one. (For the whole file that
// includes this one: the warning comes where they are called.)
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

namespace nodlux::lanes {

// One number on every lane of a group: a vector of kSolverLanes doubles. In
// the portable form GCC works on it a pair at a time; where the stamps are
// compiled for wider vectors (LaneStamps), four or eight at a time.
static_assert(kSolverLanes == 8);
using GroupValues = double __attribute__((vector_size(8 * sizeof(double))));
struct Group {
    GroupValues v;
};

[[gnu::always_inline]] inline Group Broadcast(double v) {
    return {GroupValues{} + v};
}
[[gnu::always_inline]] inline Group LoadGroup(const double* at) {
    Group g;
    std::memcpy(&g.v, at, sizeof g.v);
    return g;
}
[[gnu::always_inline]] inline void StoreGroup(double* at, const Group& g) {
    std::memcpy(at, &g.v, sizeof g.v);
}

[[gnu::always_inline]] inline Group operator+(const Group& a, const Group& b) {
    return {a.v + b.v};
}
[[gnu::always_inline]] inline Group operator-(const Group& a, const Group& b) {
    return {a.v - b.v};
}
[[gnu::always_inline]] inline Group operator*(const Group& a, const Group& b) {
    return {a.v * b.v};
}
[[gnu::always_inline]] inline Group operator/(const Group& a, const Group& b) {
    return {a.v / b.v};
}
[[gnu::always_inline]] inline Group operator-(const Group& a) {
    return {-a.v};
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
    return {test.v == 0 ? a.v : b.v};
}
// The seeds of the lanes' streams, lane by lane.
using Seeds = std::uint32_t __attribute__((vector_size(kSolverLanes * sizeof(std::uint32_t))));
using Draws = std::int32_t __attribute__((vector_size(kSolverLanes * sizeof(std::int32_t))));

// DrawInteger(100) on every lane: the seeds advanced, then (seed div 65536)
// mod 100 of each. Vectors have no integer division: the quotient by 100 of
// x below 65536 is that of x div 4 by 25, which is (x div 4) 41944 div 2^20
// there (41944 / 2^20 exceeds 1/25 by less than 1e-6, too little to reach
// the next whole number below 16384 / 25; see the check below).
[[gnu::always_inline]] inline Draws DrawHundred(Seeds& seeds) {
    seeds = seeds * RandomStream::kMultiplier + RandomStream::kIncrement;
    const Seeds x = seeds >> 16;
    const Seeds quotient = ((seeds >> 18) * 41944u) >> 20;
    return __builtin_convertvector(x - quotient * 100u, Draws);
}
constexpr bool QuotientsByHundredAreExact() {
    for (std::uint32_t x = 0; x < 65536; ++x)
        if (((x >> 2) * 41944u) >> 20 != x / 100) return false;
    return true;
}
static_assert(QuotientsByHundredAreExact());

// values[draws[l]] on every lane l, in stamps compiled for vectors of width
// doubles: one gather instruction where that width is AVX-512's, else a
// look-up a lane. Either loads the same doubles. The gather's builtin must
// end up in the AVX-512 stamps, where GCC's optimiser inlines it (flatten);
// unoptimised, or with Clang (which checks it where it is written), every
// width looks up lane by lane.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__OPTIMIZE__) && !defined(__clang__)
#define NODLUX_GATHER 1
#endif
template <int width>
[[gnu::always_inline]] inline Group LookUp(const double* values, const Draws& draws) {
#ifdef NODLUX_GATHER
    if constexpr (width == 8) {
        using Indices = int __attribute__((vector_size(8 * sizeof(int))));
        Indices indices;
        std::memcpy(&indices, &draws, sizeof indices);
        return {__builtin_ia32_gathersiv8df(GroupValues{}, values, indices, 0xFF, 8)};
    }
#endif
    double looked[kSolverLanes];
    for (int l = 0; l < kSolverLanes; ++l) looked[l] = values[draws[l]];
    return LoadGroup(looked);
}

// WhereZero of the stamps, lane by lane.
[[gnu::always_inline]] inline Group WhereZero(const Group& test, double atZero,
                                              const Group& otherwise) {
    return SelectWhereZero(test, Broadcast(atZero), otherwise);
}

} // namespace nodlux::lanes
