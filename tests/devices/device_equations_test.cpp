// Each device against closed forms at terminal voltages forced by sources,
// its Jacobian against finite differences of its currents, and its
// small-signal equivalent against its Jacobian.
#include "devices/device_build.h"
#include "devices/junction.h"
#include "devices/operating_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using K = DcElementKind;

// Conductance across each junction, in siemens. The closed forms add it by hand, and Settled and
// the two Jacobian tests pass it in the context. Forced leaves the solver at its defaults, so the
// expected currents hold while the default gmin is this same value; at small bias it matters, as
// -0.05 V through 1e-12 S gives more current than an IS of 1e-14 A.
constexpr double kGmin = 1e-12;
// About 25.865 mV at 27 degrees Celsius, the temperature Build also hands to BuildDevice. Forced
// sets none, so the circuit's default has to agree with it; the exponentials magnify even a tiny
// mismatch well past the 1e-12 tolerances.
const double kVt = ThermalVoltage(300.15);

// The named value of a report's currents, voltages or parameters.
double Value(const DeviceReport& report, const std::string& name) {
    // The lists are searched in this order and the first match wins, so a name that stood in two
    // of them would yield its current before its voltage or parameter.
    for (const auto* list : {&report.currents, &report.voltages, &report.parameters})
        for (const NamedValue& value : *list)
            if (value.name == name) return value.value;
    // ADD_FAILURE rather than FAIL, because FAIL returns void and cannot stand in a function that
    // returns a double. The caller goes on with 0, so further expectations may fail after this
    // one.
    ADD_FAILURE() << "no " << name;
    return 0;
}

// The device alone with a voltage source on each terminal (node k + 1 at
// volts[k]), at its operating point.
DeviceReport Forced(K kind, const ModelCard& card, const std::vector<double>& volts,
                    std::map<std::string, double> instance = {}) {
    // With an ideal source from every terminal to ground the terminal voltages are known
    // beforehand, and what the solver has to find is the currents and any nodes inside the device.
    DcCircuit c;
    std::vector<int> pins;
    for (std::size_t k = 0; k < volts.size(); ++k) {
        // Node 0 is ground, hence the shift by one. Volts of {0.7, 0} make node 1 the 0.7 V
        // terminal and node 2 a separate node held at 0 V by its own source; the order of volts is
        // the device's pin order.
        const int node = static_cast<int>(k) + 1;
        pins.push_back(node);
        c.add(K::VoltageSource, "V" + std::to_string(node), {node, 0}, volts[k]);
    }
    c.addDevice(kind, "X1", pins, card, std::move(instance));
    const OperatingPointResult result = SolveOperatingPoint(c);
    if (!result.point) {
        // The empty report lets the test carry on: each Value on it then records its own failure,
        // and its region matches none of the expected names.
        ADD_FAILURE() << result.failure;
        return {};
    }
    return result.point->devices.at(0);
}

void ExpectRelative(double actual, double expected, double relative, const char* what) {
    // The tolerance scales with the magnitude of the expected value, so negative currents work
    // too. The added 1e-30 keeps it above zero when the expected value is exactly 0.
    EXPECT_NEAR(actual, expected, relative * std::fabs(expected) + 1e-30) << what;
}

