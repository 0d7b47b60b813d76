#include "session/output_window.h"

#include "ui/keys.h"

#include <algorithm>

namespace nodlux {

using namespace colour;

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

namespace {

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

} // namespace nodlux
