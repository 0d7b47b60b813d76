#include "analysis/sensitivity.h"

#include "analysis/kind_stamps.h"
#include "analysis/quantities.h"
#include "analysis/solver.h"
#include "analysis/stamps.h"
#include "model/printable_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;
// The relative step of the differences: its truncation error (step squared)
// and its rounding error (1e-16 over the step) both stay far below the four
// digits shown.
constexpr double kStep = 1e-5;

using Complex = std::complex<double>;

// The stamps of the nominal circuit at one point, each entry handed to
// add(row, column, value) with the nodes mapped and node 0 left out.
template <class Add> class NominalStamps {
  public:
    NominalStamps(const Add& add, int outputNode, double omega, DeviceModels models)
        : add_(add), outputNode_(outputNode), omega_(omega), models_(models) {}
    double omega() const { return omega_; }
    DeviceModels models() const { return models_; }
    double discrete(double v, double) const { return v; }
    double continuous(double v, double) const { return v; }
    void conductance(double g, int a, int b) const { twoTerminal(Complex(g, 0), a, b); }
    void susceptance(double b, int nodeA, int nodeB) const {
        twoTerminal(Complex(0, b), nodeA, nodeB);
    }
    void entry(int a, int b, double v) const { put(a, b, Complex(v, 0)); }
    void imaginaryEntry(int a, int b, double v) const { put(a, b, Complex(0, v)); }

  private:
    void put(int a, int b, Complex v) const {
        const int row = MapNode(a, outputNode_), column = MapNode(b, outputNode_);
        if (row != 0 && column != 0) add_(row, column, v);
    }
    void twoTerminal(Complex v, int a, int b) const {
        if (a == b) return;
        put(a, a, v);
        put(b, b, v);
        put(a, b, -v);
        put(b, a, -v);
    }
    const Add& add_;
    int outputNode_;
    double omega_;
    DeviceModels models_;
};

// The nodal matrix of one point, nodes 1 to size, as the entries its stamps
// write: each entry summed in the order of the stamps, as a dense matrix
// would sum it. The numbering of the entries, and their lists by row and by
// column, are kept from point to point, so that only the first point pays
// for finding them.
class NodalEntries {
  public:
    explicit NodalEntries(int size)
        : size_(size), slots_(stride() * stride(), kNone), rowsBegin_(stride() + 1),
          columnsBegin_(stride() + 1) {}

    int size() const { return size_; }
    // Every value to zero, the entries kept.
    void clear() { std::fill(values_.begin(), values_.end(), Complex(0)); }
    void add(int row, int column, Complex v) {
        std::uint32_t& slot = slots_[cell(row, column)];
        if (slot == kNone) {
            slot = static_cast<std::uint32_t>(values_.size());
            rows_.push_back(row);
            columns_.push_back(column);
            values_.emplace_back(0);
        }
        values_[slot] += v;
    }
    // The value of [row][column]; 0 where no stamp writes it.
    Complex at(int row, int column) const {
        const std::uint32_t slot = slots_[cell(row, column)];
        return slot == kNone ? Complex(0) : values_[slot];
    }
    // f(column, value) for every entry of a row, in order of column; f(row,
    // value) for every entry of a column, in order of row.
    template <class F> void eachOfRow(int row, const F& f) const {
        each(byRow_, rowsBegin_, row, columns_, f);
    }
    template <class F> void eachOfColumn(int column, const F& f) const {
        each(byColumn_, columnsBegin_, column, rows_, f);
    }
    // The lists of the entries by row and by column, for entries added since.
    void index();

  private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::size_t stride() const { return static_cast<std::size_t>(size_) + 1; }
    std::size_t cell(int row, int column) const {
        return static_cast<std::size_t>(row) * stride() + static_cast<std::size_t>(column);
    }
    template <class F>
    void each(const std::vector<std::uint32_t>& order, const std::vector<std::size_t>& begin,
              int line, const std::vector<int>& other, const F& f) const {
        const auto l = static_cast<std::size_t>(line);
        for (std::size_t i = begin[l]; i < begin[l + 1]; ++i) f(other[order[i]], values_[order[i]]);
    }