TEST(DeviceEquations, DiodeCurrentConductanceAndCapacitance) {
    // The card below spells its parameters in lower, upper and mixed case, while the closed forms
    // use these values throughout, so the test also requires that the lookup ignores case.
    const double is = 1e-14, n = 1.5, cjo = 2e-12, vj = 0.8, m = 0.4, tt = 10e-9;
    const ModelCard card{
        "d", "D", {{"is", is}, {"N", n}, {"Cjo", cjo}, {"vj", vj}, {"m", m}, {"tt", tt}}};
    const double vte = n * kVt;
    const double fc = 0.5; // the depletion capacitance is linear above FC * VJ
    // FC * VJ is 0.4 V, so 0.7 V takes the linear branch of the depletion capacitance and the
    // other two take the power law. -0.05 V is still above -3 * vte, about -0.116 V, where the
    // exponential gives way to the cubic checked after the loop.
    for (const double vd : {0.7, 0.3, -0.05}) {
        const DeviceReport d = Forced(K::Diode, card, {vd, 0});
        const double e = std::exp(vd / vte);
        const double gd = is * e / vte + kGmin;
        // The two branches meet at 0.4 V: the power law gives 0.5^-0.4, and the line gives 0.5 /
        // 0.5^1.4, which is the same. Without the linear part the capacitance would grow without
        // bound as vd nears VJ.
        const double depletion =
            vd < fc * vj ? cjo * std::pow(1 - vd / vj, -m)
                         : cjo / std::pow(1 - fc, 1 + m) * (1 - fc * (1 + m) + m * vd / vj);
        ExpectRelative(Value(d, "id"), is * (e - 1) + kGmin * vd, 1e-12, "id");
        ExpectRelative(Value(d, "gd"), gd, 1e-12, "gd");
        // The diffusion part is the transit time times the whole conductance, gmin included, so gd
        // has to be the same value that was checked one line earlier.
        ExpectRelative(Value(d, "cd"), depletion + tt * gd, 1e-12, "cd");
    }
    // Far in reverse the current approaches -IS by SPICE's cubic.
    const double vd = -2;
    // Here vd is negative, so the cubic is too: (0.1164 / -5.437)^3 is about -9.8e-6. It changes
    // the current by roughly 1e-19 A, little beside the 2e-12 A through gmin but still far more
    // than the 1e-12 relative tolerance lets pass.
    const double cubic = std::pow(3 * vte / (vd * std::numbers::e), 3);
    const DeviceReport reverse = Forced(K::Diode, card, {vd, 0});
    ExpectRelative(Value(reverse, "id"), -is * (1 + cubic) + kGmin * vd, 1e-12, "id reverse");
    EXPECT_EQ(reverse.region, "reverse");
}

TEST(DeviceEquations, DiodeBreakdownConductsAtBv) {
    const ModelCard card{"z", "D", {{"IS", 1e-14}, {"BV", 5.6}, {"IBV", 1e-3}}};
    // 50 mV beyond BV, nearly two thermal voltages, so the current should be several times IBV.
    // The test asks just for more than 1 mA in the reverse direction and leaves the exact value
    // open.
    const DeviceReport d = Forced(K::Diode, card, {-5.65, 0});
    EXPECT_EQ(d.region, "breakdown");
    // Past BV the reverse current grows by a decade every 2.3 vt.
    EXPECT_LT(Value(d, "id"), -1e-3);
    // For a pure exponential the slope is the current divided by vt. The 1e-6 tolerance leaves
    // room for the gmin and IS parts, which do not follow that rule but are tiny beside a
    // milliampere.
    EXPECT_NEAR(Value(d, "gd"), -Value(d, "id") / kVt, 1e-6 * -Value(d, "id") / kVt);
}

TEST(DeviceEquations, BjtForwardActiveWithEarlyEffect) {
    const double is = 1e-15, bf = 120, vaf = 60;
    for (const double type : {1.0, -1.0}) {
        const ModelCard card{"q", type > 0 ? "NPN" : "PNP", {{"IS", is}, {"BF", bf}, {"VAF", vaf}}};
        const double vbe = 0.68, vce = 4;
        // -3.32 V, so the Early factor 1 - vbc / vaf is about 1.055 and the collector current
        // about 0.28 mA. These voltages are in the NPN frame for both polarities; type is applied
        // where the terminals are forced and where the currents are compared.
        const double vbc = vbe - vce;
        // c b e at vce, vbe, 0, the signs turned for the PNP
        const DeviceReport q = Forced(K::Bjt, card, {type * vce, type * vbe, 0});
        const double e = std::exp(vbe / kVt);
        // Base-collector current leaves through the collector, hence the minus before the gmin
        // term. Leftover terms of the order of IS are not written out: 1e-15 A against 0.28 mA is
        // far below the 1e-9 tolerance.
        const double ic = is * e * (1 - vbc / vaf) - kGmin * vbc;
        const double ib = is / bf * (e - 1) + kGmin * (vbe + vbc);
        ExpectRelative(Value(q, "ic"), type * ic, 1e-9, "ic");
        ExpectRelative(Value(q, "ib"), type * ib, 1e-9, "ib");
        // gm at constant Vce, and ro from the Early voltage
        ExpectRelative(Value(q, "gm"), is * e / kVt * (1 - vbc / vaf) - is * e / vaf, 1e-9, "gm");
        // Conductances carry no type factor, since current and voltage both change sign for the
        // PNP. The looser 1e-6 leaves room for a gmin part: 1e-12 S beside a go of about 4.4e-6 S
        // is 2e-7, which the 1e-9 used for gm would reject.
        ExpectRelative(Value(q, "go"), is * e / vaf, 1e-6, "go");
        ExpectRelative(1 / Value(q, "gpi"), bf * kVt / (is * e), 1e-6, "rpi");
        EXPECT_EQ(q.region, "forward active");
    }
}

