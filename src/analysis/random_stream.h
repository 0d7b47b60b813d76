#pragma once
// The pseudo-random generator of tolerance runs and the two ways a component
// value is varied. The stream is never seeded from anything: the same runs
// from a fresh start give the same limits.
#include <cstdint>

namespace nodlux {

class RandomStream {
  public:
    RandomStream() = default;
    explicit RandomStream(std::uint32_t seed) : seed_(seed) {}

    std::uint32_t seed() const { return seed_; }

    // 0 to n - 1, after advancing the seed.
    int DrawInteger(int n) {
        advance();
        return static_cast<int>((seed_ / 65536u) % static_cast<std::uint32_t>(n));
    }
    // [0, 1), after advancing the seed.
    double DrawUniform() {
        advance();
        return seed_ / 4294967296.0;
    }
    // Moves on as many draws would, in O(log draws) steps.
    void skip(std::uint64_t draws);

    // The step of the seed, for the lanes of a SparseSolver that advance
    // several streams at once.
    static constexpr std::uint32_t kMultiplier = 134775813u;
    static constexpr std::uint32_t kIncrement = 1u;

  private:
    void advance() { seed_ = seed_ * kMultiplier + kIncrement; } // mod 2^32 by wrap-around

    friend std::uint32_t SeedAfter(std::uint32_t seed, std::uint64_t draws);

    std::uint32_t seed_ = 0;
};

// The seed after draws more draws from seed: the step x -> a x + c composed
// with itself by squaring, so a tolerance pass far into a run knows where
// its numbers start.
std::uint32_t SeedAfter(std::uint32_t seed, std::uint64_t draws);

// A skip of the same number of draws for many streams, worked out once: as
// RandomStream::skip, in one step.
class StreamSkip {
  public:
    explicit StreamSkip(std::uint64_t draws)
        : add_(SeedAfter(0, draws)), mul_(SeedAfter(1, draws) - add_) {}
    RandomStream after(const RandomStream& stream) const {
        return RandomStream(mul_ * stream.seed() + add_); // mod 2^32 by wrap-around
    }

  private:
    std::uint32_t add_, mul_;
};

// Whether values are varied: only in a tolerance run (more than one pass).
// Without variation the perturbations return the value and draw nothing.
struct Variation {
    RandomStream& stream;
    bool active;
};

// v varied by a draw r of 0 to 99, given as 2 r. N is double, or several
// lanes with the arithmetic of double in each (lanes::Group).
template <class N> N DiscreteStep(double v, double tol, const N& twiceDraw) {
    return v - v * tol / 100 + twiceDraw * v * tol / 10000;
}
// One of 100 equally likely values from v(1 - t) to v(1 + 0.98 t), t = tol/100.
inline double PerturbDiscrete(double v, double tol, const Variation& variation) {
    if (!variation.active) return v;
    const int r = variation.stream.DrawInteger(100);
    return DiscreteStep(v, tol, static_cast<double>(2 * r));
}
// Uniform in [v(1 - t), v(1 + t)), t = tol/100.
inline double PerturbContinuous(double v, double tol, const Variation& variation) {
    if (!variation.active) return v;
    const double u = variation.stream.DrawUniform();
    return v - v * tol / 100 + 2 * u * v * tol / 100;
}

} // namespace nodlux
