/*
 * Runs the interactive session from start-up to Quit as a loop of menu passes. Each pass redraws
 * the work area, rebuilds the menu texts from the current settings, waits for a pick and hands it
 * to the matching command. Everything shared, from the circuit to the flags and the screen state,
 * lives in the one Program passed along; only the last menu heading is carried separately between
 * passes. Commands that would replace or drop a changed circuit run only after the user agrees,
 * and a confirmed Quit is the only pick that ends the loop.
 */
#include "shell/main_menu.h"

#include "session/program.h"
#include "session/screen.h"
#include "session/title_screen.h"
#include "shell/commands.h"
#include "ui/toolkit.h"

#include <cstdio>
#include <filesystem>

namespace nodlux {

using namespace colour;

namespace {

std::string Fixed72(double value) {
    char buffer[64];
    // The width of 7 is a minimum, so larger numbers lengthen the text. snprintf cuts at the
    // buffer's size and still ends the string, whatever the value.
    std::snprintf(buffer, sizeof buffer, "%7.2f", value);
    return buffer;
}

// Steps 1 to 3 of the impedance text: ohms, kilohms or megohms.
std::string ScaledOhms(double ohms) {
    // The limits themselves stay in the smaller unit: 1000 gives "1000.00", while 1500 gives "
    // 1.50K ". Negative values reach the last line unscaled, which is why ImpedanceText passes the
    // reactance without its sign.
    if (ohms > 1000000) return Fixed72(ohms / 1000000) + "M ";
    if (ohms > 1000) return Fixed72(ohms / 1000) + "K ";
    return Fixed72(ohms);
}

// A label and its value at the right end of a menu entry.
std::string RightAligned(std::string_view label, std::string_view value) {
    const std::size_t used = label.size() + value.size();
    // At least one blank always parts label and value. A pair that fills the entry or exceeds it
    // comes out too long, and BuildMainMenu then cuts it at the right, so the value loses its end.
    const std::size_t blanks = used < kMenuEntryLength ? kMenuEntryLength - used : 1;
    return std::string(label) + std::string(blanks, ' ') + std::string(value);
}

std::string Cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

} // namespace

// The sign of x moves into the joining text and its size is scaled separately from r. For r = 1500
// and x = -2000 the parts are 9, 5 and 9 characters long, 23 in all, so the cut at 25 only bites
// on very large values.
std::string ImpedanceText(double r, double x) {
    std::string text = ScaledOhms(r) + (x < 0 ? " -  j" : " +  j");
    return Cut(text + ScaledOhms(x < 0 ? -x : x), 25);
}

// The entries quote current settings, so the menu must be rebuilt after any change to them. Their
// order is tied to the enumerators that Dispatch casts the pick to: moving, adding or removing an
// entry means changing those too.
void BuildMainMenu(Program& program) {
    const Settings& settings = program.circuit.settings;
    const ReferenceImpedances& references = program.circuit.references;
    MenuBarDefinition& menu = program.mainMenu;
    menu.fill(std::string());
    const std::string entries[] = {
        "\\File",
        "New  ",
        "Load ",
        "Save ",
        "Import ",
        "Export netlist",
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
            (settings.format == ImpedanceFormat::Polar ? "    Polar" : "Cartesian"),
        "Generator " + ImpedanceText(references.generatorR, references.generatorX),
        "Load      " + ImpedanceText(references.loadR, references.loadX),
        std::string("ReturnLoss                 ") + (settings.returnLoss ? "Yes" : " No"),
        std::string("Impedances                 ") + (settings.impedances ? "Yes" : " No"),
        std::string("Sweep              ") +
            (settings.sweep == SweepKind::Logarithmic ? "Logarithmic" : "     Linear"),
        std::string("Tolerance                  ") + (settings.toleranceEntries ? " On" : "Off"),
        std::string("Beep                       ") + (settings.beep ? " On" : "Off"),
        // The program's own settings, not stored in the circuit.
        RightAligned("Device Models", ModelsText(program.choices.models)),
        RightAligned("Tolerance Draws", DrawsText(program.choices.draws)),
        RightAligned("Mask File",
                     program.maskFile.empty()
                         ? std::string("None")
                         : std::filesystem::path(program.maskFile).filename().string()),
        "\\ Data ",
        "Display ",
        "Print   ",
        "\\Analyse",
        "\\Results",
        "Display",
        "File   ",
        "Print  ",
        "Export ",
        "Yield  ",
        "\\Graph",
        "\\\\",
    };
    // Filling starts at slot 1; slot 0 and those past the last entry keep the empty string set
    // above.
    int i = 1;
    for (const auto& entry : entries)
        menu[static_cast<std::size_t>(i++)] = Cut(entry, kMenuEntryLength);

    program.toolkit.setClockPlace(68, 1, kBlack, kLightGrey);
    program.toolkit.ClearArea(68, 1, 80, 1, kBlack, kLightGrey);
    ClearStatusLineForMenu(program);
    // The hook holds a reference to the toolkit that stores it, so it needs no other object to
    // stay alive. GraphCommand takes it off while graphs are shown and puts it back.
    program.toolkit.SetIdleHook([&toolkit = program.toolkit] { toolkit.ShowClock(); });
}

std::string_view DiscardTitle(DiscardFor what) {
    return what == DiscardFor::Quit ? "Quit without saving?" : "Discard changes?";
}

// Empty means that there was no circuit to lose and nothing was asked, which callers can tell
// apart from a yes or a no.
std::optional<bool> ConfirmDiscard(Program& program, DiscardFor what) {
    if (program.circuit.nodeCount <= 0) return std::nullopt;
    SetTitle(program, DiscardTitle(what));
    // N is proposed: Enter alone loses nothing.
    bool answer = false;
    program.toolkit.AskYesNo(1, 25, "All changes Lost y/(n) ", FrameStyle::None, answer);
    ClearStatusLine(program);
    SetTitle(program, kProgramTitle);
    return answer;
}

namespace {

void ModifyGuard(Program& program, ModifyItem item) {
    if (program.circuit.nodeCount == 0) {
        BeepThrice(program);
        StatusMessage(program, " No circuit to modify...Please Enter or Load circuit details");
        program.toolkit.delay(2000);
    } else {
        ModifyCommand(program, item);
    }
    DrawWorkArea(program);
    ClearOutputWindow(program);
}

// Whether the item picked is one of first to last.
template <typename Item> bool Within(int sub, Item first, Item last) {
    // The pick is a plain number, so it is checked before it is cast to an item; both ends count
    // as inside.
    return sub >= static_cast<int>(first) && sub <= static_cast<int>(last);
}

// Runs the command picked; returns whether the program ends.
bool Dispatch(Program& program, const MenuPick& pick) {
    // A changed circuit is discarded only after a yes to the question.
    const auto mayDiscard = [&](DiscardFor what) {
        if (!program.flags.circuitChanged) return true;
        // A changed flag without any nodes brings no question, and the missing answer counts as
        // consent.
        return ConfirmDiscard(program, what).value_or(true);
    };
    const int sub = pick.item;
    switch (static_cast<MenuHeading>(pick.heading)) {
    case MenuHeading::File:
        // No range check is needed here: a number that matches no item runs nothing and the menu
        // returns.
        switch (static_cast<FileItem>(sub)) {
        case FileItem::New:
            if (mayDiscard(DiscardFor::NewCircuit)) NewCircuitCommand(program);
            break;
        case FileItem::Load:
            if (mayDiscard(DiscardFor::LoadCircuit)) LoadCircuitCommand(program);
            break;
        case FileItem::Save:
            SaveCircuitCommand(program);
            break;
        case FileItem::Import:
            if (mayDiscard(DiscardFor::ImportNetlist)) ImportNetlistCommand(program);
            break;
        case FileItem::ExportNetlist:
            ExportNetlistCommand(program);
            break;
        case FileItem::Quit:
            // The one path that can return true. A no to the question gives false, and the menu
            // comes up again.
            return mayDiscard(DiscardFor::Quit);
        }
        break;
    case MenuHeading::Modify:
        if (Within(sub, ModifyItem::Add, ModifyItem::Replace))
            ModifyGuard(program, static_cast<ModifyItem>(sub));
        break;
    case MenuHeading::Config:
        if (Within(sub, ConfigItem::Format, ConfigItem::MaskFile)) {
            ConfigCommand(program, static_cast<ConfigItem>(sub));
            BuildMainMenu(program);
        }
        break;
    case MenuHeading::Data:
        if (Within(sub, DataItem::Display, DataItem::Print)) {
            SetTitle(program, kProgramTitle);
            if (program.circuit.nodeCount == 0)
                TimedMessage(program, "Nothing to List");
            else
                DataCommand(program, static_cast<DataItem>(sub));
        }
        break;
    case MenuHeading::Analyse:
        if (sub == 0) AnalyseCommand(program);
        break;
    case MenuHeading::Results:
        // The range takes in the File item between Display and Print; Export and Yield have
        // commands of their own.
        if (Within(sub, ResultsItem::Display, ResultsItem::Print))
            ResultsCommand(program, static_cast<ResultsItem>(sub));
        else if (sub == static_cast<int>(ResultsItem::Export))
            ExportCommand(program);
        else if (sub == static_cast<int>(ResultsItem::Yield))
            YieldCommand(program);
        break;
    case MenuHeading::Graph:
        if (sub == 0) {
            GraphChoiceCommand(program);
            program.toolkit.HideCursor();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace

bool MainMenuPass(Program& program, MainLoopState& loop) {
    DrawWorkArea(program);
    BuildMainMenu(program);
    const MenuPick pick = program.toolkit.PullDownMenu(program.mainMenu, loop.heading);
    // Stored before the command runs, so the next pass opens the menu at the heading just used.
    loop.heading = pick.heading;
    return Dispatch(program, pick);
}

int RunProgram(Program& program) {
    const bool colourDisplay = program.toolkit.IsColourDisplay();
    program.screen.statusColour = colourDisplay ? kRed : kBlack;
    program.screen.workAreaColour = colourDisplay ? kBlue : kBlack;
    // Besides the flag that GraphCommand checks before drawing, this call sets
    // program.pixelGraphics, which chooses between the pixel image and character cells.
    program.flags.graphicsAvailable = ProbeGraphics(program);
    program.circuit.settings.beep = true;
    program.toolkit.HideCursor();
    ShowTitleScreen(program);
    LoadProgramSettings(program);
    ResetCircuit(program);
    DefineEntryForms(program);
    DrawWorkArea(program);
    ClearOutputWindow(program);
    MainLoopState loop;
    while (!MainMenuPass(program, loop)) {
    }
    program.toolkit.ShowCursor();
    program.toolkit.flush();
    // Failures do not come back as a number: exceptions pass through to RunInteractive, which
    // turns them into its exit code.
    return 0;
}

} // namespace nodlux
