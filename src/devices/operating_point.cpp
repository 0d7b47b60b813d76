/*
 * Solves for a circuit's DC operating point by Newton-Raphson on the nodal equations, extended
 * with one current unknown for each voltage-defined element. SolveOperatingPoint first checks the
 * element list, then builds the nonlinear devices, which may add internal nodes, then checks the
 * circuit's shape; only after that is a DcSystem made and iterated on. Plain Newton is tried
 * first, then shunt stepping, then source stepping, and an Iterate carries the unknowns and the
 * devices' limiting memory from one solve to the next. Unknown k is the voltage of node k + 1 as
 * long as k is below nodeCount - 1, and the branch currents follow in element order.
 */
#include "devices/operating_point.h"

#include "devices/dense_lu.h"
#include "devices/device_build.h"
#include "devices/junction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <utility>

namespace nodlux {
namespace {

// Four significant digits, so 0.00123456 becomes "0.001235"; no double needs more than the 32
// characters in this form.
std::string Format(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Groups of nodes joined by some path, for the checks of the circuit's shape.
class NodeGroups {
  public:
    // Each node starts as its own root, a root being a node that is its own parent.
    explicit NodeGroups(int n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    int find(int node) {
        while (parent_[node] != node) node = parent_[node] = parent_[parent_[node]];
        return node;
    }
    // False when the two were joined already.
    bool join(int a, int b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        // The smaller root wins, so the group that holds ground keeps 0 as its root.
        parent_[std::max(a, b)] = std::min(a, b);
        return true;
    }

  private:
    std::vector<int> parent_;
};

// The elements with a current of their own among the unknowns.
bool HasBranch(DcElementKind kind) {
    // The constructor of DcSystem numbers branches by this test, while loadLinear counts them in
    // its switch. The two must name the same kinds, or currents land in the wrong rows.
    return kind == DcElementKind::VoltageSource || kind == DcElementKind::Inductor ||
           kind == DcElementKind::Vcvs || kind == DcElementKind::Ccvs;
}

bool ReadsCurrent(DcElementKind kind) {
    return kind == DcElementKind::Cccs || kind == DcElementKind::Ccvs;
}

// The state of the iteration that stepping saves and restores.
struct Iterate {
    std::vector<double> x;                   // the unknowns: nodes 1.., then branches
    std::vector<std::vector<double>> states; // each device's limiting memory
};

// What one call of newton reports. The unknowns here are indices into x, with -1 for none.
// worstUnknown can be -1 without convergence, when the last step was small everywhere but limiting
// or the current check still held the result back.
struct NewtonOutcome {
    bool converged = false;
    int iterations = 0;
    int singularUnknown = -1;
    int worstUnknown = -1; // where the last step was farthest from converged
    double worstChange = 0;
};

// The equations of one circuit. It owns the devices but only refers to the circuit and the
// options, so both must outlive it. Nothing in it changes while solving: what moves is in the
// caller's Iterate.
class DcSystem {
  public:
    DcSystem(const DcCircuit& circuit, const OperatingPointOptions& options,
             std::vector<std::unique_ptr<Device>> devices, int nodeCount,
             std::vector<std::string> nodeNames, std::vector<bool> used)
        : circuit_(circuit), options_(options), devices_(std::move(devices)), nodeCount_(nodeCount),
          nodeNames_(std::move(nodeNames)), used_(std::move(used)) {
        std::map<std::string, int, std::less<>> branchOf;
        for (std::size_t i = 0; i < circuit.elements.size(); ++i) {
            const DcElement& element = circuit.elements[i];
            if (!HasBranch(element.kind)) continue;
            // The index is taken before the push, so it is this element's own unknown. With 3
            // nodes counting ground and no branches yet, it is 2, right after the two node
            // voltages. If a name occurs twice, the first element keeps it.
            branchOf.try_emplace(element.name, nodeCount_ - 1 + static_cast<int>(branches_.size()));
            branches_.push_back(i);
        }
        // The unknown each current-controlled source reads (MisfitElement checked the names).
        for (const DcElement& element : circuit.elements)
            controls_.push_back(ReadsCurrent(element.kind) ? branchOf.at(element.control) : -1);
    }

    int unknowns() const { return nodeCount_ - 1 + static_cast<int>(branches_.size()); }
    int nodeUnknowns() const { return nodeCount_ - 1; }
    const std::vector<std::size_t>& branches() const { return branches_; }
    const std::vector<std::unique_ptr<Device>>& devices() const { return devices_; }
    const std::vector<std::string>& nodeNames() const { return nodeNames_; }

    // Everything at 0 V and 0 A, with each device's own starting memory. states runs parallel to
    // devices_, and assemble relies on that.
    Iterate start() const {
        Iterate iterate;
        iterate.x.assign(unknowns(), 0.0);
        for (const auto& device : devices_) iterate.states.push_back(device->initialState());
        return iterate;
    }

    // Node voltages by node number from the unknowns.
    std::vector<double> voltages(const std::vector<double>& x) const {
        std::vector<double> v(nodeCount_, 0.0);
        // Shifts by one, as ground is node 0 and has no unknown; v[0] stays 0.
        std::copy(x.begin(), x.begin() + (nodeCount_ - 1), v.begin() + 1);
        return v;
    }

    // With 3 nodes, unknowns 0 and 1 are the voltages of nodes 1 and 2, and unknown 2 is the
    // current of the first branch element.
    std::string unknownName(int unknown) const {
        if (unknown < nodeCount_ - 1) return "V(" + nodeNames_[unknown + 1] + ")";
        return "I(" + circuit_.elements[branches_[unknown - (nodeCount_ - 1)]].name + ")";
    }

    NewtonOutcome newton(Iterate& iterate, double gshunt, double sourceFactor,
                         int iterationLimit) const;

  private:
    // Loads the linear elements' equations and the shunt on every node.
    void loadLinear(DenseSystem& system, double gshunt, double sourceFactor) const;
    // Loads the linearised equations at x; the devices' linearisations for the
    // convergence test.
    DenseSystem assemble(const std::vector<double>& x, std::vector<std::vector<double>>& states,
                         double gshunt, double sourceFactor,
                         std::vector<Linearization>& linearizations, bool& limited) const;

    const DcCircuit& circuit_;
    const OperatingPointOptions& options_;
    std::vector<std::unique_ptr<Device>> devices_;
    int nodeCount_;
    std::vector<std::string> nodeNames_;
    std::vector<bool> used_;            // nodes some element touches; the others are held at 0 V
    // In element order, the same order in which loadLinear hands out branch rows.
    std::vector<std::size_t> branches_; // element indices of the elements with a branch
    std::vector<int> controls_;         // by element: the unknown a CCCS or CCVS reads, else -1
};

// Writes into the equations by node number, ground (0) left out, and by
// branch unknown.
class Stamps {
  public:
    explicit Stamps(DenseSystem& system) : system_(system) {}
    void add(int row, int column, double value) {
        if (row > 0 && column > 0) system_.at(row - 1, column - 1) += value;
    }
    void inject(int row, double value) { // current into the node
        if (row > 0) system_.rhs[row - 1] += value;
    }
    // Between node 1 and ground, 2 mS leaves just one entry, +2 mS on node 1's diagonal, because
    // the entries with ground are dropped.
    void conductance(int a, int b, double g) {
        add(a, a, g);
        add(b, b, g);
        add(a, b, -g);
        add(b, a, -g);
    }
    // The branch current of the unknown column, leaving a and entering b.
    void branchCurrent(int a, int b, int column, double scale) {
        if (a > 0) system_.at(a - 1, column) += scale;
        if (b > 0) system_.at(b - 1, column) -= scale;
    }
    // V(a) - V(b) in the branch's row.
    void branchVoltage(int row, int a, int b, double scale) {
        if (a > 0) system_.at(row, a - 1) += scale;
        if (b > 0) system_.at(row, b - 1) -= scale;
    }
    void at(int row, int column, double value) { system_.at(row, column) += value; }
    // Sets rather than adds, which is enough since a branch row belongs to a single element.
    void rhs(int row, double value) { system_.rhs[row] = value; }

  private:
    DenseSystem& system_;
};

void DcSystem::loadLinear(DenseSystem& system, double gshunt, double sourceFactor) const {
    Stamps stamps(system);
    // A node nothing touches would leave an empty row and a singular matrix; the 1 on its diagonal
    // gives the equation V = 0 instead. Used nodes get the shunt, which is 0 outside shunt
    // stepping.
    for (int node = 1; node < nodeCount_; ++node)
        stamps.add(node, node, used_[node] ? gshunt : 1.0);
    // Has to advance once for each branch element, in element order, to agree with the indices
    // given out by the constructor.
    int branch = nodeCount_ - 1;
    for (std::size_t e = 0; e < circuit_.elements.size(); ++e) {
        const DcElement& element = circuit_.elements[e];
        const std::vector<int>& n = element.nodes;
        switch (element.kind) {
        case DcElementKind::Resistor:
            // ShapeProblem has already turned away a zero resistance, so this does not divide by
            // zero.
            stamps.conductance(n[0], n[1], 1 / element.value);
            break;
        case DcElementKind::CurrentSource:
            // A positive value flows through the source from n[0] to n[1], so it is drawn from the
            // first node and delivered to the second. Only independent sources are scaled by
            // sourceFactor; controlled ones follow their inputs by themselves.
            stamps.inject(n[0], -sourceFactor * element.value);
            stamps.inject(n[1], sourceFactor * element.value);
            break;
        case DcElementKind::Vccs:
            // The current value * (V(n[2]) - V(n[3])) leaves n[0] and enters n[1]. It depends on
            // unknowns, so it goes into the matrix and not the right side.
            stamps.add(n[0], n[2], element.value);
            stamps.add(n[0], n[3], -element.value);
            stamps.add(n[1], n[2], -element.value);
            stamps.add(n[1], n[3], element.value);
            break;
        case DcElementKind::Cccs:
            // Puts the gain in the column of the controlling element's current, so no unknown of
            // its own is needed.
            stamps.branchCurrent(n[0], n[1], controls_[e], element.value);
            break;
        case DcElementKind::VoltageSource:
        case DcElementKind::Inductor:
        case DcElementKind::Vcvs:
        case DcElementKind::Ccvs:
            // The column brings the branch's current into the two nodes' sums, and the row fixes
            // the voltage across it. An inductor adds nothing further, which makes it a 0 V
            // source, that is, a short circuit at DC.
            stamps.branchCurrent(n[0], n[1], branch, 1);
            stamps.branchVoltage(branch, n[0], n[1], 1);
            if (element.kind == DcElementKind::VoltageSource)
                stamps.rhs(branch, sourceFactor * element.value);
            // The row becomes V(n[0]) - V(n[1]) - gain * (V(n[2]) - V(n[3])) = 0; the gain is
            // negated because the controlling voltage moves to the left side. The Ccvs below does
            // the same with a current.
            if (element.kind == DcElementKind::Vcvs)
                stamps.branchVoltage(branch, n[2], n[3], -element.value);
            if (element.kind == DcElementKind::Ccvs)
                stamps.at(branch, controls_[e], -element.value);
            ++branch;
            break;
        default:
            break; // capacitors are open; devices in assemble
        }
    }
}

DenseSystem DcSystem::assemble(const std::vector<double>& x,
                               std::vector<std::vector<double>>& states, double gshunt,
                               double sourceFactor, std::vector<Linearization>& linearizations,
                               bool& limited) const {
    // A new system for each pass, since the stamps add to what is there.
    DenseSystem system(unknowns());
    loadLinear(system, gshunt, sourceFactor);
    Stamps stamps(system);
    const std::vector<double> v = voltages(x);
    // This gmin goes to the devices at every evaluation, whereas gshunt joins the nodes to ground
    // and varies only during stepping.
    const EvaluationContext context{options_.gmin};
    linearizations.clear();
    limited = false;
    for (std::size_t d = 0; d < devices_.size(); ++d) {
        // Hands over the device's limiting memory along with the voltages. A device that limited
        // itself was linearised somewhere other than at v, so newton must not accept that pass.
        Linearization lin = devices_[d]->evaluate(v, states[d], context);
        limited = limited || lin.limited;
        const std::size_t size = lin.nodes.size();
        for (std::size_t i = 0; i < size; ++i) {
            // A device's currents are modelled as constant + jacobian * v, counted as leaving the
            // nodes, so the constant changes sign on its way to the right side. With 2 mA at 0.7 V
            // and a slope of 1 mS, the constant is 2 - 0.7 = 1.3 mA and -1.3 mA is injected.
            stamps.inject(lin.nodes[i], -lin.constant[i]);
            for (std::size_t j = 0; j < size; ++j)
                stamps.add(lin.nodes[i], lin.nodes[j], lin.jacobian[i * size + j]);
        }
        linearizations.push_back(std::move(lin));
    }
    return system;
}

// Each pass linearises at the present voltages, tests whether the previous step was good enough,
// and if not solves for the next voltages. Convergence takes three things together: a small step,
// no limiting in any device, and device currents that match their prediction. The iterate is
// changed in place even on failure, so callers that want to retry must keep a copy.
NewtonOutcome DcSystem::newton(Iterate& iterate, double gshunt, double sourceFactor,
                               int iterationLimit) const {
    NewtonOutcome outcome;
    std::vector<Linearization> previous, current;
    bool stepSmall = false;
    // The extra pass at the limit only tests the last solution: a limit of 100 allows 100 solves
    // and 101 assemblies. A linear circuit with nonzero voltages typically takes two solves, the
    // second merely showing that nothing moves any more.
    for (int iteration = 0; iteration <= iterationLimit; ++iteration) {
        bool limited = false;
        DenseSystem system =
            assemble(iterate.x, iterate.states, gshunt, sourceFactor, current, limited);
        if (stepSmall && !limited) {
            // The devices' currents must agree with what their previous
            // linearisations predicted at these voltages, relative to the
            // device's largest current (an internal node's net current is nil).
            const std::vector<double> v = voltages(iterate.x);
            bool agree = true;
            for (std::size_t d = 0; d < current.size() && agree; ++d) {
                const Linearization& before = previous[d];
                const std::size_t size = before.nodes.size();
                double largest = 0;
                for (const double value : current[d].current)
                    largest = std::max(largest, std::fabs(value));
                // With a reltol of 1e-3, a device whose largest current is 1 mA may be off by
                // about 1 uA at each of its nodes. abstol keeps the test passable when the device
                // is off and all its currents are near zero.
                const double tolerance = options_.reltol * largest + options_.abstol;
                for (std::size_t i = 0; i < size && agree; ++i) {
                    // previous holds the linearisations that produced the present x, so this is
                    // the current the solver counted on, to be compared with the one the device
                    // really draws there.
                    double predicted = before.constant[i];
                    for (std::size_t j = 0; j < size; ++j)
                        predicted += before.jacobian[i * size + j] * v[before.nodes[j]];
                    agree = std::fabs(current[d].current[i] - predicted) <= tolerance;
                }
            }
            if (agree) {
                outcome.converged = true;
                return outcome;
            }
        }
        if (iteration == iterationLimit) break;
        DenseSolution solution = SolveDense(system);
        ++outcome.iterations;
        // Returns before x is overwritten. The column is an unknown's index, which NoConvergence
        // turns into a name.
        if (solution.singularColumn >= 0) {
            outcome.singularUnknown = solution.singularColumn;
            return outcome;
        }
        // The unknown that changed most, nodes before branches: a node that
        // has not settled says more than the current its change drives.
        stepSmall = true;
        outcome.worstChange = 0;
        outcome.worstUnknown = -1;
        double worstSize = 0;
        bool worstIsNode = false;
        const int nodeUnknowns = nodeCount_ - 1;
        for (int k = 0; k < unknowns(); ++k) {
            const double change = std::fabs(solution.x[k] - iterate.x[k]);
            const bool node = k < nodeUnknowns;
            // Relative to the larger of the old and new values. With a reltol of 1e-3, a node
            // going from 4.998 V to 5 V changes by 2 mV against an allowance of about 5 mV and
            // counts as settled. The absolute part lets unknowns near zero settle.
            const double tolerance =
                options_.reltol * std::max(std::fabs(solution.x[k]), std::fabs(iterate.x[k])) +
                (node ? options_.vntol : options_.abstol);
            if (change <= tolerance) continue;
            stepSmall = false;
            // Nodes come first in x, so once one unsettled node is found, branches can no longer
            // replace it; among unknowns of the same sort the larger change wins.
            if ((node && !worstIsNode) || (node == worstIsNode && change > worstSize)) {
                worstSize = change;
                worstIsNode = node;
                outcome.worstUnknown = k;
                outcome.worstChange = solution.x[k] - iterate.x[k];
            }
        }
        iterate.x = std::move(solution.x);
        // Keeps the linearisations just solved with for the next pass's current check; assemble
        // clears the other vector before filling it.
        std::swap(previous, current);
    }
    return outcome;
}

// Lowers a shunt conductance on every node from large to none, each step
// starting from the last; a failed step is retried with a smaller factor.
bool GminStepping(const DcSystem& system, Iterate& iterate, const OperatingPointOptions& options,
                  int& iterations, NewtonOutcome& last, double& reached) {
    // Counting from a factor of 10, successes go 1e-2, 1e-3, 1e-4 and so on. Once the next value
    // would fall below options.gmin it becomes exactly 0, and only convergence there counts as
    // success, so the result never includes a shunt.
    double gshunt = 1e-2;
    double factor = 10;
    double lastGood = 0;
    Iterate good = iterate;
    bool anyGood = false;
    for (int steps = 0; steps < 1000; ++steps) {
        last = system.newton(iterate, gshunt, 1.0, options.stepIterations);
        iterations += last.iterations;
        if (last.converged) {
            good = iterate;
            anyGood = true;
            lastGood = gshunt;
            if (gshunt == 0) return true;
            // After a failure the factor grows back by the power 1.5, capped at 10: 1.78 becomes
            // 2.37, then 3.65.
            factor = std::min(factor * std::sqrt(factor), 10.0);
            gshunt = gshunt / factor < options.gmin ? 0 : gshunt / factor;
        } else {
            if (!anyGood) {
                reached = gshunt;
                return false; // not even the largest shunt converges
            }
            // The fourth root cuts the stride sharply. If 1e-3 converged and 1e-4 failed, the
            // factor drops from 10 to 1.78 and the next try is 5.6e-4. Eight failures in a row
            // from 10 bring it below 1.00005 and end the search.
            factor = std::sqrt(std::sqrt(factor));
            if (factor < 1.00005) break;
            // Restores the voltages and the limiting memory together; a failed run leaves both in
            // a state that does not belong to any solution.
            iterate = good;
            gshunt = lastGood / factor;
        }
    }
    reached = lastGood;
    return false;
}

// Raises every source from zero to its value, each step starting from the last.
bool SourceStepping(const DcSystem& system, Iterate& iterate, const OperatingPointOptions& options,
                    int& iterations, NewtonOutcome& last, double& reached) {
    double level = 0;
    double step = 0.1;
    // The circuit with its independent sources at zero has to converge first, as it is the
    // starting point for all later steps. The shunt is 0 throughout.
    last = system.newton(iterate, 0, 0, options.stepIterations);
    iterations += last.iterations;
    reached = 0;
    if (!last.converged) return false;
    Iterate good = iterate;
    while (level < 1) {
        // The cap makes the last solve run at exactly the full sources. If nothing fails, the
        // levels are 0.1, 0.25, 0.475, 0.8125 and 1.
        const double next = std::min(1.0, level + step);
        last = system.newton(iterate, 0, next, options.stepIterations);
        iterations += last.iterations;
        if (last.converged) {
            level = next;
            good = iterate;
            step *= 1.5;
        } else {
            iterate = good;
            // A failure at 0.475 goes back to the solution at 0.25 and tries 0.30625 next, a
            // quarter of the 0.225 step. Below 1e-7 of the sources the search gives up.
            step /= 4;
            if (step < 1e-7) break;
        }
    }
    reached = level;
    return level >= 1;
}

// Finds circuits whose equations have no unique solution before any are set up, so that the
// message can name an element or a node. Returns an empty string if there is nothing to report. It
// keeps two groupings: sources for branches that fix a voltage, paths for whatever conducts at DC.
std::string ShapeProblem(const DcCircuit& circuit,
                         const std::vector<std::unique_ptr<Device>>& devices,
                         const std::vector<std::string>& nodeNames, const std::vector<bool>& used) {
    const int nodeCount = static_cast<int>(used.size());
    NodeGroups sources(nodeCount);
    NodeGroups paths(nodeCount);
    for (const DcElement& element : circuit.elements) {
        const std::vector<int>& n = element.nodes;
        switch (element.kind) {
        case DcElementKind::VoltageSource:
        case DcElementKind::Inductor:
        case DcElementKind::Vcvs:
        case DcElementKind::Ccvs:
            // Two nodes already joined through voltage-fixing branches have their voltage
            // difference settled, so another such branch would contradict or repeat it. With V1
            // and then L1 both across nodes 1 and 0, L1 is the one reported. An element with both
            // ends on one node is caught too.
            if (!sources.join(n[0], n[1]))
                return element.name +
                       " closes a loop of voltage sources and inductors, which has no DC "
                       "solution; break the loop or add a series resistance";
            paths.join(n[0], n[1]);
            break;
        case DcElementKind::Resistor:
            if (element.value == 0)
                return element.name + " has zero resistance; use a voltage source of 0 V";
            paths.join(n[0], n[1]);
            break;
        // Capacitors and current sources, controlled ones included, join nothing: they do not tie
        // a node's voltage to another's. Devices are handled below through their own dcPaths.
        default:
            break;
        }
    }
    for (const auto& device : devices)
        for (const auto& [a, b] : device->dcPaths()) paths.join(a, b);
    for (int node = 1; node < nodeCount; ++node)
        if (used[node] && paths.find(node) != paths.find(0))
            return "node " + nodeNames[node] +
                   " has no DC path to ground (only capacitors, current sources or gates reach "
                   "it); add a resistance to ground";
    return {};
}

// The nodes an element has at least.
std::size_t Pins(DcElementKind kind) {
    switch (kind) {
    case DcElementKind::Vccs:
    case DcElementKind::Vcvs:
        return 4;
    case DcElementKind::Bjt:
    case DcElementKind::Mosfet:
    case DcElementKind::Jfet:
        return 3;
    default:
        return 2;
    }
}

// The first element whose nodes do not fit the circuit, or that reads the
// current of an element with none, or none.
std::string MisfitElement(const DcCircuit& circuit) {
    std::set<std::string, std::less<>> branches;
    for (const DcElement& element : circuit.elements)
        if (HasBranch(element.kind)) branches.insert(element.name);
    for (const DcElement& element : circuit.elements) {
        if (ReadsCurrent(element.kind) && !branches.contains(element.control))
            return element.name + ": it reads the current of " + element.control +
                   ", which is no voltage source, inductor or controlled voltage source of the "
                   "circuit";
        bool fits = element.nodes.size() >= Pins(element.kind);
        // Ground is 0 and allowed; with a nodeCount of 4 the valid numbers are 0 to 3.
        for (const int node : element.nodes) fits = fits && node >= 0 && node < circuit.nodeCount;
        if (!fits) return element.name + ": its nodes do not fit the circuit";
    }
    return {};
}

struct BuiltDevices {
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<ParameterWarning> warnings;
    std::string failure; // the first device that cannot be built
};
// Stops at the first device that cannot be built, but keeps the warnings gathered so far,
// including those of the failing element. Devices come out in element order, and the report keeps
// that order.
BuiltDevices BuildDevices(const DcCircuit& circuit, double kelvin, InternalNodes& internal) {
    BuiltDevices built;
    for (const DcElement& element : circuit.elements) {
        const DcElementKind kind = element.kind;
        if (kind != DcElementKind::Diode && kind != DcElementKind::Bjt &&
            kind != DcElementKind::Mosfet && kind != DcElementKind::Jfet)
            continue;
        DeviceBuild build = BuildDevice(element, kelvin, internal);
        if (!build.unknownParameters.empty())
            built.warnings.push_back({element.name, build.unknownParameters});
        if (!build.device) {
            built.failure = element.name + ": " + build.error;
            return built;
        }
        built.devices.push_back(std::move(build.device));
    }
    return built;
}

std::vector<std::string> NodeNamesOf(const DcCircuit& circuit, const InternalNodes& internal) {
    std::vector<std::string> nodeNames;
    for (int node = 0; node < circuit.nodeCount; ++node)
        nodeNames.push_back(circuit.nodeName(node));
    // Internal nodes are numbered after the circuit's own, so appending their names keeps each
    // name at its node's index.
    for (const std::string& name : internal.names()) nodeNames.push_back(name);
    return nodeNames;
}

// The nodes some element or device reaches.
std::vector<bool> UsedNodes(const DcCircuit& circuit, int nodeCount) {
    std::vector<bool> used(nodeCount, false);
    // Internal nodes appear in no element's node list and must be marked here; otherwise
    // loadLinear would hold them at 0 V.
    for (int node = circuit.nodeCount; node < nodeCount; ++node) used[node] = true;
    for (const DcElement& element : circuit.elements)
        for (const int node : element.nodes) used[node] = true;
    return used;
}

// Plain Newton, then gmin stepping, then source stepping, as far as needed.
struct Solution {
    bool converged = false;
    SolutionMethod method = SolutionMethod::Newton;
    int iterations = 0;
    NewtonOutcome last;
    double gminReached = 0, sourceReached = 0;
    Iterate iterate;
};
// Each method starts again from zero, as a failed run may have left the unknowns far from any
// solution. A singular system ends the search, whichever method met it last. iterations adds up
// over all the methods tried, and method names the last one.
Solution Solve(const DcSystem& system, const OperatingPointOptions& options) {
    Solution s;
    s.iterate = system.start();
    s.last = system.newton(s.iterate, 0, 1, options.newtonIterations);
    s.iterations += s.last.iterations;
    s.converged = s.last.converged;
    if (!s.converged && s.last.singularUnknown < 0 && options.gminStepping) {
        s.iterate = system.start();
        s.method = SolutionMethod::GminStepping;
        s.converged = GminStepping(system, s.iterate, options, s.iterations, s.last, s.gminReached);
    }
    if (!s.converged && s.last.singularUnknown < 0 && options.sourceStepping) {
        s.iterate = system.start();
        s.method = SolutionMethod::SourceStepping;
        s.converged =
            SourceStepping(system, s.iterate, options, s.iterations, s.last, s.sourceReached);
    }
    return s;
}

// Why the solution failed: what was tried, the last iterate's largest
// change and where, and what to look at.
std::string NoConvergence(const DcSystem& system, const OperatingPointOptions& options,
                          const Solution& s) {
    // After a singular end is dealt with, each stepping that is enabled has in fact run, so the
    // text can go by the options alone.
    const NewtonOutcome& last = s.last;
    if (last.singularUnknown >= 0)
        return "the DC equations are singular at " + system.unknownName(last.singularUnknown) +
               "; check for a floating node or a loop of voltage sources";
    std::string tried = "Newton-Raphson did not converge in " +
                        std::to_string(options.newtonIterations) + " iterations";
    if (options.gminStepping) tried += ", gmin stepping stopped at " + Format(s.gminReached) + " S";
    if (options.sourceStepping)
        tried +=
            ", source stepping stopped at " + Format(100 * s.sourceReached) + "% of the sources";
    return "no DC operating point: " + tried + "; in the last iteration " +
           (last.worstUnknown >= 0 ? system.unknownName(last.worstUnknown) : "?") +
           " still changed by " + Format(last.worstChange) +
           (last.worstUnknown < system.nodeUnknowns() ? " V" : " A") +
           "; check the supplies' values and signs, the model cards, and that "
           "the circuit can be biased at all (a latch or a current source "
           "into a reverse junction has no stable point)";
}

OperatingPoint PointOf(const DcCircuit& circuit, const DcSystem& system,
                       const OperatingPointOptions& options, const Solution& s, int nodeCount) {
    OperatingPoint point;
    point.voltages = system.voltages(s.iterate.x);
    point.nodeNames = system.nodeNames();
    for (std::size_t b = 0; b < system.branches().size(); ++b)
        point.sourceCurrents.push_back(
            {circuit.elements[system.branches()[b]].name, s.iterate.x[nodeCount - 1 + b]});
    const EvaluationContext context{options.gmin};
    // Evaluated afresh at the final voltages, with the same gmin as during the solve, so the
    // figures belong to the solution.
    for (const auto& device : system.devices())
        point.devices.push_back(device->report(point.voltages, context));
    point.method = s.method;
    point.iterations = s.iterations;
    return point;
}

} // namespace

// On failure the result has a message and no point, but still the warnings found up to then, since
// an ignored model parameter may explain the trouble.
OperatingPointResult SolveOperatingPoint(const DcCircuit& circuit,
                                         const OperatingPointOptions& options) {
    OperatingPointResult result;
    result.failure = MisfitElement(circuit);
    if (!result.failure.empty()) return result;
    const double kelvin = circuit.temperature + kCelsiusToKelvin;
    InternalNodes internal(circuit.nodeCount);
    BuiltDevices built = BuildDevices(circuit, kelvin, internal);
    result.warnings = std::move(built.warnings);
    result.failure = built.failure;
    if (!result.failure.empty()) return result;
    // Read only after the devices are built, because building them is what adds internal nodes.
    // From here on this count, and not circuit.nodeCount, sizes everything.
    const int nodeCount = internal.count();
    const std::vector<std::string> nodeNames = NodeNamesOf(circuit, internal);
    const std::vector<bool> used = UsedNodes(circuit, nodeCount);
    result.failure = ShapeProblem(circuit, built.devices, nodeNames, used);
    if (!result.failure.empty()) return result;

    // Takes the devices over, so ShapeProblem had to look at them before this.
    const DcSystem system(circuit, options, std::move(built.devices), nodeCount, nodeNames, used);
    const Solution solution = Solve(system, options);
    if (!solution.converged) {
        result.failure = NoConvergence(system, options, solution);
        return result;
    }
    OperatingPoint point = PointOf(circuit, system, options, solution, nodeCount);
    point.warnings = result.warnings;
    result.point = std::move(point);
    return result;
}

} // namespace nodlux
