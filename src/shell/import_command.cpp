// File, Import: a SPICE netlist read as the circuit in memory. A netlist that
// cannot be imported leaves the circuit as it was and shows every reason.
#include "editing/sweep_form.h"
#include "model/file_names.h"
#include "model/printable_text.h"
#include "netlist/spice_netlist.h"
#include "output/results_banner.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "text/letter_case.h"
#include "text/number_text.h"
#include "ui/keys.h"
#include "ui/pick_list.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <system_error>

namespace nodlux {

namespace {

using namespace colour;

// The errors that fit the output window with the heading and the last line.
constexpr std::size_t kErrorsShown = 12;
constexpr char kLeaveOutQuestion[] = "Leave Them Out And Import The Rest? ";
// The characters of a node name that the pick list shows.
constexpr int kOutputNodeSlot = 30;
// The output window's width.
constexpr std::size_t kWindowWidth = 78;

// A message in lines that break between words, the later ones indented.
void WriteWrapped(TextSink& out, std::string text) {
    text = PrintableText(text);
    std::string indent;
    while (indent.size() + text.size() > kWindowWidth) {
        const std::size_t room = kWindowWidth - indent.size();
        std::size_t cut = text.rfind(' ', room);
        if (cut == std::string::npos || cut == 0) cut = room;
        out.line(indent + text.substr(0, cut));
        text = text.substr(cut + (text[cut] == ' ' ? 1 : 0));
        indent = "    ";
    }
    out.line(indent + text);
}

std::string Ohms(double ohms) {
    return MessageNumber(ohms) + " ohms";
}

// The netlist named at the prompt: the name as shown and the file.
struct NetlistName {
    std::string shown;
    std::filesystem::path path;
};

// The netlist named at the prompt, or none after Esc or an empty name. The
// prompt proposes the folder of the circuit's path text: the first key
// starts a name there, a "/" a path of its own. A path that exists as typed
// is taken as it is; else the upper-cased text is matched as names are.
std::optional<NetlistName> AskNetlistName(Program& program) {
    UseWholeScreen(program);
    std::string text = program.screen.currentPathText;
    const auto cut = text.find_last_of("/\\");
    text = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    std::string typed;
    program.toolkit.OpenWindow(15, 9, 62, 13, kWhite, program.screen.statusColour,
                               FrameStyle::DoubleSides);
    const bool entered = program.toolkit.AskPathTextUpper(
        17, 11, 28, "Enter FileName: ", FrameStyle::None, text, 80, &typed);
    program.toolkit.CloseWindow();
    if (!entered || text.empty() || text.back() == '/' || text.back() == '\\') return std::nullopt;
    std::error_code ec;
    if (const auto asTyped = ResolveUserPath(typed, program.startDirectory);
        std::filesystem::exists(asTyped, ec))
        return NetlistName{typed, asTyped};
    return NetlistName{text, ResolveUserPath(text, program.startDirectory)};
}

void ShowErrors(Program& program, const std::string& name, const NetlistImport& imported) {
    BeepThrice(program);
    DrawWorkArea(program);
    ClearOutputWindow(program);
    TextSink& out = program.outputWindow;
    WriteWrapped(out, "Netlist Not Imported: " + name);
    for (std::size_t i = 0; i < imported.errors.size() && i < kErrorsShown; ++i)
        WriteWrapped(out, imported.errors[i]);
    if (imported.errorCount() > kErrorsShown)
        out.line("... and " + std::to_string(imported.errorCount() - kErrorsShown) + " more" +
                 (imported.errorsLeftOff == 0
                      ? " (nodlux import lists them all)"
                      : " (nodlux import lists " + std::to_string(imported.errors.size()) + ")"));
}

void ShowSummary(Program& program, const NetlistImport& imported) {
    DrawWorkArea(program);
    ClearOutputWindow(program);
    const Circuit& circuit = program.circuit;
    TextSink& out = program.outputWindow;
    out.line(PrintableText(circuit.description));
    out.line("No of nodes " + std::to_string(circuit.nodeCount));
    out.line("No of components " + std::to_string(circuit.componentCount));
    WriteWrapped(
        out, "Output node " + std::to_string(circuit.outputNode) + " (" + imported.outputNodeName +
                 (imported.outputFrom.empty() ? "" : ", from " + imported.outputFrom) + ")");
    out.line("Generator reference " + Ohms(circuit.references.generatorR) +
             (imported.sourceOrigin == TerminationOrigin::Netlist ? " (.param nodlux_source)"
                                                                  : ", the default"));
    out.line("Load reference " + Ohms(circuit.references.loadR) +
             (imported.loadOrigin == TerminationOrigin::Netlist
                  ? " (RLOADREF)"
                  : ": the netlist's own load alone"));
    if (const auto& sweep = imported.sweep) {
        out.line(std::string(sweep->kind == SweepKind::Linear ? "Linear" : "Logarithmic") +
                 " sweep from the .ac line");
        if (sweep->stepCount > kSweepFormMaxSteps)
            WriteWrapped(out, "Its " + std::to_string(sweep->stepCount) + " steps are cut to " +
                                  std::to_string(kSweepFormMaxSteps) +
                                  ", the most the screen shows (nodlux analyse runs them all)");
    }
    for (const std::string& device : imported.devices) WriteWrapped(out, "Device " + device);
    std::string renamed;
    for (const std::string& name : imported.renamed)
        renamed += (renamed.empty() ? "Renamed: " : ", ") + name;
    if (!renamed.empty()) WriteWrapped(out, renamed);
    for (const std::string& warning : imported.warnings) WriteWrapped(out, warning);
    if (imported.warningsLeftOff > 0)
        out.line("... and " + std::to_string(imported.warningsLeftOff) + " more warnings");
}

// A netlist's operating point, page by page (Esc stops it), before its summary.
void ShowOperatingPoint(Program& program, const OperatingPoint& point) {
    DrawWorkArea(program);
    ClearOutputWindow(program);
    TextSink& out = program.outputWindow;
    for (const std::string& line : OperatingPointTable(point)) {
        if (out.stopped()) return;
        out.line(line);
    }
    PressAnyKeyPause(program);
}

// Whether Save, proposing text, would write over one of the files.
bool ProposesOneOf(const std::string& text, const std::vector<std::filesystem::path>& files,
                   const std::filesystem::path& base) {
    std::string name = text;
    if (!CompleteFileName(name, "CIR") || name.empty()) return false;
    const std::filesystem::path proposed = ResolveUserPath(name, base);
    std::error_code ec;
    return std::any_of(files.begin(), files.end(), [&](const std::filesystem::path& file) {
        return std::filesystem::equivalent(file, proposed, ec);
    });
}

bool IsCircuitExtension(const std::filesystem::path& path) {
    return Upper(path.extension().string()) == ".CIR";
}

// The output node picked from the candidates, or none when Esc leaves the list.
std::optional<std::string> PickOutputNode(Program& program,
                                          const std::vector<std::string>& candidates) {
    StatusHint(program, "Pick The Output Node, Esc To Cancel");
    std::vector<std::string> texts;
    for (const std::string& node : candidates) texts.push_back(PrintableText(node));
    PickListOptions list;
    list.title = "Output Node";
    const PickListResult picked =
        PickFromList(program.toolkit, texts, kOutputNodeSlot, static_cast<int>(texts.size()), list);
    ClearStatusLine(program);
    if (picked.key != keys::kEnter || picked.entry == 0) return std::nullopt;
    return candidates[static_cast<std::size_t>(picked.entry - 1)];
}

// Where only the output is missing, the import again with the node picked
// from the candidates (the errors shown first); else the import as it was.
NetlistImport WithOutputPicked(Program& program, const NetlistName& name,
                               NetlistImportOptions& options, NetlistImport imported) {
    if (imported.imported() || imported.errorCount() != 1 || imported.outputCandidates.empty())
        return imported;
    ShowErrors(program, name.shown, imported);
    options.outputNode = PickOutputNode(program, imported.outputCandidates);
    if (!options.outputNode) return imported;
    StatusHint(program, "Please Wait. Importing netlist...");
    imported = ImportNetlist(name.path, options);
    ClearStatusLine(program);
    return imported;
}

// The netlist imported with the user's answers: the output node picked
// where it must be chosen, the elements without a kind left out when asked.
NetlistImport ImportWithAnswers(Program& program, const NetlistName& name) {
    const std::filesystem::path& path = name.path;
    StatusHint(program, "Please Wait. Importing netlist...");
    NetlistImportOptions options;
    NetlistImport imported = ImportNetlist(path, options);
    ClearStatusLine(program);
    imported = WithOutputPicked(program, name, options, std::move(imported));
    if (imported.imported()) return imported;
    ShowErrors(program, name.shown, imported);
    // When only elements without a kind stop it, the rest may come in.
    bool leaveOut = false;
    if (imported.unsupportedCount == imported.errorCount()) {
        ClearStatusLine(program);
        program.toolkit.AskYesNo(1, 25, kLeaveOutQuestion, FrameStyle::None, leaveOut);
        ClearStatusLine(program);
    } else {
        PressAnyKeyPause(program);
    }
    if (!leaveOut) return imported;
    options.skipUnsupported = true;
    imported = WithOutputPicked(program, name, options, ImportNetlist(path, options));
    if (!imported.imported()) {
        ShowErrors(program, name.shown, imported);
        PressAnyKeyPause(program);
    }
    return imported;
}

} // namespace

void ImportNetlistCommand(Program& program) {
    SetTitle(program, "Import a SPICE Netlist");
    const std::optional<NetlistName> name = AskNetlistName(program);
    if (name) {
        const std::filesystem::path& path = name->path;
        const NetlistImport imported = ImportWithAnswers(program, *name);
        if (imported.imported()) {
            const Settings kept = program.circuit.settings;
            ResetCircuit(program);
            program.circuit = imported.circuit;
            program.circuit.settings.beep = kept.beep;
            program.circuit.settings.toleranceEntries = kept.toleranceEntries;
            program.screen.circuitFileText = CircuitFileText(path);
            // Save and Export netlist then propose the netlist's own name and
            // folder, both asking before they replace a file; not for a
            // netlist named .cir, nor where the netlist includes the file of
            // that name, which Save would propose to write over.
            if (!IsCircuitExtension(path) &&
                !ProposesOneOf(CircuitFileText(path), imported.files, program.startDirectory))
                NoteCircuitPathText(program, CircuitFileText(path));
            if (const auto& sweep = imported.sweep) {
                program.sweep.startFrequency = sweep->startFrequency;
                program.sweep.endFrequency = sweep->endFrequency;
                program.sweep.startOmega = 2 * std::numbers::pi * sweep->startFrequency;
                program.sweep.endOmega = 2 * std::numbers::pi * sweep->endFrequency;
                program.sweep.stepCount = std::min(sweep->stepCount, kSweepFormMaxSteps);
            }
            // Held in no circuit file yet: Quit, New and Load ask before it goes.
            program.flags.circuitChanged = true;
            SetTitle(program, kProgramTitle);
            if (imported.operatingPoint) ShowOperatingPoint(program, *imported.operatingPoint);
            ShowSummary(program, imported);
            return;
        }
    }
    SetTitle(program, kProgramTitle);
    if (program.circuit.nodeCount > 0) {
        DrawWorkArea(program);
        ClearOutputWindow(program);
        TextSink& out = program.outputWindow;
        out.line(PrintableText(program.circuit.description));
        out.line("No of nodes " + std::to_string(program.circuit.nodeCount));
        out.line("No of components " + std::to_string(program.circuit.componentCount));
        out.line("Output node " + std::to_string(program.circuit.outputNode));
    }
}

} // namespace nodlux
