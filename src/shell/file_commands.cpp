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

void ShowRefusal(Program& program, const std::string& message) {
    BeepThrice(program);
    StatusMessage(program, message);
    program.toolkit.WaitOrKey(2000);
}

void WriteSummary(Program& program) {
    DrawWorkArea(program);
    ClearOutputWindow(program);
    TextSink& out = program.channel.sink();
    out.line(PrintableText(program.circuit.description));
    out.line("No of nodes " + std::to_string(program.circuit.nodeCount));
    out.line("No of components " + std::to_string(program.circuit.componentCount));
    out.line("Output node " + std::to_string(program.circuit.outputNode));
}

} // namespace

// The file is read into a result of its own, so a refused file or a cancelled pick leaves the
// circuit in memory untouched. In both cases the summary at the end describes that older circuit,
// provided it has nodes. The question about unsaved changes is not asked here: the menu asks it
// before it calls this.
void LoadCircuitCommand(Program& program) {
    SetTitle(program, "Load a Circuit File");
    UseWholeScreen(program);
    const auto [status, picked] =
        PickFile(program.toolkit, "*.CIR", DirectoryOfPathText(program), PickerOptions(program));
    if (status == PickFileStatus::Chosen) {
        CircuitFileResult read = ReadCircuitFile(picked);
        if (auto* error = std::get_if<CircuitFileError>(&read)) {
            ShowRefusal(program, error->message);
        } else {
            NoteCircuitPathText(program, CircuitFileText(picked));
            ResetCircuit(program);
            program.screen.circuitFileText = CircuitFileText(picked);
            StatusMessage(program, "Please Wait. Loading circuit definition...");
            const bool beep = program.circuit.settings.beep; // Beep is the user's, not the file's
            program.circuit = std::move(std::get<Circuit>(read));
            program.circuit.settings.beep = beep;
        }
    }
    SetTitle(program, kProgramTitle);
    if (program.circuit.nodeCount > 0) WriteSummary(program);
}

// The answer is empty when there is no circuit, true after the name prompt is left without a name,
// and otherwise the overwrite answer. True therefore does not mean that a file was written, since
// a failed write returns it too. Whether changes are still unsaved is told by
// flags.circuitChanged, which is cleared here only after a successful write.
LatestAnswer SaveCircuitCommand(Program& program) {
    if (program.circuit.nodeCount == 0) {
        TimedMessage(program, "Nothing To Save");
        SetTitle(program, kProgramTitle);
        return std::nullopt;
    }
    SetTitle(program, "SAVE CIRCUIT");
    const std::optional<std::string> name = AskFileName(program, "CIR");
    if (!name) {
        SetTitle(program, kProgramTitle);
        return true;
    }
    UseWholeScreen(program);
    const fs::path path = ResolveUserPath(*name, program.startDirectory);
    // Y is proposed (and kept after Esc): the name was just accepted.
    bool overwrite = true;
    std::error_code ec;
    // With the error_code overload a failed lookup counts as no file instead of throwing: the
    // question is skipped and overwrite stays true.
    if (fs::exists(path, ec))
        program.toolkit.AskYesNo(24, 12, "File Already Exists, Overwrite? ", FrameStyle::Single,
                                 overwrite);
    DrawWorkArea(program);
    ClearOutputWindow(program);
    // Only a circuit written counts as saved: a declined overwrite or a
    // failed write leaves the change for Quit, New and Load to ask about.
    if (overwrite) {
        // An empty string means the file was written. Otherwise the text is the reason, and
        // neither the changed flag nor the file name on the screen is touched.
        const std::string failure = WriteCircuitFile(path, program.circuit, program.writeFault);
        if (failure.empty()) {
            program.flags.circuitChanged = false;
            program.screen.circuitFileText = CircuitFileText(path);
            StatusNotice(program, "Saved " + path.string());
        } else {
            ShowRefusal(program, failure);
        }
    }
    SetTitle(program, kProgramTitle);
    return overwrite;
}

} // namespace nodlux
