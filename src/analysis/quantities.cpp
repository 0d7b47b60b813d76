/*
 * Derives transfer, delay and impedances of a frequency point from its two-port, then return loss
 * and VSWR from the stored limits. A point goes through ComputeTransfer, whose defined flag tells
 * whether ComputeTransferQuantities can use the result or MarkPointUndefined applies. Both advance
 * the caller's DelayState, so points must come in sweep order. ConvertToCartesian overwrites the
 * polar impedances that ComputeReturnLoss reads, so it has to run after it.
 */
#include "analysis/quantities.h"

#include <cmath>
#include <numbers>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;

ComplexValue Add(ComplexValue a, ComplexValue b) {
    return {a.re + b.re, a.im + b.im};
}
ComplexValue Subtract(ComplexValue a, ComplexValue b) {
    return {a.re - b.re, a.im - b.im};
}
ComplexValue Multiply(ComplexValue a, ComplexValue b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
double Magnitude(ComplexValue a) {
    return std::sqrt(a.re * a.re + a.im * a.im);
}

int Sign(double v) {
    return (v > 0) - (v < 0);
}

// Inverts r + jx in polar form: the magnitude is inverted and the angle negated. The arctangent
// stays within 90 degrees either way, which fits r of zero or more. With r = 0 and x = 50 the
// quotient is infinite, the angle -90 degrees and the result about -j0.02.
ComplexValue Admittance(double r, double x) {
    const double magnitude = 1 / std::sqrt(r * r + x * x);
    const double angle = -std::atan(x / r);
    return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

// |numerator / denominator| and its angle in degrees; the marker and 0 when
// the quotient has no value.
void ImpedanceOf(ComplexValue numerator, ComplexValue denominator, double& p, double& q) {
    const double denominatorMagnitude = Magnitude(denominator);
    p = denominatorMagnitude == 0 ? kOverflowMarker : Magnitude(numerator) / denominatorMagnitude;
    // Also catches a quotient that overflowed or is NaN, so later code needs to test for the
    // marker alone.
    if (p == kOverflowMarker || !std::isfinite(p)) {
        p = kOverflowMarker;
        q = 0;
        return;
    }
    // Multiplying by the conjugate of the denominator gives the quotient's parts. The common
    // divisor dd does not affect the angle, which is why the retry below can leave it out.
    const double dd = denominator.re * denominator.re + denominator.im * denominator.im;
    double re = (numerator.re * denominator.re + numerator.im * denominator.im) / dd;
    double im = (numerator.im * denominator.re - numerator.re * denominator.im) / dd;
    if (!std::isfinite(re) || !std::isfinite(im)) {
        // The same angle without the scaling that overflowed.
        re = numerator.re * denominator.re + numerator.im * denominator.im;
        im = numerator.im * denominator.re - numerator.re * denominator.im;
    }
    q = std::isfinite(re) && std::isfinite(im) ? PhaseDegrees(re, im) : 0;
}

} // namespace

double PhaseDegrees(double x, double y) {
    double a;
    if (x == 0) {
        a = y > 0 ? kPi / 2 : -kPi / 2;
    } else {
        a = std::atan(y / x);
        // The arctangent covers the right half-plane, so points on the left are moved by half a
        // turn: (-1, -1) gives 45 - 180 = -135 degrees. A y of zero counts as upper and gives
        // +180.
        if (x < 0) a = y >= 0 ? a + kPi : a - kPi;
    }
    return 180 * a / kPi;
}

ReferenceAdmittances ComputeReferenceAdmittances(const ReferenceImpedances& references) {
    return {Admittance(references.generatorR, references.generatorX),
            Admittance(references.loadR, references.loadX)};
}

Transfer ComputeTransfer(const TwoPort& twoPort, const ReferenceAdmittances& references) {
    const ComplexValue d = Add(twoPort.y22, references.load);
    const double dd = d.re * d.re + d.im * d.im;
    Transfer t;
    // Returns the default Transfer, whose defined is false, before anything is divided by zero.
    if (dd == 0) return t;
    const ComplexValue y21 = twoPort.y21;
    t.x = -(d.re * y21.re + d.im * y21.im) / dd;
    t.y = (d.im * y21.re - d.re * y21.im) / dd;
    t.magnitude = std::sqrt(t.x * t.x + t.y * t.y);
    // A magnitude of zero is excluded too, because its logarithm in ComputeTransferQuantities
    // would be infinite.
    t.defined =
        std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.magnitude) && t.magnitude != 0;
    return t;
}

