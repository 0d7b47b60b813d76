/*
 * Moves values between a component record and the variables of its entry form, and judges whether
 * the result is acceptable. A table maps each quantity to the record's accessors, so that one loop
 * over a form's layout serves all kinds of component. LoadFormVariables converts stored units to
 * shown ones, and StoreFormVariables does the reverse and reports the first field whose number was
 * not accepted. CheckComponentForm is meant to follow a successful store, since it tests the needs
 * against the record and uses the typed texts mainly for its wording.
 */
#include "editing/form_conversions.h"

#include "editing/component_kinds.h"
#include "model/eng_value.h"
#include "text/trim.h"
#include "ui/forms.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace nodlux {

namespace {

using Q = Quantity;

constexpr double kTwoPi = 2 * std::numbers::pi;

// Where each quantity lives in the record: a number (in the record's own
// unit) or a node, read and written by the record's accessors. Name and Device
// are texts, kept elsewhere, and have neither.
struct QuantityAccess {
    // An entry fills either the number pair or the node pair and leaves the other null; the
    // functions below test for null before they call. The number setter returns whether it took
    // the value, the node setter reports nothing.
    double (ComponentRecord::*number)() const = nullptr;
    bool (ComponentRecord::*setNumber)(double) = nullptr;
    std::int16_t (ComponentRecord::*node)() const = nullptr;
    void (ComponentRecord::*setNode)(std::int16_t) = nullptr;
};

// The size is taken from Er, so Er has to stay the last quantity; one declared after it would fall
// outside the table.
constexpr std::size_t kQuantityCount = static_cast<std::size_t>(Q::Er) + 1;

constexpr std::array<QuantityAccess, kQuantityCount> QuantityTable() {
    using R = ComponentRecord;
    // Quantities not listed below keep four null pointers: they read as 0 and cannot be stored.
    std::array<QuantityAccess, kQuantityCount> table{};
    const auto number = [&](Q quantity, double (R::*get)() const, bool (R::*set)(double)) {
        table[static_cast<std::size_t>(quantity)] = {get, set, nullptr, nullptr};
    };
    const auto node = [&](Q quantity, std::int16_t (R::*get)() const,
                          void (R::*set)(std::int16_t)) {
        table[static_cast<std::size_t>(quantity)] = {nullptr, nullptr, get, set};
    };
    number(Q::Tolerance, &R::tolerance, &R::setTolerance);
    number(Q::Value, &R::value, &R::setValue);
    number(Q::CurrentMilliamps, &R::current, &R::setCurrent);
    // The record holds this as an angular frequency although the form shows hertz; ShownNumber and
    // StoreShownNumber convert, while the table gives raw access.
    number(Q::TransitionHertz, &R::omegaT, &R::setOmegaT);
    number(Q::Hie, &R::hie, &R::setHie);
    number(Q::Hoe, &R::hoe, &R::setHoe);
    number(Q::Hfe, &R::hfe, &R::setHfe);
    number(Q::Ic, &R::ic, &R::setIc);
    number(Q::Rin, &R::rin, &R::setRin);
    number(Q::Rout, &R::rout, &R::setRout);
    number(Q::GainDecibels, &R::openLoopGain, &R::setOpenLoopGain);
    number(Q::GainBandwidthHertz, &R::omegaGbw, &R::setOmegaGbw);
    number(Q::Gm, &R::gm, &R::setGm);
    number(Q::Cgs, &R::cgs, &R::setCgs);
    number(Q::Cgd, &R::cgd, &R::setCgd);
    number(Q::TurnsRatio, &R::turnsRatio, &R::setTurnsRatio);
    number(Q::Z0, &R::z0, &R::setZ0);
    number(Q::Length, &R::length, &R::setLength);
    number(Q::Er, &R::er, &R::setEr);
    node(Q::FromNode, &R::fromNode, &R::setFromNode);
    node(Q::ToNode, &R::toNode, &R::setToNode);
    node(Q::ControlPlusNode, &R::controlPlusNode, &R::setControlPlusNode);
    node(Q::ControlMinusNode, &R::controlMinusNode, &R::setControlMinusNode);
    node(Q::BaseNode, &R::baseNode, &R::setBaseNode);
    node(Q::EmitterNode, &R::emitterNode, &R::setEmitterNode);
    node(Q::CollectorNode, &R::collectorNode, &R::setCollectorNode);
    node(Q::NonInvertingNode, &R::nonInvertingNode, &R::setNonInvertingNode);
    node(Q::InvertingNode, &R::invertingNode, &R::setInvertingNode);
    node(Q::OpampOutputNode, &R::opampOutputNode, &R::setOpampOutputNode);
    node(Q::GateNode, &R::gateNode, &R::setGateNode);
    node(Q::DrainNode, &R::drainNode, &R::setDrainNode);
    node(Q::SourceNode, &R::sourceNode, &R::setSourceNode);
    node(Q::PrimaryFromNode, &R::primaryFromNode, &R::setPrimaryFromNode);
    node(Q::PrimaryToNode, &R::primaryToNode, &R::setPrimaryToNode);
    node(Q::SecondaryFromNode, &R::secondaryFromNode, &R::setSecondaryFromNode);
    node(Q::SecondaryToNode, &R::secondaryToNode, &R::setSecondaryToNode);
    return table;
}

constexpr std::array<QuantityAccess, kQuantityCount> kQuantities = QuantityTable();

const QuantityAccess& Access(Q quantity) {
    return kQuantities[static_cast<std::size_t>(quantity)];
}

// The stored number behind a quantity, in the record's own unit; 0 for one
// that is not a number.
double StoredNumber(const ComponentRecord& record, Q quantity) {
    const auto get = Access(quantity).number;
    return get != nullptr ? (record.*get)() : 0;
}

// False means either that the quantity is not a number or that the record's setter turned the
// value down.
bool SetStoredNumber(ComponentRecord& record, Q quantity, double value) {
    const auto set = Access(quantity).setNumber;
    return set != nullptr && (record.*set)(value);
}

} // namespace