TEST(DeviceEquations, BjtRegions) {
    const ModelCard card{"q", "NPN", {{"IS", 1e-15}}};
    // The emitter sits at 0 V, so vb is vbe and vb - vc is vbc. Saturation has both junctions
    // forward, at 0.75 V and 0.65 V; reverse active has vbe 0 and vbc 0.7 V. The cut-off row
    // biases the base at +0.1 V, so a slight forward voltage must not count as conduction.
    const struct {
        double vc, vb;
        const char* region;
    } cases[] = {{5, 0.7, "forward active"},
                 {0.1, 0.75, "saturation"},
                 {5, 0.1, "cut-off"},
                 {-0.7, 0, "reverse active"}};
    for (const auto& c : cases) EXPECT_EQ(Forced(K::Bjt, card, {c.vc, c.vb, 0}).region, c.region);
}

TEST(DeviceEquations, MosfetSaturationAndTriode) {
    const double vto = 0.7, kp = 100e-6, gamma = 0.4, phi = 0.7, lambda = 0.02;
    const double w = 10e-6, l = 2e-6, vbs = -1;
    const double beta = kp * w / l;
    // The body effect at vbs -1 V raises the threshold from 0.7 V to about 0.887 V. The first case
    // then has vgst 1.11 V below its 3 V vds, the second 2.11 V above its 0.5 V vds, which is what
    // puts them in saturation and triode.
    const double vth = vto + gamma * (std::sqrt(phi - vbs) - std::sqrt(phi));
    const struct {
        double vgs, vds;
        const char* region;
    } cases[] = {{2, 3, "saturation"}, {3, 0.5, "triode"}};
    for (const double type : {1.0, -1.0}) {
        // VTO is signed as on a SPICE card, negative for an enhancement PMOS, while KP, GAMMA, PHI
        // and LAMBDA stay positive for both types.
        const ModelCard card{
            "m",
            type > 0 ? "NMOS" : "PMOS",
            {{"VTO", type * vto}, {"KP", kp}, {"GAMMA", gamma}, {"PHI", phi}, {"LAMBDA", lambda}}};
        for (const auto& c : cases) {
            const DeviceReport m = Forced(
                K::Mosfet, card, {type * c.vds, type * c.vgs, 0, type * vbs}, {{"W", w}, {"L", l}});
            const double vgst = c.vgs - vth;
            double id, gm, gds;
            if (std::string(c.region) == "saturation") {
                id = beta / 2 * vgst * vgst * (1 + lambda * c.vds);
                gm = beta * vgst * (1 + lambda * c.vds);
                gds = lambda * beta / 2 * vgst * vgst;
            } else {
                // The (1 + lambda * vds) factor stays in the triode formula as well. That keeps
                // the current continuous at vds = vgst, where both branches come to beta / 2 *
                // vgst^2 times the factor.
                id = beta * (vgst - c.vds / 2) * c.vds * (1 + lambda * c.vds);
                gm = beta * c.vds * (1 + lambda * c.vds);
                gds = beta * (vgst - c.vds) * (1 + lambda * c.vds) +
                      lambda * beta * (vgst - c.vds / 2) * c.vds;
            }
            // the drain junction's leakage: IS and gmin at vbd
            const double leakage = -1e-14 + kGmin * (vbs - c.vds);
            // The junction current runs from bulk to drain, so it is subtracted from the channel
            // current. In the first case it is about -4e-12 A against 0.33 mA, a part in 1e8 and
            // thus ten times the tolerance; without it the comparison would fail.
            ExpectRelative(Value(m, "id"), type * (id - leakage), 1e-9, "id");
            ExpectRelative(Value(m, "gm"), gm, 1e-9, "gm");
            ExpectRelative(Value(m, "gds"), gds, 1e-9, "gds");
            // The chain rule through the threshold: gmb is gm times -d vth / d vbs, here 0.4 / (2
            // * 1.304), or about 0.153.
            ExpectRelative(Value(m, "gmb"), gm * gamma / (2 * std::sqrt(phi - vbs)), 1e-9, "gmb");
            ExpectRelative(Value(m, "von"), type * vth, 1e-12, "von");
            EXPECT_EQ(m.region, c.region);
        }
    }
}

