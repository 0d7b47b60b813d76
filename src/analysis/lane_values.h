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

// One number on every lane of a group, kSolverLanes doubles, as vectors of
// width doubles (the widest the stamps are compiled for): one of AVX-512's,
// two of AVX2's, four of SSE2's. Each part is a vector the target holds in a
// register, so that the compiler keeps a group in registers (a vector wider
// than the target's lives in memory, passed through the stack in halves).
static_assert(kSolverLanes == 8);
template <int width> struct PartOf;
template <> struct PartOf<2> {
    using type = double __attribute__((vector_size(2 * sizeof(double))));
};
template <> struct PartOf<4> {
    using type = double __attribute__((vector_size(4 * sizeof(double))));
};
template <> struct PartOf<8> {
    using type = double __attribute__((vector_size(8 * sizeof(double))));
};
// The lanes of banks banks of a SparseSolver side by side (two groups of
// points stamped at once), bank b in parts b kBankParts on.
template <int width, int banks = 1> struct GroupOf {
    static constexpr int kBankParts = kSolverLanes / width;
    static constexpr int kParts = banks * kBankParts;
    using Part = typename PartOf<width>::type;
    Part part[kParts];
};

// The lanes' arithmetic, part by part (plain loops: the sanitizers take a
// closure inlined into the stamps of a wider target for a null pointer).
#define NODLUX_EACH_PART(expression)                                                               \
    G g;                                                                                           \
    for (int i = 0; i < G::kParts; ++i) g.part[i] = (expression);                                  \
    return g

template <int width, int banks = 1>
[[gnu::always_inline]] inline GroupOf<width, banks> Broadcast(double v) {
    using G = GroupOf<width, banks>;
    NODLUX_EACH_PART(typename G::Part{} + v);
}
// The lanes of one bank of a group, from at or to at.
template <class G> [[gnu::always_inline]] inline void LoadBank(G& g, int bank, const double* at) {
    for (int i = 0; i < G::kBankParts; ++i)
        std::memcpy(&g.part[bank * G::kBankParts + i], at + i * (kSolverLanes / G::kBankParts),
                    sizeof g.part[i]);
}
template <class G> [[gnu::always_inline]] inline void StoreBank(double* at, int bank, const G& g) {
    for (int i = 0; i < G::kBankParts; ++i)
        std::memcpy(at + i * (kSolverLanes / G::kBankParts), &g.part[bank * G::kBankParts + i],
                    sizeof g.part[i]);
}
template <int width> [[gnu::always_inline]] inline GroupOf<width> LoadGroup(const double* at) {
    GroupOf<width> g;
    LoadBank(g, 0, at);
    return g;
}
template <int width>
[[gnu::always_inline]] inline void StoreGroup(double* at, const GroupOf<width>& g) {
    StoreBank(at, 0, g);
}

template <int w, int b, class G = GroupOf<w, b>>
[[gnu::always_inline]] inline G operator+(const GroupOf<w, b>& x, const GroupOf<w, b>& y) {
    NODLUX_EACH_PART(x.part[i] + y.part[i]);
}
template <int w, int b, class G = GroupOf<w, b>>
[[gnu::always_inline]] inline G operator-(const GroupOf<w, b>& x, const GroupOf<w, b>& y) {
    NODLUX_EACH_PART(x.part[i] - y.part[i]);
}
template <int w, int b, class G = GroupOf<w, b>>
[[gnu::always_inline]] inline G operator*(const GroupOf<w, b>& x, const GroupOf<w, b>& y) {
    NODLUX_EACH_PART(x.part[i] * y.part[i]);
}
template <int w, int b, class G = GroupOf<w, b>>
[[gnu::always_inline]] inline G operator/(const GroupOf<w, b>& x, const GroupOf<w, b>& y) {
    NODLUX_EACH_PART(x.part[i] / y.part[i]);
}
template <int w, int b, class G = GroupOf<w, b>>
[[gnu::always_inline]] inline G operator-(const GroupOf<w, b>& x) {
    NODLUX_EACH_PART(-x.part[i]);
}
// A double with the lanes: as if broadcast to every lane first.
template <int w, int b>
[[gnu::always_inline]] inline GroupOf<w, b> operator+(double x, const GroupOf<w, b>& y) {
    return Broadcast<w, b>(x) + y;
}
template <int w, int b>
[[gnu::always_inline]] inline GroupOf<w, b> operator*(const GroupOf<w, b>& x, double y) {
    return x * Broadcast<w, b>(y);
}
template <int w, int b>
[[gnu::always_inline]] inline GroupOf<w, b> operator/(const GroupOf<w, b>& x, double y) {
    return x / Broadcast<w, b>(y);
}
template <int w, int b>
[[gnu::always_inline]] inline GroupOf<w, b> operator/(double x, const GroupOf<w, b>& y) {
    return Broadcast<w, b>(x) / y;
}
// Where a lane of test is zero (either sign) a, elsewhere b.
template <int w, int b, class G = GroupOf<w, b>>
[[gnu::always_inline]] inline G SelectWhereZero(const GroupOf<w, b>& test, const GroupOf<w, b>& x,
                                                const GroupOf<w, b>& y) {
    NODLUX_EACH_PART(test.part[i] == 0 ? x.part[i] : y.part[i]);
}
#undef NODLUX_EACH_PART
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
// doubles: one gather instruction where that width is AVX-512's, two of
// AVX2's where it is four, else the doubles put together in registers (not
// through memory, whose eight stores a wide load could not take from the
// store buffer). Each loads the same doubles. The gathers' builtins must end
// up in the stamps of their width, where GCC's optimiser inlines them
// (flatten); unoptimised, or with Clang (which checks them where they are
// written), every width puts the doubles together.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__OPTIMIZE__) && !defined(__clang__)
#define NODLUX_GATHER 1
#endif
template <int width>
[[gnu::always_inline]] inline GroupOf<width> LookUp(const double* values, const Draws& draws) {
#ifdef NODLUX_GATHER
    if constexpr (width == 8) {
        using Indices = int __attribute__((vector_size(8 * sizeof(int))));
        Indices indices;
        std::memcpy(&indices, &draws, sizeof indices);
        return {
            {__builtin_ia32_gathersiv8df(typename GroupOf<8>::Part{}, values, indices, 0xFF, 8)}};
    }
#endif
    // The draws as unsigned indices, which address without a sign extension.
    const Seeds indices = __builtin_convertvector(draws, Seeds);
    GroupOf<width> g;
    for (int i = 0; i < GroupOf<width>::kParts; ++i)
        for (int l = 0; l < width; ++l) g.part[i][l] = values[indices[i * width + l]];
    return g;
}

// The same on the lanes of several banks, each with its draws.
template <int width, int banks>
[[gnu::always_inline]] inline GroupOf<width, banks> LookUp(const double* values,
                                                           const Draws (&draws)[banks]) {
    GroupOf<width, banks> g;
    for (int b = 0; b < banks; ++b) {
        const GroupOf<width> bank = LookUp<width>(values, draws[b]);
        for (int i = 0; i < GroupOf<width>::kParts; ++i)
            g.part[b * GroupOf<width>::kParts + i] = bank.part[i];
    }
    return g;
}

// WhereZero of the stamps, lane by lane.
template <int w, int b>
[[gnu::always_inline]] inline GroupOf<w, b> WhereZero(const GroupOf<w, b>& test, double atZero,
                                                      const GroupOf<w, b>& otherwise) {
    return SelectWhereZero(test, Broadcast<w, b>(atZero), otherwise);
}

} // namespace nodlux::lanes
