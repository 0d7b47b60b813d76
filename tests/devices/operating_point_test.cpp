// The operating point's own behaviour: exact linear solutions, the circuits
// it refuses and why, the parameters it reports unknown, and the same bits
// on every run.
#include "devices/operating_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using K = DcElementKind;

// The circuit mixes every linear element that needs no named controlling branch, and each expected
// value below can be worked out by hand. The checks allow only rounding error.
TEST(OperatingPoint, SolvesLinearCircuitsExactly) {
    // Nodes 2 and 3 joined by L1; C1 open; G1 drives node 4 with 1 mS x V(2).
    DcCircuit c;
    // The node order sets the sign. I1 {0, 2} pushes its 1 mA out of ground into node 2, while G1
    // {4, 0, 2, 0} draws its current out of node 4, controlled by V(2) - V(0).
    c.add(K::VoltageSource, "V1", {1, 0}, 10)
        .add(K::Resistor, "R1", {1, 2}, 1e3)
        .add(K::Resistor, "R2", {2, 0}, 1e3)
        .add(K::CurrentSource, "I1", {0, 2}, 1e-3)
        .add(K::Inductor, "L1", {2, 3}, 1e-3)
        .add(K::Resistor, "R3", {3, 0}, 2e3)
        .add(K::Capacitor, "C1", {3, 0}, 1e-6)
        .add(K::Vccs, "G1", {4, 0, 2, 0}, 1e-3)
        .add(K::Resistor, "R4", {4, 0}, 1e3);
    const OperatingPointResult result = SolveOperatingPoint(c);
    // The point is optional and the failure text says why it is absent, so this must hold before
    // the dereference below.
    ASSERT_TRUE(result.point) << result.failure;
    const OperatingPoint& point = *result.point;
    // (10 V / 1k + 1 mA) / (1/1k + 1/1k + 1/2k)
    EXPECT_NEAR(point.voltages[2], 4.4, 1e-12);
    // At DC the inductor is a short, so node 3 equals node 2 whatever the inductance.
    EXPECT_NEAR(point.voltages[3], 4.4, 1e-12);
    // G1 takes 1 mS x 4.4 V = 4.4 mA out of node 4; through the 1k of R4 that pulls the node to
    // -4.4 V.
    EXPECT_NEAR(point.voltages[4], -4.4, 1e-12);
    // Only V1 and L1 get an entry: the current source, the resistors, the open capacitor and G1 do
    // not. The order is that of the add calls.
    ASSERT_EQ(point.sourceCurrents.size(), 2U);
    EXPECT_EQ(point.sourceCurrents[0].name, "V1");
    // R1 carries (10 - 4.4) / 1k = 5.6 mA out of the plus terminal of V1.
    EXPECT_NEAR(point.sourceCurrents[0].current, -5.6e-3, 1e-15); // delivered: negative
    EXPECT_EQ(point.sourceCurrents[1].name, "L1");
    // Positive from the first node of L1 to its second: the 4.4 V / 2k = 2.2 mA that R3 takes to
    // ground.
    EXPECT_NEAR(point.sourceCurrents[1].current, 2.2e-3, 1e-15);
    EXPECT_EQ(point.method, SolutionMethod::Newton);
}

