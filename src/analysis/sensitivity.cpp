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
#include <numbers>
#include <tuple>
#include <utility>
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

// The inner nodes (3 to size) that entries of the matrix join to a port,
// in order. The others have no part in the two-port (nodes nothing is
// connected to, parts not joined to the ports), as in the reduction, where
// every product through them is zero.
std::vector<int> InnerNodesReached(const std::vector<Complex>& matrix, int size) {
    const auto stride = static_cast<std::size_t>(size) + 1;
    const auto joined = [&](int a, int b) {
        const auto at = [&](int r, int c) {
            return matrix[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c)];
        };
        return at(a, b) != Complex(0) || at(b, a) != Complex(0);
    };
    std::vector<bool> reached(stride, false);
    std::vector<int> work = {1, 2};
    reached[1] = reached[2] = true;
    while (!work.empty()) {
        const int from = work.back();
        work.pop_back();
        for (int to = 3; to <= size; ++to) {
            if (reached[static_cast<std::size_t>(to)] || !joined(from, to)) continue;
            reached[static_cast<std::size_t>(to)] = true;
            work.push_back(to);
        }
    }
    std::vector<int> nodes;
    for (int n = 3; n <= size; ++n)
        if (reached[static_cast<std::size_t>(n)]) nodes.push_back(n);
    return nodes;
}

// The nodal matrix of one point factored once, for how the two-port between
// nodes 1 and 2 moves with any small change of its entries: the two-port is
// S = Y_pp - Y_pi Y_ii^-1 Y_ip (ports p, inner nodes i), and a change dY
// moves it by dS_ab = left_a^T dY right_b, where right_b is the nodes'
// voltages with port b at 1 and the other at 0 (no current into an inner
// node) and left_a the same of the transposed matrix. One factorisation and
// four solves per point, in place of two reductions per value.
class PortResponse {
  public:
    // matrix: nodes 1 to size, row by row (size + 1 a row, index 0 unused).
    PortResponse(const std::vector<Complex>& matrix, int size);
    // False when the inner nodes' matrix is singular (no two-port).
    bool defined() const { return defined_; }
    const TwoPort& twoPort() const { return twoPort_; }
    // dS of the change: entries (row, column, value) of dY.
    TwoPort change(const std::vector<std::tuple<int, int, Complex>>& entries) const;

  private:
    Complex& lu(int row, int column) {
        return lu_[static_cast<std::size_t>(row) * static_cast<std::size_t>(inner_) +
                   static_cast<std::size_t>(column)];
    }
    bool factor();
    void index();
    std::vector<Complex> solve(std::vector<Complex> rhs, bool transposed);

    int size_, inner_ = 0;
    std::vector<int> nodes_;  // the inner nodes the ports reach
    std::vector<Complex> lu_; // of Y_ii, with row exchanges
    std::vector<int> order_;  // the row of Y_ii at each row of lu_
    // The columns of each row's entries off the diagonal, and the rows of
    // each column's, in order.
    std::vector<std::vector<int>> rows_, columns_;
    std::array<std::vector<Complex>, 2> left_, right_; // by port, nodes 0 to size
    TwoPort twoPort_;
    bool defined_ = false;
};

PortResponse::PortResponse(const std::vector<Complex>& matrix, int size)
    : size_(std::max(size, 2)) {
    const auto stride = static_cast<std::size_t>(size_) + 1;
    const auto y = [&](int r, int c) {
        return matrix[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c)];
    };
    nodes_ = InnerNodesReached(matrix, size_);
    inner_ = static_cast<int>(nodes_.size());
    const auto node = [&](int i) { return nodes_[static_cast<std::size_t>(i)]; };
    lu_.resize(nodes_.size() * nodes_.size());
    for (int r = 0; r < inner_; ++r)
        for (int c = 0; c < inner_; ++c) lu(r, c) = y(node(r), node(c));
    if (!factor()) return;
    index();
    for (int port = 0; port < 2; ++port) {
        std::vector<Complex> column(nodes_.size()), row(column);
        for (int i = 0; i < inner_; ++i) {
            column[static_cast<std::size_t>(i)] = -y(node(i), port + 1);
            row[static_cast<std::size_t>(i)] = -y(port + 1, node(i));
        }
        column = solve(std::move(column), false);
        row = solve(std::move(row), true);
        auto& r = right_[static_cast<std::size_t>(port)];
        auto& l = left_[static_cast<std::size_t>(port)];
        r.assign(stride, 0);
        l.assign(stride, 0);
        r[static_cast<std::size_t>(port) + 1] = l[static_cast<std::size_t>(port) + 1] = 1;
        for (int i = 0; i < inner_; ++i) {
            r[static_cast<std::size_t>(node(i))] = column[static_cast<std::size_t>(i)];
            l[static_cast<std::size_t>(node(i))] = row[static_cast<std::size_t>(i)];
        }
    }
    // S_ab = row a of Y times right_b.
    std::array<std::array<Complex, 2>, 2> s{};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 1; c <= size_; ++c)
                s[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] +=
                    y(a + 1, c) * right_[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)];
    const auto value = [](Complex v) { return ComplexValue{v.real(), v.imag()}; };
    twoPort_ = {value(s[0][0]), value(s[0][1]), value(s[1][0]), value(s[1][1])};
    defined_ = true;
}