TEST(DeviceEquations, JfetSaturationAndTriode) {
    const double vto = -2, beta = 1e-3, lambda = 0.01;
    const ModelCard card{"j", "NJF", {{"VTO", vto}, {"BETA", beta}, {"LAMBDA", lambda}}};
    const struct {
        double vds, vgs;
        const char* region;
    } cases[] = {{5, -1, "saturation"}, {0.5, 0, "triode"}, {5, -2.5, "cut-off"}};
    for (const auto& c : cases) {
        const DeviceReport j = Forced(K::Jfet, card, {c.vds, c.vgs, 0});
        // vgst is 1 V, 2 V and -0.5 V for the three cases. The last is below pinch-off, so id, gm
        // and gds keep their zeros and the leakage alone is left to check.
        const double vgst = c.vgs - vto;
        double id = 0, gm = 0, gds = 0;
        if (std::string(c.region) == "saturation") {
            // BETA has no factor of one half, unlike the MOSFET's: the saturation case gives 1e-3
            // * 1 * 1.05, or 1.05 mA.
            id = beta * vgst * vgst * (1 + lambda * c.vds);
            gm = 2 * beta * vgst * (1 + lambda * c.vds);
            gds = lambda * beta * vgst * vgst;
        } else if (std::string(c.region) == "triode") {
            id = beta * c.vds * (2 * vgst - c.vds) * (1 + lambda * c.vds);
            gm = 2 * beta * c.vds * (1 + lambda * c.vds);
            gds = 2 * beta * (vgst - c.vds) * (1 + lambda * c.vds) +
                  lambda * beta * c.vds * (2 * vgst - c.vds);
        }
        // the gate-drain junction far in reverse: SPICE's cubic towards -IS
        const double vgd = c.vgs - c.vds;
        const double drainLeak =
            -1e-14 * (1 + std::pow(3 * kVt / (vgd * std::numbers::e), 3)) + kGmin * vgd;
        // In cut-off the channel current is 0 and a relative bound alone would vanish, so 1e-20 is
        // added. The expected current there is about 7.5e-12 A, the gate-drain leakage at -7.5 V,
        // which the 1e-20 still checks to about nine digits.
        EXPECT_NEAR(Value(j, "id"), id - drainLeak, 1e-9 * std::fabs(id) + 1e-20) << c.region;
        EXPECT_NEAR(Value(j, "gm"), gm, 1e-9 * gm + 1e-20) << c.region;
        EXPECT_NEAR(Value(j, "gds"), gds, 1e-9 * gds + 1e-20) << c.region;
        EXPECT_EQ(j.region, c.region);
    }
}

// Devices in each of their regions, with series resistances (internal
// nodes), for the Jacobian and the equivalent.
struct Probe {
    const char* what;
    DcElement element;
    std::vector<double> volts; // the external nodes 1.., then the internal ones
    // Set for the transistor with RBM and for the level 2 MOSFETs. The finite-difference test
    // skips such probes; the comparison of the equivalent with the Jacobian still runs on them.
    bool frozen = false;       // a conductance's bias dependence left out, as SPICE does
    // SPICE's level 3 leaves some terms out of its derivatives (the length
    // modulation's pull on vdsat, THETA's on the threshold): ngspice's own
    // gm, gds and gmb, which the reference tests match, are this far off.
    double derivativeTolerance = 1e-5;
};

DcElement Element(K kind, std::vector<int> nodes, ModelCard card,
                  std::map<std::string, double> instance = {}) {
    DcElement element;
    element.kind = kind;
    // The equivalent's element names must begin with this name, which
    // EquivalentConductancesAreTheJacobian checks.
    element.name = "X1";
    element.nodes = std::move(nodes);
    element.model = std::move(card);
    element.instance = std::move(instance);
    return element;
}

