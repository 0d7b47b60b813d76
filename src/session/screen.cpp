/*
 * Puts messages, questions and menus on the 80 by 25 screen and remembers what the file-name
 * prompts propose. Texts of up to 80 characters go to row 25, and longer ones to a box over the
 * work area. AskFileName, NoteCircuitPathText and ForgetCircuitName share the remembered path
 * texts in ScreenState, while NoteOwnFile and ConfirmOverwrite share its set of own files. A
 * prompt or question opens its window on the whole screen and closes it before returning.
 */
#include "session/screen.h"

#include "model/file_names.h"
#include "session/program.h"
#include "text/wrap.h"

#include <system_error>
#include <vector>

namespace nodlux {

using namespace colour;

void SetTitle(Program& program, std::string_view text) {
    program.toolkit.ClearArea(1, 1, 68, 1, kBlack, kLightGrey);
    program.toolkit.PutTextBetween(1, 68, 1, kBlack, kLightGrey, text);
}

void DrawWorkArea(Program& program) {
    DrawWorkArea(program.toolkit, program.screen);
}

// Both steps belong together: after an Esc at a pause the sink drops all text, and startPage() is
// what lets it write again.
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

// Expects at most 80 characters, which the callers check. A text of 20 starts at column (78 - 20)
// / 2 + 1 = 30; for one of 80 the sum gives 0, which is raised to 1.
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
    // 17 lines make a box of 21 rows, from row 3 to row 23, which still fits between the title and
    // the status line.
    if (lines.size() > kBoxLines) {
        lines.resize(kBoxLines);
        // Cutting to 65 characters leaves room for the three dots within the 68 of a line.
        lines.back() = lines.back().substr(0, kBoxTextWidth - 3) + "...";
    }
    // The frame and a blank row above and below the text, centred on rows 2 to 24.
    const int height = static_cast<int>(lines.size()) + 4;
    // A single line gives height 5, top 2 + 18 / 2 = 11 and bottom 15, with the text on row 13.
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

// Holds the program for up to a second, or until a key; the text is not kept for later.
void StatusMessage(Program& program, std::string_view text) {
    if (text.size() > kStatusWidth) {
        MessageBox(program, text);
        return;
    }
    PutStatusText(program, text);
    program.toolkit.WaitOrKey(1000);
}

// Returns without waiting, so the text is kept in notice for the main menu to show again. A long
// text has had its own wait in the box and is not kept.
void StatusNotice(Program& program, std::string_view text) {
    if (text.size() > kStatusWidth) {
        MessageBox(program, text);
        return;
    }
    PutStatusText(program, text);
    program.screen.notice = text;
    program.toolkit.flush();
}

// The notice is forgotten once redrawn, so the next call leaves the row blank.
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

// Output to a file or the printer runs on without a pause; false comes only from an Esc on the
// screen.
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
    // Either separator counts: "/cir/amp" gives "/cir/", and "amp" alone gives an empty directory.
    // The result is a view into text, so it must be copied before that string is assigned to.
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
    // The results directory stays and only the name follows the circuit: "/out/old" with
    // "/cir/amp" becomes "/out/amp". While no results file has been named this stays unset, and
    // currentPathText is proposed instead.
    if (screen.resultsPathText)
        screen.resultsPathText =
            (std::string(DirectoryPart(*screen.resultsPathText)) + std::string(NamePart(text)))
                .substr(0, 80);
}

std::string ResultsPathText(const Program& program) {
    return program.screen.resultsPathText.value_or(program.screen.currentPathText);
}

void ForgetCircuitName(Program& program) {
    ScreenState& screen = program.screen;
    screen.currentPathText = std::string(DirectoryPart(screen.currentPathText));
    if (screen.resultsPathText)
        screen.resultsPathText = std::string(DirectoryPart(*screen.resultsPathText));
}

