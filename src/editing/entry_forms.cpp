/*
 * Defines the form tables at start-up and runs the one that fits a component's kind.
 * DefineEntryForms binds each table's fields to variables held by the program, and
 * RunComponentForm later fills those same variables from the record, lets the user edit them and
 * stores them back until the check passes. The definitions must therefore come before the first
 * run, and the variables must stay at their addresses. A form's neighbour links are set again at
 * each run, because new entry and Change share one table.
 */
#include "editing/entry_forms.h"

#include "editing/component_kinds.h"
#include "editing/form_conversions.h"
#include "editing/form_layouts.h"
#include "editing/sweep_form.h"
#include "model/eng_value.h"
#include "model/model_file.h"
#include "session/program.h"
#include "session/screen.h"
#include "ui/forms.h"
#include "ui/keys.h"

#include <algorithm>

namespace nodlux {

using namespace colour;

namespace {

// Fields 1 to n in a cycle: Enter, Tab and Down go on, Shift-Tab and Up back.
void PlaceCycle(FormTables& forms, const FormLayout& form, int last, int referenceColumn) {
    // A field's id is its position in the layout counted from 1, and the rest of the form code
    // relies on that. With last = 4, field 1 has neighbours 4 and 2, and field 4 has neighbours 3
    // and 1.
    for (int id = 1; id <= last; ++id) {
        const FieldLayout& field = form.fields[static_cast<std::size_t>(id - 1)];
        const int previous = id == 1 ? last : id - 1;
        const int next = id == last ? 1 : id + 1;
        // A reference column of 0 means that field 1 stays in the column of its layout.
        const int col = (id == 1 && referenceColumn != 0) ? referenceColumn : field.col;
        forms.Add_Field(id, previous, next, previous, next, col, field.row);
    }
}

// Every field at its place; in Change mode the fields before the nodes again,
// in a cycle of their own, so that no neighbour leads to a node field.
void PlaceFields(FormTables& forms, const FormLayout& form, bool changeMode) {
    PlaceCycle(forms, form, static_cast<int>(form.fields.size()), 0);
    // This second pass replaces links made by the first. If a form has 6 fields and changeModeLast
    // is 3, field 3 led to 4 and now leads to 1, and field 1 goes back to 3 instead of 6; fields 4
    // to 6 are still shown but cannot be reached.
    if (changeMode) PlaceCycle(forms, form, form.changeModeLast, form.changeModeReferenceColumn);
}

// The tables are given pointers into the variables, not values, so filling the variables later is
// enough to change what a form shows. Text, node and real arrays are all indexed by field id, and
// the field's kind decides which of them is used.
void BindFields(FormTables& forms, const FormLayout& form, FormTableVariables& variables) {
    for (const FieldLayout& field : form.fields) {
        const auto id = static_cast<std::size_t>(field.id);
        const std::string_view picture = PictureOf(field);
        forms.SetFieldLabel(field.id, field.label);
        switch (field.kind) {
        case FieldKind::Name:
        case FieldKind::Device:
        case FieldKind::PlainText:
            forms.BindText(field.id, &variables.text[id], picture);
            break;
        case FieldKind::ValueText:
            forms.BindText(field.id, &variables.text[id], picture);
            forms.SetAllowedCharacters(field.id, kEngValueCharacters);
            break;
        case FieldKind::Node:
            // Node numbers are limited here, at input; StoreFormVariables writes them to the
            // record without a range test of its own.
            forms.BindInteger(field.id, &variables.node[id], picture, 0, kMaxNodes);
            break;
        case FieldKind::Real:
            forms.BindReal(field.id, &variables.real[id], picture, field.min, field.max);
            break;
        }
    }
}

void DefineComponentTable(Program& program, const FormLayout& form) {
    FormTables& forms = program.forms;
    // The calls that follow name no table: they work on the active one, so this has to come first.
    forms.Activate_Table(form.table);
    forms.SetEscapeLeaves(true);
    forms.Create_Fields(static_cast<int>(form.fields.size()));
    PlaceFields(forms, form, false);
    BindFields(forms, form, program.formVariables.table(form.table));
}

void DrawFormWindow(Program& program, const FormLayout& form, ComponentKind kind) {
    Toolkit& toolkit = program.toolkit;
    toolkit.OpenWindow(form.x1, form.y1, form.x2, form.y2, kBlack, kLightGrey, FrameStyle::Single);
    toolkit.PutTextBetween(form.x1, form.x2, form.y1, kBlack, kLightGrey, FormTitle(kind));
    toolkit.PutTextBetween(form.x1, form.x2, form.y2, kBlack, kLightGrey, " F10 to Quit ");
    for (const FormLabel& label : form.labels)
        toolkit.PutText(label.col, label.row, kBlack, kLightGrey, label.text);
}

// The field of the form that shows a value a model file gives.
Quantity QuantityOf(ModelValue value) {
    // Some values change units on the way: the model's angular frequencies are matched to the
    // fields that show hertz, and the open-loop gain to the one that shows decibels.
    switch (value) {
    case ModelValue::Hie:
        return Quantity::Hie;
    case ModelValue::Hoe:
        return Quantity::Hoe;
    case ModelValue::Hfe:
        return Quantity::Hfe;
    case ModelValue::Tolerance:
        return Quantity::Tolerance;
    case ModelValue::OmegaT:
        return Quantity::TransitionHertz;
    case ModelValue::Rin:
        return Quantity::Rin;
    case ModelValue::Rout:
        return Quantity::Rout;
    case ModelValue::OpenLoopGain:
        return Quantity::GainDecibels;
    case ModelValue::OmegaGbw:
        return Quantity::GainBandwidthHertz;
    case ModelValue::Gm:
        return Quantity::Gm;
    case ModelValue::Cgs:
        return Quantity::Cgs;
    case ModelValue::Cgd:
        return Quantity::Cgd;
    }
    return Quantity::Name;
}

// The result is indexed by field id. A line whose value has no field on this form is dropped, and
// if two lines concern the same value the later text wins.
UnreadTexts UnreadByField(const FormLayout& form, const std::vector<UnreadModelLine>& lines) {
    UnreadTexts texts;
    for (const UnreadModelLine& line : lines)
        for (const FieldLayout& field : form.fields)
            if (field.quantity == QuantityOf(line.value))
                texts[static_cast<std::size_t>(field.id)] = line.text;
    return texts;
}

} // namespace

void DefineEntryForms(Program& program) {
    FormTables& forms = program.forms;
    forms.Create_Tables(kFormTableCount);
    // The defaults hold for the tables defined after them, so the order matters: the sweep and
    // passive tables get these, the remaining six the ones set further down.
    forms.SetFieldDefaults(kEmptyFieldsAllowed);
    DefineSweepTable(program);
    DefineComponentTable(program, FormOfTable(kPassiveTable));
    forms.SetFieldDefaults(kNumbersRightAligned);
    for (const int table : {kTransformerTable, kLineTable, kTransistorTable, kCurrentSourceTable,
                            kOpampTable, kFetTable})
        DefineComponentTable(program, FormOfTable(table));
}

void RunComponentForm(Program& program, const ComponentRecord& before, EntryMode mode,
                      bool modelLoaded) {
    Circuit& circuit = program.circuit;
    FormTables& forms = program.forms;
    const int index = program.editing.currentIndex;
    const ComponentKind kind = circuit.entry(index).kind();
    const FormLayout& form = ComponentForm(kind);
    FormTableVariables& variables = program.formVariables.table(form.table);
    const bool changeMode = mode == EntryMode::Change;
    // After a model file the values are already filled in, so the cursor starts at the circuit
    // reference.
    const int firstField = modelLoaded ? form.referenceField : 1;

    DrawFormWindow(program, form, kind);
    forms.Activate_Table(form.table);
    // Placing the fields anew undoes the shortened cycle that an earlier Change may have left in
    // this table.
    PlaceFields(forms, form, changeMode);
    forms.setRefusalBell(program.beep());

    // Lines of a model file just loaded that did not read, for the refusals.
    const UnreadTexts unread = UnreadByField(form, modelLoaded ? program.editing.unreadModelLines
                                                               : std::vector<UnreadModelLine>());
    // The lines belong to one load only; left here, they could word the refusals of the next
    // component.
    program.editing.unreadModelLines.clear();

    // The variables are filled once: a refused form comes back as typed, with
    // the cursor on the field refused and the reason on the message row.
    LoadFormVariables(form, circuit.entry(index), variables);
    int startField = firstField;
    std::string notice;
    bool escaped = false;
    for (;;) {
        StatusHint(program, "Esc To Cancel");
        forms.ShowAllFields();
        escaped = forms.RunForm(startField, notice) == FormEnd::Cancelled;
        if (escaped) {
            if (changeMode) {
                // The names are also held in a list beside the records, so both have to be put
                // back.
                circuit.entry(index) = before;
                circuit.names.at(static_cast<std::size_t>(index)) = before.name();
            } else {
                // The slot is marked empty but keeps its numbers, and the kind is remembered so
                // that SelectComponentKind can decide whether they still apply. Lowering the index
                // cancels the increment that EnterComponents makes next.
                program.editing.givenBackKind = kind;
                circuit.entry(index).setKind(ComponentKind::EmptySlot);
                --program.editing.currentIndex;
            }
            break;
        }
        // The record is written before it is checked, because the check reads the stored numbers.
        // A refused form thus leaves its values in the record until the next F10 overwrites them
        // or Esc in Change mode restores the old record. A misfit is reported first, as the record
        // then lacks what the user typed.
        const int misfit = StoreFormVariables(form, variables, circuit, index);
        const std::optional<FormRefusal> refusal =
            misfit != 0 ? OutOfRangeRefusal(form, variables, kind, misfit)
                        : CheckComponentForm(form, variables, circuit.entry(index), unread);
        if (!refusal) break;
        startField = refusal->field;
        notice = refusal->message;
        if (program.beep()) program.toolkit.bell();
    }
    // The node count is only ever raised here: nodes 2 and 7 take a count of 5 to 7, and changing
    // a component to lower nodes does not reduce it.
    if (!escaped)
        for (const auto node : circuit.entry(index).nodes())
            circuit.nodeCount = std::max(circuit.nodeCount, node);
    program.toolkit.CloseWindow();
    ClearStatusLine(program);
}

} // namespace nodlux
