#include "editing/form_conversions.h"

#include "editing/sweep_form.h"
#include "model/eng_value.h"
#include "model/real6.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace nodlux {
namespace {

using Q = Quantity;

ComponentRecord Record(ComponentKind kind) {
    ComponentRecord r = ComponentRecord::blank();
    r.setKind(kind);
    return r;
}

TEST(FormConversions, ShownUnitsAgainstStoredUnits) {
    const double pi = std::numbers::pi;
    const struct {
        ComponentKind kind;
        Q quantity;
        double shown, stored;
    } cases[] = {
        {ComponentKind::CurrentSource, Q::CurrentMilliamps, 5, 0.005},
        {ComponentKind::Transistor, Q::TransitionHertz, 1e8, 2 * pi * 1e8},
        {ComponentKind::Opamp, Q::GainBandwidthHertz, 1e6, 2 * pi * 1e6},
        {ComponentKind::Opamp, Q::GainDecibels, 100, 1e5},
        {ComponentKind::Opamp, Q::GainDecibels, 0, 1},
        {ComponentKind::Opamp, Q::GainDecibels, 20, 10},
        {ComponentKind::Transistor, Q::Ic, 2.5, 2.5}, // mA as shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ComponentRecord r = Record(c.kind);
        ASSERT_TRUE(StoreShownNumber(r, c.quantity, c.shown));
        const double stored = c.quantity == Q::CurrentMilliamps     ? r.current()
                              : c.quantity == Q::TransitionHertz    ? r.omegaT()
                              : c.quantity == Q::GainBandwidthHertz ? r.omegaGbw()
                              : c.quantity == Q::GainDecibels       ? r.openLoopGain()
                                                                    : r.ic();
        EXPECT_EQ(stored, *RoundToReal6(c.stored));
        EXPECT_NEAR(ShownNumber(r, c.quantity), c.shown, 1e-9 * std::max(1.0, c.shown));
    }
}

TEST(FormConversions, AGainOfZeroOrBelowHasNoDecibels) {
    for (const double gain : {0.0, -3.0}) {
        ComponentRecord r = Record(ComponentKind::Opamp);
        r.setOpenLoopGain(gain);
        EXPECT_TRUE(std::isnan(ShownNumber(r, Q::GainDecibels))) << gain;
        // Left unanswered, the empty field stores nothing.
        EXPECT_FALSE(StoreShownNumber(r, Q::GainDecibels, ShownNumber(r, Q::GainDecibels)));
        EXPECT_EQ(r.openLoopGain(), gain);
    }
}

TEST(FormConversions, TheGainBoundIsTheLastDecibelThatFitsAReal6) {
    ComponentRecord r = Record(ComponentKind::Opamp);
    EXPECT_TRUE(StoreShownNumber(r, Q::GainDecibels, kMaxGainDecibels));
    EXPECT_FALSE(StoreShownNumber(r, Q::GainDecibels, kMaxGainDecibels + 1));
    EXPECT_NEAR(r.openLoopGain(), std::pow(10.0, kMaxGainDecibels / 20), 1e27);
}

TEST(FormConversions, AFrequencyWhoseAngularFormOverflowsIsNotStored) {
    ComponentRecord r = Record(ComponentKind::Transistor);
    r.setOmegaT(1000);
    EXPECT_FALSE(StoreShownNumber(r, Q::TransitionHertz, 1e38));
    EXPECT_EQ(r.omegaT(), 1000);
}

FormTableVariables Filled(const FormLayout& form, const ComponentRecord& r) {
    FormTableVariables v;
    LoadFormVariables(form, r, v);
    return v;
}

TEST(FormVariablesOfARecord, ABlankEntryShowsEmptyTextsAndZeros) {
    const FormLayout& form = ComponentForm(ComponentKind::Resistor);
    const FormTableVariables v = Filled(form, Record(ComponentKind::Resistor));
    EXPECT_EQ(v.text[1], "");
    EXPECT_EQ(v.text[2], ""); // zero is the empty EngValue text
    EXPECT_EQ(v.real[3], 0);
    EXPECT_EQ(v.node[4], 0);
    EXPECT_EQ(v.node[5], 0);
    // A new transistor's collector current is 1 mA.
    const FormTableVariables t =
        Filled(ComponentForm(ComponentKind::Transistor), Record(ComponentKind::Transistor));
    EXPECT_EQ(t.real[8], 1);
}

TEST(FormVariablesOfARecord, StoredThroughEngineeringTextsNamesAndNodes) {
    const FormLayout& form = ComponentForm(ComponentKind::Resistor);
    Circuit c;
    c.entry(3).setKind(ComponentKind::Resistor);
    FormTableVariables v;
    v.text[1] = "RLOADX";
    v.text[2] = "4K7 "; // a form field may keep trailing blanks
    v.real[3] = 5;
    v.node[4] = 7;
    v.node[5] = 3;
    EXPECT_TRUE(StoreFormVariables(form, v, c, 3));
    const ComponentRecord& r = c.entry(3);
    EXPECT_EQ(r.value(), 4700);
    EXPECT_EQ(r.name(), "RLOAD");
    EXPECT_EQ(c.names[3], "RLOAD");
    EXPECT_EQ(r.tolerance(), 5);
    EXPECT_EQ(r.fromNode(), 7);
    EXPECT_EQ(r.toNode(), 3);
    // Shown again: the value as its EngValue text.
    EXPECT_EQ(Filled(form, r).text[2], "4.70k");
}

TEST(FormVariablesOfARecord, DeviceNamesAreCutToEightCharacters) {
    const FormLayout& form = ComponentForm(ComponentKind::Fet);
    Circuit c;
    c.entry(1).setKind(ComponentKind::Fet);
    FormTableVariables v = Filled(form, c.entry(1));
    v.text[1] = "J310LONGER";
    StoreFormVariables(form, v, c, 1);
    EXPECT_EQ(c.entry(1).device(), "J310LONG");
}

TEST(ComponentCheck, EachKindsConditions) {
    const auto make = [](ComponentKind kind, auto fill) {
        ComponentRecord r = Record(kind);
        fill(r);
        return r;
    };
    const auto goodTransistor = [](ComponentRecord& r) {
        r.setName("Q1");
        r.setHie(2200);
        r.setHoe(2e-5);
        r.setHfe(150);
    };
    const auto goodOpamp = [](ComponentRecord& r) {
        r.setName("U1");
        r.setRin(1e6);
        r.setRout(75);
        r.setOpenLoopGain(1e5);
        r.setOmegaGbw(6e6);
    };
    const auto goodFet = [](ComponentRecord& r) {
        r.setName("J1");
        r.setGm(0.01);
        r.setCgs(5e-12);
        r.setCgd(-2e-12); // only non-zero is asked of Cgd
    };
    using K = ComponentKind;
    const struct {
        const char* what;
        ComponentRecord record;
        bool passes;
    } cases[] = {
        {"resistor", make(K::Resistor, [](auto& r) { r.setName("R1"), r.setValue(1); }), true},
        {"resistor without a name", make(K::Resistor, [](auto& r) { r.setValue(1); }), false},
        {"capacitor of zero", make(K::Capacitor, [](auto& r) { r.setName("C1"); }), false},
        {"negative inductor",
         make(K::Inductor, [](auto& r) { r.setName("L1"), r.setValue(-1e-6); }), false},
        {"source without a name", make(K::CurrentSource, [](auto& r) { r.setCurrent(1e-3); }),
         true},
        {"source of zero", make(K::CurrentSource, [](auto&) {}), false},
        {"transformer", make(K::Transformer, [](auto& r) { r.setTurnsRatio(2); }), true},
        {"transformer of zero", make(K::Transformer, [](auto&) {}), false},
        {"line", make(K::TransmissionLine, [](auto& r) { r.setZ0(50); }), true},
        {"line of zero impedance", make(K::TransmissionLine, [](auto&) {}), false},
        {"transistor", make(K::Transistor, goodTransistor), true},
        {"transistor without Ic",
         make(K::Transistor, [&](auto& r) { goodTransistor(r), r.setIc(0); }), false},
        {"transistor without hoe",
         make(K::Transistor, [&](auto& r) { goodTransistor(r), r.setHoe(0); }), false},
        {"transistor without fT", make(K::Transistor, [&](auto& r) { goodTransistor(r); }), true},
        {"opamp", make(K::Opamp, goodOpamp), true},
        {"opamp without GBW", make(K::Opamp, [&](auto& r) { goodOpamp(r), r.setOmegaGbw(0); }),
         false},
        {"opamp without gain", make(K::Opamp, [&](auto& r) { goodOpamp(r), r.setOpenLoopGain(0); }),
         false},
        {"FET", make(K::Fet, goodFet), true},
        {"FET without Cgd", make(K::Fet, [&](auto& r) { goodFet(r), r.setCgd(0); }), false},
        {"FET without a name", make(K::Fet, [&](auto& r) { goodFet(r), r.setName(""); }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ComponentCheck(c.record), c.passes) << c.what;
}

TEST(FormLayouts, ChangeModeReachesNoNodeFieldAndStartsAtTheReference) {
    using K = ComponentKind;
    for (const K kind : {K::Resistor, K::CurrentSource, K::Transformer, K::TransmissionLine,
                         K::Transistor, K::Opamp, K::Fet}) {
        const FormLayout& form = ComponentForm(kind);
        SCOPED_TRACE(form.table);
        int id = 1;
        for (const FieldLayout& f : form.fields) {
            EXPECT_EQ(f.id, id++);
            if (f.kind == FieldKind::Node)
                EXPECT_GT(f.id, form.changeModeLast);
            else
                EXPECT_LE(f.id, form.changeModeLast) << f.id;
        }
        EXPECT_EQ(form.fields[static_cast<std::size_t>(form.referenceField - 1)].kind,
                  FieldKind::Name);
    }
}

TEST(SweepFormCheck, Cases) {
    using testing::Sweep;
    const auto lin = SweepKind::Linear, log = SweepKind::Logarithmic;
    const char* const bellOnly = "";
    const struct {
        SweepKind kind;
        SweepSettings s;
        bool accepted;
        const char* reason;
    } cases[] = {
        {lin, Sweep(1000, 1000), false, bellOnly},
        {lin, Sweep(1000, 1001), true, ""},
        {lin, Sweep(0, 1000), true, ""},
        {log, Sweep(100, 1000), false, bellOnly}, // ten times is not enough
        {log, Sweep(100, ParseEngValue("1.001K")), true, ""},
        {log, Sweep(0, 1000), false, "Start frequency must be above 0 for a log sweep"},
        {log, Sweep(-10, 1000), false, "Start frequency must be above 0 for a log sweep"},
        {log, Sweep(0, 0), false, bellOnly},
        {lin, Sweep(1, 2, 1), false, bellOnly},
        {lin, Sweep(1, 2, 2, 0), false, bellOnly},
        {lin, Sweep(1, 2, 101), false, "Number of steps must be 2 to 100"},
        // A negative frequency is named, also where the order alone would ring the bell.
        {lin, Sweep(-1000, 1000), false, "Start frequency must not be negative"},
        {lin, Sweep(0, -1000), false, "End frequency must not be negative"},
        {lin, Sweep(-2000, -1000), false, "Start frequency must not be negative"},
        {log, Sweep(1000, -1000), false, "End frequency must not be negative"},
        {log, Sweep(-10, -5), false, "End frequency must not be negative"},
        {lin, Sweep(-0.0, 1000), true, ""},
    };
    for (const auto& c : cases) {
        const SweepVerdict v = CheckSweepForm(c.kind, c.s);
        EXPECT_EQ(v.accepted, c.accepted)
            << c.s.startFrequency << " " << c.s.endFrequency << " " << c.s.stepCount;
        EXPECT_EQ(v.reason, c.reason) << c.s.startFrequency << " " << c.s.endFrequency;
    }
}

} // namespace
} // namespace nodlux