TEST(OperatingPoint, SolvesControlledSourcesExactly) {
    // 10 mA through the 0 V source VS. E1 doubles V(1, 2) = 10 V into 1k; F1
    // drives half of I(VS) into node 4; H1 makes 100 ohms x I(VS) at node 5;
    // F2 reads the current of E1's own branch.
    DcCircuit c;
    // VS holds node 2 at 0 V and serves as an ammeter: F1 and H1 name it to read the 10 mA of R1.
    // F2 names E1, so a controlled voltage source must work as a current sense too.
    c.add(K::VoltageSource, "V1", {1, 0}, 10)
        .add(K::Resistor, "R1", {1, 2}, 1e3)
        .add(K::VoltageSource, "VS", {2, 0}, 0)
        .add(K::Vcvs, "E1", {3, 0, 1, 2}, 2)
        .add(K::Resistor, "R3", {3, 0}, 1e3)
        .addControlled(K::Cccs, "F1", {0, 4}, 0.5, "VS")
        .add(K::Resistor, "R4", {4, 0}, 1e3)
        .addControlled(K::Ccvs, "H1", {5, 0}, 100, "VS")
        .add(K::Resistor, "R5", {5, 0}, 1e3)
        .addControlled(K::Cccs, "F2", {6, 0}, 1, "E1")
        .add(K::Resistor, "R6", {6, 0}, 1e3);
    const OperatingPointResult result = SolveOperatingPoint(c);
    ASSERT_TRUE(result.point) << result.failure;
    const OperatingPoint& point = *result.point;
    EXPECT_NEAR(point.voltages[3], 20, 1e-12);
    // F1 {0, 4} pushes 0.5 x 10 mA = 5 mA into node 4, across 1k.
    EXPECT_NEAR(point.voltages[4], 5, 1e-12);
    EXPECT_NEAR(point.voltages[5], 1, 1e-12);
    // E1 delivers 20 mA: -20 mA through it from + to -; F2 passes that from 6 to ground.
    EXPECT_NEAR(point.voltages[6], 20, 1e-12);
    std::vector<std::string> names;
    for (const SourceCurrent& source : point.sourceCurrents) names.push_back(source.name);
    // The F sources add no branch current of their own, so they are missing from the list; the E
    // and H sources are in it.
    EXPECT_EQ(names, (std::vector<std::string>{"V1", "VS", "E1", "H1"}));
    EXPECT_NEAR(point.sourceCurrents[1].current, 10e-3, 1e-15);
    EXPECT_NEAR(point.sourceCurrents[2].current, -20e-3, 1e-15);
    // H1 holds 1 V across the 1k of R5 and so delivers 1 mA, negative by the same convention as
    // V1.
    EXPECT_NEAR(point.sourceCurrents[3].current, -1e-3, 1e-15);
}

TEST(OperatingPoint, RefusesWhatHasNoPointWithTheReason) {
    // An empty card is enough, as these circuits are refused for their structure. It is the wrong
    // type for the diode D1 but fits Q1, whose only fault is then the missing third pin.
    const ModelCard npn{"qn", "NPN", {}};
    const struct {
        const char* what;
        // Held by value, because each circuit is built by chained calls on a temporary that ends
        // with this declaration.
        DcCircuit circuit;
        // The whole message is compared, so rewording a refusal in the solver means changing it
        // here as well. In a loop of sources, the element named is the one added last, which
        // closes it.
        const char* failure;
    } cases[] = {
        {"sources in parallel",
         DcCircuit{}
             .add(K::VoltageSource, "V1", {1, 0}, 5)
             .add(K::VoltageSource, "V2", {1, 0}, 3)
             .add(K::Resistor, "R1", {1, 0}, 1e3),
         "V2 closes a loop of voltage sources and inductors, which has no DC solution; break "
         "the loop or add a series resistance"},
        {"an inductor across a source",
         DcCircuit{}.add(K::VoltageSource, "V1", {1, 0}, 5).add(K::Inductor, "L1", {0, 1}, 1e-3),
         "L1 closes a loop of voltage sources and inductors, which has no DC solution; break "
         "the loop or add a series resistance"},
        {"a floating gate",
         DcCircuit{}
             .add(K::VoltageSource, "V1", {1, 0}, 5)
             .addDevice(K::Mosfet, "M1", {1, 2, 0, 0}, ModelCard{"nm", "NMOS", {}})
             .add(K::Capacitor, "C1", {2, 0}, 1e-12),
         "node 2 has no DC path to ground (only capacitors, current sources or gates reach it); "
         "add a resistance to ground"},
        {"a zero resistance",
         DcCircuit{}.add(K::VoltageSource, "V1", {1, 0}, 5).add(K::Resistor, "R1", {1, 0}, 0),
         "R1 has zero resistance; use a voltage source of 0 V"},
        {"a model of another kind",
         DcCircuit{}.add(K::VoltageSource, "V1", {1, 0}, 5).addDevice(K::Diode, "D1", {1, 0}, npn),
         "D1: model qn of type NPN does not fit this device"},
        {"a BSIM level",
         DcCircuit{}
             .add(K::VoltageSource, "V1", {1, 0}, 5)
             .addDevice(K::Mosfet, "M1", {1, 1, 0, 0},
                        ModelCard{"b3", "NMOS", {{"LEVEL", 49}, {"VERSION", 3.3}}}),
         "M1: MOSFET level 49 (a BSIM or other charge-based model) is not modelled: only levels "
         "1 (Shichman-Hodges), 2 and 3"},
        {"a JFET level",
         DcCircuit{}
             .add(K::VoltageSource, "V1", {1, 0}, 5)
             .addDevice(K::Jfet, "J1", {1, 0, 0}, ModelCard{"ps", "NJF", {{"level", 2}}}),
         "J1: JFET level 2 is not modelled (only level 1)"},
        {"an E across a source",
         DcCircuit{}.add(K::VoltageSource, "V1", {1, 0}, 5).add(K::Vcvs, "E1", {1, 0, 1, 0}, 2),
         "E1 closes a loop of voltage sources and inductors, which has no DC solution; break "
         "the loop or add a series resistance"},
        {"an F that reads a resistor",
         DcCircuit{}
             .add(K::VoltageSource, "V1", {1, 0}, 5)
             .add(K::Resistor, "R1", {1, 0}, 1e3)
             .addControlled(K::Cccs, "F1", {1, 0}, 1, "R1"),
         "F1: it reads the current of R1, which is no voltage source, inductor or controlled "
         "voltage source of the circuit"},
        {"an E with three nodes",
         DcCircuit{}.add(K::VoltageSource, "V1", {1, 0}, 5).add(K::Vcvs, "E1", {2, 0, 1}, 1),
         "E1: its nodes do not fit the circuit"},
        {"too few pins",
         DcCircuit{}.add(K::VoltageSource, "V1", {1, 0}, 5).addDevice(K::Bjt, "Q1", {1, 0}, npn),
         "Q1: its nodes do not fit the circuit"},
    };
    for (const auto& c : cases) {
        const OperatingPointResult result = SolveOperatingPoint(c.circuit);
        // EXPECT rather than ASSERT, so that one wrong case does not hide the later ones; the
        // label tells which case failed.
        EXPECT_FALSE(result.point) << c.what;
        EXPECT_EQ(result.failure, c.failure) << c.what;
    }
}