    int size_;
    std::vector<std::uint32_t> slots_; // by cell
    std::vector<int> rows_, columns_;  // by entry
    std::vector<Complex> values_;      // by entry
    // The entries of row r at byRow_[rowsBegin_[r]] up to rowsBegin_[r + 1],
    // the same by column.
    std::vector<std::uint32_t> byRow_, byColumn_;
    std::vector<std::size_t> rowsBegin_, columnsBegin_;
};

void NodalEntries::index() {
    if (byRow_.size() == values_.size()) return;
    // The entries in order of cell (row, then column), then of column alone.
    std::vector<std::uint32_t> byCell(values_.size());
    for (std::size_t e = 0; e < byCell.size(); ++e) byCell[e] = static_cast<std::uint32_t>(e);
    std::sort(byCell.begin(), byCell.end(), [&](std::uint32_t a, std::uint32_t b) {
        return cell(rows_[a], columns_[a]) < cell(rows_[b], columns_[b]);
    });
    byRow_ = byCell;
    std::stable_sort(byCell.begin(), byCell.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return columns_[a] < columns_[b]; });
    byColumn_ = byCell;
    const auto starts = [&](const std::vector<int>& lines, std::vector<std::size_t>& begin) {
        std::fill(begin.begin(), begin.end(), 0);
        for (const int line : lines) ++begin[static_cast<std::size_t>(line) + 1];
        for (std::size_t l = 1; l < begin.size(); ++l) begin[l] += begin[l - 1];
    };
    starts(rows_, rowsBegin_);
    starts(columns_, columnsBegin_);
}

// An entry of a sparse row: its column and value.
struct RowEntry {
    int column;
    Complex value;
};
using SparseRow = std::vector<RowEntry>; // by column

// Every list of lists to n empty lists, their space kept.
template <class T> void EmptyLists(std::vector<std::vector<T>>& lists, std::size_t n) {
    if (lists.size() < n) lists.resize(n);
    for (auto& list : lists) list.clear();
}

// The LU factors of the inner nodes' matrix with partial pivoting (P Y_ii =
// L U), over its entries alone: the pivots, row exchanges and operations of
// the dense elimination, in which every product with an exact zero is left
// out, so the factors are those of the dense form bit for bit. Its space is
// kept from one matrix to the next.
class SparseLu {
  public:
    // Of Y_ii, by row, each by column, to fill and factor.
    std::vector<SparseRow>& rows(std::size_t n) {
        n_ = static_cast<int>(n);
        EmptyLists(rows_, n);
        return rows_;
    }
    // False when Y_ii is singular.
    bool factor();
    // Y_ii z = values, or Y_ii^T z = values, in place.
    void solve(std::vector<Complex>& values, bool transposed);

  private:
    Complex* find(int id, int column);
    int choosePivot(int k);
    void eliminate(int k);
    void index();

    int n_ = 0;
    std::vector<SparseRow> rows_;            // by row of Y_ii: L below the diagonal, U on and above
    std::vector<std::vector<int>> inColumn_; // the rows with an entry in each column
    std::vector<int> rowAt_, positionOf_;    // the row of Y_ii at each position, and back
    std::vector<RowEntry> pivotRow_, merged_; // scratch
    std::vector<Complex> scratch_;
    // The factors' non-zero entries off the diagonal by position, each
    // position's in order of column, and by column, in order of position;
    // the diagonal.
    struct Term {
        int at;
        Complex value;
    };
    std::vector<std::vector<Term>> lower_, upper_, lowerByColumn_, upperByColumn_;
    std::vector<Complex> diagonal_;
};

Complex* SparseLu::find(int id, int column) {
    SparseRow& row = rows_[static_cast<std::size_t>(id)];
    const auto it = std::lower_bound(row.begin(), row.end(), column,
                                     [](const RowEntry& e, int c) { return e.column < c; });
    return it != row.end() && it->column == column ? &it->value : nullptr;
}

