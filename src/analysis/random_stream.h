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
    int DrawInteger(int n);
    // [0, 1), after advancing the seed.
    double DrawUniform();

  private:
    void advance() { seed_ = seed_ * 134775813u + 1u; } // mod 2^32 by wrap-around

    std::uint32_t seed_ = 0;
};

// Whether values are varied: only in a tolerance run (more than one pass).
// Without variation the perturbations return the value and draw nothing.
struct Variation {
    RandomStream& stream;
    bool active;
};

// One of 100 equally likely values from v(1 - t) to v(1 + 0.98 t), t = tol/100.
double PerturbDiscrete(double v, double tol, const Variation& variation);
// Uniform in [v(1 - t), v(1 + t)), t = tol/100.
double PerturbContinuous(double v, double tol, const Variation& variation);

} // namespace nodlux