std::vector<Probe> Probes() {
    // At 0.8 V the ideal current would be about 0.27 A, far beyond the 1 mA IKF, so the forward
    // probe's derivative has to include the slope of the knee correction.
    const ModelCard knee{"d", "D", {{"IS", 1e-14}, {"IKF", 1e-3}, {"IKR", 1e-12}}};
    // SPICE's recombination conductance leaves 1/VJ out of the generation
    // factor's slope and counts that factor twice; ngspice's gd, which the
    // reference tests match, is this far from the derivative.
    const ModelCard recombination{
        "d", "D", {{"IS", 1e-14}, {"ISR", 1e-10}, {"IKF", 1e-3}, {"M", 0.4}, {"VJ", 0.7}}};
    const ModelCard diode{"d", "D", {{"IS", 1e-14}, {"RS", 5}, {"BV", 10}}};
    // No RBM or IRB: SPICE freezes the base resistance's bias dependence in
    // the Jacobian as in the small-signal equivalent.
    const ModelCard npn{"q",
                        "NPN",
                        {{"IS", 1e-15},
                         {"BF", 100},
                         {"VAF", 50},
                         {"VAR", 10},
                         {"IKF", 0.01},
                         {"IKR", 0.005},
                         {"ISE", 1e-14},
                         {"ISC", 1e-13},
                         {"RB", 100},
                         {"RC", 10},
                         {"RE", 2}}};
    // RB is the one series resistance here, so the probe lists a single internal voltage, that of
    // b', after c, b and e. The npn card above has all three and needs three.
    const ModelCard pnp{"q", "PNP", {{"IS", 1e-15}, {"BF", 80}, {"VAF", 40}, {"RB", 50}}};
    const ModelCard nmos{
        "m",
        "NMOS",
        {{"VTO", 0.8}, {"KP", 50e-6}, {"GAMMA", 0.5}, {"LAMBDA", 0.05}, {"RD", 20}, {"RS", 10}}};
    const ModelCard pmos{"m", "PMOS", {{"VTO", -0.8}, {"KP", 20e-6}, {"LAMBDA", 0.03}}};
    const ModelCard njf{
        "j",
        "NJF",
        {{"VTO", -2}, {"BETA", 1e-3}, {"LAMBDA", 0.02}, {"B", 0.8}, {"RD", 15}, {"RS", 5}}};
    const ModelCard pjf{"j", "PJF", {{"VTO", -1.5}, {"BETA", 5e-4}, {"B", 1.3}}};
    const ModelCard level3{"m3",
                           "NMOS",
                           {{"LEVEL", 3},
                            {"VTO", 0.75},
                            {"KP", 80e-6},
                            {"GAMMA", 0.5},
                            {"TOX", 25e-9},
                            {"NSUB", 2e16},
                            {"XJ", 0.3e-6},
                            {"LD", 0.15e-6},
                            {"VMAX", 1.5e5},
                            {"THETA", 0.08},
                            {"ETA", 0.05},
                            {"DELTA", 0.4},
                            {"RD", 5}}};
    // No VMAX here, so saturation is not set by the velocity limit as it is for level3. NFS gives
    // the model its weak inversion region, probed at a gate voltage equal to VTO.
    const ModelCard level3Plain{
        "m3",
        "NMOS",
        {{"LEVEL", 3}, {"VTO", 0.7}, {"NSUB", 1e16}, {"THETA", 0.1}, {"ETA", 0.02}, {"NFS", 6e11}}};
    const ModelCard level3Pmos{
        "m3",
        "PMOS",
        {{"LEVEL", 3}, {"VTO", -0.8}, {"NSUB", 3e16}, {"VMAX", 1e5}, {"XJ", 0.25e-6}}};
    // SPICE's level 2 derivatives keep terms of regions the device is not in
    // (length modulation below saturation, the mobility's pull by vds): up
    // to a factor 3 from the derivative in weak inversion. ngspice's own gm,
    // gds and gmb, which the reference tests match, are the measure; here
    // only the equivalent is checked against the Jacobian.
    const ModelCard level2{"m2",
                           "NMOS",
                           {{"LEVEL", 2},
                            {"VTO", 0.9},
                            {"TOX", 40e-9},
                            {"NSUB", 1e16},
                            {"XJ", 0.4e-6},
                            {"LD", 0.2e-6},
                            {"VMAX", 6e4},
                            {"NEFF", 2},
                            {"DELTA", 0.5},
                            {"NFS", 1e11},
                            {"UCRIT", 2e4},
                            {"UEXP", 0.15}}};
    const ModelCard level2Lambda{
        "m2",
        "NMOS",
        {{"LEVEL", 2}, {"VTO", 0.8}, {"KP", 50e-6}, {"GAMMA", 0.5}, {"LAMBDA", 0.02}}};
    const ModelCard rbm{"q", "NPN", {{"IS", 1e-15}, {"RB", 100}, {"RBM", 20}, {"IRB", 1e-4}}};
    // After the element come the voltages, then frozen and the derivative tolerance where they
    // differ from the defaults. The reversed probes put the drain below the source, such as 0 V
    // against 1 V for the nmos, so the two channel ends swap roles and the derivatives must follow
    // them.
    return {
        {"diode forward", Element(K::Diode, {1, 0}, diode), {0.75, 0.72}},
        {"diode reverse", Element(K::Diode, {1, 0}, diode), {-3, -3}},
        {"diode breakdown", Element(K::Diode, {1, 0}, diode), {-10.3, -10.25}},
        {"diode past its knee", Element(K::Diode, {1, 0}, knee), {0.8}},
        {"diode past its reverse knee", Element(K::Diode, {1, 0}, knee), {-2}},
        {"diode in recombination", Element(K::Diode, {1, 0}, recombination), {0.35}, false, 0.05},
        {"diode in recombination past its knee",
         Element(K::Diode, {1, 0}, recombination),
         {0.8},
         false,
         0.05},
        // c b e; internal c', b', e'
        {"npn active", Element(K::Bjt, {1, 2, 3}, npn), {5, 0.8, 0.01, 4.9, 0.75, 0.02}},
        {"npn saturated", Element(K::Bjt, {1, 2, 3}, npn), {0.2, 0.8, 0, 0.21, 0.78, 0.01}},
        {"npn reverse", Element(K::Bjt, {1, 2, 3}, npn), {-0.5, 0.1, 3, -0.49, 0.1, 3}},
        {"pnp active", Element(K::Bjt, {1, 2, 3}, pnp), {-5, -0.7, 0, -0.69}},
        {"npn base resistance", Element(K::Bjt, {1, 2, 3}, rbm), {5, 0.8, 0, 0.7}, true},
        // d g s b; internal d', s'
        {"nmos saturation", Element(K::Mosfet, {1, 2, 3, 4}, nmos), {5, 2, 0.1, -1, 4.9, 0.11}},
        {"nmos triode", Element(K::Mosfet, {1, 2, 3, 4}, nmos), {0.3, 3, 0, 0, 0.29, 0.01}},
        {"nmos reversed", Element(K::Mosfet, {1, 2, 3, 4}, nmos), {0, 3, 1, -0.5, 0.01, 0.99}},
        {"pmos saturation", Element(K::Mosfet, {1, 2, 3, 4}, pmos), {0, 3, 5, 5}},
        {"pmos triode", Element(K::Mosfet, {1, 2, 3, 4}, pmos), {4.8, 2, 5, 5}},
        {"level 2 saturation",
         Element(K::Mosfet, {1, 2, 3, 4}, level2, {{"W", 20e-6}, {"L", 3e-6}}),
         {5, 2, 0, -0.5},
         true},
        {"level 2 triode",
         Element(K::Mosfet, {1, 2, 3, 4}, level2, {{"W", 20e-6}, {"L", 3e-6}}),
         {0.5, 4, 0, 0},
         true},
        {"level 2 reversed",
         Element(K::Mosfet, {1, 2, 3, 4}, level2, {{"W", 20e-6}, {"L", 3e-6}}),
         {0, 3, 2, -0.5},
         true},
        {"level 2 weak inversion",
         Element(K::Mosfet, {1, 2, 3, 4}, level2, {{"W", 20e-6}, {"L", 3e-6}}),
         {3, 0.8, 0, 0},
         true},
        {"level 2 with lambda",
         Element(K::Mosfet, {1, 2, 3, 4}, level2Lambda, {{"W", 10e-6}, {"L", 4e-6}}),
         {4, 2, 0, -1},
         true},
        {"level 3 saturation",
         Element(K::Mosfet, {1, 2, 3, 4}, level3, {{"W", 20e-6}, {"L", 2e-6}}),
         {5, 2.5, 0.5, 0, 4.99},
         false,
         0.1},
        {"level 3 triode",
         Element(K::Mosfet, {1, 2, 3, 4}, level3, {{"W", 20e-6}, {"L", 2e-6}}),
         {0.4, 4, 0, -1, 0.39},
         false,
         0.1},
        {"level 3 reversed",
         Element(K::Mosfet, {1, 2, 3, 4}, level3, {{"W", 20e-6}, {"L", 2e-6}}),
         {0, 3, 2, -0.5, 0.01},
         false,
         0.1},
        {"level 3 saturation without VMAX",
         Element(K::Mosfet, {1, 2, 3, 4}, level3Plain, {{"W", 10e-6}, {"L", 3e-6}}),
         {4, 2, 0, -1},
         false,
         0.1},
        {"level 3 below saturation without VMAX",
         Element(K::Mosfet, {1, 2, 3, 4}, level3Plain, {{"W", 10e-6}, {"L", 3e-6}}),
         {0.3, 2, 0, -1},
         false,
         0.1},
        {"level 3 weak inversion",
         Element(K::Mosfet, {1, 2, 3, 4}, level3Plain, {{"W", 10e-6}, {"L", 3e-6}}),
         {3, 0.7, 0, 0},
         false,
         0.1},
        {"level 3 pmos",
         Element(K::Mosfet, {1, 2, 3, 4}, level3Pmos, {{"W", 30e-6}, {"L", 2e-6}}),
         {1, 2, 5, 5},
         false,
         0.1},
        // d g s; internal d', s'
        {"njf saturation", Element(K::Jfet, {1, 2, 3}, njf), {8, -0.5, 0, 7.9, 0.02}},
        {"njf triode", Element(K::Jfet, {1, 2, 3}, njf), {0.4, 0, 0, 0.39, 0.01}},
        {"njf reversed", Element(K::Jfet, {1, 2, 3}, njf), {-0.4, -0.3, 0, -0.39, -0.01}},
        {"njf reversed saturation", Element(K::Jfet, {1, 2, 3}, njf), {-4, -3.5, 0, -3.9, 0}},
        {"pjf saturation", Element(K::Jfet, {1, 2, 3}, pjf), {-6, 0.5, 0}},
    };
}

