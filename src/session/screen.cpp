#include "session/screen.h"

#include "model/file_names.h"
#include "output/results_banner.h"
#include "session/program.h"

#include <ctime>
#include <system_error>

namespace nodlux {

using namespace colour;

void SetTitle(Program& program, std::string_view text) {
    program.toolkit.ClearArea(1, 1, 68, 1, kBlack, kLightGrey);
    program.toolkit.PutTextBetween(1, 68, 1, kBlack, kLightGrey, text);
}

namespace {

void DrawWorkArea(Toolkit& toolkit, const ScreenState& screen) {
    const std::uint8_t bg = screen.workAreaColour;
    toolkit.DrawFrame(1, 2, 80, 24, kWhite, bg, 4);
    toolkit.setConsoleWindow(2, 3, 79, 23);
    toolkit.RecolourArea(1, 2, 80, 24, kWhite, bg);
    toolkit.setTextColour(kWhite, bg);
}

void ClearStatusLine(Toolkit& toolkit, const ScreenState& screen) {
    toolkit.ClearRow(25, kWhite, screen.statusColour);
}

void PressAnyKeyPause(Toolkit& toolkit, ScreenState& screen) {
    const int col = toolkit.CursorColumn(), row = toolkit.CursorRow();
    ClearStatusLine(toolkit, screen);
    toolkit.ShowMessageAndWait(26, 25, kWhite, screen.statusColour, " Press Any Key To Continue ");
    ClearStatusLine(toolkit, screen);
    DrawWorkArea(toolkit, screen);
    toolkit.MoveCursor(col, row);
}

} // namespace

bool OutputWindowSink::pausePage() {
    PressAnyKeyPause(toolkit_, screen_);
    return true;
}

void DrawWorkArea(Program& program) {
    DrawWorkArea(program.toolkit, program.screen);
}

void ClearOutputWindow(Program& program) {
    program.toolkit.clearConsole();
}

void ClearStatusLine(Program& program) {
    ClearStatusLine(program.toolkit, program.screen);
}

void StatusMessage(Program& program, std::string_view text) {
    text = text.substr(0, 80);
    ClearStatusLine(program);
    // An 80-character text starts at column 1 rather than off the screen.
    const int col = std::max(1, (78 - static_cast<int>(text.size())) / 2 + 1);
    program.toolkit.PutText(col, 25, kWhite, program.screen.statusColour, text);
    program.toolkit.WaitOrKey(1000);
}

void BeepThrice(Program& program) {
    if (!program.beep()) return;
    for (int i = 0; i < 3; ++i) program.toolkit.bell();
}

void TimedMessage(Program& program, std::string_view text) {
    BeepThrice(program);
    program.toolkit.PutTextCentred(25, kWhite, program.screen.statusColour, text.substr(0, 80));
    program.toolkit.WaitOrKey(3000);
}

void StatusHint(Program& program, std::string_view text) {
    program.toolkit.PutTextCentred(25, kWhite, program.screen.statusColour, text);
}

void PressAnyKeyPause(Program& program) {
    if (program.channel.printerOutput() || program.channel.fileOutput()) return;
    PressAnyKeyPause(program.toolkit, program.screen);
}

void UseWholeScreen(Program& program) {
    program.toolkit.setConsoleWindow(1, 1, 80, 25);
}

std::optional<std::string> AskFileName(Program& program, std::string_view extension) {
    for (;;) {
        UseWholeScreen(program);
        program.toolkit.OpenWindow(15, 9, 62, 13, kWhite, program.screen.statusColour, 3);
        const bool entered = program.toolkit.AskTextUpper(17, 11, 28, "Enter FileName: ", 0,
                                                          program.screen.currentPathText, 80);
        program.toolkit.CloseWindow();
        // Esc gives no name: the caller then writes nothing.
        if (!entered) return std::nullopt;
        std::string name = program.screen.currentPathText;
        if (CompleteFileName(name, extension)) {
            if (name.empty()) return std::nullopt;
            return name;
        }
        TimedMessage(program, "Invalid Filename...Press Any Key");
    }
}

void WriteBanner(Program& program) {
    const std::time_t seconds = Terminal::Clock::to_time_t(program.toolkit.now());
    std::tm local{};
    localtime_r(&seconds, &local);
    WriteResultsBanner(program.channel.sink(), DateText(local), program.screen.circuitFileText,
                       program.results.choices);
}

void OpenResultsFile(Program& program) {
    if (const std::string failure = program.channel.close(); !failure.empty())
        StatusMessage(program, failure);
    const std::optional<std::string> name = AskFileName(program, "LST");
    if (!name) return; // nothing is bound: the tables go to the screen
    const std::string failure = program.channel.bindFile(
        ResolveUserPath(*name, program.startDirectory), program.writeFault);
    if (!failure.empty()) {
        BeepThrice(program);
        StatusMessage(program, failure);
        program.toolkit.WaitOrKey(2000);
        return;
    }
    WriteBanner(program);
}

void CloseResultsFile(Program& program) {
    if (const std::string failure = program.channel.close(); !failure.empty()) {
        BeepThrice(program);
        StatusMessage(program, failure);
        program.toolkit.WaitOrKey(2000);
    }
}

void OpenPrinterOutput(Program& program) {
    program.channel.close();
    program.channel.bindPrinter();
    WriteBanner(program);
}

void ClosePrinterOutput(Program& program) {
    const std::string outcome = program.channel.close();
    if (!outcome.empty()) StatusMessage(program, outcome);
}

std::filesystem::path DirectoryOfPathText(const Program& program) {
    const std::string& text = program.screen.currentPathText;
    const auto cut = text.find_last_of("/\\");
    if (cut == std::string::npos) return program.startDirectory;
    const auto dir = ResolveUserPath(text.substr(0, cut + 1), program.startDirectory);
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : program.startDirectory;
}

FilePickerOptions PickerOptions(const Program& program) {
    FilePickerOptions options;
    options.colours.bg = program.screen.statusColour;
    options.messageBg = program.screen.statusColour;
    return options;
}

void ShowTitleScreen(Program& program) {
    Toolkit& toolkit = program.toolkit;
    const std::uint8_t status = program.screen.statusColour, work = program.screen.workAreaColour;
    toolkit.ClearArea(1, 1, 80, 25, kWhite, kBlack);
    toolkit.ClearRow(1, kBlack, kLightGrey);
    SetTitle(program, "      N O D L U X  Version 3.0");
    toolkit.DrawFramedArea(1, 2, 80, 24, kWhite, work, 4);
    toolkit.ClearRow(25, kWhite, status);
    toolkit.GrowFramedArea(20, 5, 60, 20, kWhite, status, 1);
    toolkit.PutText(37, 7, kWhite, status, "Nodlux");
    toolkit.PutText(34, 9, kWhite, status, "Version 3.0");
    toolkit.PutText(26, 14, kWhite, status, "     Circuit Constraints");
    toolkit.PutText(27, 16, kWhite, status, "   No of Nodes........100");
    toolkit.PutText(27, 17, kWhite, status, "   No of Components...500");
    toolkit.PutText(27, 18, kWhite, status, "   No of Frequencies..100");
    toolkit.PutText(32, 25, kYellow, kBlack, " Press Any Key ");
    toolkit.WaitOrKey(10000);
    toolkit.ClearArea(1, 1, 80, 25, kWhite, work);
    program.screen.currentPathText = DirectoryText(program.startDirectory).substr(0, 80);
}

} // namespace nodlux
