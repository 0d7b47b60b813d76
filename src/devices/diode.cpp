/*
 * Turns a diode's model card into constants scaled for temperature and area, and computes current
 * and slope from them. BuildDiode fills DiodeValues once and the Diode keeps them unchanged;
 * evaluate and report both go through current(), the first at a limited junction voltage for the
 * Newton steps, the second at the solved node voltages. The caller holds the state vector:
 * initialState marks it as fresh, and evaluate reads the previous junction voltage from it and
 * writes back its own. A nonzero series resistance sits between the anode and an added junction
 * node.
 */
#include "devices/diode.h"

#include "devices/junction.h"
#include "devices/model_parameters.h"

#include <algorithm>
#include <cmath>

namespace nodlux {
namespace {

// Positions in kParameters, by which the parameter values are indexed; a row added there needs its
// enumerator at the same place, or later parameters are misread.
enum : std::size_t {
    Level,
    Is,
    N,
    Rs,
    Cjo,
    Vj,
    M,
    Tt,
    Fc,
    Bv,
    Ibv,
    Nbv,
    Eg,
    Xti,
    Tnom,
    Kf,
    Af,
    Isr,
    Nr,
    Ikf,
    Ikr,
};

constexpr ParameterEntry kParameters[] = {
    {"LEVEL", 1, ""},   {"IS", 1e-14, "A"},  {"N", 1, ""},       {"RS", 0, "ohm"},
    {"CJO", 0, "F"},    {"VJ", 1, "V"},      {"M", 0.5, ""},     {"TT", 0, "s"},
    {"FC", 0.5, ""},    {"BV", 0, "V"},      {"IBV", 1e-3, "A"}, {"NBV", 1, ""},
    {"EG", 1.11, "eV"}, {"XTI", 3, ""},      {"TNOM", 27, "C"},  {"KF", 0, ""},
    {"AF", 1, ""},      {"ISR", 1e-14, "A"}, {"NR", 2, ""},      {"IKF", 0, "A"},
    {"IKR", 0, "A"},
};
constexpr ParameterAlias kAliases[] = {{"CJ0", "CJO"}, {"CJ", "CJO"}, {"PB", "VJ"}, {"MJ", "M"}};

// Read as instance[0] and instance[1]. This M multiplies the area, unlike the model card's M,
// which is the grading exponent.
constexpr ParameterEntry kInstanceParameters[] = {{"AREA", 1, ""}, {"M", 1, ""}};

struct DiodeValues {
    double saturation, vte, vtBreakdown, breakdown, vcrit, rs, czero, potential, grading, tt, fc;
    double recombination, vtRecombination; // ISR and NR vt; ISR 0 when not given
    double forwardKnee, reverseKnee;       // IKF and IKR; 0 for none
    bool hasBreakdown;
};

class Diode final : public Device {
  public:
    Diode(std::string name, int anode, int cathode, int junction, DiodeValues values)
        : name_(std::move(name)), anode_(anode), cathode_(cathode), junction_(junction),
          values_(values) {}

    const std::string& name() const override { return name_; }
    std::vector<double> initialState() const override { return {values_.vcrit, 1}; }

    Linearization evaluate(std::span<const double> v, std::vector<double>& state,
                           const EvaluationContext& context) const override {
        // nodes: anode, cathode, junction (the anode behind RS, or the anode itself)
        Linearization lin({anode_, cathode_, junction_});
        // An index into lin.nodes, not a node number. Without RS the junction is the anode itself,
        // so row 2 stays zero and 1 / rs is not computed.
        const int a = junction_ == anode_ ? 0 : 2;
        if (a == 2) lin.conductance(0, 2, 1 / values_.rs, v);
        double vd = state[0];
        if (state[1] != 0) {
            lin.limited = true; // the first evaluation is at SPICE's initial junction voltage
        } else {
            vd = v[junction_] - v[cathode_];
            const DiodeValues& m = values_;
            // With breakdown 5 V and vtBreakdown 0.02585 V this branch starts below -5 + 0.2585 =
            // -4.7415 V. There a vd of -5.3 V is limited as 0.3 V past breakdown and, if left
            // unchanged, maps back to -5.3 V. The min with 0 keeps forward voltages out when
            // breakdown is less than ten times vtBreakdown.
            if (m.hasBreakdown && vd < std::min(0.0, -m.breakdown + 10 * m.vtBreakdown)) {
                // In breakdown the exponential runs the other way: limit the
                // voltage past the breakdown voltage instead.
                const double past = LimitJunction(-(vd + m.breakdown), -(state[0] + m.breakdown),
                                                  m.vtBreakdown, m.vcrit, lin.limited);
                vd = -(past + m.breakdown);
            } else {
                vd = LimitJunction(vd, state[0], m.vte, m.vcrit, lin.limited);
            }
        }
        state = {vd, 0};
        const JunctionCurrent j = current(vd, context.gmin);
        // The control voltage must be the limited vd, the point where current and slope were
        // taken, or the tangent would be shifted.
        lin.flow(a, 1, j.current, {{a, 1, j.conductance, vd}});
        return lin;
    }

