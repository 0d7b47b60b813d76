/*
 * Models a bipolar transistor for circuit analysis with the Gummel-Poon equations. BuildBjt scales
 * the model parameters once to the device's temperature and area, adds inner nodes behind non-zero
 * series resistances and creates the device. While a bias point is sought, evaluate limits the
 * junction voltages, computes currents and slopes through Evaluate and stamps them as a
 * linearisation; report later uses the same Evaluate on solved voltages and adds the capacitances
 * and the small-signal equivalent. The equations run in the NPN frame, and a sign of -1 turns a
 * PNP's voltages and currents into it and back.
 */
#include "devices/bjt.h"

#include "devices/junction.h"
#include "devices/model_parameters.h"

#include <algorithm>
#include <cmath>

namespace nodlux {
namespace {

// Positions in kParameters, which must keep the same order: BuildBjt reads p[Vaf] by index, so an
// entry inserted in one list alone would shift the parameters after it.
enum : std::size_t {
    Level,
    Is,
    Bf,
    Nf,
    Vaf,
    Ikf,
    Ise,
    Ne,
    Br,
    Nr,
    Var,
    Ikr,
    Isc,
    Nc,
    Rb,
    Irb,
    Rbm,
    Re,
    Rc,
    Cje,
    Vje,
    Mje,
    Tf,
    Xtf,
    Vtf,
    Itf,
    Cjc,
    Vjc,
    Mjc,
    Xcjc,
    Tr,
    Cjs,
    Vjs,
    Mjs,
    Xtb,
    Eg,
    Xti,
    Fc,
    Tnom,
    Kf,
    Af,
    Nkf,
};

// A default of 0 for VAF, VAR, IKF, IKR and VTF switches the effect off; BuildBjt tests for it
// before it divides. RBM is special: left out, it follows RB instead of the 0 shown here.
constexpr ParameterEntry kParameters[] = {
    {"LEVEL", 1, ""},   {"IS", 1e-16, "A"}, {"BF", 100, ""},    {"NF", 1, ""},     {"VAF", 0, "V"},
    {"IKF", 0, "A"},    {"ISE", 0, "A"},    {"NE", 1.5, ""},    {"BR", 1, ""},     {"NR", 1, ""},
    {"VAR", 0, "V"},    {"IKR", 0, "A"},    {"ISC", 0, "A"},    {"NC", 2, ""},     {"RB", 0, "ohm"},
    {"IRB", 0, "A"},    {"RBM", 0, "ohm"},  {"RE", 0, "ohm"},   {"RC", 0, "ohm"},  {"CJE", 0, "F"},
    {"VJE", 0.75, "V"}, {"MJE", 0.33, ""},  {"TF", 0, "s"},     {"XTF", 0, ""},    {"VTF", 0, "V"},
    {"ITF", 0, "A"},    {"CJC", 0, "F"},    {"VJC", 0.75, "V"}, {"MJC", 0.33, ""}, {"XCJC", 1, ""},
    {"TR", 0, "s"},     {"CJS", 0, "F"},    {"VJS", 0.75, "V"}, {"MJS", 0, ""},    {"XTB", 0, ""},
    {"EG", 1.11, "eV"}, {"XTI", 3, ""},     {"FC", 0.5, ""},    {"TNOM", 27, "C"}, {"KF", 0, ""},
    {"AF", 1, ""},      {"NKF", 0.5, ""},
};
// Alternative spellings, each mapped to the name used in kParameters.
constexpr ParameterAlias kAliases[] = {
    {"VA", "VAF"}, {"IK", "IKF"}, {"VB", "VAR"},  {"PE", "VJE"}, {"ME", "MJE"},
    {"PC", "VJC"}, {"MC", "MJC"}, {"CCS", "CJS"}, {"PS", "VJS"}, {"MS", "MJS"},
};
// BuildBjt reads these by position, AREA as 0 and M as 1, and uses only their product.
constexpr ParameterEntry kInstanceParameters[] = {{"AREA", 1, ""}, {"M", 1, ""}};

// The model at the device's temperature and area.
struct BjtValues {
    double type; // +1 NPN, -1 PNP
    double vt, vcrit;
    // The saturation and leakage currents already include temperature and area, so Evaluate
    // applies no further scaling.
    double saturation, betaF, betaR, nf, nr, leakBe, ne, leakBc, nc;
    // Stored as inverses so that 0 means the effect is absent and drops out of the sums in
    // Evaluate without a special case for infinity.
    double inverseEarlyF, inverseEarlyR, inverseKneeF, inverseKneeR, nkf;
    double rbMin, rbExtra, irb; // RBM, RB - RBM (per area), IRB
    double rc, re;
    double cje, vje, mje, tf, xtf, vtfFactor, itf;
    double cjc, vjc, mjc, xcjc, tr;
    double cjs, vjs, mjs, fc;
    bool lateral; // the substrate junction faces the base (PNP), else the collector
};

// The currents and derivatives of the intrinsic transistor, in the NPN frame.
struct BjtPoint {
    double vbe, vbc;
    double cbe, gbe, cbc, gbc; // ideal forward and reverse diffusion currents
    // The normalised base charge, which divides the transport current, and its slopes against vbe
    // and vbc.
    double qb, dqbdve, dqbdvc;
    double transport, baseBe, baseBc; // c' to e', b' to e', b' to c'
    // gm and go are slopes of the transport current with vbe and vce as the controlling voltages.
    // gx is the base conductance, 0 when there is no base resistance.
    double gpi, gmu, gm, go, gx;
};

// Computes the currents and their derivatives at two junction voltages already turned to the NPN
// frame. It keeps no state and does no limiting, so evaluate passes limited voltages and report
// passes solved ones.
BjtPoint Evaluate(const BjtValues& m, double vbe, double vbc, double gmin) {
    BjtPoint p{};
    p.vbe = vbe;
    p.vbc = vbc;
    const JunctionCurrent be = Junction(vbe, m.saturation, m.nf * m.vt);
    const JunctionCurrent bc = Junction(vbc, m.saturation, m.nr * m.vt);
    JunctionCurrent ben{}, bcn{};
    if (m.leakBe != 0) ben = Junction(vbe, m.leakBe, m.ne * m.vt);
    if (m.leakBc != 0) bcn = Junction(vbc, m.leakBc, m.nc * m.vt);
    // gmin joins the leakage parts, so it reaches the base currents, gpi and gmu but neither the
    // transport current nor the base charge. It gives both junctions some conductance even when
    // they are cut off.
    ben.current += gmin * vbe;
    ben.conductance += gmin;
    bcn.current += gmin * vbc;
    bcn.conductance += gmin;
    p.cbe = be.current;
    p.gbe = be.conductance;
    p.cbc = bc.current;
    p.gbc = bc.conductance;
    // The Early effect. With VAF 100 V, no VAR and vbc at -10 V, q1 is 1 / 1.1, about 0.909, so
    // the transport current grows by 10 %.
    const double q1 = 1 / (1 - m.inverseEarlyF * vbc - m.inverseEarlyR * vbe);
    // Without knee currents the charge is q1 itself, and the derivative of q1 against vbe is q1
    // squared times inverseEarlyR, which is what q1 * p.qb gives.
    if (m.inverseKneeF == 0 && m.inverseKneeR == 0) {
        p.qb = q1;
        p.dqbdve = q1 * p.qb * m.inverseEarlyR;
        p.dqbdvc = q1 * p.qb * m.inverseEarlyF;
    } else {
        // High injection. With NKF 0.5 and q2 = 2, arg is 9 and sqarg 3, so qb becomes 2 * q1 and
        // the transport current is halved.
        const double q2 = m.inverseKneeF * p.cbe + m.inverseKneeR * p.cbc;
        const double arg = std::max(0.0, 1 + 4 * q2);
        double sqarg = 1;
        // arg is held at 0 or above for the root. At exactly 0 sqarg stays 1, because the slopes
        // below divide by it.
        if (arg != 0) sqarg = m.nkf == 0.5 ? std::sqrt(arg) : std::pow(arg, m.nkf);
        p.qb = q1 * (1 + sqarg) / 2;
        p.dqbdve = q1 * (p.qb * m.inverseEarlyR + m.inverseKneeF * p.gbe / sqarg);
        p.dqbdvc = q1 * (p.qb * m.inverseEarlyF + m.inverseKneeR * p.gbc / sqarg);
    }
    p.transport = (p.cbe - p.cbc) / p.qb;
    p.baseBe = p.cbe / m.betaF + ben.current;
    p.baseBc = p.cbc / m.betaR + bcn.current;
    p.gpi = p.gbe / m.betaF + ben.conductance;
    p.gmu = p.gbc / m.betaR + bcn.conductance;
    // go is the negative slope of the transport current against vbc. The slope against vbe is gm +
    // go, so go is subtracted in the next line; evaluate relies on this split when it stamps gm +
    // go and -go.
    p.go = (p.gbc + (p.cbe - p.cbc) * p.dqbdvc / p.qb) / p.qb;
    p.gm = (p.gbe - (p.cbe - p.cbc) * p.dqbdve / p.qb) / p.qb - p.go;
    // The base resistance falls from RB towards RBM as the base current grows.
    double rb = m.rbMin + m.rbExtra / p.qb;
    // With IRB given, the base current sets the resistance and the value derived from qb is
    // replaced.
    if (m.irb != 0) {
        const double cb = p.baseBe + p.baseBc;
        // The floor keeps the root real and the divisions below finite when the base current is
        // zero or negative. For small arg1 the expression tends to rbMin + rbExtra, the full RB.
        const double arg1 = std::max(cb / m.irb, 1e-9);
        const double arg2 = (-1 + std::sqrt(1 + 14.59025 * arg1)) / 2.4317 / std::sqrt(arg1);
        const double t = std::tan(arg2);
        rb = m.rbMin + 3 * m.rbExtra * (t - arg2) / arg2 / t / t;
    }
    // A zero resistance gives 0 here rather than a division by zero; evaluate stamps gx only when
    // a separate inner base node exists.
    p.gx = rb != 0 ? 1 / rb : 0;
    return p;
}

// Node indices of the linearisation.
enum : int { Collector, Base, Emitter, Substrate, CollectorInside, BaseInside, EmitterInside };

class Bjt final : public Device {
  public:
    Bjt(std::string name, std::vector<int> nodes, BjtValues values)
        : name_(std::move(name)), nodes_(std::move(nodes)), m_(values) {}

