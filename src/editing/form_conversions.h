#pragma once
// Between a component record and the variables of its entry form: the units
// the forms show (mA, Hz, dB) against those the record keeps (A, rad/s, a
// ratio), value texts in engineering notation, and each form's check.
#include "editing/form_layouts.h"
#include "model/circuit.h"
#include "session/form_variables.h"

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

// Fills the form's variables from the record.
void LoadFormVariables(const FormLayout& form, const ComponentRecord& record,
                       FormTableVariables& variables);
// Copies the variables into entry index of the circuit: value texts through
// ParseEngValue, the name into Name and ComponentNames. Returns false when a
// value did not fit its record field (that field keeps its old value).
bool StoreFormVariables(const FormLayout& form, const FormTableVariables& variables,
                        Circuit& circuit, int index);

// The check after F10 that decides whether the form is shown again.
bool ComponentCheck(const ComponentRecord& record);

} // namespace nodlux