TEST(OperatingPoint, NamesTheNodeWhereNewtonGaveUp) {
    // A latch of two transistors with its stepping forbidden and few iterations.
    DcCircuit c;
    const ModelCard npn{"qn", "NPN", {{"IS", 1e-16}, {"BF", 200}}};
    // Indexed by node number: node 2 is "left" and node 3 is "right". The failure text must use
    // these names instead of the numbers.
    c.nodeNames = {"0", "vcc", "left", "right"};
    // Each collector drives the other transistor's base, with equal resistors on both sides.
    c.add(K::VoltageSource, "VCC", {1, 0}, 5)
        .add(K::Resistor, "R1", {1, 2}, 1e3)
        .add(K::Resistor, "R2", {1, 3}, 1e3)
        .addDevice(K::Bjt, "Q1", {2, 3, 0}, npn)
        .addDevice(K::Bjt, "Q2", {3, 2, 0}, npn);
    OperatingPointOptions options;
    options.newtonIterations = 3;
    // With either fallback left on, the solver could still find a point after plain Newton gives
    // up, and the test would have no failure to read.
    options.gminStepping = options.sourceStepping = false;
    const OperatingPointResult result = SolveOperatingPoint(c, options);
    ASSERT_FALSE(result.point);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // message begins with this text.
    EXPECT_EQ(result.failure.rfind("no DC operating point: Newton-Raphson did not converge in 3 "
                                   "iterations; in the last iteration V(",
                                   0),
              0U)
        << result.failure;
    // The two sides mirror each other, so either node may be the one named; only the supply node
    // would be wrong.
    EXPECT_TRUE(result.failure.find("V(left)") != std::string::npos ||
                result.failure.find("V(right)") != std::string::npos)
        << result.failure;
}

