/*
 * Holds the layouts of the seven component forms as constant data and finds the one for a kind. A
 * kind leads through its entry in the component kinds to a table number, and FormOfTable looks
 * that number up among the layouts. Labels, fields and window corners share one set of screen
 * coordinates, so moving a window means moving its contents too. Fields must be listed with ids 1,
 * 2, 3 and so on, because other code finds a field at index id - 1.
 */
#include "editing/form_layouts.h"

#include "editing/component_kinds.h"

#include <stdexcept>
#include <string>

namespace nodlux {

namespace {

using K = FieldKind;
using Q = Quantity;

// The upper limit for number fields that have none of their own; whether the number fits the
// record is settled when it is stored.
constexpr double kNoLimit = 1e38;

// A name is required unless the layout passes Need::Nothing, as the transformer, current source
// and line do. The picture stays empty because PictureOf supplies it by kind.
FieldLayout NameAt(int id, int col, int row, Need need = Need::Text) {
    return {id, col, row, K::Name, Q::Name, {}, 0, 0, "Circuit Reference", need};
}
FieldLayout DeviceAt(int id, int col, int row) {
    return {id, col, row, K::Device, Q::Device, {}, 0, 0, "Device"};
}
// The two zeros are not the node range: BindFields sets 0 to kMaxNodes for node fields.
FieldLayout NodeAt(int id, int col, int row, Q quantity, std::string_view label) {
    return {id, col, row, K::Node, quantity, {}, 0, 0, label};
}
// The limits are unused for a text, so the need is what bounds the value; it has no default and
// must be chosen for each field.
FieldLayout ValueAt(int id, int col, int row, Q quantity, std::string_view picture,
                    std::string_view label, Need need) {
    return {id, col, row, K::ValueText, quantity, picture, 0, 0, label, need};
}
// The lower limit is 0, which lets 0 itself be typed; a field that must not be 0 also needs
// AboveZero or NotZero.
FieldLayout RealAt(int id, int col, int row, Q quantity, std::string_view picture, double max,
                   std::string_view label, Need need = Need::Nothing) {
    return {id, col, row, K::Real, quantity, picture, 0, max, label, need};
}

// Each field starts where its label ends: "Value: " is 7 characters from column 24, so field 2 is
// at 31. The last three numbers are the last field reached in Change mode, the reference's column
// in that mode (0 keeps it) and the field the cursor starts on after a model file.
const FormLayout kPassive{
    kPassiveTable,
    20,
    8,
    60,
    16,
    {{28, 10, "Circuit Reference: "},
     {24, 12, "Value: "},
     {44, 12, "Tol:       %"},
     {24, 14, "From node: "},
     {44, 14, "To node: "}},
    {NameAt(1, 47, 10), ValueAt(2, 31, 12, Q::Value, "******", "Value", Need::AboveZero),
     RealAt(3, 49, 12, Q::Tolerance, "#####", 100, "Tol"),
     NodeAt(4, 35, 14, Q::FromNode, "From node"), NodeAt(5, 53, 14, Q::ToNode, "To node")},
    3,
    0,
    1,
};

// The source node is stored as the from node and the sink as the to node. The current is typed in
// mA and stored in A.
const FormLayout kCurrentSource{
    kCurrentSourceTable,
    20,
    8,
    60,
    18,
    {{28, 10, "Circuit Reference: "},
     {24, 12, "Current:         mA"},
     {24, 14, "Source Node:       Sink Node:"},
     {24, 16, "[+] Control:     [-] Control:"}},
    {NameAt(1, 47, 10, Need::Nothing),
     RealAt(2, 33, 12, Q::CurrentMilliamps, "#######", kNoLimit, "Current", Need::AboveZero),
     NodeAt(3, 37, 14, Q::FromNode, "Source Node"), NodeAt(4, 54, 14, Q::ToNode, "Sink Node"),
     NodeAt(5, 37, 16, Q::ControlPlusNode, "[+] Control"),
     NodeAt(6, 54, 16, Q::ControlMinusNode, "[-] Control")},
    2,
    0,
    1,
};

// The number typed is the secondary side of the ratio: 10 stands for 1 : 10.
const FormLayout kTransformer{
    kTransformerTable,
    14,
    8,
    66,
    16,
    {{28, 10, "Circuit Reference: "},
     {18, 12, "Primary To Secondary Turns Ratio: 1 :"},
     {18, 14, "P1:        P2:          S1:          S2:"}},
    {NameAt(1, 47, 10, Need::Nothing),
     RealAt(2, 56, 12, Q::TurnsRatio, "#######", kNoLimit, "Turns Ratio", Need::AboveZero),
     NodeAt(3, 22, 14, Q::PrimaryFromNode, "P1"), NodeAt(4, 33, 14, Q::PrimaryToNode, "P2"),
     NodeAt(5, 46, 14, Q::SecondaryFromNode, "S1"), NodeAt(6, 60, 14, Q::SecondaryToNode, "S2")},
    2,
    0,
    1,
};

// Only Zo has a need; length and Er may be left at 0.
const FormLayout kLine{
    kLineTable,
    20,
    8,
    60,
    18,
    {{28, 10, "Circuit Reference: "},
     {24, 12, "Zo:"},
     {24, 13, "Length:       cm"},
     {24, 14, "Er:"},
     {24, 16, "From node: "},
     {44, 16, "To node: "}},
    {NameAt(1, 47, 10, Need::Nothing), ValueAt(2, 28, 12, Q::Z0, "******", "Zo", Need::AboveZero),
     RealAt(3, 32, 13, Q::Length, "#####", kNoLimit, "Length"),
     RealAt(4, 28, 14, Q::Er, "#####", kNoLimit, "Er"), NodeAt(5, 35, 16, Q::FromNode, "From node"),
     NodeAt(6, 53, 16, Q::ToNode, "To node")},
    4,
    0,
    1,
};

// Fields 2 to 6 are those a model file can fill, so the cursor then starts at the reference, 7.
// Change mode goes on to Ic, 8, and stops short of nodes 9 to 11.
const FormLayout kTransistor{
    kTransistorTable,
    24,
    8,
    56,
    21,
    {{28, 10, "Device:"},
     {28, 11, "FT:         Hz"},
     {28, 12, "hie:"},
     {28, 13, "hoe:"},
     {28, 14, "hfe         Tol:       %"},
     {28, 16, "Circuit Reference:"},
     {28, 17, "Ic:        mA"},
     {29, 19, "B:       E:       C:"}},
    {DeviceAt(1, 36, 10),
     // fT divides like hie and hoe, so it is refused here rather than at Analyse.
     ValueAt(2, 32, 11, Q::TransitionHertz, "*******", "fT", Need::AboveZero),
     ValueAt(3, 33, 12, Q::Hie, "*******", "hie", Need::AboveZero),
     ValueAt(4, 33, 13, Q::Hoe, "******", "hoe", Need::AboveZero),
     RealAt(5, 33, 14, Q::Hfe, "######", kNoLimit, "hfe", Need::AboveZero),
     RealAt(6, 45, 14, Q::Tolerance, "#####", 100, "Tol"), NameAt(7, 47, 16),
     RealAt(8, 32, 17, Q::Ic, "######", kNoLimit, "Ic", Need::NotZero),
     NodeAt(9, 32, 19, Q::BaseNode, "B"), NodeAt(10, 41, 19, Q::EmitterNode, "E"),
     NodeAt(11, 50, 19, Q::CollectorNode, "C")},
    8,
    0,
    7,
};

// The gain's upper limit is in decibels, as typed, and applies before the conversion to a ratio.
// Gain BandWidth is written out in full because no helper above makes a PlainText field.
const FormLayout kOpamp{
    kOpampTable,
    24,
    7,
    56,
    21,
    {{32, 9, "Device:"},
     {28, 11, "Input Impedance:"},
     {28, 12, "Output Impedance:"},
     {28, 13, "Open Loop Gain:        dB"},
     {28, 14, "Gain BandWidth:        Hz"},
     {28, 15, "Gain Tol:       %"},
     {28, 16, "Circuit Reference:"},
     {28, 17, "+ Input Node:"},
     {28, 18, "- Input Node:"},
     {29, 19, "Output Node:"}},
    {DeviceAt(1, 40, 9),
     ValueAt(2, 46, 11, Q::Rin, "******", "Input Impedance", Need::AboveZero),
     ValueAt(3, 46, 12, Q::Rout, "******", "Output Impedance", Need::AboveZero),
     RealAt(4, 44, 13, Q::GainDecibels, "######", kMaxGainDecibels, "Open Loop Gain",
            Need::NotZero),
     {5, 44, 14, K::PlainText, Q::GainBandwidthHertz, "******", 0, 0, "Gain BandWidth",
      Need::NotZero},
     RealAt(6, 38, 15, Q::Tolerance, "#####", 100, "Gain Tol"),
     NameAt(7, 47, 16),
     NodeAt(8, 44, 17, Q::NonInvertingNode, "+ Input Node"),
     NodeAt(9, 44, 18, Q::InvertingNode, "- Input Node"),
     NodeAt(10, 44, 19, Q::OpampOutputNode, "Output Node")},
    7,
    0,
    7,
};

// The reference, 6, is both the start after a model file and the last field in Change mode, as the
// nodes follow it directly.
const FormLayout kFet{
    kFetTable,
    24,
    8,
    56,
    21,
    {{32, 10, "Device:"},
     {34, 12, "gm:"},
     {34, 13, "Tol:       %"},
     {34, 14, "Cgs:"},
     {34, 15, "Cgd:"},
     {28, 17, "Circuit Reference:"},
     {29, 19, "G:       D:       S:"}},
    {DeviceAt(1, 40, 10), ValueAt(2, 38, 12, Q::Gm, "******", "gm", Need::AboveZero),
     RealAt(3, 39, 13, Q::Tolerance, "#####", 100, "Tol"),
     ValueAt(4, 39, 14, Q::Cgs, "******", "Cgs", Need::AboveZero),
     ValueAt(5, 39, 15, Q::Cgd, "******", "Cgd", Need::NotZero), NameAt(6, 47, 17),
     NodeAt(7, 32, 19, Q::GateNode, "G"), NodeAt(8, 41, 19, Q::DrainNode, "D"),
     NodeAt(9, 50, 19, Q::SourceNode, "S")},
    6,
    0,
    6,
};

// Searched by table number, so the order is free, but a layout left out of this list makes
// FormOfTable throw.
const FormLayout* const kComponentForms[] = {&kPassive,     &kTransistor,    &kOpamp, &kFet,
                                             &kTransformer, &kCurrentSource, &kLine};

} // namespace

// The picture sets the field's width as well: LoadFormVariables takes its length as the room for a
// value text.
std::string_view PictureOf(const FieldLayout& field) {
    switch (field.kind) {
    case K::Name:
        return "!!!!!";
    case K::Device:
        return "!!!!!!!!";
    case K::Node:
        return "###";
    default:
        return field.picture;
    }
}

std::string_view FieldLabel(ComponentKind kind, const FieldLayout& field) {
    // Only the passive form's value is renamed by kind, so its own label "Value" does not appear
    // in messages.
    if (field.quantity != Q::Value) return field.label;
    switch (kind) {
    case ComponentKind::Capacitor:
        return "Capacitance";
    case ComponentKind::Inductor:
        return "Inductance";
    default:
        return "Resistance";
    }
}

// Any kind gets a form, since EntryOfKind answers with the resistor's entry for one that cannot be
// entered.
const FormLayout& ComponentForm(ComponentKind kind) {
    return FormOfTable(EntryOfKind(kind).formTable);
}

std::string_view FormTitle(ComponentKind kind) {
    return EntryOfKind(kind).formTitle;
}

// Throws for a number with no component layout, so a wrong formTable shows up at once and callers
// need no null test.
const FormLayout& FormOfTable(int table) {
    for (const FormLayout* form : kComponentForms)
        if (form->table == table) return *form;
    throw std::out_of_range("no component form has table " + std::to_string(table));
}

} // namespace nodlux
