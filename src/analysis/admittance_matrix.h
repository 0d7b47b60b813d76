#pragma once
// The complex nodal admittance matrix of one frequency point: a real plane of
// conductances and an imaginary plane of susceptances, rows and columns 1 to
// 100. Node 0 is ground and has no row or column.
#include <array>
#include <cstddef>
#include <cstdint>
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

    // Where an entry lies in a plane: the numbering other forms of the
    // matrix use too.
    static std::size_t cell(int row, int column) {
        return static_cast<std::size_t>(row) * kStride + static_cast<std::size_t>(column);
    }

  private:
    static constexpr int kStride = kMatrixNodes + 1;
    static constexpr std::size_t kCells = std::size_t{kStride} * kStride;

    std::vector<double> realPlane_;
    std::vector<double> imagPlane_;
};

// A set of entries [row][column], rows and columns 0 to 100: which entries a
// circuit's stamps write, and which may become non-zero in its reduction.
class EntryPattern {
  public:
    void insert(int row, int column) { rows_[index(row)][word(column)] |= bit(column); }
    bool contains(int row, int column) const {
        return (rows_[index(row)][word(column)] & bit(column)) != 0;
    }
    bool operator==(const EntryPattern&) const = default;

    // The columns of a row with an entry, bit c % 64 of word c / 64.
    using Columns = std::array<std::uint64_t, 2>;
    const Columns& columns(int row) const { return rows_[index(row)]; }
    void insertColumns(int row, const Columns& columns) {
        for (std::size_t w = 0; w < columns.size(); ++w) rows_[index(row)][w] |= columns[w];
    }

  private:
    static std::size_t index(int n) { return static_cast<std::size_t>(n); }
    static std::size_t word(int column) { return static_cast<std::size_t>(column) / 64; }
    static std::uint64_t bit(int column) { return std::uint64_t{1} << (column % 64); }

    std::array<Columns, kMatrixNodes + 1> rows_{};
};

} // namespace nodlux