TEST(OperatingPoint, ReportsUnknownParametersAndReadsAnyCase) {
    // Builds the same one-transistor stage each time, so two results can differ only through the
    // card and the instance parameters.
    auto circuit = [](ModelCard card, std::map<std::string, double> instance) {
        DcCircuit c;
        c.add(K::VoltageSource, "VCC", {1, 0}, 5)
            .add(K::Resistor, "RB", {1, 2}, 100e3)
            .add(K::Resistor, "RC", {1, 3}, 1e3)
            .addDevice(K::Bjt, "Q1", {3, 2, 0}, std::move(card), std::move(instance));
        return c;
    };
    // VCEO, ICRATING and TEMP are the names the model does not know; IS, BF and AREA are used.
    const OperatingPointResult upper = SolveOperatingPoint(
        circuit({"q", "NPN", {{"IS", 1e-15}, {"BF", 50}, {"VCEO", 40}, {"ICRATING", 0.2}}},
                {{"AREA", 2}, {"TEMP", 50}}));
    // The same known values in lower and mixed case, with the type in lower case as well and the
    // unknown names left out.
    const OperatingPointResult lower =
        SolveOperatingPoint(circuit({"q", "npn", {{"is", 1e-15}, {"bF", 50}}}, {{"area", 2}}));
    ASSERT_TRUE(upper.point && lower.point);
    ASSERT_EQ(upper.warnings.size(), 1U);
    EXPECT_EQ(upper.warnings[0].device, "Q1");
    // The card's unknown names come first, in alphabetical order and not as written above,
    // followed by those of the instance.
    EXPECT_EQ(upper.warnings[0].names, (std::vector<std::string>{"ICRATING", "VCEO", "TEMP"}));
    EXPECT_TRUE(lower.warnings.empty());
    // Exact equality shows two things at once: letter case makes no difference, and the unknown
    // parameters, TEMP among them, leave the solution untouched.
    EXPECT_EQ(upper.point->voltages, lower.point->voltages);

    // A level 3 parameter on a level 1 card is not modelled there.
    DcCircuit mos;
    mos.add(K::VoltageSource, "VDD", {1, 0}, 5)
        .addDevice(K::Mosfet, "M1", {1, 1, 0, 0},
                   ModelCard{"m", "NMOS", {{"VTO", 1}, {"THETA", 0.1}, {"kappa", 0.3}}});
    // The card gives no LEVEL and is treated as level 1, where VTO is known but THETA and KAPPA
    // are not. The name written as kappa is reported in capitals.
    const OperatingPointResult level1 = SolveOperatingPoint(mos);
    ASSERT_EQ(level1.warnings.size(), 1U);
    EXPECT_EQ(level1.warnings[0].names, (std::vector<std::string>{"THETA", "KAPPA"}));
    // Element 1 is M1, added after VDD. At level 3 both parameters belong to the model, so the
    // warning must go away.
    mos.elements[1].model.parameters["LEVEL"] = 3;
    EXPECT_TRUE(SolveOperatingPoint(mos).warnings.empty());
}

TEST(OperatingPoint, GivesTheSameBitsOnEveryRun) {
    // The Schmitt pair of the reference tests, which goes through gmin stepping.
    const ModelCard npn{"fast", "NPN", {{"IS", 1e-16}, {"BF", 200}, {"VAF", 100}}};
    DcCircuit c;
    // Q1 and Q2 share the emitter resistor RE, and the collector of Q1 drives the base of Q2
    // through the divider R1 and R2, which closes a positive feedback loop.
    c.add(K::VoltageSource, "VCC", {1, 0}, 12)
        .add(K::VoltageSource, "VIN", {3, 0}, 1)
        .add(K::Resistor, "RC1", {1, 2}, 4.7e3)
        .add(K::Resistor, "RC2", {1, 5}, 2.2e3)
        .add(K::Resistor, "RE", {4, 0}, 1e3)
        .add(K::Resistor, "R1", {2, 6}, 10e3)
        .add(K::Resistor, "R2", {6, 0}, 20e3)
        .addDevice(K::Bjt, "Q1", {2, 3, 4}, npn)
        .addDevice(K::Bjt, "Q2", {5, 6, 4}, npn);
    // Default options, so the stepping methods stay available.
    const OperatingPointResult first = SolveOperatingPoint(c);
    ASSERT_TRUE(first.point) << first.failure;
    for (int run = 0; run < 3; ++run) {
        const OperatingPointResult again = SolveOperatingPoint(c);
        ASSERT_TRUE(again.point);
        EXPECT_EQ(again.point->voltages, first.point->voltages); // exact, bit for bit
        // An equal count checks the route to the solution as well as its end.
        EXPECT_EQ(again.point->iterations, first.point->iterations);
        // A device value is derived from the solved voltages, so it is compared exactly too.
        EXPECT_EQ(again.point->devices[0].parameters[0].value,
                  first.point->devices[0].parameters[0].value);
    }
}

} // namespace
} // namespace nodlux
