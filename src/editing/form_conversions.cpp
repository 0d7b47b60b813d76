/*
 * Moves values between a component record and the variables of its form, and decides whether the
 * result may be kept. Each field's quantity selects the record member, and its kind selects the
 * variable array and the conversion. Loading goes through ShownNumber and storing through
 * StoreShownNumber, which undo each other's units. The check reads the stored record for limits
 * and the variables for what was typed, so StoreFormVariables has to run before
 * CheckComponentForm.
 */
#include "editing/form_conversions.h"

#include "editing/component_kinds.h"
#include "model/eng_value.h"
#include "ui/forms.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace nodlux {

namespace {

using Q = Quantity;

constexpr double kTwoPi = 2 * std::numbers::pi;

// Strips blanks at both ends only; a text of nothing but blanks comes back empty. For " 4K7 "
// first is 1 and the last character is at 3, so 3 characters are kept.
std::string TrimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The stored number behind a quantity, in the record's own unit.
double StoredNumber(const ComponentRecord& record, Q quantity) {
    switch (quantity) {
    case Q::Tolerance:
        return record.tolerance();
    case Q::Value:
        return record.value();
    case Q::CurrentMilliamps:
        return record.current();
    case Q::TransitionHertz:
        return record.omegaT();
    case Q::Hie:
        return record.hie();
    case Q::Hoe:
        return record.hoe();
    case Q::Hfe:
        return record.hfe();
    case Q::Ic:
        return record.ic();
    case Q::Rin:
        return record.rin();
    case Q::Rout:
        return record.rout();
    case Q::GainDecibels:
        return record.openLoopGain();
    case Q::GainBandwidthHertz:
        return record.omegaGbw();
    case Q::Gm:
        return record.gm();
    case Q::Cgs:
        return record.cgs();
    case Q::Cgd:
        return record.cgd();
    case Q::TurnsRatio:
        return record.turnsRatio();
    case Q::Z0:
        return record.z0();
    case Q::Length:
        return record.length();
    case Q::Er:
        return record.er();
    // Names, devices and nodes have no number. The 0 makes a field of such a quantity fail
    // AboveZero and NotZero.
    default:
        return 0;
    }
}

// Must cover the same quantities as StoredNumber. One missing here falls to the default, and
// StoreFormVariables then reports its field as a misfit each time the form is stored.
bool SetStoredNumber(ComponentRecord& record, Q quantity, double value) {
    switch (quantity) {
    case Q::Tolerance:
        return record.setTolerance(value);
    case Q::Value:
        return record.setValue(value);
    case Q::CurrentMilliamps:
        return record.setCurrent(value);
    case Q::TransitionHertz:
        return record.setOmegaT(value);
    case Q::Hie:
        return record.setHie(value);
    case Q::Hoe:
        return record.setHoe(value);
    case Q::Hfe:
        return record.setHfe(value);
    case Q::Ic:
        return record.setIc(value);
    case Q::Rin:
        return record.setRin(value);
    case Q::Rout:
        return record.setRout(value);
    case Q::GainDecibels:
        return record.setOpenLoopGain(value);
    case Q::GainBandwidthHertz:
        return record.setOmegaGbw(value);
    case Q::Gm:
        return record.setGm(value);
    case Q::Cgs:
        return record.setCgs(value);
    case Q::Cgd:
        return record.setCgd(value);
    case Q::TurnsRatio:
        return record.setTurnsRatio(value);
    case Q::Z0:
        return record.setZ0(value);
    case Q::Length:
        return record.setLength(value);
    case Q::Er:
        return record.setEr(value);
    default:
        return false;
    }
}

} // namespace

// Converts from the record's unit to the form's: 0.002 A shows as 2 mA, and an angular frequency
// is divided by 2 pi to give Hz. Quantities without a case of their own are shown as stored.
double ShownNumber(const ComponentRecord& record, Quantity quantity) {
    const double stored = StoredNumber(record, quantity);
    switch (quantity) {
    case Q::CurrentMilliamps:
        return stored * 1000;
    case Q::TransitionHertz:
    case Q::GainBandwidthHertz:
        return stored / 2 / std::numbers::pi;
    case Q::GainDecibels:
        // Written as a negated comparison so that a stored NaN takes this way out as well.
        if (!(stored > 0)) return std::numeric_limits<double>::quiet_NaN();
        // The natural logarithm over ln 10 is the base 10 one, so a gain of 1000 gives 20 * 3 = 60
        // dB.
        return 20 * std::log(stored) / std::numbers::ln10;
    default:
        return stored;
    }
}

