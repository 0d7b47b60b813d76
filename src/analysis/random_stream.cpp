#include "analysis/random_stream.h"

namespace nodlux {

int RandomStream::DrawInteger(int n) {
    advance();
    return static_cast<int>((seed_ / 65536u) % static_cast<std::uint32_t>(n));
}

double RandomStream::DrawUniform() {
    advance();
    return seed_ / 4294967296.0;
}

double PerturbDiscrete(double v, double tol, const Variation& variation) {
    if (!variation.active) return v;
    const int r = variation.stream.DrawInteger(100);
    return v - v * tol / 100 + (2 * r) * v * tol / 10000;
}

double PerturbContinuous(double v, double tol, const Variation& variation) {
    if (!variation.active) return v;
    const double u = variation.stream.DrawUniform();
    return v - v * tol / 100 + 2 * u * v * tol / 100;
}

} // namespace nodlux
