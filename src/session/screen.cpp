#include "session/screen.h"

#include "model/file_names.h"
#include "output/results_banner.h"
#include "session/program.h"

#include <ctime>
#include <system_error>

namespace nodlux {

using namespace colour;

void SetTitle(Program& p, std::string_view text) {
    p.tk.ClearArea(1, 1, 68, 1, kBlack, kLightGrey);
    p.tk.PutTextBetween(1, 68, 1, kBlack, kLightGrey, text);
}

namespace {

void DrawWorkArea(Toolkit& tk, const ScreenState& screen) {
    const std::uint8_t bg = screen.workAreaColour;
    tk.DrawFrame(1, 2, 80, 24, kWhite, bg, 4);
    tk.setConsoleWindow(2, 3, 79, 23);
    tk.RecolourArea(1, 2, 80, 24, kWhite, bg);
    tk.setTextColour(kWhite, bg);
}

void ClearStatusLine(Toolkit& tk, const ScreenState& screen) {
    tk.ClearRow(25, kWhite, screen.statusColour);
}

void PressAnyKeyPause(Toolkit& tk, ScreenState& screen) {
    const int col = tk.CursorColumn(), row = tk.CursorRow();
    ClearStatusLine(tk, screen);
    tk.ShowMessageAndWait(26, 25, kWhite, screen.statusColour, " Press Any Key To Continue ");
    ClearStatusLine(tk, screen);
    DrawWorkArea(tk, screen);
    tk.MoveCursor(col, row);
}

} // namespace

bool OutputWindowSink::pausePage() {
    PressAnyKeyPause(tk_, screen_);
    return true;
}

void DrawWorkArea(Program& p) {
    DrawWorkArea(p.tk, p.screen);
}

void ClearOutputWindow(Program& p) {
    p.tk.clearConsole();
}

void ClearStatusLine(Program& p) {
    ClearStatusLine(p.tk, p.screen);
}

void StatusMessage(Program& p, std::string_view text) {
    text = text.substr(0, 80);
    ClearStatusLine(p);
    // An 80-character text starts at column 1 rather than off the screen.
    const int col = std::max(1, (78 - static_cast<int>(text.size())) / 2 + 1);
    p.tk.PutText(col, 25, kWhite, p.screen.statusColour, text);
    p.tk.WaitOrKey(1000);
}

void BeepThrice(Program& p) {
    if (!p.beep()) return;
    for (int i = 0; i < 3; ++i) p.tk.bell();
}

void TimedMessage(Program& p, std::string_view text) {
    BeepThrice(p);
    p.tk.PutTextCentred(25, kWhite, p.screen.statusColour, text.substr(0, 80));
    p.tk.WaitOrKey(3000);
}

void StatusHint(Program& p, std::string_view text) {
    p.tk.PutTextCentred(25, kWhite, p.screen.statusColour, text);
}

void PressAnyKeyPause(Program& p) {
    if (p.channel.printerOutput() || p.channel.fileOutput()) return;
    PressAnyKeyPause(p.tk, p.screen);
}

void UseWholeScreen(Program& p) {
    p.tk.setConsoleWindow(1, 1, 80, 25);
}

std::optional<std::string> AskFileName(Program& p, std::string_view extension) {
    for (;;) {
        UseWholeScreen(p);
        p.tk.OpenWindow(15, 9, 62, 13, kWhite, p.screen.statusColour, 3);
        const bool entered =
            p.tk.AskTextUpper(17, 11, 28, "Enter FileName: ", 0, p.screen.currentPathText, 80);
        p.tk.CloseWindow();
        // Esc gives no name: the caller then writes nothing.
        if (!entered) return std::nullopt;
        std::string name = p.screen.currentPathText;
        if (CompleteFileName(name, extension)) {
            if (name.empty()) return std::nullopt;
            return name;
        }
        TimedMessage(p, "Invalid Filename...Press Any Key");
    }
}

void WriteBanner(Program& p) {
    const std::time_t t = Terminal::Clock::to_time_t(p.tk.now());
    std::tm local{};
    localtime_r(&t, &local);
    WriteResultsBanner(p.channel.sink(), DateText(local), p.screen.circuitFileText);
}

void OpenResultsFile(Program& p) {
    if (const std::string failure = p.channel.close(); !failure.empty()) StatusMessage(p, failure);
    const std::optional<std::string> name = AskFileName(p, "LST");
    if (!name) return; // nothing is bound: the tables go to the screen
    const std::string failure =
        p.channel.bindFile(ResolveUserPath(*name, p.startDirectory), p.writeFault);
    if (!failure.empty()) {
        BeepThrice(p);
        StatusMessage(p, failure);
        p.tk.WaitOrKey(2000);
        return;
    }
    WriteBanner(p);
}

void CloseResultsFile(Program& p) {
    if (const std::string failure = p.channel.close(); !failure.empty()) {
        BeepThrice(p);
        StatusMessage(p, failure);
        p.tk.WaitOrKey(2000);
    }
}

void OpenPrinterOutput(Program& p) {
    p.channel.close();
    p.channel.bindPrinter();
    WriteBanner(p);
}

void ClosePrinterOutput(Program& p) {
    const std::string outcome = p.channel.close();
    if (!outcome.empty()) StatusMessage(p, outcome);
}

std::filesystem::path DirectoryOfPathText(const Program& p) {
    const std::string& text = p.screen.currentPathText;
    const auto cut = text.find_last_of("/\\");
    if (cut == std::string::npos) return p.startDirectory;
    const auto dir = ResolveUserPath(text.substr(0, cut + 1), p.startDirectory);
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : p.startDirectory;
}

FilePickerOptions PickerOptions(const Program& p) {
    FilePickerOptions options;
    options.colours.bg = p.screen.statusColour;
    options.messageBg = p.screen.statusColour;
    return options;
}

void ShowTitleScreen(Program& p) {
    Toolkit& tk = p.tk;
    const std::uint8_t status = p.screen.statusColour, work = p.screen.workAreaColour;
    tk.ClearArea(1, 1, 80, 25, kWhite, kBlack);
    tk.ClearRow(1, kBlack, kLightGrey);
    SetTitle(p, "      N O D L U X  Version 3.0");
    tk.DrawFramedArea(1, 2, 80, 24, kWhite, work, 4);
    tk.ClearRow(25, kWhite, status);
    tk.GrowFramedArea(20, 5, 60, 20, kWhite, status, 1);
    tk.PutText(37, 7, kWhite, status, "Nodlux");
    tk.PutText(34, 9, kWhite, status, "Version 3.0");
    tk.PutText(26, 14, kWhite, status, "     Circuit Constraints");
    tk.PutText(27, 16, kWhite, status, "   No of Nodes........100");
    tk.PutText(27, 17, kWhite, status, "   No of Components...500");
    tk.PutText(27, 18, kWhite, status, "   No of Frequencies..100");
    tk.PutText(32, 25, kYellow, kBlack, " Press Any Key ");
    tk.WaitOrKey(10000);
    tk.ClearArea(1, 1, 80, 25, kWhite, work);
    p.screen.currentPathText = DirectoryText(p.startDirectory).substr(0, 80);
}

} // namespace nodlux
