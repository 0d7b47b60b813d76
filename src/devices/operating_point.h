#pragma once
// The DC operating point: Newton-Raphson on the nodal equations (modified
// nodal analysis for voltage sources, inductors and controlled voltage
// sources) with the devices' junction-voltage limiting, gmin stepping and
// then source stepping when plain Newton fails. Returns the node voltages,
// the source currents and each device at the point, or the reason no point
// was found.
#include "devices/dc_circuit.h"
#include "devices/device.h"

#include <optional>
#include <string>
#include <vector>

namespace nodlux {

struct OperatingPointOptions {
    double reltol = 1e-6;       // tighter than SPICE's 1e-3, so that the point is exact to print
    double vntol = 1e-9;        // volts
    double abstol = 1e-12;      // amperes
    double gmin = 1e-12;        // siemens across every junction
    int newtonIterations = 100; // plain Newton
    int stepIterations = 50;    // each step of the stepping
    bool gminStepping = true;
    bool sourceStepping = true;
};

enum class SolutionMethod { Newton, GminStepping, SourceStepping };

struct SourceCurrent {
    std::string name;
    double current = 0; // from the + node through the source to the - node, as SPICE's branch
};

// Model or instance parameters a device read but does not model.
struct ParameterWarning {
    std::string device;
    std::vector<std::string> names;
};

struct OperatingPoint {
    std::vector<double> voltages;       // by node number, the devices' internal nodes last; [0] = 0
    std::vector<std::string> nodeNames; // by node number, internal nodes as "Q1#base"
    // Voltage sources, inductors and controlled voltage sources, in circuit order.
    std::vector<SourceCurrent> sourceCurrents;
    std::vector<DeviceReport> devices; // in circuit order
    std::vector<ParameterWarning> warnings;
    SolutionMethod method = SolutionMethod::Newton;
    int iterations = 0; // Newton iterations in all
};

struct OperatingPointResult {
    std::optional<OperatingPoint> point;
    std::string failure; // why there is none: what, where, and what to try
    std::vector<ParameterWarning> warnings;
};

OperatingPointResult SolveOperatingPoint(const DcCircuit& circuit,
                                         const OperatingPointOptions& options = {});

} // namespace nodlux
