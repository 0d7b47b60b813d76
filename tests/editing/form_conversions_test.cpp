#include "editing/form_conversions.h"

#include "editing/sweep_form.h"
#include "model/eng_value.h"
#include "model/real6.h"
#include "support/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace nodlux {
namespace {

using Q = Quantity;

// The record starts blank, so a value a test doesn't set keeps its default. For a transistor that
// includes a collector current of 1, which some cases below rely on.
ComponentRecord Record(ComponentKind kind) {
    ComponentRecord record = ComponentRecord::blank();
    record.setKind(kind);
    return record;
}

// Each case goes the whole way round: the shown number is stored, the record's own field is read,
// and the field is turned back into the shown number. Decibels are stored as a plain ratio, 10 to
// the power dB / 20, so 20 gives 10, 100 gives 1e5 and 0 gives 1.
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
        ComponentRecord record = Record(c.kind);
        ASSERT_TRUE(StoreShownNumber(record, c.quantity, c.shown));
        // Picks the getter that belongs to the quantity. Anything not named here falls through to
        // ic(), so a new quantity in the table needs its own branch.
        const double stored = c.quantity == Q::CurrentMilliamps     ? record.current()
                              : c.quantity == Q::TransitionHertz    ? record.omegaT()
                              : c.quantity == Q::GainBandwidthHertz ? record.omegaGbw()
                              : c.quantity == Q::GainDecibels       ? record.openLoopGain()
                                                                    : record.ic();
        // The record keeps a rounded Real6, so the expected value is rounded in the same way
        // before the exact comparison.
        EXPECT_EQ(stored, *RoundToReal6(c.stored));
        // The margin is relative for large numbers and absolute below 1: 1e8 Hz may be off by 0.1,
        // while 0 dB, where a relative margin would shrink to nothing, may be off by 1e-9.
        EXPECT_NEAR(ShownNumber(record, c.quantity), c.shown, 1e-9 * std::max(1.0, c.shown));
    }
}

// A ratio of zero or less has no logarithm, so the shown number is NaN. Storing that NaN must be
// refused and leave the gain as it was, or passing through the form without typing would alter the
// record.
TEST(FormConversions, AGainOfZeroOrBelowHasNoDecibels) {
    for (const double gain : {0.0, -3.0}) {
        ComponentRecord record = Record(ComponentKind::Opamp);
        record.setOpenLoopGain(gain);
        EXPECT_TRUE(std::isnan(ShownNumber(record, Q::GainDecibels))) << gain;
        // Left unanswered, the empty field stores nothing.
        EXPECT_FALSE(
            StoreShownNumber(record, Q::GainDecibels, ShownNumber(record, Q::GainDecibels)));
        EXPECT_EQ(record.openLoopGain(), gain);
    }
}

TEST(FormConversions, TheGainBoundIsTheLastDecibelThatFitsAReal6) {
    ComponentRecord record = Record(ComponentKind::Opamp);
    EXPECT_TRUE(StoreShownNumber(record, Q::GainDecibels, kMaxGainDecibels));
    // One decibel more multiplies the gain by about 1.12, enough to leave the range of a Real6.
    EXPECT_FALSE(StoreShownNumber(record, Q::GainDecibels, kMaxGainDecibels + 1));
    // Read after the refused store, so it also shows that the gain accepted before is still there.
    // The margin of 1e27 is tiny beside a gain this close to the top of the range.
    EXPECT_NEAR(record.openLoopGain(), std::pow(10.0, kMaxGainDecibels / 20), 1e27);
}

TEST(FormConversions, AFrequencyWhoseAngularFormOverflowsIsNotStored) {
    ComponentRecord record = Record(ComponentKind::Transistor);
    record.setOmegaT(1000);
    // The record holds 2 pi times the shown frequency, here about 6.3e38, which is too large. The
    // 1000 set before must survive the refusal.
    EXPECT_FALSE(StoreShownNumber(record, Q::TransitionHertz, 1e38));
    EXPECT_EQ(record.omegaT(), 1000);
}

