#include "analysis/admittance_matrix.h"

#include <algorithm>

namespace nodlux {

void AdmittanceMatrix::clear() {
    std::fill(realPlane_.begin(), realPlane_.end(), 0.0);
    std::fill(imagPlane_.begin(), imagPlane_.end(), 0.0);
}

void AdmittanceMatrix::clear(const std::vector<std::size_t>& cells) {
    for (const std::size_t c : cells) {
        realPlane_[c] = 0.0;
        imagPlane_[c] = 0.0;
    }
}

} // namespace nodlux