// The position of the pivot of column k: the largest magnitude at positions
// k and below, the first of equals (a NaN never chosen); -1 when the pivot is
// zero or not finite.
int SparseLu::choosePivot(int k) {
    const auto valueAt = [&](int id) {
        const Complex* v = find(id, k);
        return v ? *v : Complex(0);
    };
    int pivot = k;
    Complex best = valueAt(rowAt_[static_cast<std::size_t>(k)]);
    for (const int id : inColumn_[static_cast<std::size_t>(k)]) {
        const int position = positionOf_[static_cast<std::size_t>(id)];
        if (position <= k) continue;
        const Complex v = valueAt(id);
        if (std::norm(v) > std::norm(best) ||
            (std::norm(v) == std::norm(best) && position < pivot && pivot != k)) {
            best = v;
            pivot = position;
        }
    }
    if (best == Complex(0) || !std::isfinite(std::norm(best))) return -1;
    return pivot;
}

// Every row below position k less its multiple of the pivot row.
void SparseLu::eliminate(int k) {
    const int pivotId = rowAt_[static_cast<std::size_t>(k)];
    const Complex pivot = *find(pivotId, k);
    pivotRow_.clear();
    for (const RowEntry& e : rows_[static_cast<std::size_t>(pivotId)])
        if (e.column > k && e.value != Complex(0)) pivotRow_.push_back(e);
    // (Fill-in joins the lists of the columns right of k, never this one.)
    for (const int id : inColumn_[static_cast<std::size_t>(k)]) {
        if (positionOf_[static_cast<std::size_t>(id)] <= k) continue;
        Complex* below = find(id, k);
        if (below == nullptr || *below == Complex(0)) continue;
        const Complex l = *below / pivot;
        *below = l;
        if (pivotRow_.empty()) continue;
        // Only the row's entries from the pivot row's first column on change
        // (a row's multipliers, left of them, can be many where fill-in
        // gathers in one row).
        SparseRow& row = rows_[static_cast<std::size_t>(id)];
        const auto start = std::lower_bound(row.begin(), row.end(), pivotRow_.front().column,
                                            [](const RowEntry& e, int c) { return e.column < c; });
        merged_.clear();
        auto it = start;
        for (const RowEntry& u : pivotRow_) {
            for (; it != row.end() && it->column < u.column; ++it) merged_.push_back(*it);
            if (it != row.end() && it->column == u.column) {
                merged_.push_back({u.column, it->value - l * u.value});
                ++it;
            } else {
                Complex x(0);
                x -= l * u.value;
                merged_.push_back({u.column, x});
                inColumn_[static_cast<std::size_t>(u.column)].push_back(id);
            }
        }
        merged_.insert(merged_.end(), it, row.end());
        row.erase(start, row.end());
        row.insert(row.end(), merged_.begin(), merged_.end());
    }
}

bool SparseLu::factor() {
    const auto n = static_cast<std::size_t>(n_);
    EmptyLists(inColumn_, n);
    rowAt_.resize(n);
    positionOf_.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        rowAt_[r] = positionOf_[r] = static_cast<int>(r);
        for (const RowEntry& e : rows_[r])
            inColumn_[static_cast<std::size_t>(e.column)].push_back(static_cast<int>(r));
    }
    for (int k = 0; k < n_; ++k) {
        const int pivot = choosePivot(k);
        if (pivot < 0) return false;
        if (pivot != k) {
            std::swap(rowAt_[static_cast<std::size_t>(k)], rowAt_[static_cast<std::size_t>(pivot)]);
            positionOf_[static_cast<std::size_t>(rowAt_[static_cast<std::size_t>(k)])] = k;
            positionOf_[static_cast<std::size_t>(rowAt_[static_cast<std::size_t>(pivot)])] = pivot;
        }
        eliminate(k);
    }
    index();
    return true;
}

