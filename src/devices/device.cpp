/*
 * Builds up a device's linear model branch by branch: flow adds to two rows with opposite signs,
 * so the terminal currents sum to zero, and conductance is the case whose offset cancels.
 */
#include "devices/device.h"

#include <utility>

namespace nodlux {

Linearization::Linearization(std::vector<int> deviceNodes)
    : nodes(std::move(deviceNodes)), current(nodes.size(), 0.0), constant(nodes.size(), 0.0),
      jacobian(nodes.size() * nodes.size(), 0.0) {}

void Linearization::flow(int p, int q, double value, std::initializer_list<Control> controls) {
    const std::size_t n = nodes.size();
    double offset = value;
    for (const Control& control : controls) {
        // What remains is the tangent's value at zero volts: 2 mA with g 0.04 S at 0.6 V leaves
        // 0.002 - 0.024 = -0.022 A.
        offset -= control.g * control.v;
        jacobian[p * n + control.a] += control.g;
        jacobian[p * n + control.b] -= control.g;
        jacobian[q * n + control.a] -= control.g;
        jacobian[q * n + control.b] += control.g;
    }
    current[p] += value;
    current[q] -= value;
    constant[p] += offset;
    constant[q] -= offset;
}

void Linearization::conductance(int p, int q, double g, std::span<const double> nodeVoltages) {
    if (g == 0) return;
    const double v = nodeVoltages[nodes[p]] - nodeVoltages[nodes[q]];
    flow(p, q, g * v, {{p, q, g, v}});
}

} // namespace nodlux