    std::vector<std::pair<int, int>> dcPaths() const override {
        return {{anode_, junction_}, {junction_, cathode_}};
    }

    DeviceReport report(std::span<const double> v,
                        const EvaluationContext& context) const override {
        const double vd = v[junction_] - v[cathode_];
        const JunctionCurrent j = current(vd, context.gmin);
        const double capacitance = DepletionCapacitance(vd, values_.czero, values_.potential,
                                                        values_.grading, values_.fc) +
                                   values_.tt * j.conductance;
        DeviceReport report;
        report.name = name_;
        report.currents = {{"id", j.current, "A"}};
        report.voltages = {{"vd", vd, "V"}};
        report.region = values_.hasBreakdown && vd < -values_.breakdown ? "breakdown"
                        : vd > 0                                        ? "forward"
                                                                        : "reverse";
        report.parameters = {{"gd", j.conductance, "S"}, {"cd", capacitance, "F"}};
        if (junction_ != anode_) {
            report.parameters.push_back({"rs", values_.rs, "ohm"});
            report.equivalent.push_back(
                {name_ + "rs", LinearKind::Resistance, anode_, junction_, 0, 0, values_.rs});
        }
        report.equivalent.push_back(
            {name_ + "g", LinearKind::Conductance, junction_, cathode_, 0, 0, j.conductance});
        if (capacitance != 0)
            report.equivalent.push_back(
                {name_ + "c", LinearKind::Capacitance, junction_, cathode_, 0, 0, capacitance});
        return report;
    }

  private:
    JunctionCurrent current(double vd, double gmin) const {
        const DiodeValues& m = values_;
        JunctionCurrent j;
        const bool forward = vd >= -3 * m.vte;
        if (!m.hasBreakdown || vd >= -m.breakdown) {
            j = Junction(vd, m.saturation, m.vte);
        } else {
            // At vd = -breakdown e is 1 and the current is -saturation; each further vtBreakdown
            // multiplies it by about 2.718.
            const double e = std::exp(-(m.breakdown + vd) / m.vtBreakdown);
            j = {-m.saturation * e, m.saturation * e / m.vtBreakdown};
        }
        if (forward && m.recombination != 0) {
            // The recombination current, softened near VJ by the generation factor.
            const double e = std::exp(vd / m.vtRecombination);
            // The 0.005 keeps t above zero at vd = potential, where the negative power below would
            // otherwise divide by zero; with grading 0.5 the factor there is 0.005^0.25, about
            // 0.27.
            const double t = std::pow(1 - vd / m.potential, 2) + 0.005;
            const double factor = std::pow(t, m.grading / 2);
            const double factorSlope =
                -m.grading * (1 - vd / m.potential) * std::pow(t, m.grading / 2 - 1);
            const double recombination = m.recombination * (e - 1) * factor;
            j.conductance +=
                m.recombination * e / m.vtRecombination * factor + recombination * factorSlope;
            j.current += recombination;
        }
        // High injection: the current bends to grow as the square root past the knee.
        const double knee = forward ? m.forwardKnee : m.reverseKnee;
        if (knee != 0 && (forward ? j.current > 1e-18 : j.current < -1e-18)) {
            const double root = std::sqrt(std::fabs(j.current) / knee);
            const double ratio = j.current / (forward ? knee : -knee);
            // The conductance comes first because it needs the current before bending. For a
            // current of 4 * knee, root is 2 and the conductance is scaled by (3 - 1) / 9 = 2/9,
            // while the current then drops to 4/3 of the knee.
            j.conductance = ((1 + root) * j.conductance -
                             (forward ? 1 : -1) * j.current * j.conductance / (2 * root * knee)) /
                            (1 + 2 * root + ratio);
            j.current /= 1 + root;
        }
        // gmin joins last, outside the knee, so its share stays linear.
        return {j.current + gmin * vd, j.conductance + gmin};
    }