// A stored current of 0.002 is shown as 2 milliamps, and a stored angular frequency of about
// 6283.19 as 1000 hertz. StoreShownNumber must stay the exact inverse, or a form confirmed without
// edits would alter the component.
double ShownNumber(const ComponentRecord& record, Quantity quantity) {
    const double stored = StoredNumber(record, quantity);
    switch (quantity) {
    case Q::CurrentMilliamps:
        return stored * 1000;
    case Q::TransitionHertz:
    case Q::GainBandwidthHertz:
        return stored / 2 / std::numbers::pi;
    case Q::GainDecibels:
        // A gain of 0 or less has no logarithm. The negated test also catches a stored NaN, which
        // stored <= 0 would let through.
        if (!(stored > 0)) return std::numeric_limits<double>::quiet_NaN();
        // Dividing by ln 10 turns the natural logarithm into a decimal one: a gain of 100000 gives
        // 20 * 5 = 100 decibels.
        return 20 * std::log(stored) / std::numbers::ln10;
    default:
        return stored;
    }
}

bool StoreShownNumber(ComponentRecord& record, Quantity quantity, double shown) {
    // An empty gain field holds NaN; it is refused here, so it counts as a misfit instead of
    // reaching the record.
    if (!std::isfinite(shown)) return false;
    double stored = shown;
    switch (quantity) {
    case Q::CurrentMilliamps:
        stored = shown / 1000;
        break;
    case Q::TransitionHertz:
    case Q::GainBandwidthHertz:
        stored = shown * kTwoPi;
        break;
    case Q::GainDecibels:
        // The inverse of the decibel formula: 100 decibels give exp(100 * 2.302585 / 20) =
        // exp(11.5129), about 100000. The result is above 0 for negative decibels too, so -20 is
        // stored as 0.1.
        stored = std::exp(shown * std::numbers::ln10 / 20);
        break;
    default:
        break;
    }
    return SetStoredNumber(record, quantity, stored);
}