void MarkPointUndefined(PointResults& results, DelayState& delay, double omega) {
    results.magnitudeDb = kOverflowMarker;
    results.phaseDeg = kOverflowMarker;
    results.delay = kOverflowMarker;
    results.zinP = kOverflowMarker;
    results.zoutP = kOverflowMarker;
    delay.previousFrequency = delay.currentFrequency;
    delay.currentFrequency = omega / (2 * kPi);
    // The next point copies this marker into previousPhase and so reports a delay of 0 instead of
    // a slope across the gap.
    delay.currentPhase = kOverflowMarker;
}

void ComputeTransferQuantities(const Transfer& transfer, double omega, PointResults& results,
                               DelayState& delay) {
    results.phaseDeg = PhaseDegrees(transfer.x, transfer.y);
    results.magnitudeDb = 20 * std::log(transfer.magnitude) / std::log(10.0);
    // The old current values must be saved before they are overwritten, since the slope below
    // needs both points.
    delay.previousFrequency = delay.currentFrequency;
    delay.currentFrequency = omega / (2 * kPi);
    delay.previousPhase = delay.currentPhase;
    delay.currentPhase = results.phaseDeg;

    const double previous = delay.previousPhase, current = delay.currentPhase;
    // The marker stands here at the first point after a restart or after an undefined point; equal
    // frequencies would make the divisor zero.
    if (previous == kOverflowMarker || delay.previousFrequency == delay.currentFrequency) {
        results.delay = 0;
        return;
    }
    // A jump across +-180 degrees between the points is the continuous change.
    const int crossed = Sign(current) != Sign(previous) ? 1 : 0;
    const int previousBeyond = std::fabs(previous) > 90 ? 1 : 0;
    const int currentBeyond = std::fabs(current) > 90 ? 1 : 0;
    // Nonzero only if the sign changed and both phases lie beyond 90 degrees, so a passage through
    // 0 is left alone. From 170 to -170, c is 360 and the difference becomes (170 - 360) + 170 =
    // -20 instead of 340.
    const int c = Sign(previous) * crossed * previousBeyond * currentBeyond * 360;
    const double value =
        ((previous - c) - current) / ((delay.previousFrequency - delay.currentFrequency) * 360);
    results.delay = std::isfinite(value) ? value : 0;
}

void ComputeImpedances(const TwoPort& tp, const ReferenceAdmittances& references,
                       PointResults& results) {
    // The determinant lets both impedances be written as one quotient each: Zin = (Y22 + YL) /
    // (delta + Y11 YL), and Zout the same with the ports swapped. Y22 + YL is thus never a divisor
    // by itself, and a zero there gives an impedance of 0 if the denominator is not zero.
    const ComplexValue delta = Subtract(Multiply(tp.y11, tp.y22), Multiply(tp.y12, tp.y21));
    ImpedanceOf(Add(tp.y22, references.load), Add(delta, Multiply(tp.y11, references.load)),
                results.zinP, results.zinQ);
    ImpedanceOf(Add(tp.y11, references.source), Add(delta, Multiply(tp.y22, references.source)),
                results.zoutP, results.zoutQ);
}

