// The Config menu: settings toggles and the reference impedance dialogue.
#include "model/eng_value.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"

#include <cmath>

namespace nodlux {

namespace {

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

void AskReferenceImpedance(Program& p, bool input) {
    const ReferenceTexts& t = input ? kInputTexts : kOutputTexts;
    double& r = input ? p.circuit.references.generatorR : p.circuit.references.loadR;
    double& x = input ? p.circuit.references.generatorX : p.circuit.references.loadX;
    SetTitle(p, t.title);
    UseWholeScreen(p);
    std::string text;
    if (p.toolkit.AskTextUpper(22, 6, 7, t.realPrompt, 1, text) && !text.empty()) {
        const double v = std::fabs(ParseEngValue(text));
        if (v != 0) r = v;
    }
    text.clear();
    if (p.toolkit.AskTextUpper(22, 7, 7, t.imaginaryPrompt, 1, text) && !text.empty())
        x = ParseEngValue(text);
    p.toolkit.ClearArea(20, 5, 78, 9, colour::kWhite, colour::kBlue);
}

void ApplyConfigItem(Program& p, ConfigItem item) {
    Settings& s = p.circuit.settings;
    switch (item) {
    case ConfigItem::Format:
        s.format = s.format == ImpedanceFormat::Polar ? ImpedanceFormat::Cartesian
                                                      : ImpedanceFormat::Polar;
        break;
    case ConfigItem::Generator:
        AskReferenceImpedance(p, true);
        break;
    case ConfigItem::Load:
        AskReferenceImpedance(p, false);
        break;
    case ConfigItem::ReturnLoss:
        s.returnLoss = !s.returnLoss;
        if (s.returnLoss) s.impedances = true;
        break;
    case ConfigItem::Impedances:
        s.impedances = !s.impedances;
        if (!s.impedances) s.returnLoss = false;
        break;
    case ConfigItem::Sweep:
        s.sweep = s.sweep == SweepKind::Logarithmic ? SweepKind::Linear : SweepKind::Logarithmic;
        break;
    case ConfigItem::Tolerance:
        s.toleranceEntries = !s.toleranceEntries;
        break;
    case ConfigItem::Beep:
        s.beep = !s.beep;
        break;
    default:
        break;
    }
}

} // namespace

void ConfigCommand(Program& p, ConfigItem item) {
    const Settings settings = p.circuit.settings;
    const ReferenceImpedances references = p.circuit.references;
    ApplyConfigItem(p, item);
    // Every setting, Beep included, is saved with the circuit: one that now
    // differs is an unsaved change, as an edit is. Without nodes there is
    // nothing to save.
    if (p.circuit.nodeCount != 0 &&
        (p.circuit.settings != settings || p.circuit.references != references))
        p.flags.circuitChanged = true;
}

} // namespace nodlux