namespace {

// The file a path names, links resolved, so that two names of it compare equal.
std::filesystem::path FileIdentity(const std::filesystem::path& path) {
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist yet. If resolving fails, the
    // path is compared as given.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

constexpr char kOverwriteQuestion[] = "File Already Exists, Overwrite? ";

} // namespace

void NoteOwnFile(Program& program, const std::filesystem::path& path) {
    program.screen.ownFiles.insert(FileIdentity(path));
}

bool ConfirmOverwrite(Program& program, const std::filesystem::path& path) {
    // A device or FIFO is written through, not replaced: nothing to ask.
    std::error_code ec;
    // A path where nothing exists yet also returns here, so a new file is made without a question.
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    // Serves first as the proposed answer, then receives the user's. The lookup resolves links
    // just as NoteOwnFile does, or the same file under another name would be missed.
    bool overwrite = program.screen.ownFiles.contains(FileIdentity(path));
    UseWholeScreen(program);
    // The question's box, as the framed prompt draws it, over what it hides.
    constexpr int col = 24, row = 12;
    // sizeof counts the terminating null, hence the - 1. The 32 characters fill columns 24 to 55,
    // and the frame's right side stands at 57.
    const int right = col + static_cast<int>(sizeof kOverwriteQuestion - 1) + 1;
    program.toolkit.OpenWindow(col - 1, row - 1, right, row + 1, kWhite,
                               program.screen.statusColour, FrameStyle::Single);
    program.toolkit.AskYesNo(col, row, kOverwriteQuestion, FrameStyle::Single, overwrite);
    program.toolkit.CloseWindow();
    // Also sets the console window back to the inside of the work area after UseWholeScreen.
    DrawWorkArea(program);
    return overwrite;
}

std::optional<std::string> AskFileName(Program& program, std::string_view extension) {
    // Selects which remembered text is proposed and later updated, so results names never change
    // the circuit's path.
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
        // The name is completed in a copy, so the prompt proposes the text as typed.
        std::string name = text;
        if (CompleteFileName(name, extension)) {
            // An accepted but empty name ends the prompt just as Esc does.
            if (name.empty()) return std::nullopt;
            return name;
        }
        TimedMessage(program, "Invalid Filename...Press Any Key");
    }
}

std::filesystem::path DirectoryOfPathText(const Program& program) {
    const std::string& text = program.screen.currentPathText;
    const auto cut = text.find_last_of("/\\");
    if (cut == std::string::npos) return program.startDirectory;
    // The separator is kept in the cut, so "/amp" gives "/" and not an empty path. A directory
    // that is no longer there falls back to the start directory.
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

PopUpMenuRecord ChoiceMenu(const Program& program, std::vector<std::string> titles,
                           std::vector<std::string> items, int topRow) {
    PopUpMenuRecord menu;
    menu.titles = std::move(titles);
    menu.items = std::move(items);
    menu.hotKeyMode = kHotKeysChoose;
    menu.topRow = topRow;
    menu.frameStyle = FrameStyle::Heavy;
    menu.innerMargin = 3;
    menu.escapeAllowed = true;
    // A black status colour selects the plain scheme, white on the record's default backgrounds;
    // otherwise the menu takes its colours from the screen's.
    if (program.screen.statusColour != kBlack) {
        menu.highlightBg = program.screen.workAreaColour;
        menu.itemFg = kLightGrey;
        menu.itemBg = program.screen.statusColour;
        menu.frameFg = kCyan;
    } else {
        menu.itemFg = kWhite;
        menu.frameFg = kWhite;
    }
    return menu;
}

// Gives the chosen item's number, or nothing after Esc. The status line is cleared before the
// hint, to remove an older text, and again afterwards, to remove the hint.
std::optional<int> Choose(Program& program, const PopUpMenuRecord& menu) {
    ClearStatusLine(program);
    StatusHint(program, "Esc To Cancel");
    int pick = 1;
    bool escaped = false;
    PopUpMenu(program.toolkit, menu, true, pick, escaped);
    ClearStatusLine(program);
    if (escaped) return std::nullopt;
    return pick;
}

} // namespace nodlux
