#pragma once
// Every component kind as the engine knows it, one descriptor per kind: the
// fields of the record its stamp reads (decoded once per run), the values
// the stamp cannot use, and the stamp itself.
//
// A stamp is written once, against a context s that says where it goes:
//   s.omega()               the angular frequency
//   s.discrete(v, tol)      v varied as PerturbDiscrete varies it
//   s.continuous(v, tol)    v varied as PerturbContinuous varies it
//   s.conductance(g, a, b)  g between nodes a and b in the real plane
//   s.susceptance(b, a, c)  b between nodes a and c in the imaginary plane
//   s.entry(row, column, v) v added at [row][column] of the real plane
//   s.imaginaryEntry(row, column, v)  the same in the imaginary plane
//   s.models()              the device models of the run (DeviceModels)
// Nodes are the record's; the context maps them and leaves out node 0. A
// variation is the only way a stamp draws, one draw each in a tolerance run,
// so running a stamp against a context that counts them gives its draws.
//
// A kind whose stamp uses only discrete, conductance and susceptance, the
// last two between its own two nodes (allLanes), is stamped on all lanes of
// a SparseSolver at once: its numbers are then the lanes' numbers side by
// side (lanes::Group), each with the arithmetic of a double. The other kinds
// are stamped lane by lane, with doubles. Such a kind adds the same values to
// [a][b] and [b][a], and a circuit of these kinds alone is reduced as a
// symmetric matrix (SymmetricStamps): a kind that did not would need
// allLanes false.
#include "analysis/model_choices.h"
#include "model/component_record.h"
#include "model/kind_constants.h"

#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

