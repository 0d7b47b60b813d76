/*
 * Folds each node's row and column into the lower-numbered nodes, one node per round, until the
 * four entries of nodes 1 and 2 carry the whole network; the caller's matrix is overwritten.
 */
#include "analysis/solver.h"

namespace nodlux {

TwoPort ReduceToTwoPort(AdmittanceMatrix& m, int activeSize) {
    while (activeSize > 2) {
        const int k = activeSize;
        const double pivotRe = m.re(k, k), pivotIm = m.im(k, k);
        const double d = pivotRe * pivotRe + pivotIm * pivotIm;
        for (int i = 1; i <= k - 1; ++i) {
            for (int p = 1; p <= k - 1; ++p) {
                // [i][p] -= [i][k] [k][p] / [k][k], as a product with the
                // conjugate pivot over its squared magnitude.
                const double productRe = m.re(i, k) * m.re(k, p) - m.im(i, k) * m.im(k, p);
                const double productIm = m.re(i, k) * m.im(k, p) + m.im(i, k) * m.re(k, p);
                const double tRe = pivotRe * productRe + pivotIm * productIm;
                // A zero pivot makes d zero and, with finite entries, t too; the test then avoids
                // 0 / 0, which would store a NaN.
                if (tRe != 0) m.re(i, p) = m.re(i, p) - tRe / d;
                const double tIm = pivotRe * productIm - pivotIm * productRe;
                if (tIm != 0) m.im(i, p) = m.im(i, p) - tIm / d;
            }
        }
        activeSize = k - 1;
    }
    return {m.at(1, 1), m.at(1, 2), m.at(2, 1), m.at(2, 2)};
}

} // namespace nodlux
