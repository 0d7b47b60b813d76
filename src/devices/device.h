#pragma once
// The face every device model shows the Newton iteration and the small-signal
// builder: its model card's parameter table, its DC evaluation (terminal
// currents and their derivatives at given node voltages, with junction-voltage
// limiting against the previous iterate) and its report at an operating point.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodlux {

// One row of a model card's parameter table.
struct ParameterEntry {
    std::string_view name;
    double defaultValue;
    std::string_view unit;
};

// What the Newton iteration passes every evaluation.
struct EvaluationContext {
    double gmin = 1e-12;         // conductance across every junction, as SPICE adds
    double temperature = 300.15; // kelvin
};

// How a current through a device depends on one branch voltage: g is its
// derivative by V(a) - V(b), v the value of V(a) - V(b) it was evaluated at
// (after limiting). a and b index Linearization::nodes.
struct Control {
    int a = 0, b = 0;
    double g = 0;
    double v = 0;
};

// A device linearised where it was evaluated: the current from nodes[i] into
// the device is approximately constant[i] + sum over j of
// jacobian[i * n + j] * V(nodes[j]); current[i] is its value at the evaluation.
struct Linearization {
    std::vector<int> nodes;
    std::vector<double> current;
    std::vector<double> constant;
    std::vector<double> jacobian;
    bool limited = false; // a junction voltage was limited: not converged yet

    explicit Linearization(std::vector<int> deviceNodes);
    // A current flowing from nodes[p] through the device to nodes[q].
    void flow(int p, int q, double value, std::initializer_list<Control> controls);
    // A linear conductance between nodes[p] and nodes[q] at the given voltages.
    void conductance(int p, int q, double g, std::span<const double> nodeVoltages);
};

enum class LinearKind {
    Conductance,      // siemens between a and b
    Transconductance, // siemens: value * V(controlA, controlB) flows from a through it to b
    Resistance,       // ohms between a and b
    Capacitance,      // farads between a and b
    Transcapacitance, // farads: value * d/dt V(controlA, controlB) flows from a through it to b
};

// One element of a device's small-signal equivalent, named after the device.
struct LinearElement {
    std::string name;
    LinearKind kind = LinearKind::Conductance;
    int a = 0, b = 0;
    int controlA = 0, controlB = 0;
    double value = 0;
};

struct NamedValue {
    std::string name; // as ngspice names it (gm, gpi, cgs, ...)
    double value = 0;
    std::string unit;
};

// A device at an operating point.
struct DeviceReport {
    std::string name;
    std::vector<NamedValue> currents;   // terminal currents, into the device
    std::vector<NamedValue> voltages;   // its junction and terminal voltages
    std::string region;                 // forward active, saturation, cut-off, ...
    std::vector<NamedValue> parameters; // small-signal parameters
    std::vector<LinearElement> equivalent;
};

class Device {
  public:
    virtual ~Device() = default;
    virtual const std::string& name() const = 0;
    // The limiting memory for the first iteration (SPICE's initial junction voltages).
    virtual std::vector<double> initialState() const = 0;
    // Evaluates at the node voltages; state holds the previous iterate's junction
    // voltages and receives this one's.
    virtual Linearization evaluate(std::span<const double> nodeVoltages, std::vector<double>& state,
                                   const EvaluationContext& context) const = 0;
    // Pairs of nodes joined by a DC path through the device (at least gmin).
    virtual std::vector<std::pair<int, int>> dcPaths() const = 0;
    // The device at a converged operating point.
    virtual DeviceReport report(std::span<const double> nodeVoltages,
                                const EvaluationContext& context) const = 0;
};

} // namespace nodlux
