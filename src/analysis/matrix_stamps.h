#pragma once
// The stamp operations that the dense stamps (stamps.cpp) and the lane
// stamps (lane_stamps.cpp) share: a stamp's writes into one matrix at one
// point. Included by those two files only; the operations keep internal
// linkage, so that each file inlines its own copies as before.
#include "analysis/stamps.h"

namespace nodlux {

namespace {

template <class M> void Mark(const StampTargetOf<M>& target, int row, int column) {
    if (target.written) target.written->insert(row, column);
}

enum class Plane { Real, Imag };

template <Plane plane, class M> double& At(M& m, int row, int column) {
    if constexpr (plane == Plane::Real)
        return m.re(row, column);
    else
        return m.im(row, column);
}

// Adds v to the two diagonal entries and subtracts it from the two
// off-diagonal ones of the mapped nodes.
template <Plane plane, class M>
void StampTwoTerminal(const StampTargetOf<M>& target, double v, int a, int b) {
    const int p = MapNode(a, target.outputNode);
    const int q = MapNode(b, target.outputNode);
    if (p == q) return;
    M& m = target.matrix;
    if (p != 0) {
        At<plane>(m, p, p) += v;
        Mark(target, p, p);
    }
    if (q != 0) {
        At<plane>(m, q, q) += v;
        Mark(target, q, q);
    }
    if (p != 0 && q != 0) {
        At<plane>(m, p, q) -= v;
        At<plane>(m, q, p) -= v;
        Mark(target, p, q);
        Mark(target, q, p);
    }
}

// Adds v at [a][b] of the plane, the nodes mapped; nothing in the row or
// column of node 0.
template <Plane plane = Plane::Real, class M>
[[gnu::always_inline]] inline void AddEntry(const StampTargetOf<M>& target, int a, int b,
                                            double v) {
    const int row = MapNode(a, target.outputNode), column = MapNode(b, target.outputNode);
    if (row == 0 || column == 0) return;
    At<plane>(target.matrix, row, column) += v;
    Mark(target, row, column);
}

// The stamps at one point into one matrix: an AdmittanceMatrix, or one lane
// of a SparseSolver.
template <class M> class MatrixStamps {
  public:
    MatrixStamps(const StampTargetOf<M>& target, double omega, const Variation& variation,
                 DeviceModels models = DeviceModels::Stored)
        : target_(target), omega_(omega), variation_(variation), models_(models) {}

    double omega() const { return omega_; }
    DeviceModels models() const { return models_; }
    double discrete(double v, double tol) const { return PerturbDiscrete(v, tol, variation_); }
    double continuous(double v, double tol) const { return PerturbContinuous(v, tol, variation_); }
    void conductance(double g, int a, int b) const {
        StampTwoTerminal<Plane::Real>(target_, g, a, b);
    }
    void susceptance(double b, int nodeA, int nodeB) const {
        StampTwoTerminal<Plane::Imag>(target_, b, nodeA, nodeB);
    }
    void entry(int a, int b, double v) const { AddEntry(target_, a, b, v); }
    void imaginaryEntry(int a, int b, double v) const { AddEntry<Plane::Imag>(target_, a, b, v); }

  private:
    StampTargetOf<M> target_;
    double omega_;
    Variation variation_;
    DeviceModels models_;
};

// A matrix that keeps no values: for where stamps write, without the memory
// of a whole matrix.
struct DiscardingMatrix {
    double sink = 0;
    double& re(int, int) { return sink; }
    double& im(int, int) { return sink; }
};

} // namespace

} // namespace nodlux
