/*
 * Takes the user from a keyboard choice to a filled slot in the circuit. EnterComponents
 * alternates SelectComponentKind, which prepares the slot and sets its kind, with EditComponent,
 * which offers a model file to active devices and then runs the entry form. The steps share the
 * slot number in program.editing.currentIndex, so it has to be right before any of them is called.
 * The form lowers that number when a new entry is abandoned, and both the loop and the component
 * count depend on this.
 */
#include "editing/component_entry.h"

#include "editing/component_kinds.h"
#include "editing/entry_forms.h"
#include "editing/form_layouts.h"
#include "model/model_file.h"
#include "session/program.h"
#include "session/screen.h"
#include "ui/file_picker.h"
#include "ui/keys.h"
#include "ui/pick_list.h"
#include "ui/popup_menu.h"

#include <span>

namespace nodlux {

using namespace colour;

namespace {

PopUpMenuRecord ComponentMenu(bool colourDisplay) {
    PopUpMenuRecord menu;
    menu.titles = {"Select", "Component"};
    // The items follow the order of ComponentKindEntries, because SelectComponentKind uses the
    // number picked as an index into the same table: pick 1 is entry 0.
    for (const ComponentKindEntry& kind : ComponentKindEntries())
        menu.items.emplace_back(kind.menuItem);
    menu.columns = 1;
    menu.hotKeyMode = kHotKeysChoose;
    menu.centred = true;
    menu.topRow = 7;
    menu.frameStyle = FrameStyle::Heavy;
    menu.innerMargin = 5;
    menu.escapeAllowed = true;
    if (colourDisplay) {
        menu.highlightFg = kWhite;
        menu.highlightBg = kBlue;
        menu.itemFg = kLightGrey;
        menu.itemBg = kRed;
        menu.frameFg = kCyan;
    } else {
        menu.highlightFg = kWhite;
        menu.highlightBg = kBlack;
        menu.itemFg = kWhite;
        menu.itemBg = kLightGrey;
        menu.frameFg = kWhite;
    }
    return menu;
}

} // namespace

LatestAnswer NewCircuit(Program& program) {
    SetTitle(program, "New Circuit ");
    ResetCircuit(program);
    AskDescription(program);
    // Components are numbered from 1, so entry starts there; EnterComponents takes the slot number
    // as it finds it.
    program.editing.currentIndex = 1;
    ClearStatusLine(program);
    // The proposal is yes for each new circuit, whatever the previous circuit used.
    bool tolerance = true;
    program.toolkit.AskYesNo(1, 25, "Tolerance Entries (y)/n ", FrameStyle::None, tolerance);
    ClearStatusLine(program);
    StatusHint(program, "Esc to Quit");
    program.circuit.settings.toleranceEntries = tolerance;
    return EnterComponents(program);
}

LatestAnswer NewCircuitCommand(Program& program) {
    return NewCircuit(program);
}

LatestAnswer EnterComponents(Program& program) {
    EditingState& editing = program.editing;
    DrawWorkArea(program);
    ClearOutputWindow(program);
    LatestAnswer latest;
    // The bound is tested first, so that entry() is not asked for a slot past the last one. A slot
    // already in use also ends the loop, which keeps entry from overwriting an existing component.
    while (editing.currentIndex <= kMaxComponents &&
           program.circuit.entry(editing.currentIndex).kind() == ComponentKind::EmptySlot) {
        if (!SelectComponentKind(program)) break;
        program.flags.circuitChanged = true;
        // Only a component that had a model-file offer replaces the latest answer; one without an
        // offer leaves the earlier answer standing.
        if (const LatestAnswer answer = EditComponent(program, EntryMode::New)) latest = answer;
        // After Esc in the form this returns to the same slot: abandoning slot 5 lowers the index
        // to 4, and the increment makes it 5 again, now empty, so the menu comes back for it.
        ++editing.currentIndex;
        if (editing.currentIndex > kMaxComponents) {
            StatusMessage(program, "No Room ");
            if (program.beep()) program.toolkit.bell();
            program.toolkit.delay(2000);
        }
    }
    return latest;
}

std::optional<ComponentKind> SelectComponentKind(Program& program) {
    Toolkit& toolkit = program.toolkit;
    const int col = toolkit.CursorColumn(), row = toolkit.CursorRow();
    StatusHint(program, "Esc To Cancel");
    DrawWorkArea(program);
    int pick = 1;
    bool escaped = false;
    PopUpMenu(toolkit, ComponentMenu(toolkit.IsColourDisplay()), true, pick, escaped);
    ClearStatusLine(program);
    DrawWorkArea(program);
    toolkit.MoveCursor(col, row);
    // Esc here means that the user has finished adding components, so the output node is asked for
    // now that the nodes are known. The slot is left as it was.
    if (escaped) {
        AskOutputNode(program);
        DrawWorkArea(program);
        ClearOutputWindow(program);
        return std::nullopt;
    }
    const int index = program.editing.currentIndex;
    const ComponentKindEntry& picked = ComponentKindEntries()[static_cast<std::size_t>(pick - 1)];
    const ComponentKind kind = picked.kind;
    // The numbers a form left with Esc kept in the slot are offered again to
    // a kind of the same form; to any other they mean nothing (a capacitor
    // would read a transistor's hie as its nodes), so it starts blank.
    const ComponentKind held = program.editing.givenBackKind;
    // The remembered kind is used up by this pick, so that it cannot keep stale numbers alive in a
    // later slot.
    program.editing.givenBackKind = ComponentKind::EmptySlot;
    if (held == ComponentKind::EmptySlot ||
        ComponentForm(held).table != ComponentForm(kind).table) {
        program.circuit.entry(index) = ComponentRecord::blank();
        program.circuit.setName(index, "");
    }
    ComponentRecord& record = program.circuit.entry(index);
    record.setKind(kind);
    // Start values are applied after the kind is set, and also over numbers that were kept from an
    // abandoned form.
    if (picked.startValues) picked.startValues(record);
    return kind;
}

LatestAnswer EditComponent(Program& program, EntryMode mode) {
    // The copy has to be taken before the model-file offer, since loading writes into the slot;
    // Esc in Change mode then undoes the loaded values as well as the typed ones.
    const ComponentRecord before = program.circuit.entry(program.editing.currentIndex);
    LatestAnswer modelLoaded;
    if (IsActiveDevice(before.kind())) modelLoaded = OfferModelFile(program);
    RunComponentForm(program, before, mode, modelLoaded.value_or(false));
    // The count only grows, and only for an entry that was kept. With 4 components and slot 5
    // abandoned, the index is back at 4 and the count stays 4; after F10 the index is still 5 and
    // the count becomes 5.
    if (program.circuit.componentCount < program.editing.currentIndex)
        program.circuit.componentCount = static_cast<std::int16_t>(program.editing.currentIndex);
    return modelLoaded;
}

bool OfferModelFile(Program& program) {
    ClearStatusLine(program);
    program.toolkit.AskYesNo(1, 25, "Do You Wish To a Load Model File", FrameStyle::None,
                             program.editing.loadModelAnswer);
    ClearStatusLine(program);
    // False covers both a refusal and a yes after which no file was read, so the form treats the
    // two alike.
    return program.editing.loadModelAnswer && LoadModelFile(program);
}

bool LoadModelFile(Program& program) {
    Toolkit& toolkit = program.toolkit;
    const int col = toolkit.CursorColumn(), row = toolkit.CursorRow();
    bool read = false;
    ComponentRecord& record = program.circuit.entry(program.editing.currentIndex);
    SetTitle(program, "Load a Model File");
    const auto [status, name] = PickFile(toolkit, EntryOfKind(record.kind()).modelFiles,
                                         DirectoryOfPathText(program), PickerOptions(program));
    if (status == PickFileStatus::Chosen) {
        // Lines left from an earlier load are dropped before ApplyModelFile collects new ones.
        // RunComponentForm later uses them to word its refusals.
        program.editing.unreadModelLines.clear();
        const std::string failure = ApplyModelFile(name, record, &program.editing.unreadModelLines);
        if (failure.empty())
            read = true;
        else
            TimedMessage(program, failure);
    }
    SetTitle(program, kProgramTitle);
    DrawWorkArea(program);
    toolkit.MoveCursor(col, row);
    return read;
}

std::optional<int> PickComponent(Program& program) {
    StatusHint(program, "Esc To Cancel");
    const Circuit& circuit = program.circuit;
    const int count = circuit.componentCount;
    // The list starts at names[1], as slot 0 is not a component; the entry number that comes back
    // is therefore the slot number itself.
    const PickListResult result = PickFromList(
        program.toolkit, std::span<const std::string>(circuit.names.data() + 1, kMaxComponents),
        static_cast<int>(kNameLength), count);
    DrawWorkArea(program);
    ClearOutputWindow(program);
    if (result.key == keys::kEsc || result.entry == 0) return std::nullopt;
    return result.entry;
}

void AskDescription(Program& program) {
    program.toolkit.AskText(1, 25, static_cast<int>(kDescriptionLength),
                            "Enter Circuit Description: ", FrameStyle::None,
                            program.circuit.description);
    ClearStatusLine(program);
    program.flags.circuitChanged = true;
}

void AskOutputNode(Program& program) {
    Circuit& circuit = program.circuit;
    if (circuit.nodeCount <= 0) return;
    // The highest node is proposed. Esc keeps the output node the circuit
    // has; a circuit without one yet (just entered) takes the proposal.
    const std::int16_t before = circuit.outputNode;
    int node = circuit.nodeCount;
    // With 7 nodes, Esc keeps an output node of 3, while one of 0 or 9 lies outside 1 to 7 and
    // becomes 7.
    if (program.toolkit.AskInteger(1, 25, 3, "Output node No? ", FrameStyle::None, node, 1,
                                   circuit.nodeCount))
        circuit.outputNode = static_cast<std::int16_t>(node);
    else if (before < 1 || before > circuit.nodeCount)
        circuit.outputNode = circuit.nodeCount;
    // Comparing with the old node keeps a mere confirmation from marking the circuit as changed.
    if (circuit.outputNode != before) program.flags.circuitChanged = true;
}

} // namespace nodlux