void SparseLu::index() {
    const auto n = static_cast<std::size_t>(n_);
    EmptyLists(lower_, n);
    EmptyLists(upper_, n);
    EmptyLists(lowerByColumn_, n);
    EmptyLists(upperByColumn_, n);
    diagonal_.assign(n, Complex(0));
    for (int position = 0; position < n_; ++position) {
        const auto p = static_cast<std::size_t>(position);
        for (const RowEntry& e : rows_[static_cast<std::size_t>(rowAt_[p])]) {
            const auto c = static_cast<std::size_t>(e.column);
            if (e.column == position) {
                diagonal_[p] = e.value;
            } else if (e.value != Complex(0)) {
                (e.column < position ? lower_ : upper_)[p].push_back({e.column, e.value});
                (e.column < position ? lowerByColumn_ : upperByColumn_)[c].push_back(
                    {position, e.value});
            }
        }
    }
}

// From the factors, in the order of the dense form's substitutions.
void SparseLu::solve(std::vector<Complex>& values, bool transposed) {
    const int n = n_;
    const auto at = [](std::vector<Complex>& v, int i) -> Complex& {
        return v[static_cast<std::size_t>(i)];
    };
    const auto of = [](const std::vector<std::vector<Term>>& lists, int i) -> const auto& {
        return lists[static_cast<std::size_t>(i)];
    };
    std::vector<Complex>& z = scratch_;
    z.resize(static_cast<std::size_t>(n));
    if (!transposed) {
        for (int i = 0; i < n; ++i) at(z, i) = at(values, rowAt_[static_cast<std::size_t>(i)]);
        for (int i = 0; i < n; ++i)
            for (const Term& t : of(lower_, i)) at(z, i) -= t.value * at(z, t.at);
        for (int i = n - 1; i >= 0; --i) {
            for (const Term& t : of(upper_, i)) at(z, i) -= t.value * at(z, t.at);
            at(z, i) /= diagonal_[static_cast<std::size_t>(i)];
        }
        values.swap(z);
        return;
    }
    // U^T L^T P z = values: forward through U^T, back through L^T, then P^T.
    std::vector<Complex>& u = values;
    for (int i = 0; i < n; ++i) {
        for (const Term& t : of(upperByColumn_, i)) at(u, i) -= t.value * at(u, t.at);
        at(u, i) /= diagonal_[static_cast<std::size_t>(i)];
    }
    for (int i = n - 1; i >= 0; --i)
        for (const Term& t : of(lowerByColumn_, i)) at(u, i) -= t.value * at(u, t.at);
    for (int i = 0; i < n; ++i) at(z, rowAt_[static_cast<std::size_t>(i)]) = at(u, i);
    values.swap(z);
}

// The nodal matrix of one point factored once, for how the two-port between
// nodes 1 and 2 moves with any small change of its entries: the two-port is
// S = Y_pp - Y_pi Y_ii^-1 Y_ip (ports p, inner nodes i), and a change dY
// moves it by dS_ab = left_a^T dY right_b, where right_b is the nodes'
// voltages with port b at 1 and the other at 0 (no current into an inner
// node) and left_a the same of the transposed matrix. One factorisation and
// four solves per point, in place of two reductions per value. Its space is
// kept from one point to the next.
class PortResponse {
  public:
    // Of the matrix y, indexed. False when the inner nodes' matrix is
    // singular (no two-port).
    bool factor(const NodalEntries& y);
    const TwoPort& twoPort() const { return twoPort_; }
    // dS of the change: entries (row, column, value) of dY.
    TwoPort change(const std::vector<std::tuple<int, int, Complex>>& entries) const;

  private:
    void reach(const NodalEntries& y);

    std::vector<int> nodes_, innerOf_, work_; // the inner nodes the ports reach
    SparseLu lu_;
    std::array<std::vector<Complex>, 2> left_, right_; // by port, nodes 0 to size
    std::vector<Complex> column_, row_;
    TwoPort twoPort_;
};

