#include "analysis/sensitivity.h"

#include "analysis/kind_stamps.h"
#include "analysis/quantities.h"
#include "analysis/solver.h"
#include "analysis/stamps.h"
#include "model/printable_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace nodlux {

namespace {

constexpr double kPi = std::numbers::pi;
// The relative step of the differences: its truncation error (step squared)
// and its rounding error (1e-16 over the step) both stay far below the four
// digits shown.
constexpr double kStep = 1e-5;

// The stamps of the nominal circuit into a dense matrix: no variation.
class NominalStamps {
  public:
    NominalStamps(AdmittanceMatrix& matrix, int outputNode, double omega, DeviceModels models)
        : matrix_(matrix), outputNode_(outputNode), omega_(omega), models_(models) {}
    double omega() const { return omega_; }
    DeviceModels models() const { return models_; }
    double discrete(double v, double) const { return v; }
    double continuous(double v, double) const { return v; }
    void conductance(double g, int a, int b) const { twoTerminal(g, a, b, false); }
    void susceptance(double b, int nodeA, int nodeB) const { twoTerminal(b, nodeA, nodeB, true); }
    void entry(int a, int b, double v) const { add(a, b, v, false); }
    void imaginaryEntry(int a, int b, double v) const { add(a, b, v, true); }

  private:
    void add(int a, int b, double v, bool imaginary) const {
        const int row = MapNode(a, outputNode_), column = MapNode(b, outputNode_);
        if (row == 0 || column == 0) return;
        (imaginary ? matrix_.im(row, column) : matrix_.re(row, column)) += v;
    }
    void twoTerminal(double v, int a, int b, bool imaginary) const {
        if (a == b) return;
        add(a, a, v, imaginary);
        add(b, b, v, imaginary);
        add(a, b, -v, imaginary);
        add(b, a, -v, imaginary);
    }
    AdmittanceMatrix& matrix_;
    int outputNode_;
    double omega_;
    DeviceModels models_;
};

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

// The transfer at omega with one record's fields stamped as changed (index
// 0: none changed).
template <class Changed>
Transfer TransferWith(const Circuit& circuit, double omega, DeviceModels models,
                      const ReferenceAdmittances& references, AdmittanceMatrix& matrix,
                      int changedIndex, const Changed& stampChanged) {
    matrix.clear();
    NominalStamps s(matrix, circuit.outputNode, omega, models);
    for (int i = 1; i <= circuit.componentCount; ++i) {
        const ComponentRecord& record = circuit.entry(i);
        if (record.deleted() != 0) continue;
        if (i == changedIndex) {
            stampChanged(s);
            continue;
        }
        WithStampOf(record.kind(),
                    [&]<class D>(std::type_identity<D>) { D::stamp(D::decode(record), s); });
    }
    return ComputeTransfer(ReduceToTwoPort(matrix, circuit.nodeCount), references);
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
    AdmittanceMatrix matrix;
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
                const auto transferAt = [&](double changed) {
                    typename D::Fields f = fields;
                    f.*field = changed;
                    return TransferWith(circuit, omega, models, references, matrix, i,
                                        [&](NominalStamps& s) { D::stamp(f, s); });
                };
                const double up = value * (1 + kStep), down = value * (1 - kStep);
                const Transfer a = transferAt(up), b = transferAt(down);
                if (value != 0 && a.defined && b.defined && a.magnitude > 0 && b.magnitude > 0) {
                    // d/dx times x / 100: per 1 % of the value.
                    const double scale = value / (up - down) / 100;
                    row.gainDb = 20 * std::log10(a.magnitude / b.magnitude) * scale;
                    // The angle of a / b, free of the wrap at 180 degrees.
                    const double re = a.x * b.x + a.y * b.y, im = a.y * b.x - a.x * b.y;
                    row.phaseDeg = std::atan2(im, re) * 180 / kPi * scale;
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