bool StoreShownNumber(ComponentRecord& record, Quantity quantity, double shown) {
    // Turns away the NaN that ShownNumber gives for a gain without decibels, before any conversion
    // or setter sees it.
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
        // The inverse of the decibel formula in ShownNumber: 60 dB gives exp(60 * 2.302585 / 20) =
        // exp(6.907755), about 1000, and 0 dB gives 1.
        stored = std::exp(shown * std::numbers::ln10 / 20);
        break;
    default:
        break;
    }
    return SetStoredNumber(record, quantity, stored);
}

// A quantity that is no node gives 0, which the caller cannot tell from node 0.
std::int16_t NodeOf(const ComponentRecord& record, Quantity quantity) {
    switch (quantity) {
    case Q::FromNode:
        return record.fromNode();
    case Q::ToNode:
        return record.toNode();
    case Q::ControlPlusNode:
        return record.controlPlusNode();
    case Q::ControlMinusNode:
        return record.controlMinusNode();
    case Q::BaseNode:
        return record.baseNode();
    case Q::EmitterNode:
        return record.emitterNode();
    case Q::CollectorNode:
        return record.collectorNode();
    case Q::NonInvertingNode:
        return record.nonInvertingNode();
    case Q::InvertingNode:
        return record.invertingNode();
    case Q::OpampOutputNode:
        return record.opampOutputNode();
    case Q::GateNode:
        return record.gateNode();
    case Q::DrainNode:
        return record.drainNode();
    case Q::SourceNode:
        return record.sourceNode();
    case Q::PrimaryFromNode:
        return record.primaryFromNode();
    case Q::PrimaryToNode:
        return record.primaryToNode();
    case Q::SecondaryFromNode:
        return record.secondaryFromNode();
    case Q::SecondaryToNode:
        return record.secondaryToNode();
    default:
        return 0;
    }
}

// Each case returns the setter's void call, so none needs a break. A quantity that is no node is
// ignored without a report, unlike in SetStoredNumber.
void SetNode(ComponentRecord& record, Quantity quantity, std::int16_t node) {
    switch (quantity) {
    case Q::FromNode:
        return record.setFromNode(node);
    case Q::ToNode:
        return record.setToNode(node);
    case Q::ControlPlusNode:
        return record.setControlPlusNode(node);
    case Q::ControlMinusNode:
        return record.setControlMinusNode(node);
    case Q::BaseNode:
        return record.setBaseNode(node);
    case Q::EmitterNode:
        return record.setEmitterNode(node);
    case Q::CollectorNode:
        return record.setCollectorNode(node);
    case Q::NonInvertingNode:
        return record.setNonInvertingNode(node);
    case Q::InvertingNode:
        return record.setInvertingNode(node);
    case Q::OpampOutputNode:
        return record.setOpampOutputNode(node);
    case Q::GateNode:
        return record.setGateNode(node);
    case Q::DrainNode:
        return record.setDrainNode(node);
    case Q::SourceNode:
        return record.setSourceNode(node);
    case Q::PrimaryFromNode:
        return record.setPrimaryFromNode(node);
    case Q::PrimaryToNode:
        return record.setPrimaryToNode(node);
    case Q::SecondaryFromNode:
        return record.setSecondaryFromNode(node);
    case Q::SecondaryToNode:
        return record.setSecondaryToNode(node);
    default:
        return;
    }
}

double ValueTextNumber(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // A blank text counts as 0, so clearing a value field stores 0, and it is the field's need
    // that then refuses it.
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return ParseEngValue(text);
}

std::string FieldValueText(const std::string& held, double value, int width) {
    // Zero is shown as an empty field; ValueTextNumber turns that back into 0 on the way in.
    if (value == 0) return std::string();
    const std::string typed = TrimmedText(held);
    // The held text is what the variable kept from the last use of this form, perhaps for another
    // component. It is kept only if it still reads as this record's value.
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
            // The variable's old text is an input here, so it must not be cleared before the call.
            // The picture has one character per column, so "******" allows a text of 6.
            variables.text[id] =
                FieldValueText(variables.text[id], ShownNumber(record, field.quantity),
                               static_cast<int>(PictureOf(field).size()));
            break;
        case FieldKind::Node:
            variables.node[id] = NodeOf(record, field.quantity);
            break;
        case FieldKind::Real:
            // An open-loop gain of 0 arrives here as NaN and not as a number.
            variables.real[id] = ShownNumber(record, field.quantity);
            break;
        }
    }
}