// The inner nodes (3 to size) that non-zero entries join to a port, in
// order. The others have no part in the two-port (nodes nothing is
// connected to, parts not joined to the ports), as in the reduction, where
// every product through them is zero.
void PortResponse::reach(const NodalEntries& y) {
    const int size = y.size();
    std::vector<int>& reached = innerOf_; // 0 or 1 first, then the inner index
    reached.assign(static_cast<std::size_t>(size) + 1, 0);
    work_ = {1, 2};
    reached[1] = reached[2] = 1;
    const auto join = [&](int to, Complex v) {
        if (to < 3 || reached[static_cast<std::size_t>(to)] != 0 || v == Complex(0)) return;
        reached[static_cast<std::size_t>(to)] = 1;
        work_.push_back(to);
    };
    while (!work_.empty()) {
        const int from = work_.back();
        work_.pop_back();
        y.eachOfRow(from, join);
        y.eachOfColumn(from, join);
    }
    nodes_.clear();
    for (int n = 1; n <= size; ++n) {
        auto& inner = reached[static_cast<std::size_t>(n)];
        if (n >= 3 && inner != 0) {
            inner = static_cast<int>(nodes_.size());
            nodes_.push_back(n);
        } else {
            inner = -1;
        }
    }
}

bool PortResponse::factor(const NodalEntries& y) {
    const int size = y.size();
    const auto stride = static_cast<std::size_t>(size) + 1;
    reach(y);
    const int inner = static_cast<int>(nodes_.size());
    std::vector<SparseRow>& rows = lu_.rows(nodes_.size());
    for (int i = 0; i < inner; ++i)
        y.eachOfRow(nodes_[static_cast<std::size_t>(i)], [&](int column, Complex v) {
            const int c = innerOf_[static_cast<std::size_t>(column)];
            if (c >= 0) rows[static_cast<std::size_t>(i)].push_back({c, v});
        });
    if (!lu_.factor()) return false;
    const auto node = [&](int i) { return nodes_[static_cast<std::size_t>(i)]; };
    for (int port = 0; port < 2; ++port) {
        column_.resize(nodes_.size());
        row_.resize(nodes_.size());
        for (int i = 0; i < inner; ++i) {
            column_[static_cast<std::size_t>(i)] = -y.at(node(i), port + 1);
            row_[static_cast<std::size_t>(i)] = -y.at(port + 1, node(i));
        }
        lu_.solve(column_, false);
        lu_.solve(row_, true);
        auto& r = right_[static_cast<std::size_t>(port)];
        auto& l = left_[static_cast<std::size_t>(port)];
        r.assign(stride, 0);
        l.assign(stride, 0);
        r[static_cast<std::size_t>(port) + 1] = l[static_cast<std::size_t>(port) + 1] = 1;
        for (int i = 0; i < inner; ++i) {
            r[static_cast<std::size_t>(node(i))] = column_[static_cast<std::size_t>(i)];
            l[static_cast<std::size_t>(node(i))] = row_[static_cast<std::size_t>(i)];
        }
    }
    // S_ab = row a of Y times right_b.
    std::array<std::array<Complex, 2>, 2> s{};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 1; c <= size; ++c)
                s[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] +=
                    y.at(a + 1, c) *
                    right_[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)];
    const auto value = [](Complex v) { return ComplexValue{v.real(), v.imag()}; };
    twoPort_ = {value(s[0][0]), value(s[0][1]), value(s[1][0]), value(s[1][1])};
    return true;
}

TwoPort PortResponse::change(const std::vector<std::tuple<int, int, Complex>>& entries) const {
    std::array<std::array<Complex, 2>, 2> d{};
    for (const auto& [row, column, value] : entries)
        for (std::size_t a = 0; a < 2; ++a) {
            const Complex leftValue = left_[a][static_cast<std::size_t>(row)] * value;
            for (std::size_t b = 0; b < 2; ++b)
                d[a][b] += leftValue * right_[b][static_cast<std::size_t>(column)];
        }
    const auto value = [](Complex v) { return ComplexValue{v.real(), v.imag()}; };
    return {value(d[0][0]), value(d[0][1]), value(d[1][0]), value(d[1][1])};
}

template <class D> using Field = double D::Fields::*;
template <class D> using Parameters = std::vector<std::pair<const char*, Field<D>>>;

