#include "shell/main_menu.h"

#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "ui/toolkit.h"

#include <cstdio>

namespace nodlux {

using namespace colour;

namespace {

std::string Fixed72(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%7.2f", v);
    return buffer;
}

// Steps 1 to 3 of the impedance text: ohms, kilohms or megohms.
std::string ScaledOhms(double r) {
    if (r > 1000000) return Fixed72(r / 1000000) + "M ";
    if (r > 1000) return Fixed72(r / 1000) + "K ";
    return Fixed72(r);
}

std::string Cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

} // namespace

std::string ImpedanceText(double r, double x) {
    std::string s = ScaledOhms(r) + (x < 0 ? " -  j" : " +  j");
    return Cut(s + ScaledOhms(x < 0 ? -x : x), 25);
}

void BuildMainMenu(Program& p) {
    const Settings& s = p.circuit.settings;
    const ReferenceImpedances& z = p.circuit.references;
    MenuBarDefinition& m = p.mainMenu;
    m.fill(std::string());
    const std::string entries[] = {
        "\\File",
        "New  ",
        "Load ",
        "Save ",
        "Quit ",
        "\\Modify",
        "Add      ",
        "Change   ",
        "Delete   ",
        "Name    ",
        "Output  ",
        "Replace ",
        "\\Config",
        std::string("Format               ") +
            (s.format == ImpedanceFormat::Polar ? "    Polar" : "Cartesian"),
        "Generator " + ImpedanceText(z.generatorR, z.generatorX),
        "Load      " + ImpedanceText(z.loadR, z.loadX),
        std::string("ReturnLoss                 ") + (s.returnLoss ? "Yes" : " No"),
        std::string("Impedances                 ") + (s.impedances ? "Yes" : " No"),
        std::string("Sweep              ") +
            (s.sweep == SweepKind::Logarithmic ? "Logarithmic" : "     Linear"),
        std::string("Tolerance                  ") + (s.toleranceEntries ? " On" : "Off"),
        std::string("Beep                       ") + (s.beep ? " On" : "Off"),
        "\\ Data ",
        "Display ",
        "Print   ",
        "\\Analyse",
        "\\Results",
        "Display",
        "File   ",
        "Print  ",
        "\\Graph",
        "\\\\",
    };
    int i = 1;
    for (const auto& e : entries) m[static_cast<std::size_t>(i++)] = Cut(e, kMenuEntryLength);

    p.toolkit.setClockPlace(68, 1, kBlack, kLightGrey);
    p.toolkit.ClearArea(68, 1, 80, 1, kBlack, kLightGrey);
    p.toolkit.ClearRow(25, kWhite, p.screen.statusColour);
    p.toolkit.SetIdleHook([&tk = p.toolkit] { tk.ShowClock(); });
}

std::optional<bool> ConfirmDiscard(Program& p, bool proposed) {
    if (p.circuit.nodeCount <= 0) return std::nullopt;
    SetTitle(p, "Exit To Dos?");
    bool answer = proposed;
    p.toolkit.AskYesNo(1, 25, "All changes Lost (y)/n ", 0, answer);
    ClearStatusLine(p);
    return answer;
}

namespace {

LatestAnswer ModifyGuard(Program& p, ModifyItem item) {
    LatestAnswer answer;
    if (p.circuit.nodeCount == 0) {
        BeepThrice(p);
        StatusMessage(p, " No circuit to modify...Please Enter or Load circuit details");
        p.toolkit.delay(2000);
    } else {
        answer = ModifyCommand(p, item);
    }
    DrawWorkArea(p);
    ClearOutputWindow(p);
    return answer;
}

// Whether the item picked is one of first to last.
template <typename Item> bool Within(int sub, Item first, Item last) {
    return sub >= static_cast<int>(first) && sub <= static_cast<int>(last);
}

// Runs the command picked; returns whether the program ends.
bool Dispatch(Program& p, MainLoopState& loop, const MenuPick& pick) {
    const auto keep = [&loop](LatestAnswer answer) {
        if (answer) loop.latestAnswer = *answer;
    };
    // A changed circuit is discarded only after a yes to the question.
    const auto mayDiscard = [&] {
        if (!p.flags.circuitChanged) return true;
        const std::optional<bool> answer = ConfirmDiscard(p, loop.latestAnswer);
        keep(answer);
        return answer.value_or(true);
    };
    const int sub = pick.item;
    switch (static_cast<MenuHeading>(pick.heading)) {
    case MenuHeading::File:
        switch (static_cast<FileItem>(sub)) {
        case FileItem::New:
            if (mayDiscard()) keep(NewCircuitCommand(p));
            break;
        case FileItem::Load:
            if (mayDiscard()) LoadCircuitCommand(p);
            break;
        case FileItem::Save:
            keep(SaveCircuitCommand(p));
            break;
        case FileItem::Quit:
            return mayDiscard();
        }
        break;
    case MenuHeading::Modify:
        if (Within(sub, ModifyItem::Add, ModifyItem::Replace))
            keep(ModifyGuard(p, static_cast<ModifyItem>(sub)));
        break;
    case MenuHeading::Config:
        if (Within(sub, ConfigItem::Format, ConfigItem::Beep)) {
            ConfigCommand(p, static_cast<ConfigItem>(sub));
            BuildMainMenu(p);
        }
        break;
    case MenuHeading::Data:
        if (Within(sub, DataItem::Display, DataItem::Print)) {
            SetTitle(p, kProgramTitle);
            if (p.circuit.nodeCount == 0)
                TimedMessage(p, "Nothing to List");
            else
                DataCommand(p, static_cast<DataItem>(sub));
        }
        break;
    case MenuHeading::Analyse:
        if (sub == 0) AnalyseCommand(p);
        break;
    case MenuHeading::Results:
        if (Within(sub, ResultsItem::Display, ResultsItem::Print))
            keep(ResultsCommand(p, static_cast<ResultsItem>(sub)));
        break;
    case MenuHeading::Graph:
        if (sub == 0) {
            GraphCommand(p);
            p.toolkit.HideCursor();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace

bool MainMenuPass(Program& p, MainLoopState& loop) {
    DrawWorkArea(p);
    BuildMainMenu(p);
    const MenuPick pick = p.toolkit.PullDownMenu(p.mainMenu, loop.heading);
    loop.heading = pick.heading;
    return Dispatch(p, loop, pick);
}

int RunProgram(Program& p) {
    const bool colourDisplay = p.toolkit.IsColourDisplay();
    p.screen.statusColour = colourDisplay ? kRed : kBlack;
    p.screen.workAreaColour = colourDisplay ? kBlue : kBlack;
    p.flags.graphicsAvailable = ProbeGraphics(p);
    p.circuit.settings.beep = true;
    p.toolkit.HideCursor();
    ShowTitleScreen(p);
    ResetCircuit(p);
    DefineEntryForms(p);
    DrawWorkArea(p);
    ClearOutputWindow(p);
    MainLoopState loop;
    while (!MainMenuPass(p, loop)) {
    }
    p.toolkit.ShowCursor();
    p.toolkit.flush();
    return 0;
}

} // namespace nodlux