    std::string name_;
    int anode_, cathode_, junction_;
    DiodeValues values_;
};

// The reverse voltage at which the breakdown current reaches IBV, found as SPICE finds it.
double BreakdownVoltage(double bv, double ibv, double saturation, double vt, double nbv) {
    double current = ibv;
    // Past this test current / saturation is at least bv / vt, so with xbv below bv the logarithm
    // in the loop keeps an argument above 1.
    if (current < saturation * bv / vt) return bv;
    const double tolerance = 1e-3 * current;
    // The result lies below BV: for BV 5 V, IBV 1 mA, IS 1e-14 A, nbv 1 and vt 0.02585 V it is 5 -
    // 0.02585 * 25.33 = 4.345 V, so the exponential that starts there reaches IBV at -5 V.
    double xbv = bv - nbv * vt * std::log(1 + current / saturation);
    for (int i = 0; i < 25; ++i) {
        xbv = bv - nbv * vt * std::log(current / saturation + 1 - xbv / vt);
        const double reached = saturation * (std::exp((bv - xbv) / (nbv * vt)) - 1 + xbv / vt);
        if (std::fabs(reached - current) <= tolerance) break;
    }
    return xbv;
}

} // namespace

std::span<const ParameterEntry> DiodeParameters() {
    return kParameters;
}

DeviceBuild BuildDiode(const DcElement& element, double kelvin, InternalNodes& nodes) {
    DeviceBuild build;
    const DeviceParameters read(kParameters, kAliases, element.model.parameters,
                                kInstanceParameters, element.instance);
    const ParameterValues& p = read.model;
    const ParameterValues& instance = read.instance;
    // Set before the level check, so unknown names are returned along with that error too.
    build.unknownParameters = read.unknown();
    if (p[Level] != 1) {
        build.error = "diode level " + std::to_string(static_cast<int>(p[Level])) +
                      " is not modelled (only level 1)";
        return build;
    }
    const double area = instance[0] * instance[1];
    const double nominal = NominalKelvin(p[Tnom]);
    const double vt = ThermalVoltage(kelvin);
    const double n = p[N];
    const double ratio = kelvin / nominal;
    // At ratio 1.1 with EG 1.11, N 1, XTI 3 and vt about 0.02845 V the exponent is 3.90 + 0.29 =
    // 4.19, which multiplies the current by about 66.
    const double saturation =
        area * p[Is] *
        (kelvin == nominal
             ? 1.0
             : std::exp((ratio - 1) * p[Eg] / (n * vt) + p[Xti] / n * std::log(ratio)));
    const ScaledJunction junction = ScaleJunction(p[Vj], p[Cjo], p[M], kelvin, nominal);
    DiodeValues values{};
    values.saturation = saturation;
    values.vte = n * vt;
    values.vtBreakdown = (p.given(Nbv) ? p[Nbv] : n) * vt;
    values.hasBreakdown = p.given(Bv) && p[Bv] != 0;
    // Both currents carry the area, so their ratio, and with it the voltage found, does not depend
    // on it.
    values.breakdown = values.hasBreakdown ? BreakdownVoltage(p[Bv], p[Ibv] * area, saturation, vt,
                                                              values.vtBreakdown / vt)
                                           : 0;
    values.vcrit = CriticalVoltage(values.vte, saturation);
    // The table's default for ISR is not used: without the parameter, recombination stays 0 from
    // the initialisation above and current() skips the term.
    if (p.given(Isr)) {
        values.vtRecombination = p[Nr] * vt;
        values.recombination =
            area * p[Isr] *
            (kelvin == nominal ? 1.0
                               : std::exp((ratio - 1) * p[Eg] / values.vtRecombination +
                                          p[Xti] / p[Nr] * std::log(ratio)));
    }
    values.forwardKnee = p[Ikf] * area;
    values.reverseKnee = p[Ikr] * area;
    values.rs = p[Rs] / area;
    values.czero = junction.capacitance * area;
    values.potential = junction.potential;
    values.grading = p[M];
    values.tt = p[Tt];
    values.fc = p[Fc];
    const int anode = element.nodes.at(0);
    const int cathode = element.nodes.at(1);
    // Must agree with evaluate, which takes a distinct junction node as the sign that rs is
    // nonzero.
    const int junctionNode = values.rs != 0 ? nodes.add(element.name + "#internal") : anode;
    build.device = std::make_unique<Diode>(element.name, anode, cathode, junctionNode, values);
    return build;
}

} // namespace nodlux
