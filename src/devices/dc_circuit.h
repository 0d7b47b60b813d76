#pragma once
// The DC circuit the operating point is solved for: nodes as integers with 0
// as ground, linear elements (controlled sources among them) and the
// semiconductor devices with their model cards. Capacitors and inductors are
// kept for the small-signal equivalent (open and short in DC). Voltage
// sources, inductors and the controlled voltage sources have a branch
// current, which the current-controlled sources read by the element's name.
#include <map>
#include <string>
#include <vector>

namespace nodlux {

// A model card: its type word (D, NPN, PNP, NMOS, PMOS, NJF, PJF) and its
// parameters by name, in any case.
struct ModelCard {
    std::string name;
    std::string type;
    std::map<std::string, double> parameters;
};

enum class DcElementKind {
    Resistor,      // nodes a b, value in ohms
    VoltageSource, // nodes + -, value in volts
    CurrentSource, // nodes + -, value in amperes flowing from + through the source to -
    Capacitor,     // nodes a b, farads; open in DC
    Inductor,      // nodes a b, henries; short in DC
    Vccs,          // nodes + - c+ c-, siemens; value * V(c+, c-) flows from + through it to -
    Vcvs,          // nodes + - c+ c-, a gain; V(+, -) = value * V(c+, c-), with a branch current
    Cccs,          // nodes + -, a gain; value * I(control) flows from + through it to -
    Ccvs,          // nodes + -, ohms; V(+, -) = value * I(control), with a branch current
    Diode,         // anode cathode
    Bjt,           // collector base emitter [substrate]
    Mosfet,        // drain gate source bulk
    Jfet,          // drain gate source
};

struct DcElement {
    DcElementKind kind = DcElementKind::Resistor;
    std::string name;
    std::vector<int> nodes;
    double value = 0;
    std::string control;                    // Cccs, Ccvs: the element whose current they read
    ModelCard model;                        // devices only
    std::map<std::string, double> instance; // AREA, W, L, AD, AS, PD, PS, NRD, NRS, M, any case
};

struct DcCircuit {
    int nodeCount = 1;                  // node numbers run from 0 to nodeCount - 1
    std::vector<std::string> nodeNames; // optional, by node number, for messages
    std::vector<DcElement> elements;
    double temperature = 27; // degrees Celsius

    // The name of a node for a message: its own name where given, else its number.
    std::string nodeName(int node) const;

    DcCircuit& add(DcElementKind kind, std::string name, std::vector<int> nodes, double value);
    // A CCCS or CCVS reading the branch current of the element named control.
    DcCircuit& addControlled(DcElementKind kind, std::string name, std::vector<int> nodes,
                             double value, std::string control);
    DcCircuit& addDevice(DcElementKind kind, std::string name, std::vector<int> nodes,
                         ModelCard model, std::map<std::string, double> instance = {});
};

} // namespace nodlux