// Node 0 is also the answer for a quantity that is not a node, so the caller has to know which
// kind of field it is asking about.
std::int16_t NodeOf(const ComponentRecord& record, Quantity quantity) {
    const auto get = Access(quantity).node;
    return get != nullptr ? (record.*get)() : 0;
}

void SetNode(ComponentRecord& record, Quantity quantity, std::int16_t node) {
    if (const auto set = Access(quantity).setNode; set != nullptr) (record.*set)(node);
}

double ValueTextNumber(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // A blank field counts as 0, which matches FieldValueText showing 0 as a blank.
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return ParseEngValue(text);
}

// Prefers the user's own spelling to a reformatted one: if 1000 was typed and the record still
// holds 1000, the field shows 1000 again. The held text may come from another component that used
// the same form, so it is kept only if it fits the width and reads as this record's value.
std::string FieldValueText(const std::string& held, double value, int width) {
    if (value == 0) return std::string();
    const std::string typed = std::string(Trimmed(held));
    if (!typed.empty() && static_cast<int>(typed.size()) <= width && ReadsAs(typed, value))
        return typed;
    return ShortEngValue(value, width);
}

void LoadFormVariables(const FormLayout& form, const ComponentRecord& record,
                       FormTableVariables& variables) {
    for (const FieldLayout& field : form.fields) {
        const auto id = static_cast<std::size_t>(field.id);
        switch (field.kind) {
        case FieldKind::Name:
            variables.text[id] = record.name();
            break;
        case FieldKind::Device:
            variables.text[id] = record.device();
            break;
        case FieldKind::ValueText:
        case FieldKind::PlainText:
            // The old text is passed in as well as replaced, since FieldValueText may decide to
            // keep it. The picture's length is the width of the field.
            variables.text[id] =
                FieldValueText(variables.text[id], ShownNumber(record, field.quantity),
                               static_cast<int>(PictureOf(field).size()));
            break;
        case FieldKind::Node:
            variables.node[id] = NodeOf(record, field.quantity);
            break;
        case FieldKind::Real:
            variables.real[id] = ShownNumber(record, field.quantity);
            break;
        }
    }
}

// Stores all fields even after one has failed, so the record may end up partly updated. The result
// is the id of the first misfit, or 0 for none, which is unambiguous because ids start at 1.
int StoreFormVariables(const FormLayout& form, const FormTableVariables& variables,
                       Circuit& circuit, int index) {
    ComponentRecord& record = circuit.entry(index);
    int misfit = 0;
    const auto fits = [&misfit](bool fit, int id) {
        if (!fit && misfit == 0) misfit = id;
    };
    for (const FieldLayout& field : form.fields) {
        const auto id = static_cast<std::size_t>(field.id);
        switch (field.kind) {
        case FieldKind::Name:
            // The name is set through the circuit and not the record, as the circuit keeps a list
            // of names as well. Longer text is cut to the length allowed.
            circuit.setName(index, std::string_view(variables.text[id]).substr(0, kNameLength));
            break;
        case FieldKind::Device:
            record.setDevice(std::string_view(variables.text[id]).substr(0, 8));
            break;
        case FieldKind::ValueText:
        case FieldKind::PlainText:
            fits(StoreShownNumber(record, field.quantity, ValueTextNumber(variables.text[id])),
                 field.id);
            break;
        case FieldKind::Node:
            SetNode(record, field.quantity, variables.node[id]);
            break;
        case FieldKind::Real:
            fits(StoreShownNumber(record, field.quantity, variables.real[id]), field.id);
            break;
        }
    }
    return misfit;
}

