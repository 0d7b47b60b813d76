/*
 * Carries out the Modify menu's choices on the circuit held in the program. Change, Delete and
 * Replace first let the user pick a component, and Add aims at the slot after the last one. The
 * chosen number goes into editing.currentIndex before a form opens, because the form calls take no
 * index themselves. Deletion is a mark on the entry: Change refuses marked entries and Replace
 * takes nothing else.
 */
#include "editing/modifications.h"

#include "editing/component_entry.h"
#include "session/program.h"
#include "session/screen.h"

#include <string>

namespace nodlux {

using namespace colour;

namespace {

constexpr int kNoticeMs = 1500;

void Notice(Program& program, const std::string& text) {
    program.toolkit.PutTextCentred(25, kWhite, program.screen.statusColour, text);
}

void BellIfBeep(Program& program) {
    if (program.beep()) program.toolkit.bell();
}

// Picks a component for Change, Delete or Replace and makes it the current
// entry; 0 after Esc.
int PickForModification(Program& program) {
    // Components count from 1, so 0 is free to stand for a cancelled pick. It is stored in
    // currentIndex as well, so callers must test the result before they use the entry.
    const int index = PickComponent(program).value_or(0);
    program.editing.currentIndex = index;
    return index;
}

} // namespace

LatestAnswer ModifyCommand(Program& program, ModifyItem item) {
    switch (item) {
    case ModifyItem::Add:
        return AddComponents(program);
    case ModifyItem::Change:
        return ChangeComponent(program);
    case ModifyItem::Delete:
        DeleteComponent(program);
        break;
    case ModifyItem::Name:
        AskDescription(program);
        break;
    case ModifyItem::Output:
        AskOutputNode(program);
        break;
    case ModifyItem::Replace:
        return ReplaceComponent(program);
    default:
        break;
    }
    return std::nullopt;
}

LatestAnswer AddComponents(Program& program) {
    SetTitle(program, "Add Modification");
    // The new number is one past componentCount: with 12 components the entry is made at 13. The
    // limit is tested before the form opens, so kMaxComponents itself can still be filled.
    program.editing.currentIndex = program.circuit.componentCount + 1;
    if (program.editing.currentIndex > kMaxComponents) {
        StatusMessage(program, "No Room ");
        return std::nullopt;
    }
    return EnterComponents(program);
}

LatestAnswer ChangeComponent(Program& program) {
    SetTitle(program, "Change Modification");
    const int index = PickForModification(program);
    if (index == 0) return std::nullopt;
    if (program.circuit.entry(index).deleted() != 0) {
        BellIfBeep(program);
        StatusMessage(program, "Cannot change a Deleted component....Use Replace Command");
        program.toolkit.delay(kNoticeMs);
        return std::nullopt;
    }
    DrawWorkArea(program);
    ClearOutputWindow(program);
    const LatestAnswer answer = EditComponent(program, EntryMode::Change);
    // Set whatever the form returned, so leaving it without an edit also counts as a change.
    program.flags.circuitChanged = true;
    return answer;
}

void DeleteComponent(Program& program) {
    SetTitle(program, "Delete Modification");
    const int index = PickForModification(program);
    if (index == 0 || program.circuit.entry(index).deleted() != 0) return;
    program.circuit.markDeleted(index);
    BellIfBeep(program);
    Notice(program, "Component " + std::to_string(index) + " has been deleted");
    // The recount must come before the last line of this function, which reads nodeCount: a
    // circuit left without nodes ends with circuitChanged false.
    RecountNodes(program);
    program.toolkit.delay(kNoticeMs);
    program.flags.circuitChanged = program.circuit.nodeCount != 0;
}

void RecountNodes(Program& program) {
    program.circuit.recountNodes();
}

LatestAnswer ReplaceComponent(Program& program) {
    SetTitle(program, "Replace Modifications");
    const int index = PickForModification(program);
    if (index == 0) return std::nullopt;
    if (program.circuit.entry(index).deleted() == 0) {
        Notice(program,
               "Component " + std::to_string(index) + " Still exists, use Change or Delete first");
        BellIfBeep(program);
        program.toolkit.delay(kNoticeMs);
        return std::nullopt;
    }
    // The slot is emptied, name included, before a kind is chosen, which removes the deleted mark.
    // Both ways of giving up below therefore have to call markDeleted again, or the number would
    // stay behind as an empty component.
    program.circuit.entry(index) = ComponentRecord::blank();
    program.circuit.setName(index, "");
    if (!SelectComponentKind(program)) {
        program.circuit.markDeleted(index);
        return std::nullopt;
    }
    program.flags.circuitChanged = true;
    // The form behaves as for a new component.
    const LatestAnswer answer = EditComponent(program, EntryMode::New);
    // Esc in the form gave the slot back.
    if (program.circuit.entry(index).kind() == ComponentKind::EmptySlot)
        program.circuit.markDeleted(index);
    return answer;
}

} // namespace nodlux
