/*
 * Models a junction FET as two gate diodes and a channel between inner drain and source nodes.
 * BuildJfet folds area and temperature into JfetValues; evaluate turns node voltages into vgs and
 * vgd, limits them against the last pass, calls Evaluate and adds the resulting currents and
 * slopes to the linearization, while report calls Evaluate at the solved voltages without
 * limiting. Inside Evaluate and the state vector a P-channel device looks like an N-channel one:
 * voltages are multiplied by type on the way in and currents on the way out.
 */
#include "devices/jfet.h"

#include "devices/junction.h"
#include "devices/model_parameters.h"

#include <cmath>

namespace nodlux {
namespace {

enum : std::size_t {
    Level,
    Vto,
    Beta,
    Lambda,
    Rd,
    Rs,
    Cgs,
    Cgd,
    Pb,
    Is,
    N,
    B,
    Fc,
    Xti,
    Eg,
    Tnom,
    Kf,
    Af,
};

constexpr ParameterEntry kParameters[] = {
    {"LEVEL", 1, ""},     {"VTO", -2, "V"}, {"BETA", 1e-4, "A/V^2"},
    {"LAMBDA", 0, "1/V"}, {"RD", 0, "ohm"}, {"RS", 0, "ohm"},
    {"CGS", 0, "F"},      {"CGD", 0, "F"},  {"PB", 1, "V"},
    {"IS", 1e-14, "A"},   {"N", 1, ""},     {"B", 1, ""},
    {"FC", 0.5, ""},      {"XTI", 3, ""},   {"EG", 1.11, "eV"},
    {"TNOM", 27, "C"},    {"KF", 0, ""},    {"AF", 1, ""},
};
constexpr ParameterAlias kAliases[] = {{"VT0", "VTO"}};
constexpr ParameterEntry kInstanceParameters[] = {{"AREA", 1, ""}, {"M", 1, ""}};

struct JfetValues {
    double type, vt, vte, vcrit, saturation;
    double vto, beta, lambda, b, bFactor;
    double rd, rs, czgs, czgd, potential, fc;
};

// Written in N-channel sign for both polarities. The callers multiply the currents by type, but
// not the conductances, because current and voltage flip together.
struct JfetPoint {
    double vgs, vgd;
    double cgs, ggs, cgd, ggd; // gate junctions
    double cdrain, gm, gds;    // channel, by vgs at fixed vds and by vds at fixed vgs
};

JfetPoint Evaluate(const JfetValues& m, double vgs, double vgd, double gmin) {
    // Zeroed, so a channel in cut-off leaves cdrain, gm and gds at 0; the gate junctions are still
    // evaluated and carry gmin.
    JfetPoint p{};
    p.vgs = vgs;
    p.vgd = vgd;
    const JunctionCurrent gs = Junction(vgs, m.saturation, m.vte);
    const JunctionCurrent gd = Junction(vgd, m.saturation, m.vte);
    p.cgs = gs.current + gmin * vgs;
    p.ggs = gs.conductance + gmin;
    p.cgd = gd.current + gmin * vgd;
    p.ggd = gd.conductance + gmin;
    const double vds = vgs - vgd;
    if (vds >= 0) {
        const double vgst = vgs - m.vto;
        if (vgst > 0) {
            const double betap = m.beta * (1 + m.lambda * vds);
            double bFactor = m.bFactor;
            // Below pinch-off. With b 1, bFactor 0, beta 1e-4, lambda 0, vto -2, vgs 0 and vgd -1,
            // vds is 1, vgst 2, apart 2 and cpart 3, so cdrain is 3e-4 and gm and gds are both
            // 2e-4.
            if (vgst >= vds) {
                const double apart = 2 * m.b + 3 * bFactor * (vgst - vds);
                const double cpart = vds * (vds * (bFactor * vds - m.b) + vgst * apart);
                p.cdrain = betap * cpart;
                p.gm = betap * vds * (apart + 3 * bFactor * vgst);
                p.gds = betap * (vgst - vds) * apart + m.beta * m.lambda * cpart;
            } else {
                // Pinched off: the same device at vgd -3 has vds 3 and cpart 4, so cdrain and gm
                // are both 4e-4. At vgst = vds both branches give a cpart of vgst^2 * (b +
                // m.bFactor * vgst), so the current has no step.
                bFactor = vgst * bFactor;
                p.gm = betap * vgst * (2 * m.b + 3 * bFactor);
                const double cpart = vgst * vgst * (m.b + bFactor);
                p.cdrain = betap * cpart;
                p.gds = m.lambda * m.beta * cpart;
            }
        }
    } else {
        // Drain and source swap roles when vds is negative, so vgd opens the channel and cdrain
        // comes out negative.
        const double vgdt = vgd - m.vto;
        if (vgdt > 0) {
            const double betap = m.beta * (1 - m.lambda * vds);
            double bFactor = m.bFactor;
            if (vgdt + vds >= 0) {
                const double apart = 2 * m.b + 3 * bFactor * (vgdt + vds);
                const double cpart = vds * (-vds * (-bFactor * vds - m.b) + vgdt * apart);
                p.cdrain = betap * cpart;
                p.gm = betap * vds * (apart + 3 * bFactor * vgdt);
                // gds holds vgs fixed, so a change in vds also moves vgd, which steers the channel
                // here; subtracting gm, negative in this mode, accounts for that. With vgs -1, vgd
                // 0 and otherwise the values of the first example, gm is -2e-4 and gds is 2e-4 +
                // 2e-4 = 4e-4.
                p.gds = betap * (vgdt + vds) * apart - m.beta * m.lambda * cpart - p.gm;
            } else {
                bFactor = vgdt * bFactor;
                p.gm = -betap * vgdt * (2 * m.b + 3 * bFactor);
                const double cpart = vgdt * vgdt * (m.b + bFactor);
                p.cdrain = -betap * cpart;
                p.gds = m.lambda * m.beta * cpart - p.gm;
            }
        }
    }
    return p;
}

// Positions in nodes_ and lin.nodes, not node numbers; the vector given to the constructor must
// keep this order. An inside node equals its outer one when there is no series resistance.
enum : int { Drain, Gate, Source, DrainInside, SourceInside };
enum : std::size_t { StateVgs, StateVgd, StateInitial };

class Jfet final : public Device {
  public:
    Jfet(std::string name, std::vector<int> nodes, JfetValues values)
        : name_(std::move(name)), nodes_(std::move(nodes)), m_(values) {}

