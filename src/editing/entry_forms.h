#pragma once
// The component entry forms. Each runs for entry CurrentIndex of the circuit:
// F10 stores the form into the record once its check holds (the form is shown
// again until it does); Esc gives a new entry back (Kind 8, CurrentIndex one
// lower) or, in Change mode, puts the component back as it was.
#include "model/component_record.h"

namespace nodlux {

class Program;

// Defines the eight form tables at start-up.
void DefineEntryForms(Program& p);

// The form for the kind of entry CurrentIndex; an active device form starts
// at its circuit reference when LastAnswer says a model file was just loaded.
// Esc in Change mode puts back the record given (taken before any model file
// was loaded into the entry).
void RunComponentForm(Program& p, const ComponentRecord& before);

} // namespace nodlux
