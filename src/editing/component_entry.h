#pragma once
// Turning keyboard choices into component records: New Circuit, the entry
// loop shared with Modify's Add, the component menu, the model-file offer
// before an active device's form, the pick list of existing components, and
// the prompts for the description and the output node.
//
// The commands return the latest answer they were given (see LatestAnswer):
// that of their last model-file offer.
#include "editing/entry_forms.h"
#include "model/component_record.h"
#include "session/screen.h"

#include <optional>

namespace nodlux {

class Program;

LatestAnswer NewCircuit(Program& program);
// File, New.
LatestAnswer NewCircuitCommand(Program& program);
// Adds components from slot CurrentIndex on, until Esc in the component menu
// or until slot 500 is used.
LatestAnswer EnterComponents(Program& program);
// The component menu for slot CurrentIndex: sets its Kind and returns it;
// none after Esc, which ends the entry (the output node is then asked for).
[[nodiscard]] std::optional<ComponentKind> SelectComponentKind(Program& program);
// The entry form for the Kind of slot CurrentIndex, after the model-file offer
// for a transistor, opamp or FET; returns whether that offer read a file (none
// for the other kinds).
LatestAnswer EditComponent(Program& program, EntryMode mode);
// Asks whether to load a model file, proposing the previous answer, and loads
// one on a yes; returns whether a file was read.
bool OfferModelFile(Program& program);
// Fills slot CurrentIndex from a model file the user picks; returns whether
// one was read.
bool LoadModelFile(Program& program);
// The pick list of the circuit's components: the entry picked, none after Esc.
[[nodiscard]] std::optional<int> PickComponent(Program& program);
void AskDescription(Program& program);
void AskOutputNode(Program& program);

} // namespace nodlux
