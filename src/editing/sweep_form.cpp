#include "editing/sweep_form.h"

#include "analysis/analysis_run.h"
#include "editing/form_conversions.h"
#include "editing/form_layouts.h"
#include "model/eng_value.h"
#include "session/program.h"
#include "session/screen.h"
#include "ui/forms.h"
#include "ui/keys.h"

namespace nodlux {

using namespace colour;

namespace {

constexpr int kStartField = 1, kEndField = 2, kStepsField = 3, kPassesField = 4;

} // namespace

SweepVerdict CheckSweepForm(SweepKind kind, const SweepSettings& sweep) {
    const std::optional<std::string> refusal = SweepCheck(sweep, kind);
    if (!refusal) return {};
    const bool ordered = kind == SweepKind::Linear ? sweep.endFrequency > sweep.startFrequency
                                                   : sweep.endFrequency > 10 * sweep.startFrequency;
    // A negative frequency is named even where the order alone rings the bell.
    const bool negative = sweep.startFrequency < 0 || sweep.endFrequency < 0;
    const bool formCheck =
        sweep.tolerancePasses > 0 && sweep.stepCount > 1 && (ordered || negative);
    return {false, formCheck ? *refusal : std::string()};
}

void DefineSweepTable(Program& program) {
    FormTables& forms = program.forms;
    FormTableVariables& variables = program.formVariables.table(kSweepTable);
    forms.Activate_Table(kSweepTable);
    forms.SetMessageRow(25);
    forms.SetEscapeLeaves(true);
    forms.Create_Fields(4);
    forms.Add_Field(kStartField, kPassesField, kEndField, kPassesField, kEndField, 47, 10);
    forms.Add_Field(kEndField, kStartField, kStepsField, kStartField, kStepsField, 47, 11);
    forms.Add_Field(kStepsField, kEndField, kPassesField, kEndField, kPassesField, 51, 12);
    forms.Add_Field(kPassesField, kStepsField, kStartField, kStepsField, kStartField, 51, 13);
    for (const int id : {kStartField, kEndField}) {
        forms.BindText(id, &variables.text[static_cast<std::size_t>(id)], "**********");
        forms.SetAllowedCharacters(id, kEngValueCharacters);
    }
    forms.BindInteger(kStepsField, &program.sweep.stepCount, "######", 2, 100);
    forms.BindInteger(kPassesField, &program.sweep.tolerancePasses, "######", 1, 32767);
}

bool SweepForm(Program& program) {
    Toolkit& toolkit = program.toolkit;
    FormTables& forms = program.forms;
    FormTableVariables& variables = program.formVariables.table(kSweepTable);
    const SweepKind kind = program.circuit.settings.sweep;

    StatusHint(program, "Esc To Cancel");
    toolkit.OpenWindow(20, 8, 60, 16, kBlack, kLightGrey, 1);
    toolkit.PutTextBetween(20, 60, 16, kBlack, kLightGrey, " F10 to Quit ");
    toolkit.PutText(24, 10, kBlack, kLightGrey, "Start Frequency: ");
    toolkit.PutText(24, 11, kBlack, kLightGrey, "End Frequency: ");
    toolkit.PutText(24, 12, kBlack, kLightGrey, "No of Frequency Steps: ");
    toolkit.PutText(24, 13, kBlack, kLightGrey, "No of Tolerance Passes: ");

    forms.Activate_Table(kSweepTable);
    forms.setRefusalBell(program.beep());
    forms.Add_Message(kEndField, 0, 25,
                      kind == SweepKind::Linear ? "Must Be Greater than Start frequency"
                                                : "Must Be Greater than 10 times Start Frequency");
    bool confirmed = false;
    for (;;) {
        variables.text[kStartField] = FormatEngValue(program.sweep.startFrequency);
        variables.text[kEndField] = FormatEngValue(program.sweep.endFrequency);
        forms.ShowAllFields();
        if (forms.RunForm(kStartField) == FormEnd::Cancelled) break;
        program.sweep.startFrequency = ValueTextNumber(variables.text[kStartField]);
        program.sweep.endFrequency = ValueTextNumber(variables.text[kEndField]);
        const SweepVerdict verdict = CheckSweepForm(kind, program.sweep);
        if (verdict.accepted) {
            confirmed = true;
            break;
        }
        // This bell rings whatever the Beep setting.
        toolkit.bell();
        if (!verdict.reason.empty()) {
            const FormColours& colours = forms.colours();
            toolkit.ClearRow(25, colours.messageFg, colours.messageBg);
            toolkit.PutTextCentred(25, colours.messageFg, colours.messageBg,
                                   verdict.reason + " - press any key");
            toolkit.ReadKeyCode();
            ClearStatusLine(program);
            StatusHint(program, "Esc To Cancel");
        }
    }
    toolkit.CloseWindow();
    ClearStatusLine(program);
    return confirmed;
}

} // namespace nodlux
