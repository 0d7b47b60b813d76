#pragma once
// Results of a frequency point derived from the reduced two-port and the
// reference impedances, and the return losses and Cartesian impedances
// derived from the stored limits after the last pass.
#include "analysis/result_store.h"
#include "analysis/solver.h"
#include "model/circuit.h"

namespace nodlux {

// The angle of x + jy in degrees, -180 (exclusive) to 180; (0, 0) gives -90.
double PhaseDegrees(double x, double y);

struct ReferenceAdmittances {
    ComplexValue source; // YS, of the generator reference impedance
    ComplexValue load;   // YL, of the load reference impedance
};

// 1/(R + jX) of both reference impedances.
ReferenceAdmittances ComputeReferenceAdmittances(const ReferenceImpedances& references);

// The phase and frequency of the previous point, for the time delay. A
// phase of kOverflowMarker means that no defined phase came before.
struct DelayState {
    double currentPhase = kOverflowMarker;
    double previousPhase = 0;
    double currentFrequency = 0;  // Hz
    double previousFrequency = 0; // Hz

    // The state at the start of a pass.
    void restart() {
        currentPhase = kOverflowMarker;
        currentFrequency = 0;
    }
};

// H = -Y21 / (Y22 + YL): the output voltage per volt at node 1 with the load
// across the output.
struct Transfer {
    double x = 0, y = 0; // H = x + jy
    double magnitude = 0;
    // False when H has no value (M = 0, Y22 = -YL, or a matrix that overflowed).
    bool defined = false;
};

Transfer ComputeTransfer(const TwoPort& twoPort, const ReferenceAdmittances& references);

// The point's results for an undefined transfer: magnitude, phase, delay and
// both impedance magnitudes become the marker; the delay state moves on.
void MarkPointUndefined(PointResults& results, DelayState& delay, double omega);

// Phase, magnitude in dB and time delay of a defined transfer at omega; the
// delay is the phase slope from the previous point, unwrapped across +-180
// degrees, and 0 where no defined phase came before or the frequency did not
// change.
void ComputeTransferQuantities(const Transfer& transfer, double omega, PointResults& results,
                               DelayState& delay);

// Input impedance with the load on the output, output impedance with the
// generator reference on the input. An impedance without a value gets the
// marker as its magnitude and phase 0.
void ComputeImpedances(const TwoPort& twoPort, const ReferenceAdmittances& references,
                       PointResults& results);

// What stands for an infinite result: the return loss, in dB, of an
// impedance equal to its reference (its negative for Z = -Zref), and the VSWR
// of a reflection of exactly 1. Every finite result is written as computed,
// however far beyond these it lies.
inline constexpr double kReturnLossLimit = 999.99;
inline constexpr double kVswrLimit = 9999.9999;

struct ReflectionResult {
    double returnLoss = 0; // dB
    double vswr = 0;
};

// Return loss and VSWR of the impedance p at q degrees against zRef (the
// reference itself, not its conjugate). An impedance magnitude that holds the
// marker gives the marker for both.
ReflectionResult ComputeReflection(double p, double q, ComplexValue zRef);

// Fills the return-loss and VSWR arrays for indexes 1 to pointCount from the
// impedance limits.
void ComputeReturnLoss(ResultStore& store, const ReferenceImpedances& references, int pointCount);

// Turns the stored impedance pairs into real and imaginary parts, except
// where the magnitude is the marker.
void ConvertToCartesian(ResultStore& store, int pointCount);

} // namespace nodlux
