#include "session/screen.h"

#include "model/file_names.h"
#include "output/results_banner.h"
#include "session/program.h"
#include "text/wrap.h"
#include "ui/keys.h"

#include <ctime>
#include <system_error>
#include <vector>

namespace nodlux {

using namespace colour;

void SetTitle(Program& program, std::string_view text) {
    program.toolkit.ClearArea(1, 1, 68, 1, kBlack, kLightGrey);
    program.toolkit.PutTextBetween(1, 68, 1, kBlack, kLightGrey, text);
}

namespace {

void DrawWorkArea(Toolkit& toolkit, const ScreenState& screen) {
    const std::uint8_t bg = screen.workAreaColour;
    toolkit.DrawFrame(1, 2, 80, 24, kWhite, bg, FrameStyle::DoubleLines);
    toolkit.setConsoleWindow(2, 3, 79, 23);
    toolkit.RecolourArea(1, 2, 80, 24, kWhite, bg);
    toolkit.setTextColour(kWhite, bg);
}

void ClearStatusLine(Toolkit& toolkit, const ScreenState& screen) {
    toolkit.ClearRow(25, kWhite, screen.statusColour);
}

// The pause between pages and tables; false after Esc.
bool PressAnyKeyPause(Toolkit& toolkit, ScreenState& screen) {
    const int col = toolkit.CursorColumn(), row = toolkit.CursorRow();
    ClearStatusLine(toolkit, screen);
    const std::string_view text = kPauseText;
    const int key =
        toolkit.ShowMessageAndWait((kScreenColumns - static_cast<int>(text.size())) / 2 + 1, 25,
                                   kWhite, screen.statusColour, text);
    ClearStatusLine(toolkit, screen);
    DrawWorkArea(toolkit, screen);
    toolkit.MoveCursor(col, row);
    return key != keys::kEsc;
}

} // namespace

void OutputWindowSink::startPage() {
    heading_.clear();
    full_ = pageOwed_ = stopped_ = false;
}

bool OutputWindowSink::pause() {
    if (stopped_) return false;
    if (!PressAnyKeyPause(toolkit_, screen_)) stopped_ = true;
    return !stopped_;
}

int OutputWindowSink::rowsFromCursor(std::size_t length) const {
    const int width = toolkit_.consoleRight() - toolkit_.consoleLeft() + 1;
    const int used = std::max(0, toolkit_.CursorColumn() - toolkit_.consoleLeft());
    // A text that ends at the right edge does not wrap yet.
    return std::max(1, (used + static_cast<int>(length) + width - 1) / width);
}

int OutputWindowSink::headingRows() const {
    const int width = toolkit_.consoleRight() - toolkit_.consoleLeft() + 1;
    int rows = 0;
    for (const std::string& text : heading_)
        rows += std::max(1, (static_cast<int>(text.size()) + width - 1) / width);
    return rows;
}

void OutputWindowSink::newLine() {
    // On the last row the window would scroll its first line away: the page
    // is full, and the next text starts a new one.
    if (toolkit_.CursorRow() >= toolkit_.consoleBottom())
        full_ = true;
    else
        toolkit_.consoleNewLine();
}

void OutputWindowSink::writeHeading() {
    for (const std::string& text : heading_) {
        toolkit_.consoleWrite(text);
        newLine();
    }
}

void OutputWindowSink::newPage() {
    toolkit_.clearConsole();
    full_ = pageOwed_ = false;
    writeHeading();
}

void OutputWindowSink::breakPage() {
    if (pause()) newPage();
}

void OutputWindowSink::makeRoom(std::size_t length) {
    if (full_)
        breakPage();
    else if (pageOwed_)
        newPage();
    if (stopped_) return;
    // A text that would wrap past the last row starts the next page, unless
    // the page holds nothing but its heading.
    const int row = toolkit_.CursorRow();
    if (row + rowsFromCursor(length) - 1 > toolkit_.consoleBottom() &&
        row > toolkit_.consoleTop() + headingRows())
        breakPage();
}

void OutputWindowSink::write(std::string_view text) {
    if (stopped_ || text.empty()) return;
    makeRoom(text.size());
    if (!stopped_) toolkit_.consoleWrite(text);
}

void OutputWindowSink::endLine() {
    if (stopped_) return;
    makeRoom(0);
    if (!stopped_) newLine();
}

void OutputWindowSink::beginSection(const std::vector<std::string>& heading) {
    if (stopped_) return;
    heading_ = heading;
    if (full_) {
        breakPage();
    } else if (pageOwed_) {
        newPage();
    } else if (toolkit_.CursorRow() + headingRows() > toolkit_.consoleBottom() &&
               toolkit_.CursorRow() > toolkit_.consoleTop()) {
        // The heading and a line under it must fit on the page.
        breakPage();
    } else {
        writeHeading();
    }
}

bool OutputWindowSink::pausePage() {
    if (stopped_) return false;
    // The page stays on the screen until more text comes: the last one
    // of a listing is left in view.
    if (pause()) {
        full_ = false; // this pause ended the full page too
        pageOwed_ = true;
    }
    return true;
}

void DrawWorkArea(Program& program) {
    DrawWorkArea(program.toolkit, program.screen);
}

void ClearOutputWindow(Program& program) {
    program.toolkit.clearConsole();
    program.outputWindow.startPage();
}

void ClearStatusLine(Program& program) {
    ClearStatusLine(program.toolkit, program.screen);
}

namespace {

constexpr std::size_t kStatusWidth = 80;
constexpr std::size_t kBoxTextWidth = 68;
constexpr std::size_t kBoxLines = 17;
constexpr int kBoxWaitMs = 30000;
constexpr std::string_view kBoxHint = " Press Any Key ";

void PutStatusText(Program& program, std::string_view text) {
    ClearStatusLine(program);
    // An 80-character text starts at column 1 rather than off the screen.
    const int col = std::max(1, (78 - static_cast<int>(text.size())) / 2 + 1);
    program.toolkit.PutText(col, 25, kWhite, program.screen.statusColour, text);
}

// A message longer than the status line, whole and word-wrapped in a box
// over the work area, until a key (or half a minute) takes it away.
void MessageBox(Program& program, std::string_view text) {
    Toolkit& toolkit = program.toolkit;
    const std::uint8_t bg = program.screen.statusColour;
    std::vector<std::string> lines = WrapWords(text, kBoxTextWidth);
    if (lines.size() > kBoxLines) {
        lines.resize(kBoxLines);
        lines.back() = lines.back().substr(0, kBoxTextWidth - 3) + "...";
    }
    // The frame and a blank row above and below the text, centred on rows 2 to 24.
    const int height = static_cast<int>(lines.size()) + 4;
    const int top = 2 + (23 - height) / 2, bottom = top + height - 1;
    ClearStatusLine(program);
    toolkit.OpenWindow(5, top, 76, bottom, kWhite, bg, FrameStyle::Single);
    for (std::size_t i = 0; i < lines.size(); ++i)
        toolkit.PutText(7, top + 2 + static_cast<int>(i), kWhite, bg, lines[i]);
    toolkit.PutText(5 + (72 - static_cast<int>(kBoxHint.size())) / 2, bottom, kWhite, bg, kBoxHint);
    toolkit.WaitOrKey(kBoxWaitMs);
    toolkit.CloseWindow();
}

} // namespace

void StatusMessage(Program& program, std::string_view text) {
    if (text.size() > kStatusWidth) {
        MessageBox(program, text);
        return;
    }
    PutStatusText(program, text);
    program.toolkit.WaitOrKey(1000);
}

void StatusNotice(Program& program, std::string_view text) {
    if (text.size() > kStatusWidth) {
        MessageBox(program, text);
        return;
    }
    PutStatusText(program, text);
    program.screen.notice = text;
    program.toolkit.flush();
}

void ClearStatusLineForMenu(Program& program) {
    ClearStatusLine(program);
    if (program.screen.notice.empty()) return;
    PutStatusText(program, program.screen.notice);
    program.screen.notice.clear();
}

void BeepThrice(Program& program) {
    if (!program.beep()) return;
    for (int i = 0; i < 3; ++i) program.toolkit.bell();
}

void TimedMessage(Program& program, std::string_view text) {
    BeepThrice(program);
    if (text.size() > kStatusWidth) {
        MessageBox(program, text);
        return;
    }
    program.toolkit.PutTextCentred(25, kWhite, program.screen.statusColour, text);
    program.toolkit.WaitOrKey(3000);
}

void StatusHint(Program& program, std::string_view text) {
    program.toolkit.PutTextCentred(25, kWhite, program.screen.statusColour, text);
}

bool PressAnyKeyPause(Program& program) {
    if (program.channel.printerOutput() || program.channel.fileOutput()) return true;
    return program.outputWindow.pause();
}

void UseWholeScreen(Program& program) {
    program.toolkit.setConsoleWindow(1, 1, 80, 25);
}

namespace {

// The directory part of a path text, up to and with its last separator.
std::string_view DirectoryPart(std::string_view text) {
    const auto cut = text.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string_view() : text.substr(0, cut + 1);
}

std::string_view NamePart(std::string_view text) {
    return text.substr(DirectoryPart(text).size());
}

} // namespace

void NoteCircuitPathText(Program& program, const std::string& text) {
    ScreenState& screen = program.screen;
    screen.currentPathText = text.substr(0, 80);
    if (screen.resultsPathText)
        screen.resultsPathText =
            (std::string(DirectoryPart(*screen.resultsPathText)) + std::string(NamePart(text)))
                .substr(0, 80);
}

std::string ResultsPathText(const Program& program) {
    return program.screen.resultsPathText.value_or(program.screen.currentPathText);
}

std::optional<std::string> AskFileName(Program& program, std::string_view extension) {
    const bool circuitFile = extension == "CIR";
    std::string text = circuitFile ? program.screen.currentPathText : ResultsPathText(program);
    for (;;) {
        UseWholeScreen(program);
        program.toolkit.OpenWindow(15, 9, 62, 13, kWhite, program.screen.statusColour,
                                   FrameStyle::DoubleSides);
        const bool entered = program.toolkit.AskPathTextUpper(
            17, 11, 28, "Enter FileName: ", FrameStyle::None, text, 80);
        program.toolkit.CloseWindow();
        // Esc gives no name: the caller then writes nothing.
        if (!entered) return std::nullopt;
        // What was typed is proposed next time, also when it is refused.
        if (circuitFile)
            NoteCircuitPathText(program, text);
        else
            program.screen.resultsPathText = text;
        std::string name = text;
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
    const std::filesystem::path stored = program.channel.filePath();
    if (const std::string failure = program.channel.close(); !failure.empty()) {
        BeepThrice(program);
        StatusMessage(program, failure);
        program.toolkit.WaitOrKey(2000);
    } else if (!stored.empty()) {
        StatusNotice(program, "Stored " + stored.string());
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
    toolkit.DrawFramedArea(1, 2, 80, 24, kWhite, work, FrameStyle::DoubleLines);
    toolkit.ClearRow(25, kWhite, status);
    toolkit.GrowFramedArea(20, 5, 60, 20, kWhite, status, FrameStyle::Single);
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
