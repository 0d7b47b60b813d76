#include "devices/mosfet.h"

#include "devices/junction.h"
#include "devices/model_parameters.h"

#include <algorithm>
#include <cmath>

namespace nodlux {
namespace {

enum : std::size_t {
    kLevel,
    kVto,
    kKp,
    kGamma,
    kPhi,
    kLambda,
    kRd,
    kRs,
    kCbd,
    kCbs,
    kIs,
    kPb,
    kCgso,
    kCgdo,
    kCgbo,
    kRsh,
    kCj,
    kMj,
    kCjsw,
    kMjsw,
    kJs,
    kTox,
    kLd,
    kU0,
    kFc,
    kNsub,
    kTpg,
    kNss,
    kTnom,
    kKf,
    kAf,
};

constexpr ParameterSpec kParameters[] = {
    {"LEVEL", 1, ""},   {"VTO", 0, "V"},       {"KP", 2e-5, "A/V^2"}, {"GAMMA", 0, "V^0.5"},
    {"PHI", 0.6, "V"},  {"LAMBDA", 0, "1/V"},  {"RD", 0, "ohm"},      {"RS", 0, "ohm"},
    {"CBD", 0, "F"},    {"CBS", 0, "F"},       {"IS", 1e-14, "A"},    {"PB", 0.8, "V"},
    {"CGSO", 0, "F/m"}, {"CGDO", 0, "F/m"},    {"CGBO", 0, "F/m"},    {"RSH", 0, "ohm"},
    {"CJ", 0, "F/m^2"}, {"MJ", 0.5, ""},       {"CJSW", 0, "F/m"},    {"MJSW", 0.5, ""},
    {"JS", 0, "A/m^2"}, {"TOX", 0, "m"},       {"LD", 0, "m"},        {"U0", 600, "cm^2/Vs"},
    {"FC", 0.5, ""},    {"NSUB", 0, "1/cm^3"}, {"TPG", 1, ""},        {"NSS", 0, "1/cm^2"},
    {"TNOM", 27, "C"},  {"KF", 0, ""},         {"AF", 1, ""},
};
constexpr ParameterAlias kAliases[] = {{"VT0", "VTO"}, {"UO", "U0"}};

enum : std::size_t { kW, kL, kAd, kAs, kPd, kPs, kNrd, kNrs, kM };
constexpr ParameterSpec kInstanceParameters[] = {
    {"W", 100e-6, "m"}, {"L", 100e-6, "m"}, {"AD", 0, "m^2"}, {"AS", 0, "m^2"}, {"PD", 0, "m"},
    {"PS", 0, "m"},     {"NRD", 1, ""},     {"NRS", 1, ""},   {"M", 1, ""},
};

constexpr double kSiliconOxidePermittivity = 3.9 * 8.854214871e-12;
constexpr double kSiliconPermittivity = 11.7 * 8.854214871e-12;

double BandGap(double kelvin) {
    return 1.16 - (7.02e-4 * kelvin * kelvin) / (kelvin + 1108);
}

struct MosValues {
    double type; // +1 NMOS, -1 PMOS
    double vt;
    double vbi, vto, phi, gamma, lambda, beta, oxideCap;
    double drainSaturation, sourceSaturation, drainVcrit, sourceVcrit;
    double rd, rs;
    double czbd, czbdsw, czbs, czbssw, bulkPotential, mj, mjsw, fc;
    double cgsOverlap, cgdOverlap, cgbOverlap;
};

// The channel and junctions in the NMOS frame at vbs, vgs, vds.
struct MosPoint {
    double vbs, vgs, vds;
    double cbs, gbs, cbd, gbd;
    int mode; // +1 drain above source, -1 reversed
    double cdrain, gm, gds, gmbs, von, vdsat;
};

MosPoint Evaluate(const MosValues& m, double vbs, double vgs, double vds, double gmin) {
    MosPoint p{};
    p.vbs = vbs;
    p.vgs = vgs;
    p.vds = vds;
    const double vbd = vbs - vds;
    const double vgd = vgs - vds;
    auto junction = [&](double v, double saturation, double& current, double& conductance) {
        if (v <= -3 * m.vt) {
            conductance = gmin;
            current = conductance * v - saturation;
        } else {
            const double e = std::exp(std::min(709.0, v / m.vt));
            conductance = saturation * e / m.vt + gmin;
            current = saturation * (e - 1) + gmin * v;
        }
    };
    junction(vbs, m.sourceSaturation, p.cbs, p.gbs);
    junction(vbd, m.drainSaturation, p.cbd, p.gbd);
    p.mode = vds >= 0 ? 1 : -1;
    const double vb = p.mode > 0 ? vbs : vbd;
    double sarg;
    if (vb <= 0) {
        sarg = std::sqrt(m.phi - vb);
    } else {
        sarg = std::sqrt(m.phi);
        sarg = std::max(0.0, sarg - vb / (sarg + sarg));
    }
    p.von = m.vbi * m.type + m.gamma * sarg;
    const double vgst = (p.mode > 0 ? vgs : vgd) - p.von;
    p.vdsat = std::max(vgst, 0.0);
    const double arg = sarg <= 0 ? 0 : m.gamma / (sarg + sarg);
    const double v = vds * p.mode;
    if (vgst > 0) {
        const double betap = m.beta * (1 + m.lambda * v);
        if (vgst <= v) {
            p.cdrain = betap * vgst * vgst * 0.5;
            p.gm = betap * vgst;
            p.gds = m.lambda * m.beta * vgst * vgst * 0.5;
        } else {
            p.cdrain = betap * v * (vgst - 0.5 * v);
            p.gm = betap * v;
            p.gds = betap * (vgst - v) + m.lambda * m.beta * v * (vgst - 0.5 * v);
        }
        p.gmbs = p.gm * arg;
    }
    return p;
}

// Meyer's gate capacitances (each half of the charge's share) for the
// normal orientation; SPICE's DEVqmeyer.
struct MeyerCaps {
    double gs = 0, gd = 0, gb = 0;
};
MeyerCaps Meyer(double vgs, double vgd, double von, double vdsat, double phi, double cox) {
    MeyerCaps caps;
    const double vgst = vgs - von;
    vdsat = std::max(vdsat, 0.025);
    if (vgst <= -phi) {
        caps.gb = cox / 2;
    } else if (vgst <= -phi / 2) {
        caps.gb = -vgst * cox / (2 * phi);
    } else if (vgst <= 0) {
        caps.gb = -vgst * cox / (2 * phi);
        caps.gs = vgst * cox / (1.5 * phi) + cox / 3;
        const double vds = vgs - vgd;
        if (vds < vdsat) {
            const double vddif = 2.0 * vdsat - vds;
            const double vddif1 = vdsat - vds;
            const double vddif2 = vddif * vddif;
            caps.gd = caps.gs * (1.0 - vdsat * vdsat / vddif2);
            caps.gs = caps.gs * (1.0 - vddif1 * vddif1 / vddif2);
        }
    } else {
        const double vds = vgs - vgd;
        if (vdsat <= vds) {
            caps.gs = cox / 3;
        } else {
            const double vddif = 2.0 * vdsat - vds;
            const double vddif1 = vdsat - vds;
            const double vddif2 = vddif * vddif;
            caps.gd = cox * (1.0 - vdsat * vdsat / vddif2) / 3;
            caps.gs = cox * (1.0 - vddif1 * vddif1 / vddif2) / 3;
        }
    }
    return caps;
}

enum : int { kD, kG, kS, kB, kDp, kSp };
// The limiting memory: vbs, vgs, vds, von, and 1 before the first evaluation.
enum : std::size_t { kStateVbs, kStateVgs, kStateVds, kStateVon, kStateInitial };

class Mosfet final : public Device {
  public:
    Mosfet(std::string name, std::vector<int> nodes, MosValues values)
        : name_(std::move(name)), nodes_(std::move(nodes)), m_(values) {}