ReflectionResult ComputeReflection(double p, double q, ComplexValue zRef) {
    if (p == kOverflowMarker) return {kOverflowMarker, kOverflowMarker};
    const double angle = q * kPi / 180;
    const ComplexValue z{p * std::cos(angle), p * std::sin(angle)};
    // Without squares that underflow, B is 0 only for an exact match.
    const ComplexValue sum = Add(z, zRef), difference = Subtract(z, zRef);
    const double a = std::hypot(sum.re, sum.im);
    const double b = std::hypot(difference.re, difference.im);
    // Both are zero only when z and zRef are both zero, which leaves the reflection as 0 / 0.
    if (a == 0 && b == 0) return {kOverflowMarker, kOverflowMarker};
    // The size of the reflection coefficient. For 100 ohms against 50, a = 150 and b = 50, so rho
    // is 1/3, the VSWR 2 and the return loss 20 log10(3), about 9.54 dB. A rho above 1 makes the
    // VSWR negative: 2 gives -3.
    const double rho = b / a;
    double vswr;
    if (!std::isfinite(rho))
        vswr = -1; // Z = -Zref: the limit as rho grows without bound
    else if (rho == 1)
        vswr = kVswrLimit;
    else
        vswr = (1 + rho) / (1 - rho);
    double returnLoss;
    if (b == 0)
        returnLoss = kReturnLossLimit;
    else if (a == 0)
        returnLoss = -kReturnLossLimit;
    else if (const double ratio = a / b; ratio != 0 && std::isfinite(ratio))
        returnLoss = 20 * std::log10(ratio);
    else
        returnLoss = 20 * (std::log10(a) - std::log10(b)); // a ratio beyond the range of a double
    return {returnLoss, vswr};
}

void ComputeReturnLoss(ResultStore& store, const ReferenceImpedances& references, int pointCount) {
    const ComplexValue generator{references.generatorR, references.generatorX};
    const ComplexValue load{references.loadR, references.loadX};
    const auto fill = [pointCount](const LimitPair& p, const LimitPair& q, ComplexValue zRef,
                                   LimitPair& rl, LimitPair& vswr) {
        for (int k = 1; k <= pointCount; ++k) {
            // Limits are paired by name, not sorted by result: against 50 ohms an upper limit of
            // 100 gives 9.54 dB and a lower one of 60 gives about 20.8 dB, so the upper return
            // loss can be the smaller.
            const ReflectionResult upper = ComputeReflection(p.upper[k], q.upper[k], zRef);
            rl.upper[k] = upper.returnLoss;
            vswr.upper[k] = upper.vswr;
            const ReflectionResult lower = ComputeReflection(p.lower[k], q.lower[k], zRef);
            rl.lower[k] = lower.returnLoss;
            vswr.lower[k] = lower.vswr;
        }
    };
    fill(store.zinP, store.zinQ, generator, store.inputRl, store.inputVswr);
    fill(store.zoutP, store.zoutQ, load, store.outputRl, store.outputVswr);
}

void ConvertToCartesian(ResultStore& store, int pointCount) {
    const auto convert = [pointCount](PointArray& p, PointArray& q) {
        for (int k = 1; k <= pointCount; ++k) {
            // Leaves the marker in place so that it can still be recognised after the conversion.
            if (p[k] == kOverflowMarker) continue;
            const double angle = q[k] * kPi / 180;
            // Copied because p[k] is overwritten before q[k] is computed from it. A pair of 100
            // and 60 degrees becomes 50 and about 86.6; converting twice would take these for a
            // magnitude and an angle.
            const double magnitude = p[k];
            p[k] = magnitude * std::cos(angle);
            q[k] = magnitude * std::sin(angle);
        }
    };
    convert(store.zinP.upper, store.zinQ.upper);
    convert(store.zoutP.upper, store.zoutQ.upper);
    convert(store.zinP.lower, store.zinQ.lower);
    convert(store.zoutP.lower, store.zoutQ.lower);
}

} // namespace nodlux