struct Built {
    std::unique_ptr<Device> device;
    std::vector<double> v; // by node number, 0 for ground
};

Built Build(const Probe& probe) {
    // Numbering for internal nodes begins after the terminals and ground. A MOSFET on nodes 1 to 4
    // gets its first internal node as 5, which is where the fifth entry of the probe's volts
    // lands.
    InternalNodes internal(static_cast<int>(probe.element.nodes.size()) + 1);
    DeviceBuild build = BuildDevice(probe.element, 300.15, internal);
    EXPECT_TRUE(build.device) << build.error;
    // The count is read after BuildDevice, since building is what adds the internal nodes; taken
    // earlier, the vector would be too short for them.
    Built built{std::move(build.device), std::vector<double>(internal.count(), 0.0)};
    EXPECT_LE(probe.volts.size() + 1, built.v.size()) << probe.what;
    // EXPECT_LE does not stop the function, so the loop repeats the bound itself and a probe with
    // too many voltages cannot write past the end.
    for (std::size_t k = 0; k < probe.volts.size() && k + 1 < built.v.size(); ++k)
        built.v[k + 1] = probe.volts[k];
    // Internal nodes not given sit at their external node's voltage.
    return built;
}

// Evaluates until the limiting lets the voltages through.
Linearization Settled(const Device& device, const std::vector<double>& v,
                      std::vector<double>& state) {
    // The voltages stay fixed from call to call; what moves is state, which carries the limited
    // junction voltages forward. The caller gets it back at the settled point and can start
    // further evaluations from there.
    const EvaluationContext context{kGmin};
    for (int i = 0; i < 200; ++i) {
        Linearization lin = device.evaluate(v, state, context);
        if (!lin.limited) return lin;
    }
    ADD_FAILURE() << "the limiting never settles";
    return device.evaluate(v, state, context);
}

