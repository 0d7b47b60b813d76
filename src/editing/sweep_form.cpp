/*
 * Sets up and runs the form that asks for a frequency sweep, and decides whether the answers can
 * be used. DefineSweepTable ties the fields to storage in program and must run before SweepForm:
 * the two frequencies are edited as texts in the form variables, the two counts directly in
 * program.sweep. After F10, SweepForm turns the texts into numbers in program.sweep and passes
 * both to CheckSweepForm, whose verdict ends the loop or names the field to return to.
 * SweepFormFromLatestRun first derives the proposed values from the latest run.
 */
#include "editing/sweep_form.h"

#include "analysis/analysis_run.h"
#include "editing/form_conversions.h"
#include "editing/form_layouts.h"
#include "model/eng_value.h"
#include "session/program.h"
#include "session/screen.h"
#include "text/trim.h"
#include "ui/forms.h"
#include "ui/keys.h"

#include <numbers>
#include <tuple>

namespace nodlux {

using namespace colour;

namespace {

// The ids also index variables.text, where the Start and End texts are kept.
constexpr int kStartField = 1, kEndField = 2, kStepsField = 3, kPassesField = 4;

} // namespace

// Returns the first failure found. The texts are tested before the numbers, so an unreadable entry
// is quoted back as typed instead of being judged by the number stored for it.
SweepVerdict CheckSweepForm(SweepKind kind, const SweepSettings& sweep, std::string_view startText,
                            std::string_view endText) {
    const auto refuse = [](int field, std::string reason) {
        return SweepVerdict{false, field, std::move(reason)};
    };
    for (const auto& [field, label, text] :
         {std::tuple{kStartField, "Start", startText}, std::tuple{kEndField, "End", endText}}) {
        const std::string typed(Trimmed(text));
        // A blank text passes here and is judged by its number below; callers that omit the texts
        // skip this test the same way.
        if (!typed.empty() && !ReadEngValue(typed))
            return refuse(field, std::string(label) + ": " + typed + " is not a value");
    }
    // The message spells out the limit, so it must change along with kSweepFormMaxSteps.
    if (sweep.stepCount < 2 || sweep.stepCount > kSweepFormMaxSteps)
        return refuse(kStepsField, "Frequency Steps must be 2 to 100");
    // Only the lower bound is tested here; the upper one is given to the field in
    // DefineSweepTable.
    if (sweep.tolerancePasses < 1)
        return refuse(kPassesField, "Tolerance Passes must be 1 to 32767");
    if (sweep.startFrequency < 0) return refuse(kStartField, "Start must not be negative");
    if (sweep.endFrequency < 0) return refuse(kEndField, "End must not be negative");
    // A linear sweep may start at 0, but a logarithmic one may not, as 0 has no logarithm.
    if (kind == SweepKind::Logarithmic && !(sweep.startFrequency > 0))
        return refuse(kStartField, "Start must be above 0 for a log sweep");
    // Equal ends are refused too: 1000 to 1000 fails. The negated comparison also catches a NaN at
    // either end.
    if (!(sweep.endFrequency > sweep.startFrequency))
        return refuse(kStartField, "Start must be below End");
    // Whatever the form accepts, the run accepts too.
    if (const auto refusal = SweepCheck(sweep, kind)) return refuse(kStartField, *refusal);
    return {};
}

void DefineSweepTable(Program& program) {
    FormTables& forms = program.forms;
    FormTableVariables& variables = program.formVariables.table(kSweepTable);
    forms.Activate_Table(kSweepTable);
    forms.SetMessageRow(25);
    forms.SetEscapeLeaves(true);
    forms.Create_Fields(4);
    // The links make a ring in id order: Passes leads on to Start, and Start back to Passes.
    forms.Add_Field(kStartField, kPassesField, kEndField, kPassesField, kEndField, 47, 10);
    forms.Add_Field(kEndField, kStartField, kStepsField, kStartField, kStepsField, 47, 11);
    forms.Add_Field(kStepsField, kEndField, kPassesField, kEndField, kPassesField, 51, 12);
    forms.Add_Field(kPassesField, kStepsField, kStartField, kStepsField, kStartField, 51, 13);
    for (const int id : {kStartField, kEndField}) {
        forms.BindText(id, &variables.text[static_cast<std::size_t>(id)], "**********");
        forms.SetAllowedCharacters(id, kEngValueCharacters);
    }
    // These bounds repeat the limits in CheckSweepForm, so change both together.
    forms.BindInteger(kStepsField, &program.sweep.stepCount, "######", 2, kSweepFormMaxSteps);
    forms.BindInteger(kPassesField, &program.sweep.tolerancePasses, "######", 1, 32767);
    forms.SetFieldLabel(kStepsField, "Frequency Steps");
    forms.SetFieldLabel(kPassesField, "Tolerance Passes");
}

bool SweepForm(Program& program) {
    Toolkit& toolkit = program.toolkit;
    FormTables& forms = program.forms;
    FormTableVariables& variables = program.formVariables.table(kSweepTable);
    const SweepKind kind = program.circuit.settings.sweep;

    StatusHint(program, "Esc To Cancel");
    toolkit.OpenWindow(20, 8, 60, 16, kBlack, kLightGrey, FrameStyle::Single);
    toolkit.PutTextBetween(20, 60, 16, kBlack, kLightGrey, " F10 to Quit ");
    toolkit.PutText(24, 10, kBlack, kLightGrey, "Start Frequency: ");
    toolkit.PutText(24, 11, kBlack, kLightGrey, "End Frequency: ");
    toolkit.PutText(24, 12, kBlack, kLightGrey, "No of Frequency Steps: ");
    toolkit.PutText(24, 13, kBlack, kLightGrey, "No of Tolerance Passes: ");

    // The calls below name fields by id alone, so the table has to be chosen first.
    forms.Activate_Table(kSweepTable);
    forms.setRefusalBell(program.beep());
    forms.Add_Message(kEndField, 0, 25, "Must Be Greater than Start frequency");
    bool confirmed = false;
    // The texts are filled once: a refused sweep comes back as typed, with
    // the cursor on the field refused and the reason on row 25.
    constexpr int kWidth = 10;
    // Text left from an earlier opening survives if it still reads as the current frequency: "1K"
    // stays for 1000 but is replaced for 1500. The width matches the ten-character picture of the
    // field.
    variables.text[kStartField] =
        FieldValueText(variables.text[kStartField], program.sweep.startFrequency, kWidth);
    variables.text[kEndField] =
        FieldValueText(variables.text[kEndField], program.sweep.endFrequency, kWidth);
    int startField = kStartField;
    std::string notice;
    for (;;) {
        forms.ShowAllFields();
        if (forms.RunForm(startField, notice) == FormEnd::Cancelled) break;
        // The check reads the numbers from program.sweep, so both texts are converted before it.
        program.sweep.startFrequency = ValueTextNumber(variables.text[kStartField]);
        program.sweep.endFrequency = ValueTextNumber(variables.text[kEndField]);
        const SweepVerdict verdict = CheckSweepForm(
            kind, program.sweep, variables.text[kStartField], variables.text[kEndField]);
        if (verdict.accepted) {
            confirmed = true;
            break;
        }
        // This bell rings whatever the Beep setting.
        toolkit.bell();
        startField = verdict.field;
        notice = verdict.reason;
    }
    // Esc and an accepted sweep both leave the loop through here, so the window is closed either
    // way.
    toolkit.CloseWindow();
    ClearStatusLine(program);
    return confirmed;
}

bool SweepFormFromLatestRun(Program& program) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    SweepSettings& sweep = program.sweep;
    // The run keeps angular frequencies, the form shows Hz: about 6283.19 rad/s becomes 1000 Hz.
    sweep.startFrequency = sweep.startOmega / kTwoPi;
    sweep.endFrequency = sweep.endOmega / kTwoPi;
    sweep.tolerancePasses = 1;
    // No run yet (or a count the form cannot show): a full table.
    if (sweep.stepCount < 2 || sweep.stepCount > kSweepFormMaxSteps)
        sweep.stepCount = kSweepFormMaxSteps;
    UseWholeScreen(program);
    return SweepForm(program);
}

} // namespace nodlux
