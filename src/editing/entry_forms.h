#pragma once
// The component entry forms. Each runs for entry CurrentIndex of the circuit:
// F10 stores the form into the record once its check holds (the form is shown
// again until it does); Esc gives a new entry back (Kind 8, CurrentIndex one
// lower) or, in Change mode, puts the component back as it was.
#include "model/component_record.h"

namespace nodlux {

class Program;

// Defines the eight form tables at start-up.
void DefineEntryForms(Program& program);

// A form for a new entry (New Circuit, Add, Replace) or for Change, where
// the node fields cannot be reached.
enum class EntryMode { New, Change };

// The form for the kind of entry CurrentIndex; it starts at its circuit
// reference when a model file was just loaded into the entry. Esc in Change
// mode puts back the record given (taken before any model file was loaded).
void RunComponentForm(Program& program, const ComponentRecord& before, EntryMode mode,
                      bool modelLoaded);

} // namespace nodlux
