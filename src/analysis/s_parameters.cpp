/*
 * Turns two-port admittances into scattering parameters: the entries are scaled by the reference
 * resistances, combined over one shared determinant, and handed out only if all four results are
 * finite.
 */
#include "analysis/s_parameters.h"

#include <cmath>
#include <complex>

namespace nodlux {

namespace {

using Complex = std::complex<double>;

Complex Of(ComplexValue v) {
    return {v.re, v.im};
}

ComplexValue Value(Complex c) {
    return {c.real(), c.imag()};
}

bool Finite(Complex c) {
    return std::isfinite(c.real()) && std::isfinite(c.imag());
}

} // namespace

SParameters ComputeSParameters(const TwoPort& twoPort, double r1, double r2) {
    const double root = std::sqrt(r1 * r2);
    const Complex y11 = r1 * Of(twoPort.y11), y22 = r2 * Of(twoPort.y22);
    const Complex y12 = root * Of(twoPort.y12), y21 = root * Of(twoPort.y21);
    const Complex one = 1.0;
    const Complex d = (one + y11) * (one + y22) - y12 * y21;
    SParameters s;
    // Singular or overflowed: the caller gets zeros with defined false, so that flag must be read
    // first.
    if (d == 0.0 || !Finite(d)) return s;
    // With r1 = 50, y11 = 0.02 and y12 = 0, the scaled y11 is 1 and s11 is 0, a match.
    const Complex s11 = ((one - y11) * (one + y22) + y12 * y21) / d;
    const Complex s22 = ((one + y11) * (one - y22) + y12 * y21) / d;
    const Complex s12 = -2.0 * y12 / d;
    const Complex s21 = -2.0 * y21 / d;
    s.defined = Finite(s11) && Finite(s12) && Finite(s21) && Finite(s22);
    if (!s.defined) return s;
    s.s11 = Value(s11);
    s.s12 = Value(s12);
    s.s21 = Value(s21);
    s.s22 = Value(s22);
    return s;
}

} // namespace nodlux
