/*
 * Zeroes both matrix planes in place, unused row and column 0 included.
 */
#include "analysis/admittance_matrix.h"

#include <algorithm>

namespace nodlux {

void AdmittanceMatrix::clear() {
    std::fill(realPlane_.begin(), realPlane_.end(), 0.0);
    std::fill(imagPlane_.begin(), imagPlane_.end(), 0.0);
}

} // namespace nodlux
