#pragma once
// The entry forms as data: window, labels and fields of every form table,
// with the field kinds, pictures, bounds and the record quantity each field
// edits. The forms, their definition at start-up and the conversions between
// records and form variables all read these tables; which kind is entered on
// which form is in component_kinds.h.
#include "model/component_record.h"

#include <string_view>
#include <vector>

namespace nodlux {

inline constexpr int kSweepTable = 1;
inline constexpr int kPassiveTable = 2;
inline constexpr int kTransistorTable = 3;
inline constexpr int kOpampTable = 4;
inline constexpr int kFetTable = 5;
inline constexpr int kTransformerTable = 6;
inline constexpr int kCurrentSourceTable = 7;
inline constexpr int kLineTable = 8;
inline constexpr int kFormTableCount = 8;
inline constexpr int kMaxFormFields = 11;

// The largest open-loop gain in dB whose ratio still fits a Real6 (the ratio
// of 764 dB is about 1.6E38; the Real6 limit is about 1.7E38).
inline constexpr double kMaxGainDecibels = 764;

enum class FieldKind {
    Name,      // circuit reference, "!!!!!"
    Device,    // model name, "!!!!!!!!"
    ValueText, // engineering value in the EngValue character set
    PlainText, // engineering value, any character
    Node,      // integer "###", 0 to 100
    Real,      // number with its own picture and bounds
};

// The record field a form field edits, with the unit the form shows.
enum class Quantity {
    Name,
    Device,
    Tolerance,
    Value,
    CurrentMilliamps, // Current, shown in mA
    FromNode,
    ToNode,
    ControlPlusNode,
    ControlMinusNode,
    TransitionHertz, // OmegaT, shown in Hz
    Hie,
    Hoe,
    Hfe,
    Ic,
    BaseNode,
    EmitterNode,
    CollectorNode,
    Rin,
    Rout,
    GainDecibels,       // OpenLoopGain, shown in dB
    GainBandwidthHertz, // OmegaGBW, shown in Hz
    NonInvertingNode,
    InvertingNode,
    OpampOutputNode,
    Gm,
    Cgs,
    Cgd,
    GateNode,
    DrainNode,
    SourceNode,
    TurnsRatio,
    PrimaryFromNode,
    PrimaryToNode,
    SecondaryFromNode,
    SecondaryToNode,
    Z0,
    Length,
    Er, // the last: the form conversions keep a table with a row per quantity
};

// What the check after F10 asks of a field.
enum class Need {
    Nothing,
    Text,      // not empty
    AboveZero, // a stored value above 0
    NotZero,   // a stored value other than 0
};

struct FieldLayout {
    int id;
    int col, row;
    FieldKind kind;
    Quantity quantity;
    std::string_view picture = {}; // Real, ValueText and PlainText; the others have their own
    double min = 0, max = 0;       // Real
    // The field's name in refusals: the form's label for it, without its
    // colon (a value field is named by its kind, see FieldLabel).
    std::string_view label = {};
    Need need = Need::Nothing;
};

struct FormLabel {
    int col, row;
    std::string_view text;
};

struct FormLayout {
    int table;
    int x1, y1, x2, y2;
    std::vector<FormLabel> labels;
    std::vector<FieldLayout> fields; // in id order, 1 to n
    // In Change mode fields 1 to changeModeLast form the cycle and the node
    // fields cannot be reached; the circuit reference then sits at
    // changeModeReferenceColumn when that is not 0.
    int changeModeLast;
    int changeModeReferenceColumn;
    // The circuit reference field, where an active device form starts after a
    // model file was loaded.
    int referenceField;
};

std::string_view PictureOf(const FieldLayout& field);
// The name refusals give a field of a form for the kind: "Resistance",
// "Capacitance" or "Inductance" for the value of the passive form.
std::string_view FieldLabel(ComponentKind kind, const FieldLayout& field);

// The form of a component kind and its title, as its EntryOfKind gives them.
const FormLayout& ComponentForm(ComponentKind kind);
std::string_view FormTitle(ComponentKind kind);
// The component form of table 2 to 8.
const FormLayout& FormOfTable(int table);

} // namespace nodlux
