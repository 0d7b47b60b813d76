#pragma once
// A small dense real system solved by LU with partial pivoting: the Newton
// steps of the operating point.
#include <optional>
#include <vector>

namespace nodlux {

struct DenseSystem {
    int size = 0;
    std::vector<double> matrix; // row-major
    std::vector<double> rhs;

    explicit DenseSystem(int n) : size(n), matrix(std::size_t(n) * n, 0.0), rhs(n, 0.0) {}
    double& at(int row, int column) { return matrix[std::size_t(row) * size + column]; }
};

struct DenseSolution {
    std::vector<double> x;
    int singularColumn = -1; // the unknown without a pivot, when singular
};

// Solves in place; the system is consumed.
DenseSolution SolveDense(DenseSystem& system);

} // namespace nodlux