// The values of each kind that a user chooses, by the label of its form.
template <class D> Parameters<D> MakeParametersOf() {
    if constexpr (std::is_same_v<D, ResistorStamp> || std::is_same_v<D, CapacitorStamp> ||
                  std::is_same_v<D, InductorStamp>)
        return {{"", &D::Fields::value}};
    else if constexpr (std::is_same_v<D, CurrentSourceStamp>)
        return {{"gm", &D::Fields::current}};
    else if constexpr (std::is_same_v<D, TransistorStamp>)
        return {{"hfe", &D::Fields::hfe},
                {"hie", &D::Fields::hie},
                {"hoe", &D::Fields::hoe},
                {"fT", &D::Fields::omegaT},
                {"Ic", &D::Fields::ic}};
    else if constexpr (std::is_same_v<D, OpampStamp>)
        return {{"A0", &D::Fields::openLoopGain},
                {"GBW", &D::Fields::omegaGbw},
                {"Rin", &D::Fields::rin},
                {"Rout", &D::Fields::rout}};
    else if constexpr (std::is_same_v<D, TransformerStamp>)
        return {{"n", &D::Fields::turnsRatio}};
    else if constexpr (std::is_same_v<D, FetStamp>)
        return {{"gm", &D::Fields::gm}, {"Cgs", &D::Fields::cgs}, {"Cgd", &D::Fields::cgd}};
    else
        return {{"length", &D::Fields::length}, {"Z0", &D::Fields::z0}, {"Er", &D::Fields::er}};
}
template <class D> const Parameters<D>& ParametersOf() {
    static const Parameters<D> kParameters = MakeParametersOf<D>();
    return kParameters;
}

// A live component of a kind with a stamp, its fields decoded once for
// every point.
struct StampedComponent {
    int index;
    DecodedOf<StampedKinds>::type decoded;
};

// The nodal matrix of the nominal circuit at omega.
void StampNominal(const std::vector<StampedComponent>& components, int outputNode, double omega,
                  DeviceModels models, NodalEntries& y) {
    y.clear();
    const auto add = [&](int row, int column, Complex v) { y.add(row, column, v); };
    const NominalStamps s(add, outputNode, omega, models);
    for (const StampedComponent& component : components)
        std::visit([&]<class D>(const Decoded<D>& d) { D::stamp(d.fields, s); }, component.decoded);
}

// The change of ln H, H = -y21 / (y22 + YL), for a small change of the
// two-port: dy21 / y21 - dy22 / (y22 + YL). Its first order alone, so that
// no difference of two nearly equal transfers loses its digits.
Complex LogTransferChange(const TwoPort& t, const TwoPort& change,
                          const ReferenceAdmittances& references) {
    const auto complex = [](ComplexValue v) { return Complex(v.re, v.im); };
    return complex(change.y21) / complex(t.y21) -
           complex(change.y22) / (complex(t.y22) + complex(references.load));
}

double Correlation2(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    if (n < 2) return 0;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    if (sxx == 0 || syy == 0) return 0;
    return sxy * sxy / (sxx * syy);
}

} // namespace

// What a sweep keeps from point to point: the circuit's components decoded,
// the rows with their labels, the matrix's entries and the factors' space.
struct SensitivitySweep::Work {
    Work(const Circuit& c, DeviceModels m)
        : circuit(c), models(m), references(ComputeReferenceAdmittances(c.references)),
          y(std::max<int>(c.nodeCount, 2)) {}

    const Circuit& circuit;
    DeviceModels models;
    ReferenceAdmittances references;
    std::vector<StampedComponent> components;
    std::vector<ValueSensitivity> rows;
    NodalEntries y;
    PortResponse response;
    std::vector<std::tuple<int, int, Complex>> entries; // of a value's change
};