// Each node quantity of each kind with the record's own accessor for it.
TEST(FormConversions, EveryNodeQuantityIsItsOwnNodeOfTheRecord) {
    using K = ComponentKind;
    using R = ComponentRecord;
    const struct {
        K kind;
        Q quantity;
        std::int16_t (R::*node)() const;
    } cases[] = {
        {K::Resistor, Q::FromNode, &R::fromNode},
        {K::Resistor, Q::ToNode, &R::toNode},
        {K::CurrentSource, Q::FromNode, &R::fromNode},
        {K::CurrentSource, Q::ToNode, &R::toNode},
        {K::CurrentSource, Q::ControlPlusNode, &R::controlPlusNode},
        {K::CurrentSource, Q::ControlMinusNode, &R::controlMinusNode},
        {K::Transistor, Q::BaseNode, &R::baseNode},
        {K::Transistor, Q::EmitterNode, &R::emitterNode},
        {K::Transistor, Q::CollectorNode, &R::collectorNode},
        {K::Opamp, Q::NonInvertingNode, &R::nonInvertingNode},
        {K::Opamp, Q::InvertingNode, &R::invertingNode},
        {K::Opamp, Q::OpampOutputNode, &R::opampOutputNode},
        {K::Fet, Q::GateNode, &R::gateNode},
        {K::Fet, Q::DrainNode, &R::drainNode},
        {K::Fet, Q::SourceNode, &R::sourceNode},
        {K::Transformer, Q::PrimaryFromNode, &R::primaryFromNode},
        {K::Transformer, Q::PrimaryToNode, &R::primaryToNode},
        {K::Transformer, Q::SecondaryFromNode, &R::secondaryFromNode},
        {K::Transformer, Q::SecondaryToNode, &R::secondaryToNode},
        {K::TransmissionLine, Q::FromNode, &R::fromNode},
        {K::TransmissionLine, Q::ToNode, &R::toNode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quantity));
        // Every node of the kind a different number, the one checked last.
        ComponentRecord record = Record(c.kind);
        std::int16_t other = 10;
        for (const auto& d : cases)
            if (d.kind == c.kind) SetNode(record, d.quantity, other++);
        SetNode(record, c.quantity, 42);
        EXPECT_EQ((record.*c.node)(), 42);
        EXPECT_EQ(NodeOf(record, c.quantity), 42);
        for (const auto& d : cases)
            if (d.kind == c.kind && d.quantity != c.quantity) {
                EXPECT_NE(NodeOf(record, d.quantity), 42) << static_cast<int>(d.quantity);
            }
    }
}

// Loads into fresh variables, so no text typed earlier can influence what is shown.
FormTableVariables Filled(const FormLayout& form, const ComponentRecord& record) {
    FormTableVariables variables;
    LoadFormVariables(form, record, variables);
    return variables;
}

TEST(FormVariablesOfARecord, ABlankEntryShowsEmptyTextsAndZeros) {
    const FormLayout& form = ComponentForm(ComponentKind::Resistor);
    // The variables are indexed by field number. On this form 1 is the name, 2 the value, 3 the
    // tolerance, and 4 and 5 are the from and to nodes.
    const FormTableVariables variables = Filled(form, Record(ComponentKind::Resistor));
    EXPECT_EQ(variables.text[1], "");
    EXPECT_EQ(variables.text[2], ""); // zero is the empty EngValue text
    EXPECT_EQ(variables.real[3], 0);
    EXPECT_EQ(variables.node[4], 0);
    EXPECT_EQ(variables.node[5], 0);
    // A new transistor's collector current is 1 mA.
    const FormTableVariables transistor =
        Filled(ComponentForm(ComponentKind::Transistor), Record(ComponentKind::Transistor));
    EXPECT_EQ(transistor.real[8], 1);
}

TEST(FormVariablesOfARecord, StoredThroughEngineeringTextsNamesAndNodes) {
    const FormLayout& form = ComponentForm(ComponentKind::Resistor);
    Circuit circuit;
    circuit.entry(3).setKind(ComponentKind::Resistor);
    FormTableVariables variables;
    // One character longer than a component name may be. The cut to RLOAD must reach both the
    // record and the circuit's list of names.
    variables.text[1] = "RLOADX";
    // The K stands in the place of the decimal point, so this reads as 4.7 thousand.
    variables.text[2] = "4K7 "; // a form field may keep trailing blanks
    variables.real[3] = 5;
    variables.node[4] = 7;
    variables.node[5] = 3;
    EXPECT_EQ(StoreFormVariables(form, variables, circuit, 3), 0); // every value fits
    const ComponentRecord& record = circuit.entry(3);
    EXPECT_EQ(record.value(), 4700);
    EXPECT_EQ(record.name(), "RLOAD");
    EXPECT_EQ(circuit.names[3], "RLOAD");
    EXPECT_EQ(record.tolerance(), 5);
    EXPECT_EQ(record.fromNode(), 7);
    EXPECT_EQ(record.toNode(), 3);
    // Shown again: the text typed, or for fresh variables the value's
    // shortest engineering text.
    EXPECT_EQ(Filled(form, record).text[2], "4.7k");
    // The copy still holds the text as typed. Loading over it keeps that spelling and drops only
    // the trailing blank, whereas the fresh variables above get 4.7k.
    FormTableVariables typed = variables;
    LoadFormVariables(form, record, typed);
    EXPECT_EQ(typed.text[2], "4K7");
}