TEST(DeviceEquations, JacobianIsTheDerivativeOfTheCurrents) {
    for (const Probe& probe : Probes()) {
        if (probe.frozen) continue;
        Built built = Build(probe);
        std::vector<double> state = built.device->initialState();
        const Linearization lin = Settled(*built.device, built.v, state);
        const std::size_t n = lin.nodes.size();
        for (std::size_t j = 0; j < n; ++j) {
            const int node = lin.nodes[j];
            // Ground is the reference and cannot be shifted, so its columns have no finite
            // difference to compare with.
            if (node == 0) continue;
            bool repeated = false; // a node shared by two terminals is perturbed once
            for (std::size_t k = 0; k < j; ++k) repeated = repeated || lin.nodes[k] == node;
            if (repeated) continue;
            // Small against the 26 mV scale of the exponentials: a central difference is then off
            // by about (h / vt)^2 / 6, or 2.5e-10, far inside the 1e-5 tolerance. It also has to
            // be small enough not to set off the limiting again, which the lambda checks.
            const double h = 1e-6;
            auto currents = [&](double shift) {
                std::vector<double> v = built.v;
                v[node] += shift;
                // Evaluation changes the state, so each shift works on its own copy. Otherwise the
                // downward step would start from where the upward one ended.
                std::vector<double> s = state;
                const Linearization moved = built.device->evaluate(v, s, {kGmin});
                EXPECT_FALSE(moved.limited) << probe.what;
                return moved.current;
            };
            const std::vector<double> up = currents(h), down = currents(-h);
            for (std::size_t i = 0; i < n; ++i) {
                double analytic = 0; // all columns of this node
                for (std::size_t k = 0; k < n; ++k)
                    if (lin.nodes[k] == node) analytic += lin.jacobian[i * n + k];
                const double numeric = (up[i] - down[i]) / (2 * h);
                // The absolute 1e-9 S is for entries at or near zero, such as a gmin of 1e-12 S,
                // where the difference quotient is mostly rounding noise and a purely relative
                // bound would fail.
                EXPECT_NEAR(analytic, numeric,
                            probe.derivativeTolerance * std::fabs(numeric) + 1e-9)
                    << probe.what << ": d current[" << i << "] / d V(" << node << ")";
            }
        }
    }
}