    const std::string& name() const override { return name_; }
    // The state holds the last vbe and vbc in the NPN frame and a flag that is 1 until the first
    // evaluation.
    std::vector<double> initialState() const override { return {m_.vcrit, 0.0, 1}; }

    // Returns the currents and slopes at the limited junction voltages, and updates state for the
    // next iteration. The caller must pass the same state vector back each time, since the
    // limiting compares against it.
    Linearization evaluate(std::span<const double> v, std::vector<double>& state,
                           const EvaluationContext& context) const override {
        Linearization lin(nodes_);
        double vbe = state[0], vbc = state[1];
        // The first call ignores v and takes vbe = vcrit and vbc = 0 from the state. It reports
        // itself as limited because its currents do not belong to v.
        if (state[2] != 0) {
            lin.limited = true; // the first evaluation is at SPICE's initial junction voltages
        } else {
            // The sign turns a PNP's voltages forward: with the base at 4.3 V and the emitter at 5
            // V, -1 * (4.3 - 5) gives 0.7 V.
            vbe = LimitJunction(m_.type * (v[nodes_[BaseInside]] - v[nodes_[EmitterInside]]),
                                state[0], m_.vt, m_.vcrit, lin.limited);
            vbc = LimitJunction(m_.type * (v[nodes_[BaseInside]] - v[nodes_[CollectorInside]]),
                                state[1], m_.vt, m_.vcrit, lin.limited);
        }
        // The limited voltages are stored, not those in v, so the next step is measured from the
        // point at which the currents were computed.
        state = {vbe, vbc, 0};
        const BjtPoint p = Evaluate(m_, vbe, vbc, context.gmin);
        const double t = m_.type;
        // Currents and control voltages carry the sign t, but conductances do not: turning both
        // current and voltage cancels out. The voltages listed are the limited ones, the point
        // around which the slopes hold.
        lin.flow(CollectorInside, EmitterInside, t * p.transport,
                 {{BaseInside, EmitterInside, p.gm + p.go, t * vbe},
                  {BaseInside, CollectorInside, -p.go, t * vbc}});
        lin.flow(BaseInside, EmitterInside, t * p.baseBe,
                 {{BaseInside, EmitterInside, p.gpi, t * vbe}});
        lin.flow(BaseInside, CollectorInside, t * p.baseBc,
                 {{BaseInside, CollectorInside, p.gmu, t * vbc}});
        // Equal indices mean there is no series resistance. Stamping anyway would connect a node
        // to itself, and for the collector and emitter would divide by zero.
        if (nodes_[BaseInside] != nodes_[Base]) lin.conductance(Base, BaseInside, p.gx, v);
        if (nodes_[CollectorInside] != nodes_[Collector])
            lin.conductance(Collector, CollectorInside, 1 / m_.rc, v);
        if (nodes_[EmitterInside] != nodes_[Emitter])
            lin.conductance(Emitter, EmitterInside, 1 / m_.re, v);
        return lin;
    }

