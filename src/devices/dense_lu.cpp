/*
 * Solves a linear system by elimination with row swaps, reducing matrix and right-hand side
 * together, then substituting back from the last unknown; on failure x is empty and singularColumn
 * is set.
 */
#include "devices/dense_lu.h"

#include <cmath>
#include <utility>

namespace nodlux {

DenseSolution SolveDense(DenseSystem& system) {
    const int n = system.size;
    DenseSolution solution;
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        double largest = std::fabs(system.at(k, k));
        for (int i = k + 1; i < n; ++i) {
            const double value = std::fabs(system.at(i, k));
            if (value > largest) {
                largest = value;
                pivot = i;
            }
        }
        // A NaN on the diagonal stays in largest, because comparisons with it are false, and ends
        // here like a zero or infinite pivot.
        if (largest == 0 || !std::isfinite(largest)) {
            solution.singularColumn = k;
            return solution;
        }
        if (pivot != k) {
            for (int j = 0; j < n; ++j) std::swap(system.at(k, j), system.at(pivot, j));
            std::swap(system.rhs[k], system.rhs[pivot]);
        }
        const double diagonal = system.at(k, k);
        for (int i = k + 1; i < n; ++i) {
            const double factor = system.at(i, k) / diagonal;
            if (factor == 0) continue;
            // Starts right of the pivot column: entries below the diagonal keep their old values,
            // since back substitution reads only the upper triangle.
            for (int j = k + 1; j < n; ++j) system.at(i, j) -= factor * system.at(k, j);
            system.rhs[i] -= factor * system.rhs[k];
        }
    }
    solution.x.assign(n, 0.0);
    for (int k = n - 1; k >= 0; --k) {
        double sum = system.rhs[k];
        for (int j = k + 1; j < n; ++j) sum -= system.at(k, j) * solution.x[j];
        solution.x[k] = sum / system.at(k, k);
        if (!std::isfinite(solution.x[k])) {
            solution.singularColumn = k;
            solution.x.clear();
            return solution;
        }
    }
    return solution;
}

} // namespace nodlux
