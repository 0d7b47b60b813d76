/*
 * Holds numerical helpers for device models: limiters that hold back a Newton step, the
 * exponential junction with its derivative, and a graded junction's capacitance and temperature
 * shift. The functions keep no state, so the caller passes in the previous iterate. A limiter
 * hands back an acceptable voltage unchanged, so comparing result and input shows whether it
 * acted.
 */
#include "devices/junction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nodlux {

double CriticalVoltage(double vte, double saturationCurrent) {
    return vte * std::log(vte / (std::numbers::sqrt2 * saturationCurrent));
}

double LimitJunction(double vnew, double vold, double vt, double vcrit, bool& limited) {
    // Only a step above vcrit and larger than 2 vt is compressed to a logarithm. With vt = 0.025,
    // vold = 0.7 and vnew = 1.2, arg is 21 and the result is about 0.776.
    if (vnew > vcrit && std::fabs(vnew - vold) > vt + vt) {
        if (vold > 0) {
            const double arg = 1 + (vnew - vold) / vt;
            vnew = arg > 0 ? vold + vt * std::log(arg) : vcrit;
        } else {
            vnew = vt * std::log(vnew / vt);
        }
        limited = true;
    } else if (vnew < 0) {
        // Reverse steps are bounded too: from 0.6 V down to -1.6 V at most, from -5 V down to -11
        // V.
        const double floor = vold > 0 ? -vold - 1 : 2 * vold - 1;
        if (vnew < floor) {
            vnew = floor;
            limited = true;
        }
    }
    return vnew;
}

double LimitGate(double vnew, double vold, double vto) {
    // The permitted step grows with the distance from the threshold, while a step across the
    // turn-on region is stopped close to it.
    const double high = std::fabs(2 * (vold - vto)) + 2;
    const double low = std::fabs(vold - vto) + 1;
    const double vtox = vto + 3.5;
    const double delta = vnew - vold;
    if (vold >= vto) {
        if (vold >= vtox) {
            if (delta <= 0) {
                if (vnew >= vtox) {
                    if (-delta > low) vnew = vold - low;
                } else {
                    vnew = std::max(vnew, vto + 2);
                }
            } else if (delta >= high) {
                vnew = vold + high;
            }
        } else if (delta <= 0) {
            vnew = std::max(vnew, vto - 0.5);
        } else {
            vnew = std::min(vnew, vto + 4);
        }
    } else if (delta <= 0) {
        if (-delta > high) vnew = vold - high;
    } else {
        const double edge = vto + 0.5;
        if (vnew <= edge) {
            if (delta > low) vnew = vold + low;
        } else {
            vnew = edge;
        }
    }
    return vnew;
}

double LimitDrainSource(double vnew, double vold) {
    if (vold >= 3.5) {
        if (vnew > vold)
            vnew = std::min(vnew, 3 * vold + 2);
        else if (vnew < 3.5)
            vnew = std::max(vnew, 2.0);
    } else if (vnew > vold) {
        vnew = std::min(vnew, 4.0);
    } else {
        vnew = std::max(vnew, -0.5);
    }
    return vnew;
}

JunctionCurrent Junction(double v, double saturation, double vte) {
    if (v >= -3 * vte) {
        const double e = std::exp(v / vte);
        return {saturation * (e - 1), saturation * e / vte};
    }
    // At v = -3 vte arg is -exp(-3), so current and conductance both meet the exponential branch
    // without a jump.
    double arg = 3 * vte / (v * std::numbers::e);
    arg = arg * arg * arg;
    return {-saturation * (1 + arg), saturation * 3 * arg / v};
}

double DepletionCapacitance(double v, double czero, double potential, double grading, double fc) {
    if (czero == 0) return 0;
    if (v < fc * potential) return czero * std::pow(1 - v / potential, -grading);
    // The straight line is the tangent at fc * potential, so value and slope are continuous there.
    const double f2 = std::pow(1 - fc, 1 + grading);
    const double f3 = 1 - fc * (1 + grading);
    return czero / f2 * (f3 + grading * v / potential);
}

} // namespace nodlux

namespace nodlux {
namespace {

constexpr double kReferenceKelvin = 300.15;

// The potential's temperature term: -2 vt (1.5 ln(T / Tref) + q arg).
double PotentialFactor(double kelvin) {
    const double gap = 1.16 - (7.02e-4 * kelvin * kelvin) / (kelvin + 1108);
    const double arg =
        -gap / (2 * kBoltzmann * kelvin) + 1.1150877 / (kBoltzmann * (2 * kReferenceKelvin));
    return -2 * ThermalVoltage(kelvin) *
           (1.5 * std::log(kelvin / kReferenceKelvin) + kCharge * arg);
}

} // namespace

ScaledJunction ScaleJunction(double potential, double czero, double grading, double kelvin,
                             double nominalKelvin) {
    // Returning the inputs untouched keeps nominal values exact, without rounding from the way
    // through pbo.
    if (kelvin == nominalKelvin) return {potential, czero};
    // pbo is the potential at the reference temperature, where PotentialFactor is practically
    // zero.
    const double pbo =
        (potential - PotentialFactor(nominalKelvin)) / (nominalKelvin / kReferenceKelvin);
    const double oldRatio = (potential - pbo) / pbo;
    const double scaledPotential = PotentialFactor(kelvin) + kelvin / kReferenceKelvin * pbo;
    const double newRatio = (scaledPotential - pbo) / pbo;
    const double capacitance =
        czero / (1 + grading * (400e-6 * (nominalKelvin - kReferenceKelvin) - oldRatio)) *
        (1 + grading * (400e-6 * (kelvin - kReferenceKelvin) - newRatio));
    return {scaledPotential, capacitance};
}

} // namespace nodlux