// Goes on after a misfit, so the other fields are still stored and the record matches the form
// except where a value did not fit.
int StoreFormVariables(const FormLayout& form, const FormTableVariables& variables,
                       Circuit& circuit, int index) {
    ComponentRecord& record = circuit.entry(index);
    int misfit = 0;
    // Keeps only the first misfit. Field ids start at 1, which leaves 0 free to mean that there
    // was none.
    const auto fits = [&misfit](bool fit, int id) {
        if (!fit && misfit == 0) misfit = id;
    };
    for (const FieldLayout& field : form.fields) {
        const auto id = static_cast<std::size_t>(field.id);
        switch (field.kind) {
        case FieldKind::Name:
            // Goes through the circuit and not the record, because the name is kept in both
            // places. It is cut to the length they hold.
            circuit.setName(index, std::string_view(variables.text[id]).substr(0, kNameLength));
            break;
        case FieldKind::Device:
            // The limit of 8 matches the eight characters of the Device picture.
            record.setDevice(std::string_view(variables.text[id]).substr(0, 8));
            break;
        case FieldKind::ValueText:
        case FieldKind::PlainText:
            fits(StoreShownNumber(record, field.quantity, ValueTextNumber(variables.text[id])),
                 field.id);
            break;
        case FieldKind::Node:
            // No misfit is possible from here: SetNode reports nothing, and the form bound the
            // variable to the range 0 to kMaxNodes.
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

// True for the kinds that hold a number as typed text. Name and Device are text too but are left
// out, as their text is not to be read as a number.
bool IsText(const FieldLayout& field) {
    return field.kind == FieldKind::ValueText || field.kind == FieldKind::PlainText;
}

// Tests the number as stored, not as shown: a gain entered as 0 dB is stored as the ratio 1 and so
// meets NotZero. NotZero also lets negative numbers through.
bool Satisfies(const FieldLayout& field, const ComponentRecord& record) {
    switch (field.need) {
    case Need::Nothing:
        return true;
    case Need::Text:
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
    // The file's text is the reason only while the field is still as the file left it: empty for a
    // value text, 0 for a number field. Once the user has typed something there, the ordinary
    // reasons below apply.
    const bool leftByFile =
        !unread.empty() &&
        (IsText(field) ? text.empty() : StoredNumber(record, field.quantity) == 0);
    if (leftByFile) return name + ": " + std::string(unread) + " is not a value";
    // An empty value text and a typed 0 both store 0 but get different words: for hie, "hie is
    // empty" against "hie must be above 0".
    if (field.need == Need::Text || (IsText(field) && text.empty())) return name + " is empty";
    return name + (field.need == Need::AboveZero ? " must be above 0" : " must not be 0");
}

} // namespace

std::optional<FormRefusal> CheckComponentForm(const FormLayout& form,
                                              const FormTableVariables& variables,
                                              const ComponentRecord& record,
                                              const UnreadTexts& unread) {
    for (const FieldLayout& field : form.fields) {
        const auto id = static_cast<std::size_t>(field.id);
        const std::string_view label = FieldLabel(record.kind(), field);
        const std::string text = IsText(field) ? TrimmedText(variables.text[id]) : std::string();
        // Comes before the need, so that a text such as "4k7m" is reported as unreadable and not
        // by the number stored for it. An empty text passes on to the need below.
        if (IsText(field) && !text.empty() && !ReadEngValue(text))
            return FormRefusal{field.id, std::string(label) + ": " + text + " is not a value"};
        if (!Satisfies(field, record))
            return FormRefusal{field.id, NeedRefusal(field, record, label, text, unread[id])};
    }
    return std::nullopt;
}

FormRefusal OutOfRangeRefusal(const FormLayout& form, const FormTableVariables& variables,
                              ComponentKind kind, int field) {
    // Relies on ids being list positions counted from 1. A field of 0, meaning no misfit, must not
    // be passed: it wraps to a huge index and at() throws.
    const FieldLayout& layout = form.fields.at(static_cast<std::size_t>(field - 1));
    const auto id = static_cast<std::size_t>(field);
    const std::string text =
        IsText(layout) ? TrimmedText(variables.text[id]) : RealFieldText(variables.real[id], 15);
    const std::string label(FieldLabel(kind, layout));
    // A number field left empty holds no number (a gain with no decibels).
    if (text.empty()) return {field, label + " is empty"};
    return {field, label + ": " + text + " is out of range"};
}

bool ComponentCheck(const ComponentRecord& record) {
    // Has to come before ComponentForm, which falls back to the passive form for such a kind and
    // would hold the record to a resistor's needs.
    if (FindComponentKind(record.kind()) == nullptr) return true;
    const FormLayout& form = ComponentForm(record.kind());
    // There are no typed texts here, so only the needs are tested, with the same Satisfies as
    // after F10.
    for (const FieldLayout& field : form.fields)
        if (!Satisfies(field, record)) return false;
    return true;
}

} // namespace nodlux