// LU with partial pivoting, skipping the zeros of a sparse nodal matrix.
bool PortResponse::factor() {
    order_.resize(static_cast<std::size_t>(inner_));
    for (int i = 0; i < inner_; ++i) order_[static_cast<std::size_t>(i)] = i;
    std::vector<int> columns; // of the pivot row's entries right of the pivot
    for (int k = 0; k < inner_; ++k) {
        int pivot = k;
        for (int i = k + 1; i < inner_; ++i)
            if (std::norm(lu(i, k)) > std::norm(lu(pivot, k))) pivot = i;
        if (lu(pivot, k) == Complex(0) || !std::isfinite(std::norm(lu(pivot, k)))) return false;
        if (pivot != k) {
            for (int c = 0; c < inner_; ++c) std::swap(lu(k, c), lu(pivot, c));
            std::swap(order_[static_cast<std::size_t>(k)], order_[static_cast<std::size_t>(pivot)]);
        }
        columns.clear();
        for (int c = k + 1; c < inner_; ++c)
            if (lu(k, c) != Complex(0)) columns.push_back(c);
        for (int i = k + 1; i < inner_; ++i) {
            if (lu(i, k) == Complex(0)) continue;
            const Complex l = lu(i, k) / lu(k, k);
            lu(i, k) = l;
            for (const int c : columns) lu(i, c) -= l * lu(k, c);
        }
    }
    return true;
}

// The factors' entries off the diagonal, by row and by column, in order.
void PortResponse::index() {
    const auto n = static_cast<std::size_t>(inner_);
    rows_.assign(n, {});
    columns_.assign(n, {});
    for (int r = 0; r < inner_; ++r)
        for (int c = 0; c < inner_; ++c)
            if (r != c && lu(r, c) != Complex(0)) {
                rows_[static_cast<std::size_t>(r)].push_back(c);
                columns_[static_cast<std::size_t>(c)].push_back(r);
            }
}

// Y_ii z = rhs, or Y_ii^T z = rhs, from the factors (P Y_ii = L U), over
// their entries alone.
std::vector<Complex> PortResponse::solve(std::vector<Complex> rhs, bool transposed) {
    const int n = inner_;
    std::vector<Complex> z(static_cast<std::size_t>(n));
    const auto at = [](std::vector<Complex>& v, int i) -> Complex& {
        return v[static_cast<std::size_t>(i)];
    };
    const auto of = [](const std::vector<std::vector<int>>& lists, int i) -> const auto& {
        return lists[static_cast<std::size_t>(i)];
    };
    if (!transposed) {
        for (int i = 0; i < n; ++i) at(z, i) = at(rhs, order_[static_cast<std::size_t>(i)]);
        for (int i = 0; i < n; ++i)
            for (const int c : of(rows_, i)) {
                if (c >= i) break;
                at(z, i) -= lu(i, c) * at(z, c);
            }
        for (int i = n - 1; i >= 0; --i) {
            for (const int c : of(rows_, i))
                if (c > i) at(z, i) -= lu(i, c) * at(z, c);
            at(z, i) /= lu(i, i);
        }
        return z;
    }
    // U^T L^T P z = rhs: forward through U^T, back through L^T, then P^T.
    std::vector<Complex> u = std::move(rhs);
    for (int i = 0; i < n; ++i) {
        for (const int r : of(columns_, i)) {
            if (r >= i) break;
            at(u, i) -= lu(r, i) * at(u, r);
        }
        at(u, i) /= lu(i, i);
    }
    for (int i = n - 1; i >= 0; --i)
        for (const int r : of(columns_, i))
            if (r > i) at(u, i) -= lu(r, i) * at(u, r);
    for (int i = 0; i < n; ++i) at(z, order_[static_cast<std::size_t>(i)]) = at(u, i);
    return z;
}