    // The substrate is absent because evaluate stamps no current there. Without a series
    // resistance the pair names one node twice.
    std::vector<std::pair<int, int>> dcPaths() const override {
        return {{nodes_[Collector], nodes_[CollectorInside]},
                {nodes_[Base], nodes_[BaseInside]},
                {nodes_[Emitter], nodes_[EmitterInside]},
                {nodes_[BaseInside], nodes_[EmitterInside]},
                {nodes_[BaseInside], nodes_[CollectorInside]}};
    }

    DeviceReport report(std::span<const double> v, const EvaluationContext& context) const override;

  private:
    std::string name_;
    std::vector<int> nodes_; // c b e s c' b' e'
    BjtValues m_;
};

// Takes v as it stands, with no limiting, so it is meant for solved node voltages. The terminal
// currents and the equivalent circuit both follow from one call of Evaluate.
DeviceReport Bjt::report(std::span<const double> v, const EvaluationContext& context) const {
    const double t = m_.type;
    const double vbe = t * (v[nodes_[BaseInside]] - v[nodes_[EmitterInside]]);
    const double vbc = t * (v[nodes_[BaseInside]] - v[nodes_[CollectorInside]]);
    // Measured from the outer base, for the share of the collector junction capacitance that lies
    // outside the base resistance.
    const double vbx = t * (v[nodes_[Base]] - v[nodes_[CollectorInside]]);
    const int substrateFace = m_.lateral ? nodes_[BaseInside] : nodes_[CollectorInside];
    // BuildBjt sets lateral exactly for PNP, so the two signs cancel and vsub is the substrate
    // voltage minus that of the facing node for both types.
    const double vsub = t * (m_.lateral ? -1 : 1) * (v[nodes_[Substrate]] - v[substrateFace]);
    const BjtPoint p = Evaluate(m_, vbe, vbc, context.gmin);

    // The diffusion capacitance of the forward transit time, with its bias terms.
    // geqcb: the forward charge's pull by vbc (through VTF and the base
    // charge), a transcapacitance from b'-c' onto b'-e'.
    double cbe = p.cbe, gbe = p.gbe, geqcb = 0;
    if (m_.tf != 0 && vbe > 0) {
        double argtf = 0, arg2 = 0, arg3 = 0;
        if (m_.xtf != 0) {
            argtf = m_.xtf;
            if (m_.vtfFactor != 0) argtf *= std::exp(vbc * m_.vtfFactor);
            arg2 = argtf;
            // The factor 3 - 2 * share comes from differentiating cbe * share squared by cbe. With
            // cbe equal to ITF, share is 0.5, argtf falls to a quarter and arg2 is twice argtf.
            if (m_.itf != 0) {
                const double share = cbe / (cbe + m_.itf);
                argtf *= share * share;
                arg2 = argtf * (3 - share - share);
            }
            arg3 = cbe * argtf * m_.vtfFactor;
        }
        // The order matters: cbe becomes the forward charge divided by TF, and the next two lines
        // need this new value for their derivatives against vbe and vbc.
        cbe = cbe * (1 + argtf) / p.qb;
        gbe = (gbe * (1 + arg2) - cbe * p.dqbdve) / p.qb;
        geqcb = m_.tf * (arg3 - cbe * p.dqbdvc) / p.qb;
    }
    const double cpi = m_.tf * gbe + DepletionCapacitance(vbe, m_.cje, m_.vje, m_.mje, m_.fc);
    const double cmu =
        m_.tr * p.gbc + DepletionCapacitance(vbc, m_.cjc * m_.xcjc, m_.vjc, m_.mjc, m_.fc);
    // XCJC splits the junction: with CJC 10 pF and XCJC 0.6, 6 pF sit at the inner base and 4 pF
    // at the outer one. The default of 1 leaves nothing here.
    const double cbx = DepletionCapacitance(vbx, m_.cjc * (1 - m_.xcjc), m_.vjc, m_.mjc, m_.fc);
    double ccs = 0;
    // From 0 V upwards a straight line continues the power law with the same value and slope,
    // avoiding the pole at vsub = vjs.
    if (m_.cjs != 0)
        ccs = vsub < 0 ? m_.cjs * std::pow(1 - vsub / m_.vjs, -m_.mjs)
                       : m_.cjs * (1 + m_.mjs * vsub / m_.vjs);

    DeviceReport report;
    report.name = name_;
    const double ic = t * (p.transport - p.baseBc);
    const double ib = t * (p.baseBe + p.baseBc);
    // The emitter current is formed from the other two, so the three sum to zero.
    report.currents = {{"ic", ic, "A"}, {"ib", ib, "A"}, {"ie", -ic - ib, "A"}};
    // As SPICE prints them: a PNP's junction voltages with their signs turned.
    report.voltages = {{"vbe", vbe, "V"}, {"vbc", vbc, "V"}};
    // A junction counts as on above 12 thermal voltages times its emission coefficient, about 0.31
    // V at 300 K with a coefficient of 1.
    const double threshold = 12 * m_.vt;
    const bool beOn = vbe > threshold * m_.nf, bcOn = vbc > threshold * m_.nr;
    report.region =
        beOn ? (bcOn ? "saturation" : "forward active") : (bcOn ? "reverse active" : "cut-off");
    report.parameters = {{"gm", p.gm, "S"}, {"gpi", p.gpi, "S"}, {"gmu", p.gmu, "S"},
                         {"go", p.go, "S"}, {"gx", p.gx, "S"},   {"cpi", cpi, "F"},
                         {"cmu", cmu, "F"}, {"cbx", cbx, "F"},   {"csub", ccs, "F"}};
    const int c = nodes_[Collector], b = nodes_[Base], e = nodes_[Emitter], s = nodes_[Substrate];
    const int cp = nodes_[CollectorInside], bp = nodes_[BaseInside], ep = nodes_[EmitterInside];
    // Zero values are dropped, so passing 0 for a missing resistance or capacitance leaves that
    // element out of the equivalent.
    auto add = [&](const char* suffix, LinearKind kind, int a, int z, double value,
                   int controlA = 0, int controlB = 0) {
        if (value != 0)
            report.equivalent.push_back({name_ + suffix, kind, a, z, controlA, controlB, value});
    };
    // An inner base node exists only when RB is non-zero; otherwise 0 is passed and gx is not
    // divided by.
    add("rb", LinearKind::Resistance, b, bp, bp != b ? 1 / p.gx : 0);
    add("rc", LinearKind::Resistance, c, cp, cp != c ? m_.rc : 0);
    add("re", LinearKind::Resistance, e, ep, ep != e ? m_.re : 0);
    add("pi", LinearKind::Conductance, bp, ep, p.gpi);
    add("mu", LinearKind::Conductance, bp, cp, p.gmu);
    // The control pair is the inner base and emitter. The value needs no sign for a PNP, as
    // voltage and current turn together.
    add("gm", LinearKind::Transconductance, cp, ep, p.gm, bp, ep);
    add("ro", LinearKind::Conductance, cp, ep, p.go);
    add("cpi", LinearKind::Capacitance, bp, ep, cpi);
    add("cmu", LinearKind::Capacitance, bp, cp, cmu);
    add("cmcb", LinearKind::Transcapacitance, bp, ep, geqcb, bp, cp);
    add("cbx", LinearKind::Capacitance, b, cp, cbx);
    add("cs", LinearKind::Capacitance, s, substrateFace, ccs);
    return report;
}

} // namespace

std::span<const ParameterEntry> BjtParameters() {
    return kParameters;
}

// On an unsupported level it returns with error set and no device, so the caller has to look at
// error first. Unknown parameter names are collected before that test and are reported either way.
DeviceBuild BuildBjt(const DcElement& element, double kelvin, InternalNodes& nodes) {
    DeviceBuild build;
    const DeviceParameters read(kParameters, kAliases, element.model.parameters,
                                kInstanceParameters, element.instance);
    const ParameterValues& p = read.model;
    const ParameterValues& instance = read.instance;
    build.unknownParameters = read.unknown();
    if (p[Level] != 1) {
        build.error = "bipolar level " + std::to_string(static_cast<int>(p[Level])) +
                      " is not modelled (only level 1, Gummel-Poon)";
        return build;
    }
    // Currents and capacitances are multiplied by this and resistances divided by it: AREA 2 with
    // M 3 gives six times the current and a sixth of RC.
    const double area = instance[0] * instance[1];
    const double nominal = NominalKelvin(p[Tnom]);
    const double vt = ThermalVoltage(kelvin);
    BjtValues m{};
    // The case of the type is ignored, and any text other than PNP is treated as NPN.
    m.type = UpperCase(element.model.type) == "PNP" ? -1 : 1;
    m.lateral = m.type < 0;
    m.vt = vt;
    double factor = 1, betaFactor = 1, factlog = 0;
    // At the nominal temperature the factors keep their neutral values of 1, 1 and 0, so the
    // parameters pass through unchanged.
    if (kelvin != nominal) {
        const double ratlog = std::log(kelvin / nominal);
        factlog = (kelvin / nominal - 1) * p[Eg] / vt + p[Xti] * ratlog;
        factor = std::exp(factlog);
        // Equals the temperature ratio to the power XTB: 330 K over 300 K with XTB 1.5 gives about
        // 1.154, which raises both betas.
        betaFactor = std::exp(ratlog * p[Xtb]);
    }
    m.saturation = p[Is] * factor * area;
    m.betaF = p[Bf] * betaFactor;
    m.betaR = p[Br] * betaFactor;
    m.nf = p[Nf];
    m.nr = p[Nr];
    // The exponent is divided by the leakage emission coefficient, so leakage grows more slowly
    // with temperature than the saturation current when NE is above 1.
    m.leakBe = p[Ise] * std::exp(factlog / p[Ne]) / betaFactor * area;
    m.ne = p[Ne];
    m.leakBc = p[Isc] * std::exp(factlog / p[Nc]) / betaFactor * area;
    m.nc = p[Nc];
    m.inverseEarlyF = p[Vaf] != 0 ? 1 / p[Vaf] : 0;
    m.inverseEarlyR = p[Var] != 0 ? 1 / p[Var] : 0;
    // The knee scales with area: IKF 0.1 A at area 2 is stored as 1 / 0.2 = 5.
    m.inverseKneeF = p[Ikf] != 0 ? 1 / (p[Ikf] * area) : 0;
    m.inverseKneeR = p[Ikr] != 0 ? 1 / (p[Ikr] * area) : 0;
    m.nkf = p[Nkf];
    // Asks whether RBM was given, not whether it is 0. Left out, it equals RB, rbExtra is 0 and
    // the base resistance stays constant; RB 100 with RBM 20 gives 20 fixed and 80 variable at
    // area 1.
    const double rbm = p.given(Rbm) ? p[Rbm] : p[Rb];
    m.rbMin = rbm / area;
    m.rbExtra = (p[Rb] - rbm) / area;
    m.irb = p[Irb] * area;
    m.rc = p[Rc] / area;
    m.re = p[Re] / area;
    const ScaledJunction be = ScaleJunction(p[Vje], p[Cje], p[Mje], kelvin, nominal);
    const ScaledJunction bc = ScaleJunction(p[Vjc], p[Cjc], p[Mjc], kelvin, nominal);
    const ScaledJunction cs = ScaleJunction(p[Vjs], p[Cjs], p[Mjs], kelvin, nominal);
    m.cje = be.capacitance * area;
    m.vje = be.potential;
    m.mje = p[Mje];
    m.tf = p[Tf];
    m.xtf = p[Xtf];
    m.vtfFactor = p[Vtf] != 0 ? 1 / (p[Vtf] * 1.44) : 0;
    m.itf = p[Itf] * area;
    m.cjc = bc.capacitance * area;
    m.vjc = bc.potential;
    m.mjc = p[Mjc];
    m.xcjc = p[Xcjc];
    m.tr = p[Tr];
    m.cjs = cs.capacitance * area;
    m.vjs = cs.potential;
    m.mjs = p[Mjs];
    m.fc = p[Fc];
    // Must follow the scaling above, as it depends on the saturation current at the final
    // temperature and area.
    m.vcrit = CriticalVoltage(vt, m.saturation);
    const int c = element.nodes.at(0), b = element.nodes.at(1), e = element.nodes.at(2);
    // An element with three nodes has its substrate tied to node 0.
    const int s = element.nodes.size() > 3 ? element.nodes[3] : 0;
    // Without a resistance the inner index equals the outer one, and evaluate and report compare
    // the two to tell. The base depends on RB alone, so RBM by itself adds no node.
    const int cp = m.rc != 0 ? nodes.add(element.name + "#collector") : c;
    const int bp = p[Rb] != 0 ? nodes.add(element.name + "#base") : b;
    const int ep = m.re != 0 ? nodes.add(element.name + "#emitter") : e;
    // The nodes must be listed in the order of the index enum: collector, base, emitter,
    // substrate, then the inner three.
    build.device = std::make_unique<Bjt>(element.name, std::vector<int>{c, b, e, s, cp, bp, ep}, m);
    return build;
}

} // namespace nodlux
