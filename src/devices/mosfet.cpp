/*
 * Builds and evaluates a MOSFET for the DC solution at levels 1, 2 and 3. BuildMosfet reads the
 * parameters, derives the process values, moves them to the device's temperature and packs them
 * into the MosValues the device keeps. Mosfet::evaluate limits the voltages against the state
 * vector and calls Evaluate, which runs the level's channel function and the two bulk junctions;
 * the result becomes linearised flows between nodes. In between, voltages and currents are in the
 * NMOS frame, and the factor type mirrors a PMOS on the way in and out. report runs Evaluate on
 * the given voltages and adds capacitances.
 */
#include "devices/mosfet.h"

#include "devices/junction.h"
#include "devices/model_parameters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>

namespace nodlux {
namespace {

// The position is the index into ParameterValues, so the order has to match kParameters entry for
// entry. UsedByLevel compares positions as well: a new parameter must go into the block of the
// levels that read it.
enum : std::size_t {
    Level,
    Vto,
    Kp,
    Gamma,
    Phi,
    Lambda,
    Rd,
    Rs,
    Cbd,
    Cbs,
    Is,
    Pb,
    Cgso,
    Cgdo,
    Cgbo,
    Rsh,
    Cj,
    Mj,
    Cjsw,
    Mjsw,
    Js,
    Tox,
    Ld,
    U0,
    Fc,
    Nsub,
    Tpg,
    Nss,
    Tnom,
    Kf,
    Af,
    // level 3 only
    Nfs,
    Xj,
    Vmax,
    Delta,
    Theta,
    Eta,
    Kappa,
    Wd,
    Xl,
    Xw,
    Delvto,
    // level 2 only
    Ucrit,
    Uexp,
    Utra,
    Neff,
};

// The values are in the units of the card, some of them in centimetres. The code that reads them
// converts, for example NSUB times 1e6 to 1/m^3.
constexpr ParameterEntry kParameters[] = {
    {"LEVEL", 1, ""},   {"VTO", 0, "V"},       {"KP", 2e-5, "A/V^2"},  {"GAMMA", 0, "V^0.5"},
    {"PHI", 0.6, "V"},  {"LAMBDA", 0, "1/V"},  {"RD", 0, "ohm"},       {"RS", 0, "ohm"},
    {"CBD", 0, "F"},    {"CBS", 0, "F"},       {"IS", 1e-14, "A"},     {"PB", 0.8, "V"},
    {"CGSO", 0, "F/m"}, {"CGDO", 0, "F/m"},    {"CGBO", 0, "F/m"},     {"RSH", 0, "ohm"},
    {"CJ", 0, "F/m^2"}, {"MJ", 0.5, ""},       {"CJSW", 0, "F/m"},     {"MJSW", 0.5, ""},
    {"JS", 0, "A/m^2"}, {"TOX", 0, "m"},       {"LD", 0, "m"},         {"U0", 600, "cm^2/Vs"},
    {"FC", 0.5, ""},    {"NSUB", 0, "1/cm^3"}, {"TPG", 1, ""},         {"NSS", 0, "1/cm^2"},
    {"TNOM", 27, "C"},  {"KF", 0, ""},         {"AF", 1, ""},          {"NFS", 0, "1/cm^2"},
    {"XJ", 0, "m"},     {"VMAX", 0, "m/s"},    {"DELTA", 0, ""},       {"THETA", 0, "1/V"},
    {"ETA", 0, ""},     {"KAPPA", 0.2, ""},    {"WD", 0, "m"},         {"XL", 0, "m"},
    {"XW", 0, "m"},     {"DELVTO", 0, "V"},    {"UCRIT", 1e4, "V/cm"}, {"UEXP", 0, ""},
    {"UTRA", 0, ""},    {"NEFF", 1, ""},
};

// Whether a parameter of the table belongs to a level's model card.
bool UsedByLevel(std::size_t index, int level) {
    // Tested from the end of the enum backwards: from Ucrit on level 2, from Theta to Delvto level
    // 3, from Nfs to Delta levels 2 and 3, and what comes before belongs to all three.
    if (index >= Ucrit) return level == 2;
    if (index >= Theta) return level == 3;
    if (index >= Nfs) return level != 1;
    return true;
}
constexpr ParameterAlias kAliases[] = {{"VT0", "VTO"}, {"UO", "U0"}};

// Indexes kInstanceParameters by position, so both must keep the same order.
enum : std::size_t { W, L, Ad, As, Pd, Ps, Nrd, Nrs, M };
constexpr ParameterEntry kInstanceParameters[] = {
    {"W", 100e-6, "m"}, {"L", 100e-6, "m"}, {"AD", 0, "m^2"}, {"AS", 0, "m^2"}, {"PD", 0, "m"},
    {"PS", 0, "m"},     {"NRD", 1, ""},     {"NRS", 1, ""},   {"M", 1, ""},
};

constexpr double kSiliconOxidePermittivity = 3.9 * 8.854214871e-12;
constexpr double kSiliconPermittivity = 11.7 * 8.854214871e-12;

// The result is in eV: about 1.115 at 300.15 K, and less as the temperature rises.
double BandGap(double kelvin) {
    return 1.16 - (7.02e-4 * kelvin * kelvin) / (kelvin + 1108);
}

// Level 2's own terms, after the model's preprocessing.
struct Level2Values {
    double ucrit, uexp, vmax, neff, nfs, xj, delta;
    double depletion; // xd: sqrt(2 eps_si / (q NSUB)), 0 without NSUB
    bool doped;       // NSUB given
    double mobility;  // U0 as given, cm^2/Vs
    double coxFactor; // F/m^2
    double length, width, multiplier;
};

struct Level3Values {
    double eta; // static feedback, scaled by the length
    double theta, kappa, vmax, nfs, xj, lateral;
    double narrow;    // DELTA's narrow-width factor
    double alpha;     // 2 eps_si / (q NSUB), 0 without NSUB
    double depletion; // sqrt(alpha)
    double mobility;  // U0 at the temperature, cm^2/Vs
    double length, width, multiplier;
};

// Levels 1, 2 and 3 share this record. level2 is filled only at level 2 and level3 only at level
// 3; otherwise they stay zero. vbi and vto carry the device's sign, which is why the channel
// functions multiply vbi by type.
struct MosValues {
    int level;   // 1 or 3
    double type; // +1 NMOS, -1 PMOS
    double vt;
    double vbi, vto, phi, gamma, lambda, beta, oxideCap;
    // The saturation currents, resistances, capacitances and beta already contain the instance's
    // multiplier, so code that reads them must not apply it again.
    double drainSaturation, sourceSaturation, drainVcrit, sourceVcrit;
    double rd, rs;
    double czbd, czbdsw, czbs, czbssw, bulkPotential, mj, mjsw, fc;
    double cgsOverlap, cgdOverlap, cgbOverlap;
    Level2Values level2;
    Level3Values level3;
};

// The channel and junctions in the NMOS frame at vbs, vgs, vds.
struct MosPoint {
    double vbs, vgs, vds;
    double cbs, gbs, cbd, gbd;
    int mode; // +1 drain above source, -1 reversed
    // These belong to the orientation in mode: at -1 the gate and bulk voltages count from the
    // drain end, and cdrain flows from source to drain.
    double cdrain, gm, gds, gmbs, von, vdsat;
    const char* region;
};

// The channel current in the normal orientation at vb (bulk), vg (gate)
// and v (drain), all against the source end.
struct Channel {
    double cdrain = 0, gm = 0, gds = 0, gmbs = 0, von = 0, vdsat = 0;
    const char* region = "cut-off";
};

// Needs v >= 0, which Evaluate ensures by swapping the ends. With beta = 2e-5, lambda = 0 and vgst
// = 2, v = 5 saturates at 2e-5 * 2 * 2 / 2 = 4e-5 A, while v = 1 gives 2e-5 * 1 * 1.5 = 3e-5 A in
// triode.
Channel ShichmanHodges(const MosValues& m, double vb, double vg, double v) {
    Channel c;
    double sarg;
    if (vb <= 0) {
        sarg = std::sqrt(m.phi - vb);
    } else {
        sarg = std::sqrt(m.phi);
        // Under forward bias phi - vb could turn negative, so the root is replaced by its tangent
        // at vb = 0. The tangent itself is floored at zero, and arg below tests for that before
        // dividing.
        sarg = std::max(0.0, sarg - vb / (sarg + sarg));
    }
    c.von = m.vbi * m.type + m.gamma * sarg;
    const double vgst = vg - c.von;
    c.vdsat = std::max(vgst, 0.0);
    const double arg = sarg <= 0 ? 0 : m.gamma / (sarg + sarg);
    // Cut-off still returns von and vdsat, since the next step's limiting reads von and the report
    // prints both.
    if (vgst <= 0) return c;
    const double betap = m.beta * (1 + m.lambda * v);
    // At vgst == v both branches give the same current and the same gds, so the change of region
    // makes no jump.
    if (vgst <= v) {
        c.cdrain = betap * vgst * vgst * 0.5;
        c.gm = betap * vgst;
        c.gds = m.lambda * m.beta * vgst * vgst * 0.5;
        c.region = "saturation";
    } else {
        c.cdrain = betap * v * (vgst - 0.5 * v);
        c.gm = betap * v;
        c.gds = betap * (vgst - v) + m.lambda * m.beta * v * (vgst - 0.5 * v);
        c.region = "triode";
    }
    // The bulk acts through von alone, so gmbs is gm times the threshold's slope gamma / (2 sarg).
    c.gmbs = c.gm * arg;
    return c;
}

// The saturation voltage under Baum's velocity saturation: the smallest
// positive root of SPICE's quartic in sqrt(vdsat + phi - vb), or none.
std::optional<double> BaumRoot(double a1, double b1, double c1, double d1) {
    // The quartic is split into two quadratics x^2 + a4 x + b4. That takes a real root y3 of the
    // cubic with coefficients a, b and c. r and s are what remains of it once the square term is
    // removed, and the sign of p decides between the cosine and the cube-root solution.
    const double a = -b1;
    const double b = a1 * c1 - 4.0 * d1;
    const double c = -d1 * (a1 * a1 - 4.0 * b1) - c1 * c1;
    const double r = -a * a / 3.0 + b;
    const double s = 2.0 * a * a * a / 27.0 - a * b / 3.0 + c;
    const double r3 = r * r * r;
    const double s2 = s * s;
    const double p = s2 / 4.0 + r3 / 27.0;
    const double p0 = std::fabs(p);
    const double p2 = std::sqrt(p0);
    double y3;
    if (p < 0) {
        const double ro = std::exp(std::log(std::sqrt(s2 / 4.0 + p0)) / 3.0);
        const double fi = std::atan(-2.0 * p2 / s);
        y3 = 2.0 * ro * std::cos(fi / 3.0) - a / 3.0;
    } else {
        const double p3 = std::exp(std::log(std::fabs(-s / 2.0 + p2)) / 3.0);
        const double p4 = std::exp(std::log(std::fabs(-s / 2.0 - p2)) / 3.0);
        y3 = p3 + p4 - a / 3.0;
    }
    const double a3 = std::sqrt(a1 * a1 / 4.0 - b1 + y3);
    const double b3 = std::sqrt(y3 * y3 / 4.0 - d1);
    constexpr double kSign1[4] = {1.0, -1.0, 1.0, -1.0};
    constexpr double kSign2[4] = {1.0, 1.0, -1.0, -1.0};
    std::optional<double> smallest;
    // Which signs of a3 and b3 belong together is not worked out beforehand. The four pairs are
    // tried in turn, and the check against the quartic below drops roots from pairs that do not
    // fit.
    for (int i = 0; i < 4; ++i) {
        const double a4 = a1 / 2.0 + kSign1[i] * a3;
        const double b4 = y3 / 2.0 + kSign2[i] * b3;
        const double delta4 = a4 * a4 / 4.0 - b4;
        if (delta4 < 0) continue;
        for (const double x : {-a4 / 2.0 + std::sqrt(delta4), -a4 / 2.0 - std::sqrt(delta4)}) {
            if (x <= 0) continue;
            const double poly = x * x * x * x + a1 * x * x * x + b1 * x * x + c1 * x + d1;
            if (std::fabs(poly) > 1.0e-6) continue;
            if (!smallest || x < *smallest) smallest = x;
        }
    }
    return smallest;
}

// sqrt(phi - vb) (inside = phi - vb, x = vb) and its first two derivatives by
// vb, carried on smoothly past forward bias as SPICE does.
struct BulkRoot {
    double value, first, second;
};
// Value and first derivative agree on both sides of x = 0, at sqrt(phi) and -0.5 / sqrt(phi). Past
// zero inside is not read, so it may be negative there. With phi = 0.64 and x = 0.64 the value is
// 0.8 / 1.5, about 0.533.
BulkRoot BulkRootAt(double inside, double x, double phi, double sphi, double sphi3) {
    BulkRoot r{};
    if (x <= 0) {
        r.value = std::sqrt(inside);
        r.first = -0.5 / r.value;
        r.second = 0.5 * r.first / inside;
    } else {
        r.value = sphi / (1.0 + 0.5 * x / phi);
        const double t = r.value / sphi3;
        r.first = -0.5 * r.value * t;
        r.second = -r.first * t;
    }
    return r;
}

// Level 2's terms at vb and v that every later step reads.
struct GfFrame {
    double phiMinVbs, sphi, sphi3;
    BulkRoot s, b;      // at the source end and the drain end
    double factor, eta; // the narrow-channel factor
    double vbin;        // the threshold without the body charge
    double gamasd;      // GAMMA with the short-channel effect of the junction depth
    // The slopes of gamasd by vb and by v, and its second derivative by vb, which weak inversion
    // needs because xn already contains the first.
    double dgddvb, dgdvds, dgddb2;
    double sarg3;
};

// GAMMA shortened by the junction depth XJ, with its derivatives.
void ShortChannelGamma(const MosValues& m, GfFrame& f) {
    const Level2Values& k = m.level2;
    const double length = k.length;
    f.gamasd = m.gamma;
    f.dgddvb = f.dgdvds = f.dgddb2 = 0;
    if (!(m.gamma > 0 || k.doped)) return;
    const double sarg = f.s.value, dsrgdb = f.s.first, d2sdb2 = f.s.second;
    const double barg = f.b.value, dbrgdb = f.b.first, d2bdb2 = f.b.second;
    const double xwd = k.depletion * barg;
    const double xws = k.depletion * sarg;
    double argss = 0, argsd = 0, dbargs = 0, dbargd = 0, args = 1, argd = 1, argxs = 1, argxd = 1;
    // XJ is a divisor here, so without it args and argd stay 1 and GAMMA is not reduced. With XJ =
    // 1 um, a length of 5 um and 4 um of depletion at both ends, args is sqrt(9) = 3, argss and
    // argsd are 0.2, and gamasd comes to 0.6 GAMMA.
    if (k.xj > 0) {
        argxs = 1.0 + xws * 2.0 / k.xj;
        argxd = 1.0 + xwd * 2.0 / k.xj;
        args = std::sqrt(argxs);
        argd = std::sqrt(argxd);
        argss = 0.5 * k.xj / length * (args - 1.0);
        argsd = 0.5 * k.xj / length * (argd - 1.0);
    }
    f.gamasd = m.gamma * (1.0 - argss - argsd);
    const double dbxwd = k.depletion * dbrgdb;
    const double dbxws = k.depletion * dsrgdb;
    if (k.xj > 0) {
        dbargs = 0.5 / length * dbxws / args;
        dbargd = 0.5 / length * dbxwd / argd;
        const double dasdb2 = -k.depletion *
                              (d2sdb2 + dsrgdb * dsrgdb * k.depletion / (k.xj * argxs)) /
                              (length * args);
        const double daddb2 = -k.depletion *
                              (d2bdb2 + dbrgdb * dbrgdb * k.depletion / (k.xj * argxd)) /
                              (length * argd);
        f.dgddb2 = -0.5 * m.gamma * (dasdb2 + daddb2);
    }
    f.dgddvb = -m.gamma * (dbargs + dbargd);
    // Only the drain end's depletion width depends on v, and it grows with v where it shrinks with
    // vb, hence the minus before dbxwd.
    if (k.xj > 0) f.dgdvds = -m.gamma * 0.5 * -dbxwd / (length * argd);
}

GfFrame GfFrameAt(const MosValues& m, double vb, double v) {
    const Level2Values& k = m.level2;
    GfFrame f{};
    f.phiMinVbs = m.phi - vb;
    f.sphi = std::sqrt(m.phi);
    f.sphi3 = m.phi * f.sphi;
    f.s = BulkRootAt(f.phiMinVbs, vb, m.phi, f.sphi, f.sphi3);
    // The drain end sees the bulk at vb - v, so the same function serves both ends.
    f.b = BulkRootAt(f.phiMinVbs + v, vb - v, m.phi, f.sphi, f.sphi3);
    f.factor =
        0.125 * k.delta * 2.0 * std::numbers::pi * kSiliconPermittivity / m.oxideCap * k.length;
    f.eta = 1.0 + f.factor;
    f.vbin = m.vbi * m.type + f.factor * f.phiMinVbs;
    // ShortChannelGamma reads both roots, s and b, so they have to be in place before it runs.
    ShortChannelGamma(m, f);
    f.sarg3 = f.s.value * f.s.value * f.s.value;
    return f;
}

// The turn-on voltage with weak inversion (NFS) and the body terms' derivatives.
struct GfThreshold {
    bool weak; // NFS given (with an oxide)
    double von;
    double xn, argg; // weak inversion's slope
    double body, gdbdv, dodvbs, dxndvb, dxndvd, dodvds;
};
GfThreshold GfThresholdAt(const MosValues& m, const GfFrame& f) {
    const Level2Values& k = m.level2;
    GfThreshold t{};
    // The slope below divides by oxideCap, so NFS has no effect without an oxide.
    t.weak = k.nfs != 0 && m.oxideCap != 0;
    t.von = f.vbin + f.gamasd * f.s.value;
    t.xn = 1;
    const double sarg = f.s.value, dsrgdb = f.s.first;
    if (t.weak) {
        const double cfs = kCharge * k.nfs * 1e4;
        const double cdonco = -(f.gamasd * dsrgdb + f.dgddvb * sarg) + f.factor;
        // The multiplier, width and length cancel those inside oxideCap, which leaves a ratio per
        // unit area.
        t.xn = 1.0 + cfs / m.oxideCap * k.multiplier * k.width * k.length + cdonco;
        // With NFS the turn-on voltage lies vt * xn above the threshold. Below it the current
        // falls by a factor of e for that same vt * xn of gate voltage.
        t.von += m.vt * t.xn;
        t.argg = 1.0 / (m.vt * t.xn);
    }
    const double barg = f.b.value;
    // Integrating the bulk charge along the channel leaves this difference of cubes. The current
    // formulas multiply it by gamasd and two thirds, written there as a division by 1.5.
    t.body = barg * barg * barg - f.sarg3;
    t.gdbdv = 2.0 * f.gamasd * (barg * barg * f.b.first - sarg * sarg * dsrgdb);
    t.dodvbs = -f.factor + f.dgddvb * sarg + f.gamasd * dsrgdb;
    // Without NFS dxndvb, dxndvd and dodvds stay zero; GfWeakInversion alone reads them.
    if (t.weak) {
        t.dxndvb = 2.0 * f.dgddvb * dsrgdb + f.gamasd * f.s.second + f.dgddb2 * sarg;
        t.dodvbs += m.vt * t.dxndvb;
        t.dxndvd = f.dgdvds * dsrgdb;
        t.dodvds = f.dgdvds * sarg + m.vt * t.dxndvd;
    }
    return t;
}

// The effective mobility past the critical field (UCRIT, UEXP).
struct GfMobility {
    double ufact, ueff, dudvgs, dudvbs;
};
GfMobility GfMobilityAt(const MosValues& m, double vgst, double dodvbs) {
    const Level2Values& k = m.level2;
    GfMobility u{1, k.mobility * 1e-4, 0, 0};
    // UCRIT * 100 is in V/m. With 1e4 V/cm and a 100 nm oxide critical is 0.3 V, and at vgst = 3 V
    // and UEXP = 0.1 ufact is 0.1^0.1, about 0.79. At or below critical the factor stays 1, which
    // covers the negative vgst of weak inversion.
    const double critical = k.ucrit * 100 * kSiliconPermittivity / k.coxFactor;
    if (m.oxideCap > 0 && vgst > critical) {
        u.ufact = std::exp(k.uexp * std::log(critical / vgst));
        u.ueff = k.mobility * 1e-4 * u.ufact;
        // These are derivatives of ufact, not of ueff, as the current formulas divide them by
        // ufact. The bulk enters through von, which vgst subtracts, so its sign is the opposite
        // one.
        u.dudvgs = -u.ufact * k.uexp / vgst;
        u.dudvbs = k.uexp * u.ufact * dodvbs / vgst;
    }
    return u;
}

// The saturation voltage by Grove and Frohman, or Baum's under VMAX.
struct GfSaturation {
    double vdsat, dsdvgs, dsdvbs;
};
GfSaturation GfSaturationAt(const MosValues& m, const GfFrame& f, double vgsx, double ueff) {
    const Level2Values& k = m.level2;
    GfSaturation s{};
    const double gammad = f.gamasd / f.eta;
    if (gammad > 0) {
        const double gammd2 = gammad * gammad;
        const double argv = (vgsx - f.vbin) / f.eta + f.phiMinVbs;
        if (argv > 0.0) {
            const double arg = std::sqrt(1.0 + 4.0 * argv / gammd2);
            // This is where the channel charge at the drain end reaches zero. With eta = 1, gammad
            // = 1, vgsx - vbin = 1.4 and phiMinVbs = 0.6, argv is 2, arg is 3 and vdsat is 1.4 - 1
            // = 0.4; indeed 1.4 - 0.4 - sqrt(0.4 + 0.6) is 0.
            s.vdsat = std::max((vgsx - f.vbin) / f.eta + gammd2 * (1.0 - arg) / 2.0, 0.0);
            s.dsdvgs = (1.0 - 1.0 / arg) / f.eta;
            s.dsdvbs = (gammad * (1.0 - arg) + 2.0 * argv / (gammad * arg)) / f.eta * f.dgddvb +
                       1.0 / arg + f.factor * s.dsdvgs;
        }
    } else {
        s.vdsat = std::max((vgsx - f.vbin) / f.eta, 0.0);
        s.dsdvgs = 1.0;
        s.dsdvbs = 0.0;
    }
    // Baum's vdsat replaces the value above when BaumRoot finds a root; otherwise the
    // Grove-Frohman value stands. The root is sqrt(vdsat + phi - vb), so it is squared and
    // phiMinVbs taken off. The derivatives are not touched here: GfModulationAt replaces them.
    if (k.vmax > 0) {
        const double v1 = (vgsx - f.vbin) / f.eta + f.phiMinVbs;
        const double v2 = f.phiMinVbs;
        const double xv = k.vmax * k.length / ueff;
        const double a1 = gammad / 0.75;
        const double b1 = -2.0 * (v1 + xv);
        const double c1 = -2.0 * gammad * xv;
        const double d1 = 2.0 * v1 * (v2 + xv) - v2 * v2 - 4.0 / 3.0 * gammad * f.sarg3;
        if (const std::optional<double> root = BaumRoot(a1, b1, c1, d1))
            s.vdsat = *root * *root - f.phiMinVbs;
    }
    return s;
}

// Channel-length modulation (LAMBDA, or from NSUB) and the body terms at
// the saturation point; under VMAX it also moves the saturation voltage's
// derivatives.
struct GfModulation {
    GfSaturation saturation;
    double xlamda, dldvgs, dldvds, dldvbs;
    double bsarg, dbsrdb, bodys, gdbdvs;
};
GfModulation GfModulationAt(const MosValues& m, const GfFrame& f, const GfSaturation& saturation,
                            double vb, double v, double vgsx, double ueff) {
    const Level2Values& k = m.level2;
    GfModulation g{};
    g.saturation = saturation;
    g.xlamda = m.lambda;
    // The modulation per volt divides by v. The body terms stay zero on this return and are not
    // used, because GroveFrohman finishes such a v in a branch of its own.
    if (v == 0.0) return g;
    const double vdsat = saturation.vdsat, length = k.length, gammad = f.gamasd;
    const double sarg = f.s.value;
    // The same continuation past forward bias as in BulkRootAt, taken at vdsat instead of v.
    if (vb - vdsat <= 0) {
        g.bsarg = std::sqrt(vdsat + f.phiMinVbs);
        g.dbsrdb = -0.5 / g.bsarg;
    } else {
        g.bsarg = f.sphi / (1.0 + 0.5 * (vb - vdsat) / m.phi);
        g.dbsrdb = -0.5 * g.bsarg * g.bsarg / f.sphi3;
    }
    g.bodys = g.bsarg * g.bsarg * g.bsarg - f.sarg3;
    g.gdbdvs = 2.0 * gammad * (g.bsarg * g.bsarg * g.dbsrdb - sarg * sarg * f.s.first);
    // A positive LAMBDA takes precedence, and only without one is the shortening worked out from
    // NSUB.
    const bool modulated = k.doped && g.xlamda <= 0;
    double dldsat = 0;
    if (k.vmax <= 0) {
        if (modulated) {
            // xlamda * v * length is the shortening in metres, here depletion * arg, with arg = 1
            // at v = vdsat. dldsat is the slope of xlamda * v by v and, with its sign turned, by
            // vdsat.
            const double argv = (v - vdsat) / 4.0;
            const double sargv = std::sqrt(1.0 + argv * argv);
            const double arg = std::sqrt(argv + sargv);
            g.xlamda = k.depletion / (length * v) * arg;
            dldsat = v * g.xlamda / (8.0 * sargv);
        }
    } else {
        const double argv = (vgsx - f.vbin) / f.eta - vdsat;
        const double xdv = k.depletion / std::sqrt(k.neff);
        const double xlv = k.vmax * xdv / (2.0 * ueff);
        const double vqchan = argv - gammad * g.bsarg;
        const double dqdsat = -1.0 + gammad * g.dbsrdb;
        const double vl = k.vmax * length;
        // Under VMAX vdsat solves an implicit equation, so its derivatives are quotients of
        // partial ones: by vdsat in dfunds, by the gate in dfundg and by the bulk in dfundb.
        const double dfunds = vl * dqdsat - ueff * vqchan;
        const double dfundg = (vl - ueff * vdsat) / f.eta;
        const double dfundb = -vl * (1.0 + dqdsat - f.factor / f.eta) +
                              ueff * (g.gdbdvs - f.dgddvb * g.bodys / 1.5) / f.eta;
        g.saturation.dsdvgs = -dfundg / dfunds;
        g.saturation.dsdvbs = -dfundb / dfunds;
        if (modulated) {
            // Below vdsat the excess is held at zero. Then xls equals xlv, xlamda is 0 and the
            // channel keeps its full length.
            const double excess = std::max(v - vdsat, 0.0);
            const double xls = std::sqrt(xlv * xlv + excess);
            dldsat = xdv / (2.0 * xls) / length;
            g.xlamda = xdv / (length * v) * (xls - xlv);
        }
    }
    if (modulated) {
        g.dldvgs = dldsat * g.saturation.dsdvgs;
        g.dldvds = -g.xlamda + dldsat;
        g.dldvbs = dldsat * g.saturation.dsdvbs;
    }
    return g;
}

// The channel's shortening factor, limited at punch-through, with the
// length's derivatives scaled to match.
struct GfShortening {
    double clfact, dldvgs, dldvds, dldvbs;
};
GfShortening GfShorteningAt(const MosValues& m, const GfModulation& g, double v) {
    const Level2Values& k = m.level2;
    const double length = k.length;
    // clfact is the fraction of the length that remains, and the three derivatives are those of
    // clfact. With the shortening from NSUB g.dldvds is dldsat - xlamda, which leaves -dldsat
    // here; with LAMBDA it is zero, which leaves -xlamda.
    GfShortening s{1.0 - g.xlamda * v, g.dldvgs, -g.xlamda - g.dldvds, g.dldvbs};
    double xwb = k.depletion * std::sqrt(m.bulkPotential);
    const double xld = length - xwb;
    const double xleff = length * s.clfact;
    const double deltal = g.xlamda * v * length;
    if (!k.doped) xwb = 0.25e-6;
    // Below the depletion width the length follows a hyperbola instead of running to zero. With
    // NSUB, a 5 um length, xwb = 1 um and 4.5 um of shortening, the plain 0.5 um becomes 1 / (1 +
    // 0.5), about 0.67 um, and the derivatives are scaled by 0.67^2, about 0.44.
    if (xleff < xwb) {
        const double limited = xwb / (1.0 + (deltal - xld) / xwb);
        s.clfact = limited / length;
        const double dfact = limited * limited / (xwb * xwb);
        s.dldvgs *= dfact;
        s.dldvds *= dfact;
        s.dldvbs *= dfact;
    }
    return s;
}

// Everything the drain current's regions read.
struct GfPoint {
    // These refer to locals of GroveFrohman, so a GfPoint must not outlive that call.
    const GfFrame& f;
    const GfThreshold& t;
    const GfMobility& u;
    const GfModulation& g;
    const GfShortening& l;
    double beta1;
};

// Below the turn-on voltage with NFS: the current falls off exponentially.
void GfWeakInversion(const GfPoint& p, double vg, double v, Channel& c) {
    const GfFrame& f = p.f;
    const GfThreshold& t = p.t;
    const GfSaturation& s = p.g.saturation;
    const double vdsat = s.vdsat, beta1 = p.beta1, gammad = f.gamasd, dgdvbs = f.dgddvb;
    c.region = "weak inversion";
    // Without a positive saturation voltage the current and conductances keep their zeros.
    if (vdsat <= 0) return;
    // The current is first worked out at vg = von, with the drain voltage capped at vdsat, and
    // then scaled by expg. At vg = von expg is 1, so the current joins strong inversion without a
    // step.
    const double vdson = std::min(vdsat, v);
    const bool beyond = v > vdsat;
    const double barg = beyond ? p.g.bsarg : f.b.value;
    const double body = beyond ? p.g.bodys : t.body;
    const double gdbdv = beyond ? p.g.gdbdvs : t.gdbdv;
    const double cdson =
        beta1 * ((t.von - f.vbin - f.eta * vdson * 0.5) * vdson - gammad * body / 1.5);
    const double didvds = beta1 * (t.von - f.vbin - f.eta * vdson - gammad * barg);
    double gdson = -cdson * p.l.dldvds / p.l.clfact - beta1 * f.dgdvds * body / 1.5;
    // Beyond vdsat the capped voltage no longer follows v, so this term drops out, and the
    // derivatives of vdsat enter gbson and gm instead.
    if (v < vdsat) gdson += didvds;
    double gbson = -cdson * p.l.dldvbs / p.l.clfact +
                   beta1 * (t.dodvbs * vdson + f.factor * vdson - dgdvbs * body / 1.5 - gdbdv);
    if (beyond) gbson += didvds * s.dsdvbs;
    const double expg = std::exp(t.argg * (vg - t.von));
    c.cdrain = cdson * expg;
    const double gmw = c.cdrain * t.argg;
    c.gm = gmw;
    if (beyond) c.gm = gmw + didvds * s.dsdvgs * expg;
    // xn stands in the exponent too, so its changes with v and vb add a term of their own.
    const double x = gmw * (vg - t.von) / t.xn;
    c.gds = gdson * expg - c.gm * t.dodvds - x * t.dxndvd;
    c.gmbs = gbson * expg - c.gm * t.dodvbs - x * t.dxndvb;
}

// Strong inversion: the triode and saturation currents.
void GfStrongInversion(const GfPoint& p, double vg, double v, Channel& c) {
    const GfFrame& f = p.f;
    const GfThreshold& t = p.t;
    const GfMobility& u = p.u;
    const GfModulation& g = p.g;
    const GfShortening& l = p.l;
    const double vdsat = g.saturation.vdsat, beta1 = p.beta1, gammad = f.gamasd;
    const double dgdvbs = f.dgddvb, dudvds = 0;
    if (v <= vdsat) {
        c.region = "triode";
        c.cdrain = beta1 * ((vg - f.vbin - f.eta * v / 2.0) * v - gammad * t.body / 1.5);
        // The bracket is the relative change of beta1, which rises with ufact and falls as clfact
        // rises. The last term is the direct slope of the current by the gate voltage.
        c.gm = c.cdrain * (u.dudvgs / u.ufact - l.dldvgs / l.clfact) + beta1 * v;
        c.gds = c.cdrain * (dudvds / u.ufact - l.dldvds / l.clfact) +
                beta1 * (vg - f.vbin - f.eta * v - gammad * f.b.value - f.dgdvds * t.body / 1.5);
        c.gmbs = c.cdrain * (u.dudvbs / u.ufact - l.dldvbs / l.clfact) -
                 beta1 * (t.gdbdv + dgdvbs * t.body / 1.5 - f.factor * v);
    } else {
        c.region = "saturation";
        c.cdrain = beta1 * ((vg - f.vbin - f.eta * vdsat / 2.0) * vdsat - gammad * g.bodys / 1.5);
        // pull is the slope of the current by vdsat. It vanishes at pinch-off but not where VMAX
        // sets vdsat, so the derivatives of vdsat have to be carried along through it.
        const double pull = beta1 * (vg - f.vbin - f.eta * vdsat - gammad * g.bsarg);
        c.gm = c.cdrain * (u.dudvgs / u.ufact - l.dldvgs / l.clfact) + beta1 * vdsat +
               pull * g.saturation.dsdvgs;
        // In saturation v acts only through the channel's shortening and through the drain end's
        // share in GAMMA.
        c.gds = -c.cdrain * l.dldvds / l.clfact - beta1 * f.dgdvds * g.bodys / 1.5;
        c.gmbs = c.cdrain * (u.dudvbs / u.ufact - l.dldvbs / l.clfact) -
                 beta1 * (g.gdbdvs + dgdvbs * g.bodys / 1.5 - f.factor * vdsat) +
                 pull * g.saturation.dsdvbs;
    }
}

// SPICE's level 2 (Grove-Frohman): the bulk charge over the channel, short-
// and narrow-channel thresholds, mobility degradation (UCRIT, UEXP), Baum's
// velocity saturation (VMAX), channel-length modulation (LAMBDA or from
// NSUB) and weak inversion (NFS). Derivatives by vg, v and vb.
Channel GroveFrohman(const MosValues& m, double vb, double vg, double v) {
    Channel c;
    // The steps build on one another: the threshold feeds the mobility, the mobility Baum's vdsat,
    // vdsat the modulation, and the modulation the shortening that divides beta.
    const GfFrame f = GfFrameAt(m, vb, v);
    const GfThreshold t = GfThresholdAt(m, f);
    c.von = t.von;
    if (!t.weak && vg <= f.vbin) return c; // cut-off
    const GfMobility u = GfMobilityAt(m, vg - t.von, t.dodvbs);
    // Below the turn-on voltage vdsat is taken at vg = von, the point from which GfWeakInversion
    // scales its current.
    const double vgsx = t.weak ? std::max(vg, t.von) : vg;
    const GfSaturation saturation = GfSaturationAt(m, f, vgsx, u.ueff);
    const GfModulation g = GfModulationAt(m, f, saturation, vb, v, vgsx, u.ueff);
    const GfShortening l = GfShorteningAt(m, g, v);
    const double beta1 = m.beta * u.ufact / l.clfact;
    c.vdsat = g.saturation.vdsat;
    // At practically zero drain voltage the current is returned as zero and only gds is set, so
    // that the linearisation still sees the channel between drain and source.
    if (v <= 1.0e-10) {
        c.region = "triode";
        if (vg <= t.von) {
            c.region = "cut-off";
            if (t.weak)
                c.gds = beta1 * (t.von - f.vbin - f.gamasd * f.s.value) *
                        std::exp(t.argg * (vg - t.von));
        } else {
            c.gds = beta1 * (vg - f.vbin - f.gamasd * f.s.value);
        }
        return c;
    }
    const GfPoint point{f, t, u, g, l, beta1};
    if (t.weak && vg <= t.von)
        GfWeakInversion(point, vg, v, c);
    else
        GfStrongInversion(point, vg, v, c);
    return c;
}

// Level 3's threshold at vb and v: the body charge with its short-channel
// factor (XJ), narrow-channel term (DELTA), static feedback (ETA) and weak
// inversion's turn-on voltage (NFS), with their derivatives.
struct L3Threshold {
    double fbody, onfbdy, dfbdvb;
    double vth, dvtdvd, dvtdvb;
    double von, xn, dxndvb, dvodvd, dvodvb;
};
L3Threshold L3ThresholdAt(const MosValues& m, double vb, double v) {
    const Level3Values& k = m.level3;
    const double length = k.length, width = k.width;
    double phibs, sqphbs, dsqdvb;
    if (vb <= 0) {
        phibs = m.phi - vb;
        sqphbs = std::sqrt(phibs);
        dsqdvb = -0.5 / sqphbs;
    } else {
        const double sqphis = std::sqrt(m.phi);
        // The same continuation past forward bias as in BulkRootAt. phibs is the square of the
        // continued root, so the two stay consistent where phi - vb would turn negative.
        sqphbs = sqphis / (1 + vb / (m.phi + m.phi));
        phibs = sqphbs * sqphbs;
        dsqdvb = -phibs / (2 * m.phi * sqphis);
    }
    double fshort = 1, dfsdvb = 0;
    // fshort is the factor on GAMMA and stays 1 without XJ or NSUB, since it is built from the
    // ratio of the source's depletion width to XJ. The longer the channel, the smaller xjonxl and
    // the closer fshort is to 1.
    if (k.xj != 0 && k.depletion != 0) {
        constexpr double c0 = 0.0631353, c1 = 0.8013292, c2 = -0.01110777;
        const double wps = k.depletion * sqphbs;
        const double wponxj = wps / k.xj;
        const double xjonxl = k.xj / length;
        const double djonxj = k.lateral / k.xj;
        const double arga = c0 + c1 * wponxj + c2 * wponxj * wponxj + djonxj;
        const double argc = wponxj / (1 + wponxj);
        const double argb = std::sqrt(1 - argc * argc);
        fshort = 1 - xjonxl * (arga * argb - djonxj);
        const double dwpdvb = k.depletion * dsqdvb;
        const double dadvb = (c1 + c2 * (wponxj + wponxj)) * dwpdvb / k.xj;
        const double dbdvb = -argc * argc * (1 - argc) * dwpdvb / (argb * wps);
        dfsdvb = -xjonxl * (dadvb * argb + arga * dbdvb);
    }
    L3Threshold t{};
    const double gammas = m.gamma * fshort;
    const double fbodys = 0.5 * gammas / (sqphbs + sqphbs);
    // DELTA's term goes by 1 / width, so it matters in narrow channels. It enters both the body
    // factor here and the threshold through qbonco.
    t.fbody = fbodys + k.narrow / width;
    t.onfbdy = 1 / (1 + t.fbody);
    t.dfbdvb = -fbodys * dsqdvb / sqphbs + fbodys * dfsdvb / fshort;
    const double qbonco = gammas * sqphbs + k.narrow * phibs / width;
    const double dqbdvb = gammas * dsqdvb + m.gamma * dfsdvb * sqphbs - k.narrow / width;
    // ETA lowers the threshold in proportion to the drain voltage: with a scaled eta of 0.05, 2 V
    // take off 0.1 V.
    t.vth = m.vbi * m.type - k.eta * v + qbonco;
    t.dvtdvd = -k.eta;
    t.dvtdvb = dqbdvb;
    t.von = t.vth;
    t.xn = 1;
    // Without NFS von equals vth, and dvodvd, dvodvb and dxndvb stay zero; only Level3's weak
    // inversion step reads them.
    if (k.nfs != 0) {
        const double csonco = kCharge * k.nfs * 1e4 * length * width * k.multiplier / m.oxideCap;
        const double cdonco = qbonco / (phibs + phibs);
        t.xn = 1 + csonco + cdonco;
        t.von = t.vth + m.vt * t.xn;
        t.dxndvb = dqbdvb / (phibs + phibs) - qbonco * dsqdvb / (phibs * sqphbs);
        t.dvodvd = t.dvtdvd;
        t.dvodvb = t.dvtdvb + m.vt * t.dxndvb;
    }
    return t;
}

// Mobility modulation by the gate field (THETA) and the saturation voltage,
// under velocity saturation (VMAX) where given.
struct L3Saturation {
    double onfg, fgate, dfgdvg, dfgdvd, dfgdvb;
    double vdsat, dvsdvg, dvsdvd, dvsdvb, onvdsc;
};
L3Saturation L3SaturationAt(const MosValues& m, const L3Threshold& t, double vgsx) {
    const Level3Values& k = m.level3;
    L3Saturation s{};
    // THETA = 0.1 and 2 V above the threshold give onfg = 1.2, so the mobility drops to 0.83 of
    // its value.
    s.onfg = 1 + k.theta * (vgsx - t.vth);
    s.fgate = 1 / s.onfg;
    const double us = k.mobility * 1e-4 * s.fgate;
    s.dfgdvg = -k.theta * s.fgate * s.fgate;
    // Drain and bulk act on fgate only by moving vth, hence the threshold's derivatives with the
    // sign turned.
    s.dfgdvd = -s.dfgdvg * t.dvtdvd;
    s.dfgdvb = -s.dfgdvg * t.dvtdvb;
    s.vdsat = (vgsx - t.vth) * t.onfbdy;
    if (k.vmax <= 0) {
        s.dvsdvg = t.onfbdy;
        s.dvsdvd = -s.dvsdvg * t.dvtdvd;
        s.dvsdvb = -s.dvsdvg * t.dvtdvb - s.vdsat * t.dfbdvb * t.onfbdy;
    } else {
        const double vdsc = k.length * k.vmax / us;
        s.onvdsc = 1 / vdsc;
        const double arga = (vgsx - t.vth) * t.onfbdy;
        const double argb = std::sqrt(arga * arga + vdsc * vdsc);
        // A smooth blend of the pinch-off voltage arga and the velocity limit vdsc: with 3 V and 4
        // V it is 3 + 4 - 5 = 2 V, below both. A very large VMAX makes vdsc large and brings the
        // result back to arga.
        s.vdsat = arga + vdsc - argb;
        const double dvsdga = (1 - arga / argb) * t.onfbdy;
        s.dvsdvg = dvsdga - (1 - vdsc / argb) * vdsc * s.dfgdvg * s.onfg;
        s.dvsdvd = -s.dvsdvg * t.dvtdvd;
        s.dvsdvb = -s.dvsdvg * t.dvtdvb - arga * dvsdga * t.dfbdvb;
    }
    return s;
}

// The drain current before channel-length modulation, with the drain
// factor of velocity saturation and its derivatives.
struct L3Current {
    double cdrain, gm, gds, gmbs;
    double fdrain, dfddvg, dfddvd, dfddvb;
};
L3Current L3CurrentAt(const MosValues& m, const L3Threshold& t, const L3Saturation& s, double vgsx,
                      double vdsx, bool saturated) {
    const Level3Values& k = m.level3;
    double beta = m.beta;
    const double cdo = vgsx - t.vth - 0.5 * (1 + t.fbody) * vdsx;
    const double dcodvb = -t.dvtdvb - 0.5 * t.dfbdvb * vdsx;
    const double cdnorm = cdo * vdsx;
    double gm = vdsx;
    // In saturation vdsx is fixed at vdsat, so v acts only by moving the threshold; below
    // saturation it also acts directly as the drain voltage.
    double gds = saturated ? -t.dvtdvd * vdsx : vgsx - t.vth - (1 + t.fbody + t.dvtdvd) * vdsx;
    double gmbs = dcodvb * vdsx;
    // Taken before beta absorbs fgate, because the products with the derivatives of fgate need the
    // current without that factor.
    const double unmodulated = beta * cdnorm;
    beta *= s.fgate;
    L3Current i{beta * cdnorm, 0, 0, 0, 1, 0, 0, 0};
    i.gm = beta * gm + s.dfgdvg * unmodulated;
    i.gds = beta * gds + s.dfgdvd * unmodulated;
    i.gmbs = beta * gmbs + s.dfgdvb * unmodulated;
    if (k.vmax > 0) {
        i.fdrain = 1 / (1 + vdsx * s.onvdsc);
        const double fd2 = i.fdrain * i.fdrain;
        const double arga = fd2 * vdsx * s.onvdsc * s.onfg;
        i.dfddvg = -s.dfgdvg * arga;
        i.dfddvd = saturated ? -s.dfgdvd * arga : -s.dfgdvd * arga - fd2 * s.onvdsc;
        i.dfddvb = -s.dfgdvb * arga;
        // The three conductances need the current before fdrain is applied, so cdrain has to be
        // scaled last.
        i.gm = i.fdrain * i.gm + i.dfddvg * i.cdrain;
        i.gds = i.fdrain * i.gds + i.dfddvd * i.cdrain;
        i.gmbs = i.fdrain * i.gmbs + i.dfddvb * i.cdrain;
        i.cdrain *= i.fdrain;
    }
    return i;
}

// Channel-length modulation: the shortening delxl and its derivatives, or
// none (KAPPA needs NSUB; below saturation only without VMAX).
struct L3Shortening {
    bool modulated = true;
    double delxl = 0, dldvd = 0, ddldvg = 0, ddldvd = 0, ddldvb = 0;
};
L3Shortening L3ShorteningAt(const MosValues& m, const L3Saturation& s, const L3Current& i, double v,
                            bool saturated) {
    const Level3Values& k = m.level3;
    L3Shortening l;
    const double vdsat = s.vdsat;
    if (!saturated) {
        if (k.vmax > 0 || k.alpha == 0) {
            l.modulated = false;
        } else {
            // Below saturation a fourth-power onset keeps gds continuous.
            double arga = v / vdsat;
            // At v = vdsat this meets the saturated formula, whose excess is then vdsat / 8, in
            // value and in its slope 4 delxl / vdsat. dldvd must be taken before arga becomes a
            // fourth power and delxl is scaled by it.
            l.delxl = std::sqrt(k.kappa * k.alpha * vdsat / 8);
            l.dldvd = 4 * l.delxl * arga * arga * arga / vdsat;
            arga *= arga;
            arga *= arga;
            l.delxl *= arga;
            l.ddldvd = -l.dldvd;
        }
    } else if (k.vmax <= 0) {
        const double excess = v - vdsat + vdsat / 8;
        l.delxl = std::sqrt(k.kappa * k.alpha * excess);
        l.dldvd = 0.5 * l.delxl / excess;
        l.ddldvd = -l.dldvd;
    } else if (k.alpha == 0) {
        l.modulated = false;
    } else {
        const double cdsat = i.cdrain;
        // gdsat is divided by below. It would vanish with fdrain close to 1, hence the floor.
        const double gdsat = std::max(1.0e-12, cdsat * (1 - i.fdrain) * s.onvdsc);
        const double gdoncd = gdsat / cdsat;
        const double gdonfd = gdsat / (1 - i.fdrain);
        const double gdonfg = gdsat * s.onfg;
        const double dgdvg = gdoncd * i.gm - gdonfd * i.dfddvg + gdonfg * s.dfgdvg;
        const double dgdvd = gdoncd * i.gds - gdonfd * i.dfddvd + gdonfg * s.dfgdvd;
        const double dgdvb = gdoncd * i.gmbs - gdonfd * i.dfddvb + gdonfg * s.dfgdvb;
        const double emax = k.kappa * cdsat / k.length / gdsat;
        const double emoncd = emax / cdsat;
        const double emongd = emax / gdsat;
        const double demdvg = emoncd * i.gm - emongd * dgdvg;
        const double demdvd = emoncd * i.gds - emongd * dgdvd;
        const double demdvb = emoncd * i.gmbs - emongd * dgdvb;
        const double arga = 0.5 * emax * k.alpha;
        const double argc = k.kappa * k.alpha;
        // At v = vdsat the root equals arga and the shortening is zero, so the current joins the
        // region below saturation, which has no modulation under VMAX.
        const double argb = std::sqrt(arga * arga + argc * (v - vdsat));
        l.delxl = argb - arga;
        double dldem = 0;
        if (argb != 0) {
            l.dldvd = argc / (argb + argb);
            dldem = 0.5 * (arga / argb - 1) * k.alpha;
        }
        l.ddldvg = dldem * demdvg;
        l.ddldvd = dldem * demdvd - l.dldvd;
        l.ddldvb = dldem * demdvb;
    }
    return l;
}

// The current shortened by delxl (limited at punch-through); gds0 is the
// shortening's own share of gds.
L3Current L3Modulated(const MosValues& m, const L3Saturation& s, L3Current i, L3Shortening l,
                      double& gds0) {
    const double length = m.level3.length;
    // Above half the length the shortening bends over so that it stays below the length. With 10
    // um and delxl = 8 um it becomes 10 - 100 / 32 = 6.875 um; at exactly 5 um both forms give 5
    // um. arga is the slope of this bend and scales the derivatives.
    if (l.delxl > 0.5 * length) { // punch-through
        l.delxl = length - length * length / (4 * l.delxl);
        const double arga = 4 * (length - l.delxl) * (length - l.delxl) / (length * length);
        l.ddldvg *= arga;
        l.ddldvd *= arga;
        l.ddldvb *= arga;
        l.dldvd *= arga;
    }
    const double xlfact = 1 / (1 - l.delxl / length);
    i.cdrain *= xlfact;
    // cdrain is already divided by the remaining length, so this is the final current's derivative
    // by delxl.
    const double diddl = i.cdrain / (length - l.delxl);
    i.gm = i.gm * xlfact + diddl * l.ddldvg;
    i.gmbs = i.gmbs * xlfact + diddl * l.ddldvb;
    // gds0 reaches the terminal voltages by way of vdsat, so it is multiplied by the derivatives
    // of vdsat below. Level3 uses it once more in weak inversion.
    gds0 = diddl * l.ddldvd;
    i.gm += gds0 * s.dvsdvg;
    i.gmbs += gds0 * s.dvsdvb;
    i.gds = i.gds * xlfact + diddl * l.dldvd + gds0 * s.dvsdvd;
    return i;
}

// SPICE's level 3, the semi-empirical short-channel model: threshold with
// short- and narrow-channel terms and static feedback (ETA), mobility
// modulation (THETA), velocity saturation (VMAX), channel-length modulation
// (KAPPA) and weak inversion (NFS). Derivatives by vg, v and vb.
Channel Level3(const MosValues& m, double vb, double vg, double v) {
    const Level3Values& k = m.level3;
    Channel c;
    const L3Threshold t = L3ThresholdAt(m, vb, v);
    c.von = t.von;
    // With NFS the function goes on below von, because weak inversion still carries current there.
    if (k.nfs == 0 && vg <= c.von) return c;
    const bool weak = vg < c.von;
    const double vgsx = std::max(vg, c.von);
    const L3Saturation s = L3SaturationAt(m, t, vgsx);
    c.vdsat = s.vdsat;
    const bool saturated = v > s.vdsat;
    c.region = weak ? "weak inversion" : saturated ? "saturation" : "triode";
    const double vdsx = std::min(v, s.vdsat);
    // With no drain or saturation voltage the current is zero, and the shortening formulas would
    // divide by vdsat or by the current. gds is still set, reduced by the exponential in weak
    // inversion.
    if (vdsx == 0) {
        c.gds = m.beta * s.fgate * (vgsx - t.vth);
        if (k.nfs != 0 && weak) c.gds *= std::exp((vg - c.von) / (m.vt * t.xn));
        return c;
    }
    L3Current i = L3CurrentAt(m, t, s, vgsx, vdsx, saturated);
    double gds0 = 0;
    // Under VMAX the shortening depends on the unshortened current and its conductances, so i has
    // to be complete before this call.
    const L3Shortening l = L3ShorteningAt(m, s, i, v, saturated);
    if (l.modulated) i = L3Modulated(m, s, i, l, gds0);
    if (weak) {
        const double onxn = 1 / t.xn;
        const double ondvt = onxn / m.vt;
        // So far the current is that at vg = von, since vgsx was raised to it. wfact brings it
        // down to the actual gate voltage and is 1 at von.
        const double wfact = std::exp((vg - c.von) * ondvt);
        i.cdrain *= wfact;
        const double gms = i.gm * wfact;
        const double gmw = i.cdrain * ondvt;
        i.gm = gmw;
        if (saturated) i.gm += gds0 * s.dvsdvg * wfact;
        // When von moves, the current at turn-on changes by gms while the exponential changes it
        // the other way by gmw, hence the difference.
        i.gds = i.gds * wfact + (gms - gmw) * t.dvodvd;
        i.gmbs = i.gmbs * wfact + (gms - gmw) * t.dvodvb - gmw * (vg - c.von) * onxn * t.dxndvb;
    }
    c.cdrain = i.cdrain;
    c.gm = i.gm;
    c.gds = i.gds;
    c.gmbs = i.gmbs;
    return c;
}
MosPoint Evaluate(const MosValues& m, double vbs, double vgs, double vds, double gmin) {
    MosPoint p{};
    p.vbs = vbs;
    p.vgs = vgs;
    p.vds = vds;
    const double vbd = vbs - vds;
    const double vgd = vgs - vds;
    auto junction = [&](double v, double saturation, double& current, double& conductance) {
        // Deep in reverse the current is -saturation plus the share of gmin, which is then the
        // whole conductance.
        if (v <= -3 * m.vt) {
            conductance = gmin;
            current = conductance * v - saturation;
        } else {
            // exp overflows a double a little above 709, so the exponent is capped there.
            const double e = std::exp(std::min(709.0, v / m.vt));
            conductance = saturation * e / m.vt + gmin;
            current = saturation * (e - 1) + gmin * v;
        }
    };
    junction(vbs, m.sourceSaturation, p.cbs, p.gbs);
    junction(vbd, m.drainSaturation, p.cbd, p.gbd);
    // The channel is treated as symmetrical: for vds < 0 the ends change roles, gate and bulk are
    // measured from the drain, and the channel functions receive -vds, so their drain voltage is
    // not negative. The junctions above keep their own ends.
    p.mode = vds >= 0 ? 1 : -1;
    const double vb = p.mode > 0 ? vbs : vbd;
    const double vg = p.mode > 0 ? vgs : vgd;
    const Channel channel = m.level == 3   ? Level3(m, vb, vg, vds * p.mode)
                            : m.level == 2 ? GroveFrohman(m, vb, vg, vds * p.mode)
                                           : ShichmanHodges(m, vb, vg, vds * p.mode);
    p.cdrain = channel.cdrain;
    p.gm = channel.gm;
    p.gds = channel.gds;
    p.gmbs = channel.gmbs;
    p.von = channel.von;
    p.vdsat = channel.vdsat;
    p.region = channel.region;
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
    // vddif is a divisor below and exceeds vdsat there, so this floor keeps it above zero even
    // when vds and vdsat are both zero.
    vdsat = std::max(vdsat, 0.025);
    if (vgst <= -phi) {
        caps.gb = cox / 2;
    } else if (vgst <= -phi / 2) {
        caps.gb = -vgst * cox / (2 * phi);
    } else if (vgst <= 0) {
        // The pieces join up: gb falls from cox / 2 at vgst = -phi to 0 at vgst = 0, while gs
        // rises from 0 at -phi / 2 to cox / 3 at 0. With phi = 0.6 and vgst = -0.15, gb is 0.125
        // cox and gs 0.167 cox before the split.
        caps.gb = -vgst * cox / (2 * phi);
        caps.gs = vgst * cox / (1.5 * phi) + cox / 3;
        const double vds = vgs - vgd;
        if (vds < vdsat) {
            const double vddif = 2.0 * vdsat - vds;
            const double vddif1 = vdsat - vds;
            const double vddif2 = vddif * vddif;
            // gd has to come first, because it reads caps.gs before the next line reduces it.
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
            // At vds = 0 both are cox * (1 - 1/4) / 3 = cox / 4. At vds = vdsat gd is 0 and gs is
            // cox / 3, which meets the saturated branch.
            caps.gd = cox * (1.0 - vdsat * vdsat / vddif2) / 3;
            caps.gs = cox * (1.0 - vddif1 * vddif1 / vddif2) / 3;
        }
    }
    return caps;
}

// Positions in nodes_. Without a series resistance DrainInside and SourceInside hold the same node
// as Drain and Source.
enum : int { Drain, Gate, Source, Bulk, DrainInside, SourceInside };
// The limiting memory: vbs, vgs, vds, von, and 1 before the first evaluation.
enum : std::size_t { StateVbs, StateVgs, StateVds, StateVon, StateInitial };

class Mosfet final : public Device {
  public:
    Mosfet(std::string name, std::vector<int> nodes, MosValues values)
        : name_(std::move(name)), nodes_(std::move(nodes)), m_(values) {}

