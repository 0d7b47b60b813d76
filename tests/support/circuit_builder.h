/*
 * Each call on the builder either changes a setting or appends one component record to a circuit
 * held inside it, then returns the builder so that calls chain. Component methods go through one
 * private helper that numbers, blanks and names the record before they fill in values and nodes.
 * Numbering follows call order, while settings can come anywhere in the chain. The output node is
 * kept apart until build(), which hands back a finished copy.
 */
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
    // Held in the builder and not written to the circuit here; build() applies it, so the call may
    // come before or after the components.
    CircuitBuilder& output(int node) {
        outputNode_ = node;
        return *this;
    }
    // Both parts are written on each call, so generator(50) after generator(50, 10) puts x back to
    // 0. load() works the same way.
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
    // Turning return loss on also turns impedances on, but turning it off leaves impedances as
    // they were. Order matters: returnLoss().impedances(false) ends with return loss on and
    // impedances off.
    CircuitBuilder& returnLoss(bool on = true) {
        circuit_.settings.returnLoss = on;
        if (on) circuit_.settings.impedances = true;
        return *this;
    }
    // One way only: no builder method sets the sweep back, so leave the call out to keep the
    // circuit's default. The same goes for cartesian().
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
        ComponentRecord& record = add(kind, name, tolerance);
        record.setValue(value);
        record.setFromNode(nodeNumber(from));
        record.setToNode(nodeNumber(to));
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
    // Current (A/V) from node `from` to node `to`, controlled by V(controlPlus) - V(controlMinus).
    CircuitBuilder& source(std::string_view name, double current, int from, int to, int controlPlus,
                           int controlMinus, double tolerance = 0) {
        // For example, source("G1", 0.01, 2, 0, 1, 0) with node 1 at 2 V above node 0 drives 0.01
        // * 2 = 20 mA from node 2 to node 0.
        ComponentRecord& record = add(ComponentKind::CurrentSource, name, tolerance);
        record.setCurrent(current);
        record.setFromNode(nodeNumber(from));
        record.setToNode(nodeNumber(to));
        record.setControlPlusNode(nodeNumber(controlPlus));
        record.setControlMinusNode(nodeNumber(controlMinus));
        return *this;
    }
    CircuitBuilder& transistor(std::string_view name, double hfe, double hie, double hoe,
                               double omegaT, double ic, int base, int collector, int emitter,
                               double tolerance = 0) {
        ComponentRecord& record = add(ComponentKind::Transistor, name, tolerance);
        record.setHfe(hfe);
        record.setHie(hie);
        record.setHoe(hoe);
        record.setOmegaT(omegaT);
        record.setIc(ic);
        record.setBaseNode(nodeNumber(base));
        record.setCollectorNode(nodeNumber(collector));
        record.setEmitterNode(nodeNumber(emitter));
        return *this;
    }
    // The inverting input comes before the non-inverting one. All three nodes are plain ints, so a
    // swapped pair still compiles and gives a different circuit.
    CircuitBuilder& opamp(std::string_view name, double rin, double rout, double gain,
                          double omegaGbw, int inverting, int nonInverting, int out,
                          double tolerance = 0) {
        ComponentRecord& record = add(ComponentKind::Opamp, name, tolerance);
        record.setRin(rin);
        record.setRout(rout);
        record.setOpenLoopGain(gain);
        record.setOmegaGbw(omegaGbw);
        record.setInvertingNode(nodeNumber(inverting));
        record.setNonInvertingNode(nodeNumber(nonInverting));
        record.setOpampOutputNode(nodeNumber(out));
        return *this;
    }
    // Takes no tolerance, unlike the other components; the record is stored with 0.
    CircuitBuilder& transformer(std::string_view name, double n, int primaryFrom, int primaryTo,
                                int secondaryFrom, int secondaryTo) {
        ComponentRecord& record = add(ComponentKind::Transformer, name, 0);
        record.setTurnsRatio(n);
        record.setPrimaryFromNode(nodeNumber(primaryFrom));
        record.setPrimaryToNode(nodeNumber(primaryTo));
        record.setSecondaryFromNode(nodeNumber(secondaryFrom));
        record.setSecondaryToNode(nodeNumber(secondaryTo));
        return *this;
    }
    CircuitBuilder& fet(std::string_view name, double gm, double cgs, double cgd, int gate,
                        int drain, int sourceNode, double tolerance = 0) {
        ComponentRecord& record = add(ComponentKind::Fet, name, tolerance);
        record.setGm(gm);
        record.setCgs(cgs);
        record.setCgd(cgd);
        record.setGateNode(nodeNumber(gate));
        record.setDrainNode(nodeNumber(drain));
        record.setSourceNode(nodeNumber(sourceNode));
        return *this;
    }
    // Length in centimetres.
    CircuitBuilder& line(std::string_view name, double length, double z0, double er, int from,
                         int to, double tolerance = 0) {
        ComponentRecord& record = add(ComponentKind::TransmissionLine, name, tolerance);
        record.setLength(length);
        record.setZ0(z0);
        record.setEr(er);
        record.setFromNode(nodeNumber(from));
        record.setToNode(nodeNumber(to));
        return *this;
    }
    // Uses up a component number without adding a usable part, so later ones keep their place:
    // resistor, deleted, capacitor become 1, 2 and 3. The count goes up first because the new
    // number is the one to mark.
    CircuitBuilder& deleted() {
        ++circuit_.componentCount;
        circuit_.markDeleted(circuit_.componentCount);
        return *this;
    }

    // The circuit with its node count; the output node is the one asked for,
    // else node 2.
    Circuit build() const {
        // Work on a copy, so the builder stays unchanged and can be extended and built again.
        Circuit circuit = circuit_;
        // Set before the recount so that the requested node is in place while nodes are counted,
        // and again afterwards so that the result carries it whatever the recount leaves in the
        // field.
        circuit.outputNode = static_cast<std::int16_t>(outputNode_);
        circuit.recountNodes();
        circuit.outputNode = static_cast<std::int16_t>(outputNode_);
        return circuit;
    }

  private:
    // Records hold 16-bit node numbers. The cast does no range check, so callers must pass values
    // that fit.
    static std::int16_t nodeNumber(int node) { return static_cast<std::int16_t>(node); }

    // Appends a record and returns a reference into circuit_ for the caller to fill in. Numbers
    // start at 1 on an empty circuit, since the count is raised before it is used as the index.
    ComponentRecord& add(ComponentKind kind, std::string_view name, double tolerance) {
        ++circuit_.componentCount;
        const int index = circuit_.componentCount;
        ComponentRecord& record = circuit_.entry(index);
        // Blanking replaces the whole record, so it must come before the setters or it would wipe
        // the kind and tolerance. Fields the caller doesn't set keep their blank values.
        record = ComponentRecord::blank();
        record.setKind(kind);
        record.setTolerance(tolerance);
        circuit_.setName(index, name);
        return record;
    }

    Circuit circuit_;
    int outputNode_ = 2;
};

// A FET stage with a 1 Mohm gate resistor between 50 ohm references, return
// loss on: at 100 kHz its input impedance is about 250 kohm at -76 degrees,
// a VSWR near 20000.
inline Circuit HighImpedanceFetStage() {
    // RG, J1 and RD become components 1, 2 and 3. The gate is on node 1 and the drain on node 2,
    // which is also the default output, so output() isn't called. returnLoss() switches impedances
    // on as well.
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
