#pragma once
// Reduction of the nodal matrix to the two-port between matrix nodes 1 and 2
// with ground as the common terminal.
#include "analysis/admittance_matrix.h"

namespace nodlux {

struct TwoPort {
    ComplexValue y11, y12, y21, y22;
};

// The plain dense Kron reduction: nodes activeSize down to 3 are eliminated
// in place, highest first, without pivoting. Kept as the reference for any
// faster form, which must give a bit-identical two-port.
TwoPort ReduceToTwoPort(AdmittanceMatrix& matrix, int activeSize);

} // namespace nodlux
