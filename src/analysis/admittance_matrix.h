#pragma once
// The complex nodal admittance matrix of one frequency point: a real plane of
// conductances and an imaginary plane of susceptances, rows and columns 1 to
// 100. Node 0 is ground and has no row or column.
#include <cstddef>
#include <vector>

namespace nodlux {

inline constexpr int kMatrixNodes = 100;

struct ComplexValue {
    double re = 0;
    double im = 0;
    bool operator==(const ComplexValue&) const = default;
};

class AdmittanceMatrix {
  public:
    AdmittanceMatrix() : realPlane_(kCells, 0.0), imagPlane_(kCells, 0.0) {}

    double& re(int row, int column) { return realPlane_[cell(row, column)]; }
    double re(int row, int column) const { return realPlane_[cell(row, column)]; }
    double& im(int row, int column) { return imagPlane_[cell(row, column)]; }
    double im(int row, int column) const { return imagPlane_[cell(row, column)]; }
    ComplexValue at(int row, int column) const { return {re(row, column), im(row, column)}; }

    // All 100 x 100 entries of both planes to zero.
    void clear();

  private:
    static constexpr int kStride = kMatrixNodes + 1;
    static constexpr std::size_t kCells = std::size_t{kStride} * kStride;
    static std::size_t cell(int row, int column) {
        return static_cast<std::size_t>(row) * kStride + static_cast<std::size_t>(column);
    }

    std::vector<double> realPlane_;
    std::vector<double> imagPlane_;
};

} // namespace nodlux