    const std::string& name() const override { return name_; }
    std::vector<double> initialState() const override {
        return {-1, m_.type * m_.vto, 0, m_.type * m_.vto, 1};
    }

    Linearization evaluate(std::span<const double> v, std::vector<double>& state,
                           const EvaluationContext& context) const override {
        Linearization lin(nodes_);
        const double t = m_.type;
        double vbs, vgs, vds;
        if (state[kStateInitial] != 0) {
            vbs = state[kStateVbs];
            vgs = state[kStateVgs];
            vds = state[kStateVds];
            lin.limited = true;
        } else {
            vbs = t * (v[nodes_[kB]] - v[nodes_[kSp]]);
            vgs = t * (v[nodes_[kG]] - v[nodes_[kSp]]);
            vds = t * (v[nodes_[kDp]] - v[nodes_[kSp]]);
            const double von = state[kStateVon];
            const double oldVgs = state[kStateVgs], oldVds = state[kStateVds];
            // Recomputed only where a limit bit, so that unlimited voltages
            // pass through to the last bit.
            bool changed = false;
            auto limit = [&changed](double& value, double limited) {
                if (limited == value) return false;
                value = limited;
                changed = true;
                return true;
            };
            double vgd = vgs - vds;
            if (oldVds >= 0) {
                if (limit(vgs, LimitGate(vgs, oldVgs, von))) vds = vgs - vgd;
                limit(vds, LimitDrainSource(vds, oldVds));
            } else {
                if (limit(vgd, LimitGate(vgd, oldVgs - oldVds, von))) vds = vgs - vgd;
                const bool vdsLimited = limit(vds, -LimitDrainSource(-vds, -oldVds));
                if (changed || vdsLimited) vgs = vgd + vds;
            }
            if (vds >= 0) {
                limit(vbs, LimitJunction(vbs, state[kStateVbs], m_.vt, m_.sourceVcrit, changed));
            } else {
                const double vbd = vbs - vds;
                const double limited =
                    LimitJunction(vbd, state[kStateVbs] - oldVds, m_.vt, m_.drainVcrit, changed);
                if (limited != vbd) vbs = limited + vds;
            }
            lin.limited = lin.limited || changed;
        }
        const MosPoint p = Evaluate(m_, vbs, vgs, vds, context.gmin);
        state = {vbs, vgs, vds, p.von, 0};
        const double vbd = vbs - vds, vgd = vgs - vds;
        lin.flow(kB, kSp, t * p.cbs, {{kB, kSp, p.gbs, t * vbs}});
        lin.flow(kB, kDp, t * p.cbd, {{kB, kDp, p.gbd, t * vbd}});
        if (p.mode > 0)
            lin.flow(
                kDp, kSp, t * p.cdrain,
                {{kG, kSp, p.gm, t * vgs}, {kDp, kSp, p.gds, t * vds}, {kB, kSp, p.gmbs, t * vbs}});
        else
            lin.flow(kSp, kDp, t * p.cdrain,
                     {{kG, kDp, p.gm, t * vgd},
                      {kSp, kDp, p.gds, -t * vds},
                      {kB, kDp, p.gmbs, t * vbd}});
        if (nodes_[kDp] != nodes_[kD]) lin.conductance(kD, kDp, 1 / m_.rd, v);
        if (nodes_[kSp] != nodes_[kS]) lin.conductance(kS, kSp, 1 / m_.rs, v);
        return lin;
    }

