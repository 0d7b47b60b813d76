// The Config menu: settings toggles and the reference impedance dialogue.
#include "model/eng_value.h"
#include "model/file_names.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "shell/settings_file.h"

#include <cmath>
#include <optional>
#include <string>

namespace nodlux {

namespace {

// One port's wording for the dialogue. AskReferenceImpedance picks a set by its flag, so input and
// output share the same steps and differ only in text and in the fields written.
struct ReferenceTexts {
    const char* title;
    const char* realPrompt;
    const char* imaginaryPrompt;
};

// The prompts keep the program's own spelling.
constexpr ReferenceTexts kInputTexts{"Set Up Input Reference",
                                     "Enter Input Referance Impedance Real Part",
                                     "Enter Input Referance Impedance Imaginary Part"};
constexpr ReferenceTexts kOutputTexts{"Set Up Output Reference",
                                      "Enter Output Referance Impedance Real Part",
                                      "Enter Output Referance Impedance Imaginary Part"};

void AskReferenceImpedance(Program& program, bool input) {
    const ReferenceTexts& texts = input ? kInputTexts : kOutputTexts;
    double& r = input ? program.circuit.references.generatorR : program.circuit.references.loadR;
    double& x = input ? program.circuit.references.generatorX : program.circuit.references.loadX;
    SetTitle(program, texts.title);
    UseWholeScreen(program);
    // An answer that does not read keeps the old value, and says so.
    const auto refuse = [&program](std::string_view part, std::string_view why) {
        ClearStatusLine(program);
        TimedMessage(program,
                     std::string(part) + ": " + std::string(why) + ", the old value is kept");
        ClearStatusLine(program);
    };
    std::string text;
    if (program.toolkit.AskTextUpper(22, 6, 7, texts.realPrompt, FrameStyle::Single, text) &&
        !text.empty()) {
        const std::optional<double> read = ReadEngValue(text);
        if (!read)
            refuse("Real Part", text + " is not a value");
        else if (*read == 0)
            refuse("Real Part", "0 ohm is no reference");
        else
            r = std::fabs(*read);
    }
    text.clear();
    if (program.toolkit.AskTextUpper(22, 7, 7, texts.imaginaryPrompt, FrameStyle::Single, text) &&
        !text.empty()) {
        if (const std::optional<double> read = ReadEngValue(text))
            x = *read;
        else
            refuse("Imaginary Part", text + " is not a value");
    }
    program.toolkit.ClearArea(20, 5, 78, 9, colour::kWhite, colour::kBlue);
}

// Changes the circuit in place and leaves noting the change to ConfigCommand, which sends the two
// program-wide items elsewhere before they could reach the default case.
void ApplyConfigItem(Program& program, ConfigItem item) {
    Settings& settings = program.circuit.settings;
    switch (item) {
    case ConfigItem::Format:
        settings.format = settings.format == ImpedanceFormat::Polar ? ImpedanceFormat::Cartesian
                                                                    : ImpedanceFormat::Polar;
        break;
    case ConfigItem::Generator:
        AskReferenceImpedance(program, true);
        break;
    case ConfigItem::Load:
        AskReferenceImpedance(program, false);
        break;
    case ConfigItem::ReturnLoss:
        // Return loss on implies impedances on, since AnalyseCommand ends before the return loss
        // table when impedances are off. From both off, switching this on turns both on; switching
        // it off again leaves impedances on.
        settings.returnLoss = !settings.returnLoss;
        if (settings.returnLoss) settings.impedances = true;
        break;
    case ConfigItem::Impedances:
        settings.impedances = !settings.impedances;
        // The other half of that rule: with both on, switching impedances off takes return loss
        // with it.
        if (!settings.impedances) settings.returnLoss = false;
        break;
    case ConfigItem::Sweep:
        settings.sweep =
            settings.sweep == SweepKind::Logarithmic ? SweepKind::Linear : SweepKind::Logarithmic;
        break;
    case ConfigItem::Tolerance:
        settings.toleranceEntries = !settings.toleranceEntries;
        break;
    case ConfigItem::Beep:
        settings.beep = !settings.beep;
        break;
    default:
        break;
    }
}

// Keeps the program's own settings in its file; one that cannot be written
// is named, and the settings hold for this session.
void SaveProgramSettings(Program& program) {
    if (program.settingsFile.empty()) return;
    // A file that could not be read is the user's text: it is left alone.
    if (!program.settingsUnread.empty()) {
        TimedMessage(program, SettingsForThisRunStatus(program.settingsFile));
        ClearStatusLine(program);
        return;
    }
    if (const std::string failure =
            WriteSettingsFile(program.settingsFile, program.choices, program.maskFile);
        !failure.empty()) {
        TimedMessage(program, failure.substr(0, 78));
        ClearStatusLine(program);
    }
}

// Switches one of the program's own choices and keeps it in the settings
// file.
void SwitchChoice(Program& program, ConfigItem item) {
    ModelChoices& choices = program.choices;
    if (item == ConfigItem::DeviceModels)
        choices.models = choices.models == DeviceModels::Stored ? DeviceModels::SinglePole
                                                                : DeviceModels::Stored;
    else
        choices.draws = choices.draws == ToleranceDraws::PerPoint ? ToleranceDraws::PerCircuit
                                                                  : ToleranceDraws::PerPoint;
    SaveProgramSettings(program);
}

// The mask of Results, Yield: a file name, or none when the answer is
// empty; Esc keeps the one there is.
void AskMaskFile(Program& program) {
    SetTitle(program, "Mask File For Yield");
    UseWholeScreen(program);
    std::string text = program.maskFile;
    StatusHint(program, "Empty For None, Esc To Cancel");
    program.toolkit.OpenWindow(10, 9, 72, 13, colour::kWhite, program.screen.statusColour,
                               FrameStyle::DoubleSides);
    const bool entered = program.toolkit.AskPathTextUpper(
        12, 11, 40, "Mask File (.TOML): ", FrameStyle::None, text, 200);
    program.toolkit.CloseWindow();
    ClearStatusLine(program);
    if (!entered) return;
    if (text.empty()) {
        program.maskFile.clear();
    } else {
        std::string name = text;
        if (!CompleteFileName(name, "TOML") || name.empty()) {
            TimedMessage(program, "Invalid Filename...Press Any Key");
            ClearStatusLine(program);
            return;
        }
        program.maskFile = ResolveUserPath(name, program.startDirectory).string();
    }
    SaveProgramSettings(program);
}

} // namespace

void LoadProgramSettings(Program& program) {
    if (program.settingsFile.empty()) return;
    const SettingsRead read = ReadSettingsFile(program.settingsFile);
    program.choices = read.choices;
    program.settingsUnread = read.reason;
    program.maskFile = read.maskFile;
    if (read.reason.empty()) return;
    TimedMessage(program, SettingsUnusedStatus(program.settingsFile, read.reason));
    ClearStatusLine(program);
}

void ConfigCommand(Program& program, ConfigItem item) {
    if (item == ConfigItem::MaskFile) {
        AskMaskFile(program); // a setting of the program, not of the circuit
        return;
    }
    if (item == ConfigItem::DeviceModels || item == ConfigItem::ToleranceDraws) {
        SwitchChoice(program, item); // the circuit is not changed
        return;
    }
    const Settings settings = program.circuit.settings;
    const ReferenceImpedances references = program.circuit.references;
    ApplyConfigItem(program, item);
    // Every setting, Beep included, is saved with the circuit: one that now
    // differs is an unsaved change, as an edit is. Without nodes there is
    // nothing to save.
    if (program.circuit.nodeCount != 0 &&
        (program.circuit.settings != settings || program.circuit.references != references))
        program.flags.circuitChanged = true;
}

} // namespace nodlux