TEST(FormVariablesOfARecord, DeviceNamesAreCutToEightCharacters) {
    const FormLayout& form = ComponentForm(ComponentKind::Fet);
    Circuit circuit;
    circuit.entry(1).setKind(ComponentKind::Fet);
    FormTableVariables variables = Filled(form, circuit.entry(1));
    // Ten characters, of which the first eight are kept. A device name has more room than a
    // component name, which is cut to five.
    variables.text[1] = "J310LONGER";
    StoreFormVariables(form, variables, circuit, 1);
    EXPECT_EQ(circuit.entry(1).device(), "J310LONG");
}

TEST(ComponentCheck, EachKindsConditions) {
    // Builds a new record for each case and lets the given function fill it, so no case sees the
    // values of another.
    const auto make = [](ComponentKind kind, auto fill) {
        ComponentRecord record = Record(kind);
        fill(record);
        return record;
    };
    // Ic is left out on purpose: a new transistor already has 1 mA. That is why the case without
    // Ic has to set it to 0 explicitly.
    const auto goodTransistor = [](ComponentRecord& record) {
        record.setName("Q1");
        record.setHie(2200);
        record.setHoe(2e-5);
        record.setHfe(150);
        record.setOmegaT(2 * std::numbers::pi * 300e6);
    };
    const auto goodOpamp = [](ComponentRecord& record) {
        record.setName("U1");
        record.setRin(1e6);
        record.setRout(75);
        record.setOpenLoopGain(1e5);
        record.setOmegaGbw(6e6);
    };
    const auto goodFet = [](ComponentRecord& record) {
        record.setName("J1");
        record.setGm(0.01);
        record.setCgs(5e-12);
        record.setCgd(-2e-12); // only non-zero is asked of Cgd
    };
    using K = ComponentKind;
    // The failing transistor, opamp and FET cases start from a good record and spoil one value, so
    // a wrong verdict points at one condition. Names are not required of every kind: the current
    // source, the transformer and the line pass without one, while the resistor and the FET do
    // not.
    const struct {
        const char* what;
        ComponentRecord record;
        bool passes;
    } cases[] = {
        {"resistor",
         make(K::Resistor, [](auto& record) { record.setName("R1"), record.setValue(1); }), true},
        {"resistor without a name", make(K::Resistor, [](auto& record) { record.setValue(1); }),
         false},
        {"capacitor of zero", make(K::Capacitor, [](auto& record) { record.setName("C1"); }),
         false},
        {"negative inductor",
         make(K::Inductor, [](auto& record) { record.setName("L1"), record.setValue(-1e-6); }),
         false},
        {"source without a name",
         make(K::CurrentSource, [](auto& record) { record.setCurrent(1e-3); }), true},
        {"source of zero", make(K::CurrentSource, [](auto&) {}), false},
        {"transformer", make(K::Transformer, [](auto& record) { record.setTurnsRatio(2); }), true},
        {"transformer of zero", make(K::Transformer, [](auto&) {}), false},
        {"line", make(K::TransmissionLine, [](auto& record) { record.setZ0(50); }), true},
        {"line of zero impedance", make(K::TransmissionLine, [](auto&) {}), false},
        {"transistor", make(K::Transistor, goodTransistor), true},
        {"transistor without Ic",
         make(K::Transistor, [&](auto& record) { goodTransistor(record), record.setIc(0); }),
         false},
        {"transistor without hoe",
         make(K::Transistor, [&](auto& record) { goodTransistor(record), record.setHoe(0); }),
         false},
        {"transistor without fT",
         make(K::Transistor, [&](auto& record) { goodTransistor(record), record.setOmegaT(0); }),
         false},
        {"opamp", make(K::Opamp, goodOpamp), true},
        {"opamp without GBW",
         make(K::Opamp, [&](auto& record) { goodOpamp(record), record.setOmegaGbw(0); }), false},
        {"opamp without gain",
         make(K::Opamp, [&](auto& record) { goodOpamp(record), record.setOpenLoopGain(0); }),
         false},
        {"FET", make(K::Fet, goodFet), true},
        {"FET without Cgd", make(K::Fet, [&](auto& record) { goodFet(record), record.setCgd(0); }),
         false},
        {"FET without a name",
         make(K::Fet, [&](auto& record) { goodFet(record), record.setName(""); }), false},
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
        for (const FieldLayout& field : form.fields) {
            // Ids must run 1, 2, 3 in the order of the list, because the lookup of the reference
            // field below takes field n from index n - 1.
            EXPECT_EQ(field.id, id++);
            if (field.kind == FieldKind::Node)
                EXPECT_GT(field.id, form.changeModeLast);
            else
                EXPECT_LE(field.id, form.changeModeLast) << field.id;
        }
        EXPECT_EQ(form.fields[static_cast<std::size_t>(form.referenceField - 1)].kind,
                  FieldKind::Name);
    }
}