    const std::string& name() const override { return name_; }
    std::vector<double> initialState() const override { return {-1, -1, 1}; }

    Linearization evaluate(std::span<const double> v, std::vector<double>& state,
                           const EvaluationContext& context) const override {
        Linearization lin(nodes_);
        const double t = m_.type;
        double vgs, vgd;
        // The first pass ignores the node voltages and reports itself as limited, so that it does
        // not count as converged.
        if (state[StateInitial] != 0) {
            vgs = state[StateVgs];
            vgd = state[StateVgd];
            lin.limited = true;
        } else {
            vgs = t * (v[nodes_[Gate]] - v[nodes_[SourceInside]]);
            vgd = t * (v[nodes_[Gate]] - v[nodes_[DrainInside]]);
            const double beforeVgs = vgs, beforeVgd = vgd;
            vgs = LimitJunction(vgs, state[StateVgs], m_.vt, m_.vcrit, lin.limited);
            vgd = LimitJunction(vgd, state[StateVgd], m_.vt, m_.vcrit, lin.limited);
            vgs = LimitGate(vgs, state[StateVgs], m_.vto);
            vgd = LimitGate(vgd, state[StateVgd], m_.vto);
            // LimitGate takes no flag, so a change it makes shows only by comparing with the
            // unlimited values.
            if (vgs != beforeVgs || vgd != beforeVgd) lin.limited = true;
        }
        state = {vgs, vgd, 0};
        const JfetPoint p = Evaluate(m_, vgs, vgd, context.gmin);
        const double vds = vgs - vgd;
        lin.flow(Gate, SourceInside, t * p.cgs, {{Gate, SourceInside, p.ggs, t * vgs}});
        lin.flow(Gate, DrainInside, t * p.cgd, {{Gate, DrainInside, p.ggd, t * vgd}});
        // The control voltages are the limited ones at which gm and gds were computed; vds comes
        // from vgs - vgd rather than from the nodes, so it agrees with them.
        lin.flow(
            DrainInside, SourceInside, t * p.cdrain,
            {{Gate, SourceInside, p.gm, t * vgs}, {DrainInside, SourceInside, p.gds, t * vds}});
        if (nodes_[DrainInside] != nodes_[Drain]) lin.conductance(Drain, DrainInside, 1 / m_.rd, v);
        if (nodes_[SourceInside] != nodes_[Source])
            lin.conductance(Source, SourceInside, 1 / m_.rs, v);
        return lin;
    }

    std::vector<std::pair<int, int>> dcPaths() const override {
        // Drain and source have no pair of their own: the channel can be cut off, while each gate
        // junction keeps its gmin.
        return {{nodes_[Drain], nodes_[DrainInside]},
                {nodes_[Source], nodes_[SourceInside]},
                {nodes_[Gate], nodes_[DrainInside]},
                {nodes_[Gate], nodes_[SourceInside]}};
    }