    std::vector<std::pair<int, int>> dcPaths() const override {
        return {{nodes_[kD], nodes_[kDp]},
                {nodes_[kS], nodes_[kSp]},
                {nodes_[kB], nodes_[kDp]},
                {nodes_[kB], nodes_[kSp]}};
    }

    DeviceReport report(std::span<const double> v, const EvaluationContext& context) const override;

  private:
    std::string name_;
    std::vector<int> nodes_; // d g s b d' s'
    MosValues m_;
};

DeviceReport Mosfet::report(std::span<const double> v, const EvaluationContext& context) const {
    const double t = m_.type;
    const double vbs = t * (v[nodes_[kB]] - v[nodes_[kSp]]);
    const double vgs = t * (v[nodes_[kG]] - v[nodes_[kSp]]);
    const double vds = t * (v[nodes_[kDp]] - v[nodes_[kSp]]);
    const MosPoint p = Evaluate(m_, vbs, vgs, vds, context.gmin);
    const double vgd = vgs - vds, vbd = vbs - vds;
    const MeyerCaps half = [&] {
        if (p.mode > 0) return Meyer(vgs, vgd, p.von, p.vdsat, m_.phi, m_.oxideCap);
        MeyerCaps swapped = Meyer(vgd, vgs, p.von, p.vdsat, m_.phi, m_.oxideCap);
        std::swap(swapped.gs, swapped.gd);
        return swapped;
    }();
    const double cgs = 2 * half.gs + m_.cgsOverlap;
    const double cgd = 2 * half.gd + m_.cgdOverlap;
    const double cgb = 2 * half.gb + m_.cgbOverlap;
    auto bulk = [&](double vj, double bottom, double side) {
        return DepletionCapacitance(vj, bottom, m_.bulkPotential, m_.mj, m_.fc) +
               DepletionCapacitance(vj, side, m_.bulkPotential, m_.mjsw, m_.fc);
    };
    const double cbd = bulk(vbd, m_.czbd, m_.czbdsw);
    const double cbs = bulk(vbs, m_.czbs, m_.czbssw);

    DeviceReport report;
    report.name = name_;
    const double id = t * (p.mode * p.cdrain - p.cbd);
    const double ib = t * (p.cbd + p.cbs);
    report.currents = {{"id", id, "A"}, {"ig", 0, "A"}, {"is", -id - ib, "A"}, {"ib", ib, "A"}};
    // As SPICE prints them: a PMOS's voltages with their signs turned.
    report.voltages = {{"vgs", vgs, "V"}, {"vds", vds, "V"}, {"vbs", vbs, "V"}};
    const double vgst = (p.mode > 0 ? vgs : vgd) - p.von;
    report.region = vgst <= 0 ? "cut-off" : vgst <= vds * p.mode ? "saturation" : "triode";
    if (p.mode < 0 && vgst > 0) report.region += " (drain and source reversed)";
    report.parameters = {{"von", t * p.von, "V"}, {"vdsat", t * p.vdsat, "V"}, {"gm", p.gm, "S"},
                         {"gds", p.gds, "S"},     {"gmb", p.gmbs, "S"},        {"gbd", p.gbd, "S"},
                         {"gbs", p.gbs, "S"},     {"cgs", cgs, "F"},           {"cgd", cgd, "F"},
                         {"cgb", cgb, "F"},       {"cbd", cbd, "F"},           {"cbs", cbs, "F"}};
    const int d = nodes_[kD], g = nodes_[kG], s = nodes_[kS], b = nodes_[kB];
    const int dp = nodes_[kDp], sp = nodes_[kSp];
    auto add = [&](const char* suffix, LinearKind kind, int a, int z, double value,
                   int controlA = 0, int controlB = 0) {
        if (value != 0)
            report.equivalent.push_back({name_ + suffix, kind, a, z, controlA, controlB, value});
    };
    add("rd", LinearKind::Resistance, d, dp, dp != d ? m_.rd : 0);
    add("rs", LinearKind::Resistance, s, sp, sp != s ? m_.rs : 0);
    // Reversed, the source terminal is the channel's drain end.
    const int high = p.mode > 0 ? dp : sp, low = p.mode > 0 ? sp : dp;
    add("gm", LinearKind::Transconductance, high, low, p.gm, g, low);
    add("gds", LinearKind::Conductance, dp, sp, p.gds);
    add("gmb", LinearKind::Transconductance, high, low, p.gmbs, b, low);
    add("gbd", LinearKind::Conductance, b, dp, p.gbd);
    add("gbs", LinearKind::Conductance, b, sp, p.gbs);
    add("cgs", LinearKind::Capacitance, g, sp, cgs);
    add("cgd", LinearKind::Capacitance, g, dp, cgd);
    add("cgb", LinearKind::Capacitance, g, b, cgb);
    add("cbd", LinearKind::Capacitance, b, dp, cbd);
    add("cbs", LinearKind::Capacitance, b, sp, cbs);
    return report;
}

} // namespace

std::span<const ParameterSpec> MosfetParameters() {
    return kParameters;
}

DeviceBuild BuildMosfet(const DcElement& element, double kelvin, InternalNodes& nodes) {
    DeviceBuild build;
    const ParameterValues p(kParameters, kAliases, element.model.parameters);
    const ParameterValues instance(kInstanceParameters, {}, element.instance);
    build.unknownParameters = p.unknown();
    for (const std::string& name : instance.unknown()) build.unknownParameters.push_back(name);
    const int level = static_cast<int>(p[kLevel]);
    if (level != 1) {
        build.error = "MOSFET level " + std::to_string(level) +
                      (level >= 4 ? " (a BSIM or other charge-based model)" : "") +
                      " is not modelled: only level 1 (Shichman-Hodges)";
        return build;
    }
    MosValues m{};
    m.type = UpperCase(element.model.type) == "PMOS" ? -1 : 1;
    const double nominal = NominalKelvin(p[kTnom]);
    const double vtNominal = ThermalVoltage(nominal);
    m.vt = ThermalVoltage(kelvin);
    double kp = p[kKp], phi = p[kPhi], gamma = p[kGamma], vto = p[kVto];
    double cox = 0;
    if (p.given(kTox) && p[kTox] != 0) {
        cox = kSiliconOxidePermittivity / p[kTox];
        if (!p.given(kKp)) kp = p[kU0] * cox * 1e-4;
        const double nsub = p[kNsub] * 1e6;
        if (p.given(kNsub) && nsub > 1.45e16) {
            const double gapNominal = BandGap(nominal);
            if (!p.given(kPhi)) phi = std::max(0.1, 2 * vtNominal * std::log(nsub / 1.45e16));
            const double fermis = m.type * 0.5 * phi;
            double wkfng = 3.2;
            if (p[kTpg] != 0) wkfng = 3.25 + 0.5 * gapNominal - m.type * p[kTpg] * 0.5 * gapNominal;
            const double wkfngs = wkfng - (3.25 + 0.5 * gapNominal + fermis);
            if (!p.given(kGamma))
                gamma = std::sqrt(2 * kSiliconPermittivity * kCharge * nsub) / cox;
            if (!p.given(kVto)) {
                const double vfb = wkfngs - p[kNss] * 1e4 * kCharge / cox;
                vto = vfb + m.type * (gamma * std::sqrt(phi) + phi);
            }
        }
    }
    const double w = instance[kW], multiplier = instance[kM];
    const double length = instance[kL] - 2 * p[kLd];
    if (length <= 0) {
        build.error = "effective channel length L - 2 LD is not positive";
        return build;
    }
    // Moved to the device's temperature as SPICE moves them.
    const double ratio = kelvin / nominal;
    const double mobilityFactor = ratio * std::sqrt(ratio);
    const ScaledJunction phiScaled = ScaleJunction(phi, 0, 0, kelvin, nominal);
    m.phi = phiScaled.potential;
    const double gapShift = kelvin == nominal ? 0 : 0.5 * (BandGap(nominal) - BandGap(kelvin));
    m.vbi = vto - m.type * (gamma * std::sqrt(phi)) + gapShift + m.type * 0.5 * (m.phi - phi);
    m.vto = m.vbi + m.type * gamma * std::sqrt(m.phi);
    m.gamma = gamma;
    m.lambda = p[kLambda];
    m.beta = kp / mobilityFactor * multiplier * w / length;
    m.oxideCap = cox * length * multiplier * w;
    const double saturationFactor =
        kelvin == nominal ? 1.0 : std::exp(-BandGap(kelvin) / m.vt + BandGap(nominal) / vtNominal);
    const double js = p[kJs] * saturationFactor, is = p[kIs] * saturationFactor;
    m.drainSaturation =
        (js == 0 || instance[kAd] == 0) ? multiplier * is : multiplier * js * instance[kAd];
    m.sourceSaturation =
        (js == 0 || instance[kAs] == 0) ? multiplier * is : multiplier * js * instance[kAs];
    m.drainVcrit = m.drainSaturation > 0 ? CriticalVoltage(m.vt, m.drainSaturation) : 1e3;
    m.sourceVcrit = m.sourceSaturation > 0 ? CriticalVoltage(m.vt, m.sourceSaturation) : 1e3;
    auto series = [&](std::size_t resistance, std::size_t squares) {
        if (p.given(resistance)) return p[resistance] / multiplier;
        return p[kRsh] * instance[squares] / multiplier;
    };
    m.rd = series(kRd, kNrd);
    m.rs = series(kRs, kNrs);
    const ScaledJunction bottom = ScaleJunction(p[kPb], 1, p[kMj], kelvin, nominal);
    const ScaledJunction side = ScaleJunction(p[kPb], 1, p[kMjsw], kelvin, nominal);
    m.bulkPotential = bottom.potential;
    m.mj = p[kMj];
    m.mjsw = p[kMjsw];
    m.fc = p[kFc];
    auto bottomCap = [&](std::size_t given, std::size_t area) {
        if (p.given(given)) return p[given] * bottom.capacitance * multiplier;
        if (p.given(kCj)) return p[kCj] * bottom.capacitance * instance[area] * multiplier;
        return 0.0;
    };
    m.czbd = bottomCap(kCbd, kAd);
    m.czbs = bottomCap(kCbs, kAs);
    m.czbdsw = p.given(kCjsw) ? p[kCjsw] * side.capacitance * instance[kPd] * multiplier : 0;
    m.czbssw = p.given(kCjsw) ? p[kCjsw] * side.capacitance * instance[kPs] * multiplier : 0;
    m.cgsOverlap = p[kCgso] * multiplier * w;
    m.cgdOverlap = p[kCgdo] * multiplier * w;
    m.cgbOverlap = p[kCgbo] * multiplier * length;
    const int d = element.nodes.at(0), g = element.nodes.at(1), s = element.nodes.at(2);
    const int b = element.nodes.size() > 3 ? element.nodes[3] : s;
    const int dp = m.rd != 0 ? nodes.add(element.name + "#drain") : d;
    const int sp = m.rs != 0 ? nodes.add(element.name + "#source") : s;
    build.device = std::make_unique<Mosfet>(element.name, std::vector<int>{d, g, s, b, dp, sp}, m);
    return build;
}

} // namespace nodlux
