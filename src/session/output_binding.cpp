/*
 * Binds the results channel to a file or the printer and unbinds it again. Each open function
 * first closes what was bound before, then binds and writes the banner, so the banner comes first
 * in the new output. The matching close function ends the binding and reports the outcome on the
 * status line.
 */
#include "session/output_binding.h"

#include "model/file_names.h"
#include "output/results_banner.h"
#include "session/program.h"
#include "session/screen.h"

#include <ctime>

namespace nodlux {

void WriteBanner(Program& program) {
    const std::time_t seconds = Terminal::Clock::to_time_t(program.toolkit.now());
    std::tm local{};
    localtime_r(&seconds, &local);
    WriteResultsBanner(program.channel.sink(), DateText(local), program.screen.circuitFileText,
                       program.results.choices);
}

void OpenResultsFile(Program& program) {
    // A failure here belongs to the earlier binding, so it is shown and the new file is still
    // asked for.
    if (const std::string failure = program.channel.close(); !failure.empty())
        StatusMessage(program, failure);
    const std::optional<std::string> name = AskFileName(program, "LST");
    if (!name) return; // nothing is bound: the tables go to the screen
    const std::filesystem::path path = ResolveUserPath(*name, program.startDirectory);
    if (!ConfirmOverwrite(program, path)) return;
    const std::string failure = program.channel.bindFile(path, program.writeFault);
    if (!failure.empty()) {
        BeepThrice(program);
        StatusMessage(program, failure);
        program.toolkit.WaitOrKey(2000);
        return;
    }
    WriteBanner(program);
}

void CloseResultsFile(Program& program) {
    // Read before close(), which goes back to the screen and with that makes filePath() empty.
    const std::filesystem::path stored = program.channel.filePath();
    if (const std::string failure = program.channel.close(); !failure.empty()) {
        BeepThrice(program);
        StatusMessage(program, failure);
        program.toolkit.WaitOrKey(2000);
    } else if (!stored.empty()) {
        // Recorded only after a successful close, so that a later overwrite question proposes Y
        // for this file.
        NoteOwnFile(program, stored);
        StatusNotice(program, "Stored " + stored.string());
    }
}

void OpenPrinterOutput(Program& program) {
    program.channel.close();
    program.channel.bindPrinter();
    WriteBanner(program);
}

void ClosePrinterOutput(Program& program) {
    // Where the job went stays in view, as "Stored ..." does.
    const std::string outcome = program.channel.close();
    if (!outcome.empty()) StatusNotice(program, outcome);
}

} // namespace nodlux
