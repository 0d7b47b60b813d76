#include "editing/modifications.h"

#include "editing/component_entry.h"
#include "session/program.h"
#include "session/screen.h"

#include <string>

namespace nodlux {

using namespace colour;

namespace {

constexpr int kNoticeMs = 1500;

void Notice(Program& p, const std::string& text) {
    p.toolkit.PutTextCentred(25, kWhite, p.screen.statusColour, text);
}

void BellIfBeep(Program& p) {
    if (p.beep()) p.toolkit.bell();
}

// Picks a component for Change, Delete or Replace and makes it the current
// entry; 0 after Esc.
int PickForModification(Program& p) {
    const int index = PickComponent(p).value_or(0);
    p.editing.currentIndex = index;
    return index;
}

} // namespace

LatestAnswer ModifyCommand(Program& p, ModifyItem item) {
    switch (item) {
    case ModifyItem::Add:
        return AddComponents(p);
    case ModifyItem::Change:
        return ChangeComponent(p);
    case ModifyItem::Delete:
        DeleteComponent(p);
        break;
    case ModifyItem::Name:
        AskDescription(p);
        break;
    case ModifyItem::Output:
        AskOutputNode(p);
        break;
    case ModifyItem::Replace:
        return ReplaceComponent(p);
    default:
        break;
    }
    return std::nullopt;
}

LatestAnswer AddComponents(Program& p) {
    SetTitle(p, "Add Modification");
    p.editing.currentIndex = p.circuit.componentCount + 1;
    if (p.editing.currentIndex > kMaxComponents) {
        StatusMessage(p, "No Room ");
        return std::nullopt;
    }
    return EnterComponents(p);
}

LatestAnswer ChangeComponent(Program& p) {
    SetTitle(p, "Change Modification");
    const int index = PickForModification(p);
    if (index == 0) return std::nullopt;
    if (p.circuit.entry(index).deleted() != 0) {
        BellIfBeep(p);
        StatusMessage(p, "Cannot change a Deleted component....Use Replace Command");
        p.toolkit.delay(kNoticeMs);
        return std::nullopt;
    }
    DrawWorkArea(p);
    ClearOutputWindow(p);
    const LatestAnswer answer = EditComponent(p, EntryMode::Change);
    p.flags.circuitChanged = true;
    return answer;
}

void DeleteComponent(Program& p) {
    SetTitle(p, "Delete Modification");
    const int index = PickForModification(p);
    if (index == 0 || p.circuit.entry(index).deleted() != 0) return;
    p.circuit.markDeleted(index);
    BellIfBeep(p);
    Notice(p, "Component " + std::to_string(index) + " has been deleted");
    RecountNodes(p);
    p.toolkit.delay(kNoticeMs);
    p.flags.circuitChanged = p.circuit.nodeCount != 0;
}

void RecountNodes(Program& p) {
    p.circuit.recountNodes();
}

LatestAnswer ReplaceComponent(Program& p) {
    SetTitle(p, "Replace Modifications");
    const int index = PickForModification(p);
    if (index == 0) return std::nullopt;
    if (p.circuit.entry(index).deleted() == 0) {
        Notice(p,
               "Component " + std::to_string(index) + " Still exists, use Change or Delete first");
        BellIfBeep(p);
        p.toolkit.delay(kNoticeMs);
        return std::nullopt;
    }
    p.circuit.entry(index) = ComponentRecord::blank();
    p.circuit.setName(index, "");
    if (!SelectComponentKind(p)) {
        p.circuit.markDeleted(index);
        return std::nullopt;
    }
    p.flags.circuitChanged = true;
    // The form behaves as for a new component.
    const LatestAnswer answer = EditComponent(p, EntryMode::New);
    // Esc in the form gave the slot back.
    if (p.circuit.entry(index).kind() == ComponentKind::EmptySlot) p.circuit.markDeleted(index);
    return answer;
}

} // namespace nodlux