TEST(DeviceEquations, EquivalentConductancesAreTheJacobian) {
    for (const Probe& probe : Probes()) {
        Built built = Build(probe);
        std::vector<double> state = built.device->initialState();
        const Linearization lin = Settled(*built.device, built.v, state);
        const std::size_t size = built.v.size();
        // Both matrices are indexed by node and keep the row and column of ground. The Jacobian
        // comes by terminal, so terminals on the same node are summed before the comparison.
        std::vector<double> jacobian(size * size, 0.0), equivalent(size * size, 0.0);
        const std::size_t n = lin.nodes.size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                jacobian[lin.nodes[i] * size + lin.nodes[j]] += lin.jacobian[i * n + j];
        // The report gets the voltages but no limiting state, so it can match the linearization
        // only once Settled has brought that to the same voltages.
        const DeviceReport report = built.device->report(built.v, {kGmin});
        for (const LinearElement& e : report.equivalent) {
            EXPECT_EQ(e.name.rfind("X1", 0), 0U) << e.name;
            auto stamp = [&](int row, int column, double g) {
                equivalent[row * size + column] += g;
            };
            switch (e.kind) {
            case LinearKind::Resistance:
            case LinearKind::Conductance: {
                const double g = e.kind == LinearKind::Resistance ? 1 / e.value : e.value;
                stamp(e.a, e.a, g);
                stamp(e.b, e.b, g);
                stamp(e.a, e.b, -g);
                stamp(e.b, e.a, -g);
                break;
            }
            case LinearKind::Transconductance:
                // The controlled current flows from a to b through the element and rises with
                // V(controlA) - V(controlB), so row a gets +g and -g and row b the opposite, which
                // keeps the current balanced.
                stamp(e.a, e.controlA, e.value);
                stamp(e.a, e.controlB, -e.value);
                stamp(e.b, e.controlA, -e.value);
                stamp(e.b, e.controlB, e.value);
                break;
            case LinearKind::Capacitance:
                EXPECT_GT(e.value, 0) << e.name;
                break;
            case LinearKind::Transcapacitance:
                break; // no DC part
            }
        }
        // One bound for the whole matrix, because small entries can be differences of large ones.
        // The npn with RE of 2 ohms has an entry of 0.5 S or more, which allows a deviation of at
        // least 5e-13 S anywhere in its matrix.
        double scale = 0;
        for (const double g : jacobian) scale = std::max(scale, std::fabs(g));
        for (std::size_t k = 0; k < size * size; ++k)
            EXPECT_NEAR(equivalent[k], jacobian[k], 1e-12 * scale)
                << probe.what << ": entry " << k / size << ", " << k % size;
    }
}

} // namespace
} // namespace nodlux