namespace {

// Name and Device hold text too but are left out, because their contents are not read as numbers.
bool IsText(const FieldLayout& field) {
    return field.kind == FieldKind::ValueText || field.kind == FieldKind::PlainText;
}

// The needs are tested on stored numbers, not on shown ones. A gain of 0 decibels is stored as 1
// and so would pass AboveZero. A node quantity reads as 0 here, so the two numeric needs suit
// number fields only.
bool Satisfies(const FieldLayout& field, const ComponentRecord& record) {
    switch (field.need) {
    case Need::Nothing:
        return true;
    case Need::Text:
        // This looks at the record's name whichever field carries the need.
        return !record.name().empty();
    case Need::AboveZero:
        return StoredNumber(record, field.quantity) > 0;
    case Need::NotZero:
        return StoredNumber(record, field.quantity) != 0;
    }
    return true;
}

// Why the value of a field that fails its need does: what the user sees in
// the field decides the words.
// the field decides the words; a value a model file left at 0 is named by
// the file's text for it.
std::string NeedRefusal(const FieldLayout& field, const ComponentRecord& record,
                        std::string_view label, std::string_view text, std::string_view unread) {
    const std::string name(label);
    // The file is blamed only while the field is still as the file left it. Once the user types 0
    // into a text field, the text is no longer empty and the message becomes the ordinary one
    // about 0.
    const bool leftByFile =
        !unread.empty() &&
        (IsText(field) ? text.empty() : StoredNumber(record, field.quantity) == 0);
    if (leftByFile) return name + ": " + std::string(unread) + " is not a value";
    if (field.need == Need::Text || (IsText(field) && text.empty())) return name + " is empty";
    return name + (field.need == Need::AboveZero ? " must be above 0" : " must not be 0");
}

} // namespace

std::optional<FormRefusal> CheckComponentForm(const FormLayout& form,
                                              const FormTableVariables& variables,
                                              const ComponentRecord& record,
                                              const UnreadTexts& unread) {
    // The first failing field in layout order is the one reported, and the form returns with the
    // cursor there.
    for (const FieldLayout& field : form.fields) {
        const auto id = static_cast<std::size_t>(field.id);
        const std::string_view label = FieldLabel(record.kind(), field);
        const std::string text =
            IsText(field) ? std::string(Trimmed(variables.text[id])) : std::string();
        // Unreadable text is refused before the need is tested, so that the message quotes what
        // was typed. Blank text passes this step and is left to the need, which lets an optional
        // field stay empty.
        if (IsText(field) && !text.empty() && !ReadEngValue(text))
            return FormRefusal{field.id, std::string(label) + ": " + text + " is not a value"};
        if (!Satisfies(field, record))
            return FormRefusal{field.id, NeedRefusal(field, record, label, text, unread[id])};
    }
    return std::nullopt;
}

FormRefusal OutOfRangeRefusal(const FormLayout& form, const FormTableVariables& variables,
                              ComponentKind kind, int field) {
    // The id is turned back into a position in the layout. It has to be a real field id: at()
    // throws for 0, the value that means no misfit.
    const FieldLayout& layout = form.fields.at(static_cast<std::size_t>(field - 1));
    const auto id = static_cast<std::size_t>(field);
    const std::string text = IsText(layout) ? std::string(Trimmed(variables.text[id]))
                                            : RealFieldText(variables.real[id], 15);
    const std::string label(FieldLabel(kind, layout));
    // A number field left empty holds no number (a gain with no decibels).
    if (text.empty()) return {field, label + " is empty"};
    return {field, label + ": " + text + " is out of range"};
}

// Judges a record without its form having been run, so only the needs count and no typed text is
// looked at. A kind that cannot be entered, such as an empty slot, passes because no form sets
// needs for it.
bool ComponentCheck(const ComponentRecord& record) {
    if (FindComponentKind(record.kind()) == nullptr) return true;
    const FormLayout& form = ComponentForm(record.kind());
    for (const FieldLayout& field : form.fields)
        if (!Satisfies(field, record)) return false;
    return true;
}

} // namespace nodlux