    const std::string& name() const override { return name_; }
    std::vector<double> initialState() const override {
        // The iteration starts with the gate at the threshold, no drain voltage and the bulk 1 V
        // in reverse. vto carries the device's sign, so type turns it into the NMOS frame.
        return {-1, m_.type * m_.vto, 0, m_.type * m_.vto, 1};
    }

    Linearization evaluate(std::span<const double> v, std::vector<double>& state,
                           const EvaluationContext& context) const override {
        Linearization lin(nodes_);
        const double t = m_.type;
        double vbs, vgs, vds;
        // The first evaluation uses the stored start and ignores v. It reports limited because its
        // currents do not belong to the node voltages.
        if (state[StateInitial] != 0) {
            vbs = state[StateVbs];
            vgs = state[StateVgs];
            vds = state[StateVds];
            lin.limited = true;
        } else {
            vbs = t * (v[nodes_[Bulk]] - v[nodes_[SourceInside]]);
            vgs = t * (v[nodes_[Gate]] - v[nodes_[SourceInside]]);
            vds = t * (v[nodes_[DrainInside]] - v[nodes_[SourceInside]]);
            const double von = state[StateVon];
            const double oldVgs = state[StateVgs], oldVds = state[StateVds];
            // Recomputed only where a limit bit, so that unlimited voltages
            // pass through to the last bit.
            bool changed = false;
            auto limit = [&changed](double& value, double limited) {
                if (limited == value) return false;
                value = limited;
                changed = true;
                return true;
            };
            // vgd is kept from before the limiting: when vgs is pulled back, vds follows so that
            // vgd stays as proposed, and only then is vds limited by itself.
            double vgd = vgs - vds;
            if (oldVds >= 0) {
                if (limit(vgs, LimitGate(vgs, oldVgs, von))) vds = vgs - vgd;
                limit(vds, LimitDrainSource(vds, oldVds));
            } else {
                // Reversed, the drain is the channel's source end. The gate limit therefore
                // applies to vgd against the old vgd, and vds is limited with its sign turned; vgs
                // is rebuilt from the two at the end.
                if (limit(vgd, LimitGate(vgd, oldVgs - oldVds, von))) vds = vgs - vgd;
                const bool vdsLimited = limit(vds, -LimitDrainSource(-vds, -oldVds));
                if (changed || vdsLimited) vgs = vgd + vds;
            }
            // Only the junction at the channel's source end is limited, as it is the more
            // forward-biased one. LimitJunction sets changed by itself when it acts.
            if (vds >= 0) {
                limit(vbs, LimitJunction(vbs, state[StateVbs], m_.vt, m_.sourceVcrit, changed));
            } else {
                const double vbd = vbs - vds;
                const double limited =
                    LimitJunction(vbd, state[StateVbs] - oldVds, m_.vt, m_.drainVcrit, changed);
                if (limited != vbd) vbs = limited + vds;
            }
            lin.limited = lin.limited || changed;
        }
        const MosPoint p = Evaluate(m_, vbs, vgs, vds, context.gmin);
        // The limited voltages, not those in v, are what the next step is measured against. von
        // goes along for LimitGate, and the final 0 ends the first-evaluation case.
        state = {vbs, vgs, vds, p.von, 0};
        const double vbd = vbs - vds, vgd = vgs - vds;
        // t gives currents and voltages the device's sign again, while the conductances stay as
        // they are because t * t is 1. The voltages passed on are the limited ones at which the
        // currents were computed.
        lin.flow(Bulk, SourceInside, t * p.cbs, {{Bulk, SourceInside, p.gbs, t * vbs}});
        lin.flow(Bulk, DrainInside, t * p.cbd, {{Bulk, DrainInside, p.gbd, t * vbd}});
        // Reversed, the current runs from the source end to the drain end, vgd and vbd are the
        // controls, and the channel's own voltage is -vds.
        if (p.mode > 0)
            lin.flow(DrainInside, SourceInside, t * p.cdrain,
                     {{Gate, SourceInside, p.gm, t * vgs},
                      {DrainInside, SourceInside, p.gds, t * vds},
                      {Bulk, SourceInside, p.gmbs, t * vbs}});
        else
            lin.flow(SourceInside, DrainInside, t * p.cdrain,
                     {{Gate, DrainInside, p.gm, t * vgd},
                      {SourceInside, DrainInside, p.gds, -t * vds},
                      {Bulk, DrainInside, p.gmbs, t * vbd}});
        // The inside node differs only if BuildMosfet found rd nonzero, so the division does not
        // meet a zero.
        if (nodes_[DrainInside] != nodes_[Drain]) lin.conductance(Drain, DrainInside, 1 / m_.rd, v);
        if (nodes_[SourceInside] != nodes_[Source])
            lin.conductance(Source, SourceInside, 1 / m_.rs, v);
        return lin;
    }

