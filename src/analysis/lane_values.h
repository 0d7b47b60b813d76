#pragma once
// The values of the lanes of a SparseSolver as the stamps compute them, in
// the processor's vector registers. Element-wise IEEE arithmetic: every lane
// gets exactly what the same expression on doubles gives.
#include "analysis/sparse_solver.h"

#include <cstdint>
#include <cstring>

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
// WhereZero of the stamps, lane by lane.
[[gnu::always_inline]] inline Group WhereZero(const Group& test, double atZero,
                                              const Group& otherwise) {
    return SelectWhereZero(test, Broadcast(atZero), otherwise);
}

} // namespace nodlux::lanes
