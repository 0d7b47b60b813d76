#pragma once
// Scattering parameters of the reduced two-port: port 1 is matrix node 1
// against ground (the generator side), port 2 the output against ground (the
// load side), each with its own real reference resistance.
#include "analysis/solver.h"

namespace nodlux {

struct SParameters {
    ComplexValue s11, s12, s21, s22;
    // False where the two-port has no S between these references: I + y'
    // below is singular, or the two-port overflowed.
    bool defined = false;
};

// S = (I - y')(I + y')^-1 with y' = sqrt(R) Y sqrt(R), R = diag(r1, r2): the
// incident and reflected waves of each port normalised to its own reference.
// With the generator and load reference resistances as r1 and r2, |S11| is
// the input reflection of the return loss and S21 = 2 sqrt(r1/r2) H Zin /
// (Zin + r1). Renormalising to one reference z0 is the same with r1 = r2 = z0.
SParameters ComputeSParameters(const TwoPort& twoPort, double r1, double r2);

} // namespace nodlux