namespace nodlux {

inline constexpr double kTransformerConductance = 15000; // siemens
inline constexpr double kThermalVoltage = 26;            // millivolts (Ic in milliamperes)
inline constexpr double kSmallestLineTerm = 1.0e-20;     // replaces a line term that is 0
// A short circuit: a resistance of 0 ohms (a value varied by 100 %) and an
// inductor at 0 Hz. A power of two, so that the large terms of shorted nodes
// cancel exactly in the reduction.
inline constexpr double kShortCircuitAdmittance = 0x1p64; // siemens

// A value of a record that the stamps cannot use, under the label of its
// entry form field (in the unit the form shows: a zero is 0 in any unit).
struct UnusableValue {
    const char* field;
    double value;
};

// atZero where test is 0 (either sign), elsewhere otherwise; the lanes of a
// SparseSolver have their own, lane by lane.
inline double WhereZero(double test, double atZero, double otherwise) {
    return test == 0 ? atZero : otherwise;
}

// 1 / r, and a short circuit for 0 ohms.
template <class N> N ConductanceOf(const N& r) {
    return WhereZero(r, kShortCircuitAdmittance, 1 / r);
}

template <class S, class N> void Resistance(S& s, const N& r, int a, int b) {
    s.conductance(ConductanceOf(r), a, b);
}

// A resistance of a discrete variation of v: Resistance(s, s.discrete(v,
// tol)), or where the stamps have one, the conductance looked up by its draw.
template <class S>
[[gnu::always_inline]] inline void DiscreteResistance(S& s, double v, double tol, int a, int b) {
    if constexpr (requires { s.discreteConductance(v, tol); })
        s.conductance(s.discreteConductance(v, tol), a, b);
    else
        Resistance(s, s.discrete(v, tol), a, b);
}

// A current g (V(cp) - V(cm)) through the element from node op to node om.
template <class S> void Transconductance(S& s, double g, int cp, int cm, int op, int om) {
    s.entry(op, cp, g);
    s.entry(om, cm, g);
    s.entry(op, cm, -g);
    s.entry(om, cp, -g);
}

// The same with a complex g = gRe + j gIm: its imaginary part in the
// imaginary plane, on the same entries.
template <class S>
void ComplexTransconductance(S& s, double gRe, double gIm, int cp, int cm, int op, int om) {
    Transconductance(s, gRe, cp, cm, op, om);
    s.imaginaryEntry(op, cp, gIm);
    s.imaginaryEntry(om, cm, gIm);
    s.imaginaryEntry(op, cm, -gIm);
    s.imaginaryEntry(om, cp, -gIm);
}

// A penalty of the transformer's conductance that holds the voltage from sf
// to st at n times the voltage from pf to pt, and makes the current into pf
// n times the current out of sf.
template <class S> void Coupling(S& s, double n, int pf, int pt, int sf, int st) {
    const int nodes[4] = {pf, pt, sf, st};
    const double weights[4] = {n, -n, -1, 1};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            s.entry(nodes[a], nodes[b], kTransformerConductance * weights[a] * weights[b]);
}

// The fields of a resistor, capacitor or inductor.
struct TwoTerminalFields {
    double value, tolerance;
    int from, to;
};
inline TwoTerminalFields DecodeTwoTerminal(const ComponentRecord& r) {
    return {r.value(), r.tolerance(), r.fromNode(), r.toNode()};
}
inline std::optional<UnusableValue> UnusableTwoTerminal(const TwoTerminalFields& f) {
    if (f.value == 0) return UnusableValue{"Value", f.value};
    return std::nullopt;
}

struct ResistorStamp {
    static constexpr ComponentKind kind = ComponentKind::Resistor;
    static constexpr bool allLanes = true;
    using Fields = TwoTerminalFields;
    static Fields decode(const ComponentRecord& r) { return DecodeTwoTerminal(r); }
    static std::optional<UnusableValue> unusable(const Fields& f) { return UnusableTwoTerminal(f); }
    template <class S> static void stamp(const Fields& f, S& s) {
        DiscreteResistance(s, f.value, f.tolerance, f.from, f.to);
    }
};

struct CapacitorStamp {
    static constexpr ComponentKind kind = ComponentKind::Capacitor;
    static constexpr bool allLanes = true;
    using Fields = TwoTerminalFields;
    static Fields decode(const ComponentRecord& r) { return DecodeTwoTerminal(r); }
    static std::optional<UnusableValue> unusable(const Fields& f) { return UnusableTwoTerminal(f); }
    template <class S> static void stamp(const Fields& f, S& s) {
        const auto c = s.discrete(f.value, f.tolerance);
        s.susceptance(s.omega() * c, f.from, f.to);
    }
};

struct InductorStamp {
    static constexpr ComponentKind kind = ComponentKind::Inductor;
    static constexpr bool allLanes = true;
    using Fields = TwoTerminalFields;
    static Fields decode(const ComponentRecord& r) { return DecodeTwoTerminal(r); }
    static std::optional<UnusableValue> unusable(const Fields& f) { return UnusableTwoTerminal(f); }
    template <class S> static void stamp(const Fields& f, S& s) {
        const auto l = s.discrete(f.value, f.tolerance);
        const auto reactance = s.omega() * l;
        // At 0 Hz the inductor is a short circuit.
        s.susceptance(WhereZero(reactance, -kShortCircuitAdmittance, -1 / reactance), f.from, f.to);
        DiscreteResistance(s, kShuntResistance, f.tolerance, f.from, f.to);
    }
};

struct CurrentSourceStamp {
    static constexpr ComponentKind kind = ComponentKind::CurrentSource;
    static constexpr bool allLanes = false;
    struct Fields {
        double current, tolerance;
        int from, to, controlPlus, controlMinus;
    };
    static Fields decode(const ComponentRecord& r) {
        return {r.current(), r.tolerance(),       r.fromNode(),
                r.toNode(),  r.controlPlusNode(), r.controlMinusNode()};
    }
    static std::optional<UnusableValue> unusable(const Fields&) { return std::nullopt; }
    template <class S> static void stamp(const Fields& f, S& s) {
        // The stored current in amperes acts as amperes per volt of control voltage.
        const double g = s.continuous(f.current, f.tolerance);
        Transconductance(s, g, f.controlPlus, f.controlMinus, f.from, f.to);
    }
};

struct TransistorStamp {
    static constexpr ComponentKind kind = ComponentKind::Transistor;
    static constexpr bool allLanes = false;
    struct Fields {
        double hfe, hie, hoe, omegaT, ic, tolerance;
        int base, collector, emitter;
    };
    static Fields decode(const ComponentRecord& r) {
        return {r.hfe(),       r.hie(),      r.hoe(),           r.omegaT(),     r.ic(),
                r.tolerance(), r.baseNode(), r.collectorNode(), r.emitterNode()};
    }
    static std::optional<UnusableValue> unusable(const Fields& f) {
        if (f.hie == 0) return UnusableValue{"hie", f.hie};
        if (f.hoe == 0) return UnusableValue{"hoe", f.hoe};
        if (f.omegaT == 0) return UnusableValue{"fT", f.omegaT};
        return std::nullopt;
    }
    template <class S> static void stamp(const Fields& f, S& s) {
        const int b = f.base, c = f.collector, e = f.emitter;
        const double omega = s.omega();
        Resistance(s, f.hie, b, e);
        Resistance(s, 1 / f.hoe, c, e);
        // Single pole: no roll-off factor here, the base-emitter capacitance
        // below rolls the current gain off, hfe / (1 + j omega hie C).
        const double h =
            s.models() == DeviceModels::SinglePole ? f.hfe : f.hfe / (f.hfe * omega / f.omegaT + 1);
        const double g = s.continuous(h / f.hie, f.tolerance);
        Transconductance(s, g, b, e, c, e);
        const double diffusion = s.discrete(f.ic / (f.omegaT * kThermalVoltage), f.tolerance);
        s.susceptance(omega * diffusion, b, e);
    }
};

struct OpampStamp {
    static constexpr ComponentKind kind = ComponentKind::Opamp;
    static constexpr bool allLanes = false;
    struct Fields {
        double rin, rout, openLoopGain, omegaGbw, tolerance;
        int inverting, nonInverting, output;
    };
    static Fields decode(const ComponentRecord& r) {
        return {r.rin(),       r.rout(),          r.openLoopGain(),     r.omegaGbw(),
                r.tolerance(), r.invertingNode(), r.nonInvertingNode(), r.opampOutputNode()};
    }
    static std::optional<UnusableValue> unusable(const Fields& f) {
        if (f.rin == 0) return UnusableValue{"Input Impedance", f.rin};
        if (f.rout == 0) return UnusableValue{"Output Impedance", f.rout};
        if (f.omegaGbw == 0) return UnusableValue{"Gain BandWidth", f.omegaGbw};
        return std::nullopt;
    }
    template <class S> static void stamp(const Fields& f, S& s) {
        const int plus = f.nonInverting, minus = f.inverting, out = f.output;
        Resistance(s, f.rin, plus, minus);
        Resistance(s, f.rout, out, 0);
        const double x = f.openLoopGain * s.omega() / f.omegaGbw;
        // Inverting input as the positive control node: the output is +A (V+ - V-).
        if (s.models() == DeviceModels::SinglePole) {
            // A0 / (1 + j x), the variation on the gain at 0 Hz.
            const double g = s.continuous(f.openLoopGain / f.rout, f.tolerance);
            const double scale = 1 / (1 + x * x);
            ComplexTransconductance(s, g * scale, -g * x * scale, minus, plus, out, 0);
            return;
        }
        const double a = f.openLoopGain / (x + 1);
        const double g = s.continuous(a / f.rout, f.tolerance);
        Transconductance(s, g, minus, plus, out, 0);
    }
};

struct TransformerStamp {
    static constexpr ComponentKind kind = ComponentKind::Transformer;
    static constexpr bool allLanes = false;
    struct Fields {
        double turnsRatio;
        int primaryFrom, primaryTo, secondaryFrom, secondaryTo;
    };
    static Fields decode(const ComponentRecord& r) {
        return {r.turnsRatio(), r.primaryFromNode(), r.primaryToNode(), r.secondaryFromNode(),
                r.secondaryToNode()};
    }
    static std::optional<UnusableValue> unusable(const Fields&) { return std::nullopt; }
    template <class S> static void stamp(const Fields& f, S& s) {
        Coupling(s, f.turnsRatio, f.primaryFrom, f.primaryTo, f.secondaryFrom, f.secondaryTo);
    }
};

struct FetStamp {
    static constexpr ComponentKind kind = ComponentKind::Fet;
    static constexpr bool allLanes = false;
    struct Fields {
        double gm, cgs, cgd, tolerance;
        int gate, drain, source;
    };
    static Fields decode(const ComponentRecord& r) {
        return {r.gm(),       r.cgs(),       r.cgd(),       r.tolerance(),
                r.gateNode(), r.drainNode(), r.sourceNode()};
    }
    static std::optional<UnusableValue> unusable(const Fields&) { return std::nullopt; }
    template <class S> static void stamp(const Fields& f, S& s) {
        const int g = f.gate, d = f.drain, source = f.source;
        const double gm = s.continuous(f.gm, f.tolerance);
        Transconductance(s, gm, g, source, d, source);
        const double cgs = s.discrete(f.cgs, f.tolerance);
        s.susceptance(s.omega() * cgs, g, source);
        const double cgd = s.discrete(f.cgd, f.tolerance);
        s.susceptance(s.omega() * cgd, g, d);
    }
};

struct TransmissionLineStamp {
    static constexpr ComponentKind kind = ComponentKind::TransmissionLine;
    static constexpr bool allLanes = false;
    struct Fields {
        double length, z0, er, tolerance;
        int from, to;
    };
    static Fields decode(const ComponentRecord& r) {
        return {r.length(), r.z0(), r.er(), r.tolerance(), r.fromNode(), r.toNode()};
    }
    static std::optional<UnusableValue> unusable(const Fields& f) {
        if (f.z0 == 0) return UnusableValue{"Zo", f.z0};
        if (f.er < 0) return UnusableValue{"Er", f.er};
        return std::nullopt;
    }
    template <class S> static void stamp(const Fields& f, S& s) {
        // Lossless pi section; Length in centimetres.
        const double theta = (f.length / 100) * s.omega() * std::sqrt(f.er) / kSpeedOfLight;
        if (theta != 0 && (std::cos(theta) == 1 || std::cos(theta) == -1 || std::sin(theta) == 0)) {
            // A whole number of half wavelengths, to within rounding: the
            // line couples its ends, 1 : -1 at odd multiples and 1 : 1 at
            // even ones, where the pi section's terms have no finite value.
            // The same draws as the pi section.
            for (int i = 0; i < 3; ++i) s.discrete(0.0, f.tolerance);
            Coupling(s, std::cos(theta) < 0 ? -1.0 : 1.0, f.from, 0, f.to, 0);
            DiscreteResistance(s, kShuntResistance, f.tolerance, f.from, f.to);
            return;
        }
        double sine = f.z0 * std::sin(theta);
        double b = (std::sin(theta) / f.z0) / (std::cos(theta) + 1); // tan(theta/2) / Z0
        if (sine == 0) sine = kSmallestLineTerm;
        if (b == 0) b = kSmallestLineTerm;
        // The line's susceptances are never varied, but each stamp draws.
        s.discrete(b, f.tolerance);
        s.susceptance(b, f.from, 0);
        s.discrete(b, f.tolerance);
        s.susceptance(b, f.to, 0);
        s.discrete(-1 / sine, f.tolerance);
        s.susceptance(-1 / sine, f.from, f.to);
        DiscreteResistance(s, kShuntResistance, f.tolerance, f.from, f.to);
    }
};

template <class... Kinds> struct KindList {};

// The kinds that have a stamp; the others (an empty slot, a file header, an
// unknown kind) add nothing and draw nothing.
using StampedKinds =
    KindList<ResistorStamp, CapacitorStamp, InductorStamp, CurrentSourceStamp, TransistorStamp,
             OpampStamp, TransformerStamp, FetStamp, TransmissionLineStamp>;

// Calls f(std::type_identity<D>{}) with the descriptor D of kind; false when
// the kind has none.
template <class F> bool WithStampOf(ComponentKind kind, F&& f) {
    return [&]<class... D>(KindList<D...>) {
        return ((kind == D::kind && (f(std::type_identity<D>{}), true)) || ...);
    }(StampedKinds{});
}

// The fields of one record with the descriptor that reads them.
template <class D> struct Decoded { typename D::Fields fields; };
template <class List> struct DecodedOf;
template <class... D> struct DecodedOf<KindList<D...>> {
    using type = std::variant<Decoded<D>...>;
};

} // namespace nodlux