    std::vector<std::pair<int, int>> dcPaths() const override {
        // The gate has no pair, as evaluate uses it only as a control and lets no current through
        // it.
        return {{nodes_[Drain], nodes_[DrainInside]},
                {nodes_[Source], nodes_[SourceInside]},
                {nodes_[Bulk], nodes_[DrainInside]},
                {nodes_[Bulk], nodes_[SourceInside]}};
    }

    DeviceReport report(std::span<const double> v, const EvaluationContext& context) const override;

  private:
    std::string name_;
    std::vector<int> nodes_; // d g s b d' s'
    MosValues m_;
};

DeviceReport Mosfet::report(std::span<const double> v, const EvaluationContext& context) const {
    const double t = m_.type;
    const double vbs = t * (v[nodes_[Bulk]] - v[nodes_[SourceInside]]);
    const double vgs = t * (v[nodes_[Gate]] - v[nodes_[SourceInside]]);
    const double vds = t * (v[nodes_[DrainInside]] - v[nodes_[SourceInside]]);
    // No limiting and no state here: the voltages are taken from v as they are.
    const MosPoint p = Evaluate(m_, vbs, vgs, vds, context.gmin);
    const double vgd = vgs - vds, vbd = vbs - vds;
    const MeyerCaps half = [&] {
        if (p.mode > 0) return Meyer(vgs, vgd, p.von, p.vdsat, m_.phi, m_.oxideCap);
        // Meyer expects the gate's voltage to the channel's source end first, so reversed the
        // arguments are exchanged and the results exchanged back.
        MeyerCaps swapped = Meyer(vgd, vgs, p.von, p.vdsat, m_.phi, m_.oxideCap);
        std::swap(swapped.gs, swapped.gd);
        return swapped;
    }();
    // Meyer returns halves, so they are doubled before the overlap capacitance is added.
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
    // mode gives the channel current its sign at the drain terminal. The junction's current runs
    // from bulk to drain and so counts negative there. With no gate current, the source's is what
    // brings the sum to zero.
    const double id = t * (p.mode * p.cdrain - p.cbd);
    const double ib = t * (p.cbd + p.cbs);
    report.currents = {{"id", id, "A"}, {"ig", 0, "A"}, {"is", -id - ib, "A"}, {"ib", ib, "A"}};
    // As SPICE prints them: a PMOS's voltages with their signs turned.
    report.voltages = {{"vgs", vgs, "V"}, {"vds", vds, "V"}, {"vbs", vbs, "V"}};
    report.region = p.region;
    if (p.mode < 0 && p.cdrain != 0) report.region += " (drain and source reversed)";
    report.parameters = {{"von", t * p.von, "V"}, {"vdsat", t * p.vdsat, "V"}, {"gm", p.gm, "S"},
                         {"gds", p.gds, "S"},     {"gmb", p.gmbs, "S"},        {"gbd", p.gbd, "S"},
                         {"gbs", p.gbs, "S"},     {"cgs", cgs, "F"},           {"cgd", cgd, "F"},
                         {"cgb", cgb, "F"},       {"cbd", cbd, "F"},           {"cbs", cbs, "F"}};
    const int d = nodes_[Drain], g = nodes_[Gate], s = nodes_[Source], b = nodes_[Bulk];
    const int dp = nodes_[DrainInside], sp = nodes_[SourceInside];
    auto add = [&](const char* suffix, LinearKind kind, int a, int z, double value,
                   int controlA = 0, int controlB = 0) {
        // Elements of value zero are left out, which also drops rd and rs where no inside node
        // exists.
        if (value != 0)
            report.equivalent.push_back({name_ + suffix, kind, a, z, controlA, controlB, value});
    };
    add("rd", LinearKind::Resistance, d, dp, dp != d ? m_.rd : 0);
    add("rs", LinearKind::Resistance, s, sp, sp != s ? m_.rs : 0);
    // Reversed, the source terminal is the channel's drain end.
    const int high = p.mode > 0 ? dp : sp, low = p.mode > 0 ? sp : dp;
    // Gate and bulk control are measured from low, the same end Evaluate refers them to.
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

std::span<const ParameterEntry> MosfetParameters() {
    return kParameters;
}

namespace {

// The process parameters at TNOM: KP, PHI, GAMMA and VTO as given or, with
// TOX and NSUB, derived from the oxide and the doping as SPICE derives them.
struct MosProcess {
    double kp, phi, gamma, vto, cox, nsub, intrinsic, gapNominal;
    bool doped; // NSUB given above the intrinsic density
};
MosProcess MosProcessOf(const ParameterValues& p, int level, double type, double nominal) {
    const bool three = level == 3;
    const double vtNominal = ThermalVoltage(nominal);
    MosProcess process{p[Kp],         p[Phi], p[Gamma],         p[Vto], 0,
                       p[Nsub] * 1e6, 0,      BandGap(nominal), false};
    // Level 3 takes 100 nm where TOX is not given, level 1 no oxide at all.
    const double tox = p.given(Tox) ? p[Tox] : level != 1 ? 1e-7 : 0;
    const double gapNominal = process.gapNominal, nsub = process.nsub;
    // The intrinsic density at TNOM: level 3 moves it from 300 K.
    process.intrinsic =
        three ? 1.45e16 * (nominal / 300) * std::sqrt(nominal / 300) *
                    std::exp(0.5 * gapNominal * (1.0 / 300 - 1 / nominal) / (kBoltzmann / kCharge))
              : 1.45e16;
    // PHI takes the logarithm of nsub / intrinsic, which is positive only above the intrinsic
    // density, so a lower NSUB counts as no doping.
    process.doped = p.given(Nsub) && nsub > process.intrinsic;
    // Without an oxide nothing is derived: cox stays 0, and KP, PHI, GAMMA and VTO keep the card's
    // values or the defaults.
    if (tox == 0) return process;
    const double cox = kSiliconOxidePermittivity / tox;
    process.cox = cox;
    // U0 = 600 and a 100 nm oxide give 600 * 3.453e-4 * 1e-4, about 2.07e-5 A/V^2.
    if (!p.given(Kp)) process.kp = p[U0] * cox * 1e-4;
    if (!process.doped) return process;
    double& phi = process.phi;
    // NSUB = 1e15 per cm^3 is 1e21 per m^3; against 1.45e16 at 300.15 K that makes 2 * 0.02586 *
    // 11.14, about 0.576 V. VTO below uses PHI and GAMMA, given or derived, so it has to come
    // last.
    if (!p.given(Phi)) phi = std::max(0.1, 2 * vtNominal * std::log(nsub / process.intrinsic));
    const double fermis = type * 0.5 * phi;
    double wkfng = 3.2;
    if (p[Tpg] != 0) wkfng = 3.25 + 0.5 * gapNominal - type * p[Tpg] * 0.5 * gapNominal;
    const double wkfngs = wkfng - (3.25 + 0.5 * gapNominal + fermis);
    if (!p.given(Gamma)) process.gamma = std::sqrt(2 * kSiliconPermittivity * kCharge * nsub) / cox;
    if (!p.given(Vto)) {
        const double vfb = wkfngs - p[Nss] * 1e4 * kCharge / cox;
        process.vto = vfb + type * (process.gamma * std::sqrt(phi) + phi);
    }
    return process;
}

// The junctions to the bulk: saturation currents, series resistances and
// the zero-bias capacitances, at the device's temperature.
void MosJunctions(const ParameterValues& p, const ParameterValues& instance, int level,
                  double kelvin, double nominal, MosValues& m) {
    const bool three = level == 3;
    const double multiplier = instance[M];
    const double vtNominal = ThermalVoltage(nominal);
    // The plain 1.0 at the nominal temperature keeps JS and IS exactly as given.
    const double saturationFactor =
        kelvin == nominal ? 1.0 : std::exp(-BandGap(kelvin) / m.vt + BandGap(nominal) / vtNominal);
    const double js = p[Js] * saturationFactor, is = p[Is] * saturationFactor;
    // Level 3 takes JS only when both areas are given.
    const bool noDrainArea = instance[Ad] == 0 || (three && instance[As] == 0);
    const bool noSourceArea = instance[As] == 0 || (three && instance[Ad] == 0);
    // JS is per area. Without JS, or without the area, IS stands for the whole junction.
    m.drainSaturation = (js == 0 || noDrainArea) ? multiplier * is : multiplier * js * instance[Ad];
    m.sourceSaturation =
        (js == 0 || noSourceArea) ? multiplier * is : multiplier * js * instance[As];
    // CriticalVoltage divides by the saturation current, so with none the limit is put out of
    // reach at 1e3 V.
    m.drainVcrit = m.drainSaturation > 0 ? CriticalVoltage(m.vt, m.drainSaturation) : 1e3;
    m.sourceVcrit = m.sourceSaturation > 0 ? CriticalVoltage(m.vt, m.sourceSaturation) : 1e3;
    auto series = [&](std::size_t resistance, std::size_t squares) {
        // A given RD or RS wins even when it is zero; otherwise the sheet resistance counts once
        // per square. Devices in parallel divide the result.
        if (p.given(resistance)) return p[resistance] / multiplier;
        return p[Rsh] * instance[squares] / multiplier;
    };
    m.rd = series(Rd, Nrd);
    m.rs = series(Rs, Nrs);
    // A capacitance of 1 goes in, so the result is a factor to put on the zero-bias values below.
    // Both calls yield the same potential, which does not depend on the grading, so keeping the
    // bottom's is enough.
    const ScaledJunction bottom = ScaleJunction(p[Pb], 1, p[Mj], kelvin, nominal);
    const ScaledJunction side =
        ScaleJunction(p[Pb], 1, p.given(Mjsw) || level == 1 ? p[Mjsw] : 0.33, kelvin, nominal);
    m.bulkPotential = bottom.potential;
    m.mj = p[Mj];
    m.mjsw = p.given(Mjsw) || level == 1 ? p[Mjsw] : 0.33;
    m.fc = p[Fc];
    auto bottomCap = [&](std::size_t given, std::size_t area) {
        // CBD and CBS are whole capacitances and take no area, while CJ is multiplied by the area.
        if (p.given(given)) return p[given] * bottom.capacitance * multiplier;
        if (p.given(Cj)) return p[Cj] * bottom.capacitance * instance[area] * multiplier;
        return 0.0;
    };
    m.czbd = bottomCap(Cbd, Ad);
    m.czbs = bottomCap(Cbs, As);
    m.czbdsw = p.given(Cjsw) ? p[Cjsw] * side.capacitance * instance[Pd] * multiplier : 0;
    m.czbssw = p.given(Cjsw) ? p[Cjsw] * side.capacitance * instance[Ps] * multiplier : 0;
}

Level2Values Level2Of(const ParameterValues& p, const MosProcess& process, double length,
                      double width, double multiplier) {
    Level2Values k{};
    k.ucrit = p[Ucrit];
    k.uexp = p[Uexp];
    k.vmax = p[Vmax];
    k.neff = p[Neff];
    k.nfs = p[Nfs];
    k.xj = p[Xj];
    k.delta = p[Delta];
    k.doped = process.doped;
    if (k.doped) k.depletion = std::sqrt(2 * kSiliconPermittivity / (kCharge * process.nsub));
    k.mobility = p[U0];
    k.coxFactor = process.cox;
    k.length = length;
    k.width = width;
    k.multiplier = multiplier;
    return k;
}

Level3Values Level3Of(const ParameterValues& p, const MosProcess& process, double length,
                      double width, double multiplier, double mobilityFactor) {
    Level3Values k{};
    const double cox = process.cox;
    // With ETA = 1, a 100 nm oxide and a 2 um channel this is about 0.295 V of threshold per volt
    // of drain voltage. Twice the length gives an eighth of it.
    k.eta = p[Eta] * 8.15e-22 / (cox * length * length * length);
    k.theta = p[Theta];
    k.kappa = p[Kappa];
    k.vmax = p[Vmax];
    k.nfs = p[Nfs];
    k.xj = p[Xj];
    k.lateral = p[Ld];
    k.narrow = p[Delta] * 0.5 * std::numbers::pi * kSiliconPermittivity / cox;
    if (process.doped) {
        k.alpha = 2 * kSiliconPermittivity / (kCharge * process.nsub);
        k.depletion = std::sqrt(k.alpha);
    }
    // Divided by the same factor as beta in BuildMosfet, so that the velocity limit and the
    // current follow one mobility.
    k.mobility = p[U0] / mobilityFactor;
    k.length = length;
    k.width = width;
    k.multiplier = multiplier;
    return k;
}

// The reason a level is not modelled, or none.
std::string MosLevelError(int level) {
    if (level >= 1 && level <= 3) return {};
    return "MOSFET level " + std::to_string(level) +
           (level >= 4 ? " (a BSIM or other charge-based model)" : "") +
           " is not modelled: only levels 1 (Shichman-Hodges), 2 and 3";
}

} // namespace

DeviceBuild BuildMosfet(const DcElement& element, double kelvin, InternalNodes& nodes) {
    DeviceBuild build;
    const DeviceParameters read(kParameters, kAliases, element.model.parameters,
                                kInstanceParameters, element.instance);
    const ParameterValues& p = read.model;
    const ParameterValues& instance = read.instance;
    build.unknownParameters = read.unknown();
    // The cast cuts off decimals: 2.9 is read as level 2.
    const int level = static_cast<int>(p[Level]);
    build.error = MosLevelError(level);
    // A failed build returns its error without a device, here and below, and before internal nodes
    // are added.
    if (!build.error.empty()) return build;
    const bool three = level == 3;
    for (std::size_t i = 0; i < std::size(kParameters); ++i) // another level's parameters
        if (p.given(i) && !UsedByLevel(i, level))
            build.unknownParameters.emplace_back(kParameters[i].name);
    MosValues m{};
    m.level = level;
    // Any type other than PMOS, in whatever case it is written, is taken as NMOS.
    m.type = UpperCase(element.model.type) == "PMOS" ? -1 : 1;
    const double nominal = NominalKelvin(p[Tnom]);
    m.vt = ThermalVoltage(kelvin);
    const MosProcess process = MosProcessOf(p, level, m.type, nominal);
    const double phi = process.phi, gamma = process.gamma;
    const double multiplier = instance[M];
    const double w = three ? instance[W] - 2 * p[Wd] + p[Xw] : instance[W];
    // LD is taken off at both ends: 3 um with LD = 0.25 um leaves 2.5 um.
    const double length = instance[L] - 2 * p[Ld] + (three ? p[Xl] : 0);
    if (length <= 0 || (three && (length < 1e-6 || w < 1e-6))) {
        build.error = three ? "effective channel length or width below 1 um"
                            : "effective channel length L - 2 LD is not positive";
        return build;
    }
    // Moved to the device's temperature as SPICE moves them.
    const double ratio = kelvin / nominal;
    const double mobilityFactor = ratio * std::sqrt(ratio);
    // Only the potential is wanted here, so capacitance and grading go in as 0.
    const ScaledJunction phiScaled = ScaleJunction(phi, 0, 0, kelvin, nominal);
    m.phi = phiScaled.potential;
    const double gapShift = kelvin == nominal ? 0 : 0.5 * (BandGap(nominal) - BandGap(kelvin));
    // vbi is the threshold without its body term, which is taken out with the nominal PHI and put
    // back into vto with the scaled one. At the nominal temperature the shifts are zero, and vto
    // is the process's VTO, at level 3 plus DELVTO.
    m.vbi = (three ? p[Delvto] : 0) + process.vto - m.type * (gamma * std::sqrt(phi)) + gapShift +
            m.type * 0.5 * (m.phi - phi);
    m.vto = m.vbi + m.type * gamma * std::sqrt(m.phi);
    m.gamma = gamma;
    m.lambda = p[Lambda];
    // At the nominal temperature KP = 2e-5 with a width of 10 um and a length of 2 um gives 1e-4
    // A/V^2. Mobility falls with the temperature to the power 1.5.
    m.beta = process.kp / mobilityFactor * multiplier * w / length;
    m.oxideCap = process.cox * length * multiplier * w;
    // MosJunctions reads m.vt, so the thermal voltage has to be set before this call.
    MosJunctions(p, instance, level, kelvin, nominal, m);
    if (level == 2) m.level2 = Level2Of(p, process, length, w, multiplier);
    if (three) m.level3 = Level3Of(p, process, length, w, multiplier, mobilityFactor);
    m.cgsOverlap = p[Cgso] * multiplier * w;
    m.cgdOverlap = p[Cgdo] * multiplier * w;
    m.cgbOverlap = p[Cgbo] * multiplier * length;
    const int d = element.nodes.at(0), g = element.nodes.at(1), s = element.nodes.at(2);
    // An element with three nodes has its bulk tied to the source.
    const int b = element.nodes.size() > 3 ? element.nodes[3] : s;
    const int dp = m.rd != 0 ? nodes.add(element.name + "#drain") : d;
    const int sp = m.rs != 0 ? nodes.add(element.name + "#source") : s;
    build.device = std::make_unique<Mosfet>(element.name, std::vector<int>{d, g, s, b, dp, sp}, m);
    return build;
}

} // namespace nodlux
