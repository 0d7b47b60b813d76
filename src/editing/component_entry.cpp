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
    PopUpMenuRecord m;
    m.titles = {"Select", "Component"};
    for (const ComponentKindEntry& kind : ComponentKindEntries())
        m.items.emplace_back(kind.menuItem);
    m.columns = 1;
    m.hotKeyMode = kHotKeysChoose;
    m.centred = true;
    m.topRow = 7;
    m.frameStyle = 5;
    m.innerMargin = 5;
    m.escapeAllowed = true;
    if (colourDisplay) {
        m.highlightFg = kWhite;
        m.highlightBg = kBlue;
        m.itemFg = kLightGrey;
        m.itemBg = kRed;
        m.frameFg = kCyan;
    } else {
        m.highlightFg = kWhite;
        m.highlightBg = kBlack;
        m.itemFg = kWhite;
        m.itemBg = kLightGrey;
        m.frameFg = kWhite;
    }
    return m;
}

} // namespace

LatestAnswer NewCircuit(Program& p) {
    SetTitle(p, "New Circuit ");
    ResetCircuit(p);
    AskDescription(p);
    p.editing.currentIndex = 1;
    ClearStatusLine(p);
    bool tolerance = true;
    p.toolkit.AskYesNo(1, 25, "Tolerance Entries (y)/n ", 0, tolerance);
    ClearStatusLine(p);
    StatusHint(p, "Esc to Quit");
    p.circuit.settings.toleranceEntries = tolerance;
    return EnterComponents(p);
}

LatestAnswer NewCircuitCommand(Program& p) {
    return NewCircuit(p);
}

LatestAnswer EnterComponents(Program& p) {
    EditingState& e = p.editing;
    DrawWorkArea(p);
    ClearOutputWindow(p);
    LatestAnswer latest;
    while (e.currentIndex <= kMaxComponents &&
           p.circuit.entry(e.currentIndex).kind() == ComponentKind::EmptySlot) {
        if (!SelectComponentKind(p)) break;
        p.flags.circuitChanged = true;
        if (const LatestAnswer answer = EditComponent(p, EntryMode::New)) latest = answer;
        ++e.currentIndex;
        if (e.currentIndex > kMaxComponents) {
            StatusMessage(p, "No Room ");
            if (p.beep()) p.toolkit.bell();
            p.toolkit.delay(2000);
        }
    }
    return latest;
}

std::optional<ComponentKind> SelectComponentKind(Program& p) {
    Toolkit& tk = p.toolkit;
    const int col = tk.CursorColumn(), row = tk.CursorRow();
    StatusHint(p, "Esc To Cancel");
    DrawWorkArea(p);
    int pick = 1;
    bool escaped = false;
    PopUpMenu(tk, ComponentMenu(tk.IsColourDisplay()), true, pick, escaped);
    ClearStatusLine(p);
    DrawWorkArea(p);
    tk.MoveCursor(col, row);
    if (escaped) {
        AskOutputNode(p);
        DrawWorkArea(p);
        ClearOutputWindow(p);
        return std::nullopt;
    }
    const int index = p.editing.currentIndex;
    const ComponentKindEntry& picked = ComponentKindEntries()[static_cast<std::size_t>(pick - 1)];
    const ComponentKind kind = picked.kind;
    // The numbers a form left with Esc kept in the slot are offered again to
    // a kind of the same form; to any other they mean nothing (a capacitor
    // would read a transistor's hie as its nodes), so it starts blank.
    const ComponentKind held = p.editing.givenBackKind;
    p.editing.givenBackKind = ComponentKind::EmptySlot;
    if (held == ComponentKind::EmptySlot ||
        ComponentForm(held).table != ComponentForm(kind).table) {
        p.circuit.entry(index) = ComponentRecord::blank();
        p.circuit.setName(index, "");
    }
    ComponentRecord& r = p.circuit.entry(index);
    r.setKind(kind);
    if (picked.startValues) picked.startValues(r);
    return kind;
}

LatestAnswer EditComponent(Program& p, EntryMode mode) {
    const ComponentRecord before = p.circuit.entry(p.editing.currentIndex);
    LatestAnswer modelLoaded;
    if (IsActiveDevice(before.kind())) modelLoaded = OfferModelFile(p);
    RunComponentForm(p, before, mode, modelLoaded.value_or(false));
    if (p.circuit.componentCount < p.editing.currentIndex)
        p.circuit.componentCount = static_cast<std::int16_t>(p.editing.currentIndex);
    return modelLoaded;
}

bool OfferModelFile(Program& p) {
    ClearStatusLine(p);
    p.toolkit.AskYesNo(1, 25, "Do You Wish To a Load Model File", 0, p.editing.loadModelAnswer);
    ClearStatusLine(p);
    return p.editing.loadModelAnswer && LoadModelFile(p);
}

bool LoadModelFile(Program& p) {
    Toolkit& tk = p.toolkit;
    const int col = tk.CursorColumn(), row = tk.CursorRow();
    bool read = false;
    ComponentRecord& record = p.circuit.entry(p.editing.currentIndex);
    SetTitle(p, "Load a Model File");
    const auto [status, name] = PickFile(tk, EntryOfKind(record.kind()).modelFiles,
                                         DirectoryOfPathText(p), PickerOptions(p));
    if (status == PickFileStatus::Chosen) {
        const std::string failure = ApplyModelFile(name, record);
        if (failure.empty())
            read = true;
        else
            TimedMessage(p, failure);
    }
    SetTitle(p, kProgramTitle);
    DrawWorkArea(p);
    tk.MoveCursor(col, row);
    return read;
}

std::optional<int> PickComponent(Program& p) {
    StatusHint(p, "Esc To Cancel");
    const Circuit& c = p.circuit;
    const int count = c.componentCount;
    const PickListResult result =
        PickFromList(p.toolkit, std::span<const std::string>(c.names.data() + 1, kMaxComponents),
                     static_cast<int>(kNameLength), count);
    DrawWorkArea(p);
    ClearOutputWindow(p);
    if (result.key == keys::kEsc || result.entry == 0) return std::nullopt;
    return result.entry;
}

void AskDescription(Program& p) {
    p.toolkit.AskText(1, 25, static_cast<int>(kDescriptionLength), "Enter Circuit Description: ", 0,
                      p.circuit.description);
    ClearStatusLine(p);
    p.flags.circuitChanged = true;
}

void AskOutputNode(Program& p) {
    Circuit& c = p.circuit;
    if (c.nodeCount <= 0) return;
    // The highest node is proposed. Esc keeps the output node the circuit
    // has; a circuit without one yet (just entered) takes the proposal.
    const std::int16_t before = c.outputNode;
    int node = c.nodeCount;
    if (p.toolkit.AskInteger(1, 25, 3, "Output node No? ", 0, node, 1, c.nodeCount))
        c.outputNode = static_cast<std::int16_t>(node);
    else if (before < 1 || before > c.nodeCount)
        c.outputNode = c.nodeCount;
    if (c.outputNode != before) p.flags.circuitChanged = true;
}

} // namespace nodlux
