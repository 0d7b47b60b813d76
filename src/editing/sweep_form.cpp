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

SweepVerdict CheckSweepForm(SweepKind kind, const SweepSettings& s) {
    const std::optional<std::string> refusal = SweepCheck(s, kind);
    if (!refusal) return {};
    const bool ordered = kind == SweepKind::Linear ? s.endFrequency > s.startFrequency
                                                   : s.endFrequency > 10 * s.startFrequency;
    // A negative frequency is named even where the order alone rings the bell.
    const bool negative = s.startFrequency < 0 || s.endFrequency < 0;
    const bool formCheck = s.tolerancePasses > 0 && s.stepCount > 1 && (ordered || negative);
    return {false, formCheck ? *refusal : std::string()};
}

void DefineSweepTable(Program& p) {
    FormTables& forms = p.forms;
    FormTableVariables& v = p.formVariables.table(kSweepTable);
    forms.Activate_Table(kSweepTable);
    forms.SetMessageRow(25);
    forms.SetEscapeLeaves(true);
    forms.Create_Fields(4);
    forms.Add_Field(kStartField, kPassesField, kEndField, kPassesField, kEndField, 47, 10);
    forms.Add_Field(kEndField, kStartField, kStepsField, kStartField, kStepsField, 47, 11);
    forms.Add_Field(kStepsField, kEndField, kPassesField, kEndField, kPassesField, 51, 12);
    forms.Add_Field(kPassesField, kStepsField, kStartField, kStepsField, kStartField, 51, 13);
    for (const int id : {kStartField, kEndField}) {
        forms.BindText(id, &v.text[static_cast<std::size_t>(id)], "**********");
        forms.SetAllowedCharacters(id, kEngValueCharacters);
    }
    forms.BindInteger(kStepsField, &p.sweep.stepCount, "######", 2, 100);
    forms.BindInteger(kPassesField, &p.sweep.tolerancePasses, "######", 1, 32767);
}

bool SweepForm(Program& p) {
    Toolkit& tk = p.toolkit;
    FormTables& forms = p.forms;
    FormTableVariables& v = p.formVariables.table(kSweepTable);
    const SweepKind kind = p.circuit.settings.sweep;

    StatusHint(p, "Esc To Cancel");
    tk.OpenWindow(20, 8, 60, 16, kBlack, kLightGrey, 1);
    tk.PutTextBetween(20, 60, 16, kBlack, kLightGrey, " F10 to Quit ");
    tk.PutText(24, 10, kBlack, kLightGrey, "Start Frequency: ");
    tk.PutText(24, 11, kBlack, kLightGrey, "End Frequency: ");
    tk.PutText(24, 12, kBlack, kLightGrey, "No of Frequency Steps: ");
    tk.PutText(24, 13, kBlack, kLightGrey, "No of Tolerance Passes: ");

    forms.Activate_Table(kSweepTable);
    forms.setRefusalBell(p.beep());
    forms.Add_Message(kEndField, 0, 25,
                      kind == SweepKind::Linear ? "Must Be Greater than Start frequency"
                                                : "Must Be Greater than 10 times Start Frequency");
    bool confirmed = false;
    for (;;) {
        v.text[kStartField] = FormatEngValue(p.sweep.startFrequency);
        v.text[kEndField] = FormatEngValue(p.sweep.endFrequency);
        forms.ShowAllFields();
        if (forms.RunForm(kStartField) == FormEnd::Cancelled) break;
        p.sweep.startFrequency = ValueTextNumber(v.text[kStartField]);
        p.sweep.endFrequency = ValueTextNumber(v.text[kEndField]);
        const SweepVerdict verdict = CheckSweepForm(kind, p.sweep);
        if (verdict.accepted) {
            confirmed = true;
            break;
        }
        // This bell rings whatever the Beep setting.
        tk.bell();
        if (!verdict.reason.empty()) {
            const FormColours& c = forms.colours();
            tk.ClearRow(25, c.messageFg, c.messageBg);
            tk.PutTextCentred(25, c.messageFg, c.messageBg, verdict.reason + " - press any key");
            tk.ReadKeyCode();
            ClearStatusLine(p);
            StatusHint(p, "Esc To Cancel");
        }
    }
    tk.CloseWindow();
    ClearStatusLine(p);
    return confirmed;
}

} // namespace nodlux
