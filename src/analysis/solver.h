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
//
// A zero pivot (a node that nothing connects to ground or to a node left)
// is neither caught nor reported: the division by its squared magnitude of
// zero makes the entries it updates infinite or NaN (a zero product is
// skipped and stays as it was), and so the two-port. The transfer computed
// from such a two-port is not finite, and the point is marked undefined, as
// the result tables show it; nothing is thrown and the run goes on.
TwoPort ReduceToTwoPort(AdmittanceMatrix& matrix, int activeSize);

} // namespace nodlux