SensitivitySweep::SensitivitySweep(const Circuit& circuit, DeviceModels models)
    : work_(std::make_unique<Work>(circuit, models)) {
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        if (record.deleted() != 0) continue;
        WithStampOf(record.kind(), [&]<class D>(std::type_identity<D>) {
            work_->components.push_back({i, Decoded<D>{D::decode(record)}});
            for (const auto& parameter : ParametersOf<D>()) {
                ValueSensitivity row;
                row.index = i;
                row.label = PrintableText(record.name());
                if (parameter.first[0] != '\0') row.label += std::string(" ") + parameter.first;
                work_->rows.push_back(std::move(row));
            }
        });
    }
}

SensitivitySweep::~SensitivitySweep() = default;

// Each value's change of its own stamps carried to the transfer through the
// factored matrix.
const std::vector<ValueSensitivity>& SensitivitySweep::at(double hertz) {
    Work& w = *work_;
    const double omega = 2 * kPi * hertz;
    const int outputNode = w.circuit.outputNode;
    StampNominal(w.components, outputNode, omega, w.models, w.y);
    w.y.index();
    const bool defined = w.response.factor(w.y);
    const Transfer nominal =
        defined ? ComputeTransfer(w.response.twoPort(), w.references) : Transfer{};
    auto row = w.rows.begin();
    for (const StampedComponent& component : w.components) {
        std::visit(
            [&]<class D>(const Decoded<D>& decoded) {
                const typename D::Fields& fields = decoded.fields;
                for (const auto& parameter : ParametersOf<D>()) {
                    const Field<D> field = parameter.second;
                    const double value = fields.*field;
                    // Half the change of the stamp from the value stepped down
                    // to the value stepped up.
                    const auto stampAt = [&](double changed, double half) {
                        typename D::Fields f = fields;
                        f.*field = changed;
                        const auto add = [&](int r, int c, Complex v) {
                            w.entries.emplace_back(r, c, half * v);
                        };
                        const NominalStamps s(add, outputNode, omega, w.models);
                        D::stamp(f, s);
                    };
                    const double up = value * (1 + kStep), down = value * (1 - kStep);
                    w.entries.clear();
                    stampAt(up, 0.5);
                    stampAt(down, -0.5);
                    row->gainDb = row->phaseDeg = 0;
                    if (value != 0 && nominal.defined) {
                        // d ln H / dx times x / 100: per 1 % of the value.
                        const Complex perPercent =
                            LogTransferChange(w.response.twoPort(), w.response.change(w.entries),
                                              w.references) *
                            (2 * value / (up - down) / 100);
                        row->gainDb = 20 / std::log(10.0) * perPercent.real();
                        row->phaseDeg = 180 / kPi * perPercent.imag();
                    }
                    ++row;
                }
            },
            component.decoded);
    }
    return w.rows;
}

std::vector<ValueSensitivity> ValueSensitivities(const Circuit& circuit, DeviceModels models,
                                                 double hertz) {
    return SensitivitySweep(circuit, models).at(hertz);
}

std::vector<std::vector<SpreadShare>> SpreadShares(const YieldResult& result) {
    std::vector<std::vector<SpreadShare>> byRange(static_cast<std::size_t>(result.rangeCount));
    const std::size_t components = result.drawn.size();
    if (result.draws.size() != static_cast<std::size_t>(result.passCount) * components)
        return byRange;
    for (int range = 0; range < result.rangeCount; ++range) {
        std::vector<double> margins;
        std::vector<int> passes;
        for (int pass = 0; pass < result.passCount; ++pass) {
            const double m = result.margin(pass, range).value;
            if (!std::isfinite(m)) continue;
            margins.push_back(m);
            passes.push_back(pass);
        }
        auto& shares = byRange[static_cast<std::size_t>(range)];
        for (std::size_t c = 0; c < components; ++c) {
            std::vector<double> values;
            values.reserve(passes.size());
            for (const int pass : passes)
                values.push_back(result.draws[static_cast<std::size_t>(pass) * components + c]);
            shares.push_back({static_cast<int>(c), Correlation2(values, margins)});
        }
        std::stable_sort(
            shares.begin(), shares.end(),
            [](const SpreadShare& a, const SpreadShare& b) { return a.share > b.share; });
    }
    return byRange;
}

} // namespace nodlux