// A field never runs into a label: the cells on either side of it are no
// label's characters ("Circuit Reference: J1", "250M Hz"), in either mode.
TEST(FormLayouts, ABlankSeparatesEveryFieldFromTheLabels) {
    // Walks the tables by number, so it depends on the form tables being numbered without gaps
    // from the first constant to the last.
    for (int table = kPassiveTable; table <= kLineTable; ++table) {
        const FormLayout& form = FormOfTable(table);
        SCOPED_TRACE(form.table);
        std::set<std::pair<int, int>> labelled; // (col, row) of every label character
        for (const FormLabel& label : form.labels)
            for (std::size_t i = 0; i < label.text.size(); ++i)
                if (label.text[i] != ' ')
                    labelled.insert({label.col + static_cast<int>(i), label.row});
        for (const FieldLayout& field : form.fields) {
            std::vector<int> columns = {field.col};
            // In change mode the first field may sit in another column, and both places have to be
            // clear. A column of 0 means that the form has no separate one.
            if (field.id == 1 && form.changeModeReferenceColumn != 0)
                columns.push_back(form.changeModeReferenceColumn);
            const int width = static_cast<int>(PictureOf(field).size());
            // The range takes in one cell on either side: a field of width 5 at column 20 is
            // checked from 19 to 25.
            for (const int col : columns)
                for (int c = col - 1; c <= col + width; ++c)
                    EXPECT_FALSE(labelled.contains({c, field.row}))
                        << "field " << field.id << " at " << col << ", cell " << c;
        }
    }
}

TEST(SweepFormCheck, Cases) {
    using testing::Sweep;
    const auto lin = SweepKind::Linear, log = SweepKind::Logarithmic;
    constexpr int start = 1, end = 2, steps = 3, passes = 4;
    const struct {
        SweepKind kind;
        SweepSettings sweep;
        int field; // 0: accepted
        const char* reason;
        const char* startText = "";
    } cases[] = {
        {lin, Sweep(1000, 1000), start, "Start must be below End"},
        {lin, Sweep(1000, 1001), 0, ""},
        {lin, Sweep(0, 1000), 0, ""},
        // A logarithmic sweep needs only an end above its start.
        {log, Sweep(100, 1000), 0, ""},
        {log, Sweep(100, ParseEngValue("100.001")), 0, ""},
        {log, Sweep(1000, 1000), start, "Start must be below End"},
        {log, Sweep(1000, 999), start, "Start must be below End"},
        {log, Sweep(0, 1000), start, "Start must be above 0 for a log sweep"},
        {log, Sweep(0, 0), start, "Start must be above 0 for a log sweep"},
        {lin, Sweep(1, 2, 1), steps, "Frequency Steps must be 2 to 100"},
        {lin, Sweep(1, 2, 101), steps, "Frequency Steps must be 2 to 100"},
        {lin, Sweep(1, 2, 2, 0), passes, "Tolerance Passes must be 1 to 32767"},
        {lin, Sweep(-1000, 1000), start, "Start must not be negative"},
        {lin, Sweep(0, -1000), end, "End must not be negative"},
        {lin, Sweep(-2000, -1000), start, "Start must not be negative"},
        {log, Sweep(-10, 1000), start, "Start must not be negative"},
        {log, Sweep(1000, -1000), end, "End must not be negative"},
        {lin, Sweep(-0.0, 1000), 0, ""},
        // A text that reads as no number is named, not taken as the 0 it gives.
        {lin, Sweep(0, 1000), start, "Start: 4k7m is not a value", "4k7m"},
        {lin, Sweep(1000, 2000), 0, "", " 1K "},
    };
    for (const auto& c : cases) {
        const SweepVerdict verdict = CheckSweepForm(c.kind, c.sweep, c.startText, "");
        const auto where = ::testing::Message()
                           << c.sweep.startFrequency << " " << c.sweep.endFrequency << " "
                           << c.sweep.stepCount << " " << c.startText;
        EXPECT_EQ(verdict.accepted, c.field == 0) << where;
        EXPECT_EQ(verdict.field, c.field) << where;
        EXPECT_EQ(verdict.reason, c.reason) << where;
    }
}

} // namespace
} // namespace nodlux
