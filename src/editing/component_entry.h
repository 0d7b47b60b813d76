#pragma once
// Turning keyboard choices into component records: New Circuit, the entry
// loop shared with Modify's Add, the component menu, the model-file offer
// before an active device's form, the pick list of existing components, and
// the prompts for the description and the output node.
namespace nodlux {

class Program;

void NewCircuit(Program& p);
// File, New.
void NewCircuitCommand(Program& p);
// Adds components from slot CurrentIndex on, until Esc in the component menu
// or until slot 500 is used.
void EnterComponents(Program& p);
// The component menu for slot CurrentIndex: sets its Kind, or EntryFinished
// after Esc (then also asks for the output node).
void SelectComponentKind(Program& p);
// The entry form for the Kind of slot CurrentIndex, after the model-file offer
// for a transistor, opamp or FET.
void EditComponent(Program& p);
void OfferModelFile(Program& p);
// Fills slot CurrentIndex from a model file the user picks; LastAnswer tells
// whether one was read.
void LoadModelFile(Program& p);
// Sets PickedIndex (0 after Esc) and PickedDeleted.
void PickComponent(Program& p);
void AskDescription(Program& p);
void AskOutputNode(Program& p);

} // namespace nodlux