TwoPort PortResponse::change(const std::vector<std::tuple<int, int, Complex>>& entries) const {
    std::array<std::array<Complex, 2>, 2> d{};
    if (!defined_) return {};
    for (const auto& [row, column, value] : entries)
        for (std::size_t a = 0; a < 2; ++a)
            for (std::size_t b = 0; b < 2; ++b)
                d[a][b] += left_[a][static_cast<std::size_t>(row)] * value *
                           right_[b][static_cast<std::size_t>(column)];
    const auto value = [](Complex v) { return ComplexValue{v.real(), v.imag()}; };
    return {value(d[0][0]), value(d[0][1]), value(d[1][0]), value(d[1][1])};
}

template <class D> using Field = double D::Fields::*;
template <class D> using Parameters = std::vector<std::pair<const char*, Field<D>>>;

// The values of each kind that a user chooses, by the label of its form.
template <class D> Parameters<D> ParametersOf() {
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

// The nodal matrix of the nominal circuit at omega, nodes 1 to size.
std::vector<Complex> NominalMatrix(const Circuit& circuit, double omega, DeviceModels models,
                                   int size) {
    const auto stride = static_cast<std::size_t>(size) + 1;
    std::vector<Complex> matrix(stride * stride);
    const auto add = [&](int row, int column, Complex v) {
        matrix[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column)] += v;
    };
    const NominalStamps s(add, circuit.outputNode, omega, models);
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        if (record.deleted() != 0) continue;
        WithStampOf(record.kind(),
                    [&]<class D>(std::type_identity<D>) { D::stamp(D::decode(record), s); });
    }
    return matrix;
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

std::vector<ValueSensitivity> ValueSensitivities(const Circuit& circuit, DeviceModels models,
                                                 double hertz) {
    const double omega = 2 * kPi * hertz;
    const ReferenceAdmittances references = ComputeReferenceAdmittances(circuit.references);
    const int size = std::max<int>(circuit.nodeCount, 2);
    const PortResponse response(NominalMatrix(circuit, omega, models, size), size);
    const Transfer nominal =
        response.defined() ? ComputeTransfer(response.twoPort(), references) : Transfer{};
    std::vector<std::tuple<int, int, Complex>> entries; // of a value's change
    std::vector<ValueSensitivity> rows;
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        if (record.deleted() != 0) continue;
        WithStampOf(record.kind(), [&]<class D>(std::type_identity<D>) {
            const typename D::Fields fields = D::decode(record);
            for (const auto& parameter : ParametersOf<D>()) {
                const char* const suffix = parameter.first;
                const Field<D> field = parameter.second;
                ValueSensitivity row;
                row.index = i;
                row.label = PrintableText(record.name());
                if (suffix[0] != '\0') row.label += std::string(" ") + suffix;
                const double value = fields.*field;
                // Half the change of the stamp from the value stepped down to
                // the value stepped up.
                const auto stampAt = [&](double changed, double half) {
                    typename D::Fields f = fields;
                    f.*field = changed;
                    const auto add = [&](int r, int c, Complex v) {
                        entries.emplace_back(r, c, half * v);
                    };
                    const NominalStamps s(add, circuit.outputNode, omega, models);
                    D::stamp(f, s);
                };
                const double up = value * (1 + kStep), down = value * (1 - kStep);
                entries.clear();
                stampAt(up, 0.5);
                stampAt(down, -0.5);
                if (value != 0 && nominal.defined) {
                    // d ln H / dx times x / 100: per 1 % of the value.
                    const Complex perPercent =
                        LogTransferChange(response.twoPort(), response.change(entries),
                                          references) *
                        (2 * value / (up - down) / 100);
                    row.gainDb = 20 / std::log(10.0) * perPercent.real();
                    row.phaseDeg = 180 / kPi * perPercent.imag();
                }
                rows.push_back(row);
            }
        });
    }
    return rows;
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
