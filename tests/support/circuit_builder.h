#pragma once
// Builds circuits in memory for the engine tests, record by record, as the
// entry forms would store them (values rounded to Real6).
#include "model/circuit.h"

#include <cstdint>
#include <string_view>

namespace nodlux::testing {

class CircuitBuilder {
  public:
    CircuitBuilder() { circuit_.description = "Test circuit"; }

    CircuitBuilder& description(std::string_view text) {
        circuit_.description = text;
        return *this;
    }
    CircuitBuilder& output(int node) {
        outputNode_ = node;
        return *this;
    }
    CircuitBuilder& generator(double r, double x = 0) {
        circuit_.references.generatorR = r;
        circuit_.references.generatorX = x;
        return *this;
    }
    CircuitBuilder& load(double r, double x = 0) {
        circuit_.references.loadR = r;
        circuit_.references.loadX = x;
        return *this;
    }
    CircuitBuilder& impedances(bool on = true) {
        circuit_.settings.impedances = on;
        return *this;
    }
    CircuitBuilder& returnLoss(bool on = true) {
        circuit_.settings.returnLoss = on;
        if (on) circuit_.settings.impedances = true;
        return *this;
    }
    CircuitBuilder& linear() {
        circuit_.settings.sweep = SweepKind::Linear;
        return *this;
    }
    CircuitBuilder& cartesian() {
        circuit_.settings.format = ImpedanceFormat::Cartesian;
        return *this;
    }

    // Resistor, capacitor or inductor.
    CircuitBuilder& passive(ComponentKind kind, std::string_view name, double value, int from,
                            int to, double tolerance = 0) {
        ComponentRecord& r = add(kind, name, tolerance);
        r.setValue(value);
        r.setFromNode(Node(from));
        r.setToNode(Node(to));
        return *this;
    }
    CircuitBuilder& resistor(std::string_view name, double value, int from, int to,
                             double tolerance = 0) {
        return passive(ComponentKind::Resistor, name, value, from, to, tolerance);
    }
    CircuitBuilder& capacitor(std::string_view name, double value, int from, int to,
                              double tolerance = 0) {
        return passive(ComponentKind::Capacitor, name, value, from, to, tolerance);
    }
    CircuitBuilder& inductor(std::string_view name, double value, int from, int to,
                             double tolerance = 0) {
        return passive(ComponentKind::Inductor, name, value, from, to, tolerance);
    }
    // Current (A/V) from node `from` to node `to`, controlled by V(cp) - V(cm).
    CircuitBuilder& source(std::string_view name, double current, int from, int to, int cp, int cm,
                           double tolerance = 0) {
        ComponentRecord& r = add(ComponentKind::CurrentSource, name, tolerance);
        r.setCurrent(current);
        r.setFromNode(Node(from));
        r.setToNode(Node(to));
        r.setControlPlusNode(Node(cp));
        r.setControlMinusNode(Node(cm));
        return *this;
    }
    CircuitBuilder& transistor(std::string_view name, double hfe, double hie, double hoe,
                               double omegaT, double ic, int base, int collector, int emitter,
                               double tolerance = 0) {
        ComponentRecord& r = add(ComponentKind::Transistor, name, tolerance);
        r.setHfe(hfe);
        r.setHie(hie);
        r.setHoe(hoe);
        r.setOmegaT(omegaT);
        r.setIc(ic);
        r.setBaseNode(Node(base));
        r.setCollectorNode(Node(collector));
        r.setEmitterNode(Node(emitter));
        return *this;
    }
    CircuitBuilder& opamp(std::string_view name, double rin, double rout, double gain,
                          double omegaGbw, int inverting, int nonInverting, int out,
                          double tolerance = 0) {
        ComponentRecord& r = add(ComponentKind::Opamp, name, tolerance);
        r.setRin(rin);
        r.setRout(rout);
        r.setOpenLoopGain(gain);
        r.setOmegaGbw(omegaGbw);
        r.setInvertingNode(Node(inverting));
        r.setNonInvertingNode(Node(nonInverting));
        r.setOpampOutputNode(Node(out));
        return *this;
    }
    CircuitBuilder& transformer(std::string_view name, double n, int p1, int p2, int s1, int s2) {
        ComponentRecord& r = add(ComponentKind::Transformer, name, 0);
        r.setTurnsRatio(n);
        r.setPrimaryFromNode(Node(p1));
        r.setPrimaryToNode(Node(p2));
        r.setSecondaryFromNode(Node(s1));
        r.setSecondaryToNode(Node(s2));
        return *this;
    }
    CircuitBuilder& fet(std::string_view name, double gm, double cgs, double cgd, int gate,
                        int drain, int sourceNode, double tolerance = 0) {
        ComponentRecord& r = add(ComponentKind::Fet, name, tolerance);
        r.setGm(gm);
        r.setCgs(cgs);
        r.setCgd(cgd);
        r.setGateNode(Node(gate));
        r.setDrainNode(Node(drain));
        r.setSourceNode(Node(sourceNode));
        return *this;
    }
    // Length in centimetres.
    CircuitBuilder& line(std::string_view name, double length, double z0, double er, int from,
                         int to, double tolerance = 0) {
        ComponentRecord& r = add(ComponentKind::TransmissionLine, name, tolerance);
        r.setLength(length);
        r.setZ0(z0);
        r.setEr(er);
        r.setFromNode(Node(from));
        r.setToNode(Node(to));
        return *this;
    }
    CircuitBuilder& deleted() {
        ++circuit_.componentCount;
        circuit_.markDeleted(circuit_.componentCount);
        return *this;
    }

    // The circuit with its node count; the output node is the one asked for,
    // else node 2.
    Circuit build() const {
        Circuit c = circuit_;
        c.outputNode = static_cast<std::int16_t>(outputNode_);
        c.recountNodes();
        c.outputNode = static_cast<std::int16_t>(outputNode_);
        return c;
    }

  private:
    static std::int16_t Node(int n) { return static_cast<std::int16_t>(n); }

    ComponentRecord& add(ComponentKind kind, std::string_view name, double tolerance) {
        ++circuit_.componentCount;
        const int i = circuit_.componentCount;
        ComponentRecord& r = circuit_.entry(i);
        r = ComponentRecord::blank();
        r.setKind(kind);
        r.setTolerance(tolerance);
        circuit_.setName(i, name);
        return r;
    }

    Circuit circuit_;
    int outputNode_ = 2;
};

// A FET stage with a 1 Mohm gate resistor between 50 ohm references, return
// loss on: at 100 kHz its input impedance is about 250 kohm at -76 degrees,
// a VSWR near 20000.
inline Circuit HighImpedanceFetStage() {
    return CircuitBuilder()
        .description("FET stage")
        .resistor("RG", 1e6, 1, 0)
        .fet("J1", 5e-3, 5e-12, 1e-12, 1, 2, 0)
        .resistor("RD", 2000, 2, 0)
        .generator(50)
        .load(50)
        .returnLoss()
        .build();
}

} // namespace nodlux::testing
