// File, Load and File, Save.
#include "model/circuit_file.h"
#include "model/file_names.h"
#include "model/printable_text.h"
#include "output/results_banner.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"

#include <system_error>
#include <variant>

namespace nodlux {

namespace fs = std::filesystem;

namespace {

void ShowRefusal(Program& p, const std::string& message) {
    BeepThrice(p);
    StatusMessage(p, message);
    p.toolkit.WaitOrKey(2000);
}

void WriteSummary(Program& p) {
    DrawWorkArea(p);
    ClearOutputWindow(p);
    TextSink& out = p.channel.sink();
    out.line(PrintableText(p.circuit.description));
    out.line("No of nodes " + std::to_string(p.circuit.nodeCount));
    out.line("No of components " + std::to_string(p.circuit.componentCount));
    out.line("Output node " + std::to_string(p.circuit.outputNode));
}

} // namespace

void LoadCircuitCommand(Program& p) {
    SetTitle(p, "Load a Circuit File");
    UseWholeScreen(p);
    const auto [status, picked] =
        PickFile(p.toolkit, "*.CIR", DirectoryOfPathText(p), PickerOptions(p));
    if (status == PickFileStatus::Chosen) {
        CircuitFileResult read = ReadCircuitFile(picked);
        if (auto* error = std::get_if<CircuitFileError>(&read)) {
            ShowRefusal(p, error->message);
        } else {
            p.screen.currentPathText = CircuitFileText(picked).substr(0, 80);
            ResetCircuit(p);
            p.screen.circuitFileText = CircuitFileText(picked);
            StatusMessage(p, "Please Wait. Loading circuit definition...");
            const bool beep = p.circuit.settings.beep; // Beep is the user's, not the file's
            p.circuit = std::move(std::get<Circuit>(read));
            p.circuit.settings.beep = beep;
        }
    }
    SetTitle(p, kProgramTitle);
    if (p.circuit.nodeCount > 0) WriteSummary(p);
}

LatestAnswer SaveCircuitCommand(Program& p) {
    if (p.circuit.nodeCount == 0) {
        TimedMessage(p, "Nothing To Save");
        SetTitle(p, kProgramTitle);
        return std::nullopt;
    }
    SetTitle(p, "SAVE CIRCUIT");
    const std::optional<std::string> name = AskFileName(p, "CIR");
    if (!name) {
        SetTitle(p, kProgramTitle);
        return true;
    }
    UseWholeScreen(p);
    const fs::path path = ResolveUserPath(*name, p.startDirectory);
    // Y is proposed (and kept after Esc): the name was just accepted.
    bool overwrite = true;
    std::error_code ec;
    if (fs::exists(path, ec))
        p.toolkit.AskYesNo(24, 12, "File Already Exists, Overwrite? ", 1, overwrite);
    DrawWorkArea(p);
    ClearOutputWindow(p);
    // Only a circuit written counts as saved: a declined overwrite or a
    // failed write leaves the change for Quit, New and Load to ask about.
    if (overwrite) {
        const std::string failure = WriteCircuitFile(path, p.circuit, p.writeFault);
        if (failure.empty()) {
            p.flags.circuitChanged = false;
            p.screen.circuitFileText = CircuitFileText(path);
        } else {
            ShowRefusal(p, failure);
        }
    }
    SetTitle(p, kProgramTitle);
    return overwrite;
}

} // namespace nodlux