    DeviceReport report(std::span<const double> v,
                        const EvaluationContext& context) const override {
        const double t = m_.type;
        const double vgs = t * (v[nodes_[Gate]] - v[nodes_[SourceInside]]);
        const double vgd = t * (v[nodes_[Gate]] - v[nodes_[DrainInside]]);
        const JfetPoint p = Evaluate(m_, vgs, vgd, context.gmin);
        const double capgs = DepletionCapacitance(vgs, m_.czgs, m_.potential, 0.5, m_.fc);
        const double capgd = DepletionCapacitance(vgd, m_.czgd, m_.potential, 0.5, m_.fc);
        DeviceReport report;
        report.name = name_;
        // The gate-drain current enters at the gate and leaves through the drain, so it is
        // subtracted here; the source current follows from the three adding up to zero.
        const double id = t * (p.cdrain - p.cgd);
        const double ig = t * (p.cgs + p.cgd);
        report.currents = {{"id", id, "A"}, {"ig", ig, "A"}, {"is", -id - ig, "A"}};
        report.voltages = {{"vgs", vgs, "V"}, {"vgd", vgd, "V"}};
        const double vds = vgs - vgd;
        // Takes the gate voltage that steers the channel, as Evaluate does: for vgs -1, vgd 0 and
        // vto -2, vgst is 2 against a |vds| of 1, which is triode.
        const double vgst = (vds >= 0 ? vgs : vgd) - m_.vto;
        report.region = vgst <= 0 ? "cut-off" : vgst <= std::fabs(vds) ? "saturation" : "triode";
        report.parameters = {{"gm", p.gm, "S"},   {"gds", p.gds, "S"}, {"ggs", p.ggs, "S"},
                             {"ggd", p.ggd, "S"}, {"cgs", capgs, "F"}, {"cgd", capgd, "F"}};
        const int d = nodes_[Drain], g = nodes_[Gate], s = nodes_[Source];
        const int dp = nodes_[DrainInside], sp = nodes_[SourceInside];
        auto add = [&](const char* suffix, LinearKind kind, int a, int z, double value,
                       int controlA = 0, int controlB = 0) {
            if (value != 0)
                report.equivalent.push_back(
                    {name_ + suffix, kind, a, z, controlA, controlB, value});
        };
        add("rd", LinearKind::Resistance, d, dp, dp != d ? m_.rd : 0);
        add("rs", LinearKind::Resistance, s, sp, sp != s ? m_.rs : 0);
        add("gm", LinearKind::Transconductance, dp, sp, p.gm, g, sp);
        add("gds", LinearKind::Conductance, dp, sp, p.gds);
        add("ggs", LinearKind::Conductance, g, sp, p.ggs);
        add("ggd", LinearKind::Conductance, g, dp, p.ggd);
        add("cgs", LinearKind::Capacitance, g, sp, capgs);
        add("cgd", LinearKind::Capacitance, g, dp, capgd);
        return report;
    }

  private:
    std::string name_;
    std::vector<int> nodes_; // d g s d' s'
    JfetValues m_;
};

} // namespace

std::span<const ParameterEntry> JfetParameters() {
    return kParameters;
}

DeviceBuild BuildJfet(const DcElement& element, double kelvin, InternalNodes& nodes) {
    DeviceBuild build;
    const DeviceParameters read(kParameters, kAliases, element.model.parameters,
                                kInstanceParameters, element.instance);
    const ParameterValues& p = read.model;
    const ParameterValues& instance = read.instance;
    build.unknownParameters = read.unknown();
    if (p[Level] != 1) {
        build.error = "JFET level " + std::to_string(static_cast<int>(p[Level])) +
                      " is not modelled (only level 1)";
        return build;
    }
    const double area = instance[0] * instance[1];
    const double nominal = NominalKelvin(p[Tnom]);
    JfetValues m{};
    m.type = UpperCase(element.model.type) == "PJF" ? -1 : 1;
    m.vt = ThermalVoltage(kelvin);
    m.vte = p[N] * m.vt;
    const double ratio = kelvin / nominal;
    double saturation = p[Is];
    if (kelvin != nominal)
        saturation *= std::exp((ratio - 1) * p[Eg] / m.vte + p[Xti] / p[N] * std::log(ratio));
    m.saturation = saturation * area;
    // Needs the area-scaled saturation current, and vt rather than vte to match the LimitJunction
    // calls in evaluate.
    m.vcrit = CriticalVoltage(m.vt, m.saturation);
    // Taken in N-channel sign for PJF cards as well, so a VTO of -2 conducts at vgs 0 for either
    // type.
    m.vto = p[Vto];
    m.beta = p[Beta] * area;
    m.lambda = p[Lambda];
    m.b = p[B];
    // B 1 makes this 0 and leaves a plain square law; B 0.7 with PB 1 and VTO -2 gives 0.3 / 3 =
    // 0.1.
    m.bFactor = (1 - p[B]) / (p[Pb] - p[Vto]);
    m.rd = p[Rd] / area;
    m.rs = p[Rs] / area;
    const ScaledJunction gs = ScaleJunction(p[Pb], p[Cgs], 0.5, kelvin, nominal);
    const ScaledJunction gd = ScaleJunction(p[Pb], p[Cgd], 0.5, kelvin, nominal);
    m.czgs = gs.capacitance * area;
    m.czgd = gd.capacitance * area;
    m.potential = gs.potential;
    m.fc = p[Fc];
    const int d = element.nodes.at(0), g = element.nodes.at(1), s = element.nodes.at(2);
    // When both resistances are nonzero the drain's internal node is numbered before the source's.
    const int dp = m.rd != 0 ? nodes.add(element.name + "#drain") : d;
    const int sp = m.rs != 0 ? nodes.add(element.name + "#source") : s;
    build.device = std::make_unique<Jfet>(element.name, std::vector<int>{d, g, s, dp, sp}, m);
    return build;
}

} // namespace nodlux
