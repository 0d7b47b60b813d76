#pragma once
// Between a component record and the variables of its entry form: the units
// the forms show (mA, Hz, dB) against those the record keeps (A, rad/s, a
// ratio), value texts in engineering notation, and each form's check.
#include "editing/form_layouts.h"
#include "model/circuit.h"
#include "session/form_variables.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nodlux {

// The number a form shows for a record quantity. An open-loop gain of zero or
// below has no decibels: it is NaN, which a form shows as no number.
double ShownNumber(const ComponentRecord& record, Quantity quantity);
// Stores a number as the form shows it; false, leaving the record as it was,
// when it is not finite or its stored form does not fit a Real6.
bool StoreShownNumber(ComponentRecord& record, Quantity quantity, double shown);

std::int16_t NodeOf(const ComponentRecord& record, Quantity quantity);
void SetNode(ComponentRecord& record, Quantity quantity, std::int16_t node);

// The value a value text holds, read without its surrounding blanks (a form
// field may hold "4K7 ").
double ValueTextNumber(std::string_view text);

// The text a value field shows for a value: the text it holds, as typed,
// where that still reads as the value and fits ("1K" stays "1K"); else the
// shortest engineering text that fits ("1u", "250M").
std::string FieldValueText(const std::string& held, double value, int width);

// Fills the form's variables from the record.
void LoadFormVariables(const FormLayout& form, const ComponentRecord& record,
                       FormTableVariables& variables);
// Copies the variables into entry index of the circuit: value texts through
// ParseEngValue, the name into Name and ComponentNames. Returns the first
// field whose value did not fit its record field (that field keeps its old
// value), 0 when all did.
int StoreFormVariables(const FormLayout& form, const FormTableVariables& variables,
                       Circuit& circuit, int index);

// Why a form is shown again: the field the cursor goes back to and the
// message that names it ("Resistance: 4k7m is not a value").
struct FormRefusal {
    int field = 0;
    std::string message;
    bool operator==(const FormRefusal&) const = default;
};

// Texts that a model file gave for fields and that did not read as numbers,
// by field id (empty where there is none); the field's value stands as 0.
using UnreadTexts = std::array<std::string, FormTableVariables::kSlots>;

// The check after F10 on the record just stored from the variables: the
// first field, in the form's order, that fails what its layout needs, or
// whose text reads as no number. Empty when the record may be kept.
[[nodiscard]] std::optional<FormRefusal> CheckComponentForm(const FormLayout& form,
                                                            const FormTableVariables& variables,
                                                            const ComponentRecord& record,
                                                            const UnreadTexts& unread = {});
// The refusal when field did not fit its record field.
FormRefusal OutOfRangeRefusal(const FormLayout& form, const FormTableVariables& variables,
                              ComponentKind kind, int field);

// The same check on a record alone: whether it may be kept.
bool ComponentCheck(const ComponentRecord& record);

} // namespace nodlux
