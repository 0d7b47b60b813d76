/*
 * Draws texts, frames, windows and prompts as cells of the terminal and reads the keys that answer
 * them. Drawing changes the cells; they become visible at a flush, which ReadKeyCode(),
 * WaitOrKey() and delay() do before they wait. Windows form a stack of saved cells, so they close
 * in the reverse order of opening. A prompt clears its place with promptArea(), writes its text
 * and then reads the answer in editLine() or a key loop of its own. The console writes from the
 * cursor's position and leaves the cursor after its text.
 */
#include "ui/toolkit.h"

#include "text/letter_case.h"
#include "ui/keys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace nodlux {

namespace {

// One byte becomes one cell with the code point of the same value: 0xE9 gives U+00E9. Without the
// step through unsigned char, a byte above 127 would turn into a huge code where char is signed.
char32_t FromByte(char c) {
    return static_cast<char32_t>(static_cast<unsigned char>(c));
}

struct FrameChars {
    char32_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// By FrameStyle; a frame drawn with None is single, as a prompt's never is.
constexpr FrameChars kFrames[] = {
    {U'┌', U'┐', U'└', U'┘', U'─', U'│'}, // None
    {U'┌', U'┐', U'└', U'┘', U'─', U'│'}, // Single
    {U'╔', U'╗', U'╚', U'╝', U'═', U'║'}, // Double
    {U'╓', U'╖', U'╙', U'╜', U'─', U'║'}, // DoubleSides
    {U'╒', U'╕', U'╘', U'╛', U'═', U'│'}, // DoubleLines
    {U'┏', U'┓', U'┗', U'┛', U'━', U'┃'}, // Heavy
};

bool IsPrintable(int key) {
    return key >= 32 && key < 127;
}

// Where a prompt's field starts, from the prompt's column: a blank always
// separates the two, also after a prompt that does not end in one.
int FieldOffset(std::string_view prompt) {
    // "Name:" and "Name: " both put the field 6 columns on, the first by an added blank; an empty
    // prompt gives 0.
    const bool ownBlank = prompt.empty() || prompt.back() == ' ';
    return static_cast<int>(prompt.size()) + (ownBlank ? 0 : 1);
}

} // namespace

Toolkit::Toolkit(Terminal& terminal) : terminal_(terminal) {}

void Toolkit::PutText(int col, int row, std::uint8_t fg, std::uint8_t bg, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        terminal_.put(col + static_cast<int>(i), row, FromByte(text[i]), fg, bg);
}

void Toolkit::PutTextCentred(int row, std::uint8_t fg, std::uint8_t bg, std::string_view text) {
    PutText(40 - static_cast<int>(text.size()) / 2, row, fg, bg, text);
}

void Toolkit::PutTextBetween(int col1, int col2, int row, std::uint8_t fg, std::uint8_t bg,
                             std::string_view text) {
    const int width = col2 - col1 + 1;
    const int length = static_cast<int>(text.size());
    // Four characters between columns 10 and 20 start at 10 + (11 - 4) / 2 = 13, the odd blank
    // falling on the right. A text too long for the space starts at col1 and is cut at col2.
    const int start = length >= width ? col1 : col1 + (width - length) / 2;
    PutText(start, row, fg, bg, text.substr(0, static_cast<std::size_t>(std::max(0, width))));
}

void Toolkit::ClearArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg) {
    for (int row = y1; row <= y2; ++row)
        for (int col = x1; col <= x2; ++col) terminal_.put(col, row, U' ', fg, bg);
}

void Toolkit::RecolourArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg) {
    for (int row = y1; row <= y2; ++row)
        for (int col = x1; col <= x2; ++col)
            terminal_.put(col, row, terminal_.cell(col, row).ch, fg, bg);
}

void Toolkit::DrawFrame(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                        FrameStyle style) {
    const FrameChars& frame = kFrames[static_cast<std::size_t>(style)];
    for (int col = x1 + 1; col < x2; ++col) {
        terminal_.put(col, y1, frame.horizontal, fg, bg);
        terminal_.put(col, y2, frame.horizontal, fg, bg);
    }
    for (int row = y1 + 1; row < y2; ++row) {
        terminal_.put(x1, row, frame.vertical, fg, bg);
        terminal_.put(x2, row, frame.vertical, fg, bg);
    }
    terminal_.put(x1, y1, frame.topLeft, fg, bg);
    terminal_.put(x2, y1, frame.topRight, fg, bg);
    terminal_.put(x1, y2, frame.bottomLeft, fg, bg);
    terminal_.put(x2, y2, frame.bottomRight, fg, bg);
}

void Toolkit::DrawFramedArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                             FrameStyle style) {
    ClearArea(x1, y1, x2, y2, fg, bg);
    DrawFrame(x1, y1, x2, y2, fg, bg, style);
}

void Toolkit::GrowFramedArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                             FrameStyle style) {
    // A few frames of growth from the centre; on a virtual clock they cost nothing.
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    constexpr int kSteps = 4;
    for (int step = 1; step < kSteps; ++step) {
        // For columns 1 to 80, cx is 40 and step 1 gives hx = 39 * 1 / 4 = 9, a box from 31 to 50.
        // The extra 1 on the far side makes up for the centre being rounded down. Each box covers
        // the one before, so nothing is erased in between.
        const int hx = (cx - x1) * step / kSteps, hy = (cy - y1) * step / kSteps;
        DrawFramedArea(cx - hx, cy - hy, cx + hx + 1, cy + hy + 1, fg, bg, style);
        flush();
        terminal_.sleep(10);
    }
    DrawFramedArea(x1, y1, x2, y2, fg, bg, style);
}

void Toolkit::OpenWindow(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                         FrameStyle style) {
    SavedWindow saved{x1, y1, x2, y2, {}, CursorColumn(), CursorRow(), terminal_.cursorVisible()};
    // The cells must be saved before DrawFramedArea() overwrites them. Positions off the screen
    // are stored too, so the count matches the one CloseWindow() walks through.
    for (int row = y1; row <= y2; ++row)
        for (int col = x1; col <= x2; ++col) saved.cells.push_back(terminal_.cell(col, row));
    windows_.push_back(std::move(saved));
    DrawFramedArea(x1, y1, x2, y2, fg, bg, style);
}

// Gives back the cells and the cursor of the window opened last; with none open it does nothing.
// The index i runs on across the rows in the order OpenWindow() stored them.
void Toolkit::CloseWindow() {
    if (windows_.empty()) return;
    const SavedWindow saved = std::move(windows_.back());
    windows_.pop_back();
    std::size_t i = 0;
    for (int row = saved.y1; row <= saved.y2; ++row)
        for (int col = saved.x1; col <= saved.x2; ++col, ++i) {
            const Cell& cell = saved.cells[i];
            terminal_.put(col, row, cell.ch, cell.fg, cell.bg);
        }
    terminal_.setCursor(saved.cursorCol, saved.cursorRow);
    terminal_.showCursor(saved.cursorVisible);
}

int Toolkit::ShowMessageAndWait(int col, int row, std::uint8_t fg, std::uint8_t bg,
                                std::string_view text) {
    PutText(col, row, fg, bg, text);
    return ReadKeyCode();
}

int Toolkit::ReadKeyCode() {
    for (;;) {
        // The hook comes before the flush so that what it draws shows at once. It runs before the
        // first wait and again after each timeout.
        if (idleHook_) idleHook_();
        flush();
        if (const auto key = terminal_.readKey(terminal_.idleTickMs())) return *key;
    }
}

void Toolkit::setClockPlace(int col, int row, std::uint8_t fg, std::uint8_t bg) {
    clockCol_ = col;
    clockRow_ = row;
    clockFg_ = fg;
    clockBg_ = bg;
}

void Toolkit::ShowClock() {
    const std::time_t seconds = Terminal::Clock::to_time_t(now());
    std::tm local{};
    localtime_r(&seconds, &local);
    // Keep the cursor where the caller had it.
    const int col = CursorColumn(), row = CursorRow();
    PutText(clockCol_, clockRow_, clockFg_, clockBg_, TimeOfDayText(local));
    MoveCursor(col, row);
}

int Toolkit::ReadFormKey() {
    const int key = ReadKeyCode();
    if (key != keys::kEsc) return key;
    // Esc followed by 0 within kEscZeroMs counts as F10. Another key in that time is put back, so
    // the caller gets Esc now and that key at the next read.
    const std::optional<int> next = WaitOrKey(kEscZeroMs);
    if (next == '0') return keys::kF10;
    if (next) terminal_.unreadKey(*next);
    return keys::kEsc;
}

std::optional<int> Toolkit::WaitOrKey(int ms) {
    flush();
    // The deadline is fixed once, so time spent in the idle hook counts against ms. With 2500 the
    // reads wait up to 1000, 1000 and about 500, the hook running after each that brings no key;
    // with 0 no key is read.
    const auto until = now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now()).count();
        if (left <= 0) return std::nullopt;
        if (const auto key = terminal_.readKey(static_cast<int>(std::min<long long>(left, 1000))))
            return key;
        if (idleHook_) {
            idleHook_();
            flush();
        }
    }
}

void Toolkit::discardTypedKeys() {
    // A key typed meanwhile waits no time: only those already there are read.
    while (terminal_.readKey(0)) {
    }
}

void Toolkit::delay(int ms) {
    flush();
    terminal_.sleep(ms);
}

void Toolkit::setConsoleWindow(int x1, int y1, int x2, int y2) {
    conX1_ = x1;
    conY1_ = y1;
    conX2_ = x2;
    conY2_ = y2;
}

void Toolkit::consoleWrite(std::string_view text) {
    // The column may stand one past the right edge: in a window from 1 to 80, 80 characters leave
    // it at 81, and the 81st character makes the wrap. A full last row therefore does not scroll
    // until more text comes.
    int col = std::clamp(CursorColumn(), conX1_, conX2_ + 1);
    int row = std::clamp(CursorRow(), conY1_, conY2_);
    for (const char c : text) {
        if (c == '\a') {
            bell();
            continue;
        }
        if (col > conX2_) {
            // consoleNewLine() works from the cursor, so the clamped row is handed over first.
            // Column and row are read back because at the bottom the text scrolls and the row
            // stays the same.
            MoveCursor(conX1_, row);
            consoleNewLine();
            col = CursorColumn();
            row = CursorRow();
        }
        terminal_.put(col, row, FromByte(c), textFg_, textBg_);
        ++col;
    }
    MoveCursor(col, row);
}

void Toolkit::consoleNewLine() {
    int row = CursorRow() + 1;
    if (row > conY2_) {
        // Going from the top down reads each row before it is overwritten. If conY2_ is 25 and the
        // cursor is there, row becomes 26, the rows move up, the last is blanked and the cursor
        // stays on 25.
        for (int r = conY1_; r < conY2_; ++r)
            for (int col = conX1_; col <= conX2_; ++col) {
                const Cell below = terminal_.cell(col, r + 1);
                terminal_.put(col, r, below.ch, below.fg, below.bg);
            }
        ClearArea(conX1_, conY2_, conX2_, conY2_, textFg_, textBg_);
        row = conY2_;
    }
    MoveCursor(conX1_, row);
}

void Toolkit::clearConsole() {
    ClearArea(conX1_, conY1_, conX2_, conY2_, textFg_, textBg_);
    MoveCursor(conX1_, conY1_);
}

void Toolkit::promptArea(int col, int row, int width, FrameStyle frameStyle) {
    if (frameStyle != FrameStyle::None) {
        // The frame lies one cell outside the text: col 10 and width 20 give the text columns 10
        // to 29 and the frame's sides 9 and 30.
        DrawFramedArea(col - 1, row - 1, col + width, row + 1, promptColours_.fg, promptColours_.bg,
                       frameStyle);
        return;
    }
    // An unframed prompt takes its row, inside the window it is asked in:
    // nothing an earlier message left there reads on beside it.
    int left = 1, right = kScreenColumns;
    // The search goes from the newest window back and stops at the first that holds the position.
    // The strict comparisons leave out its frame, which the clearing must not touch; outside all
    // windows the whole row is cleared.
    for (auto window = windows_.rbegin(); window != windows_.rend(); ++window)
        if (row > window->y1 && row < window->y2 && col > window->x1 && col < window->x2) {
            left = window->x1 + 1;
            right = window->x2 - 1;
            break;
        }
    ClearArea(left, row, right, row, promptColours_.fg, promptColours_.bg);
}

// Edits a copy and writes value at Enter; after Esc it returns false with value and asTyped as
// they were. text and typed get the same edits and stay equal in length, so pos is an index into
// both.
bool Toolkit::editLine(int col, int row, int width, int maxLength, bool upper, std::string& value,
                       FirstKey firstKey, std::string* asTyped) {
    if (maxLength < width) maxLength = width;
    std::string text = value.substr(0, static_cast<std::size_t>(maxLength));
    // The same edits on the keys as they came, before upper-casing.
    std::string typed = text;
    int pos = static_cast<int>(text.size());
    bool proposal = firstKey == FirstKey::ReplacesName;
    int first = 0; // the first character shown when the text is wider than the field
    const bool wasVisible = terminal_.cursorVisible();
    ShowCursor();
    for (;;) {
        // Scrolls just enough to keep the cursor in the field. With width 10, pos 15 and first 0,
        // first becomes 6 and the cursor stands on the tenth cell.
        if (pos < first) first = pos;
        if (pos > first + width - 1) first = pos - width + 1;
        ClearArea(col, row, col + width - 1, row, promptColours_.inputFg, promptColours_.inputBg);
        PutText(col, row, promptColours_.inputFg, promptColours_.inputBg,
                std::string_view(text).substr(static_cast<std::size_t>(first),
                                              static_cast<std::size_t>(width)));
        MoveCursor(col + pos - first, row);
        const int key = ReadKeyCode();
        // The first key clears the flag whatever it is, so an arrow pressed first keeps the whole
        // proposal for editing. N typed over /data/old.txt leaves /data/N, and a first / leaves /
        // alone. Without a separator the whole text is replaced.
        if (std::exchange(proposal, false) && IsPrintable(key)) {
            // A new name in the proposed directory; a separator first starts
            // a path of its own, from the root.
            const auto cut = text.find_last_of("/\\");
            const bool fromRoot = key == '/' || key == '\\';
            text.erase(fromRoot || cut == std::string::npos ? 0 : cut + 1);
            typed.erase(text.size());
            pos = static_cast<int>(text.size());
        }
        if (key == keys::kEnter) {
            value = text;
            if (asTyped != nullptr) *asTyped = typed;
            break;
        }
        if (key == keys::kEsc) {
            terminal_.showCursor(wasVisible);
            return false;
        }
        if (key == keys::kBackspace && pos > 0) {
            text.erase(static_cast<std::size_t>(--pos), 1);
            typed.erase(static_cast<std::size_t>(pos), 1);
        } else if (key == keys::kDelete && pos < static_cast<int>(text.size())) {
            text.erase(static_cast<std::size_t>(pos), 1);
            typed.erase(static_cast<std::size_t>(pos), 1);
        } else if (key == keys::kLeft && pos > 0) {
            --pos;
        } else if (key == keys::kRight && pos < static_cast<int>(text.size())) {
            ++pos;
        } else if (key == keys::kHome) {
            pos = 0;
        } else if (key == keys::kEnd) {
            pos = static_cast<int>(text.size());
        } else if (IsPrintable(key) && static_cast<int>(text.size()) < maxLength) {
            const char c = static_cast<char>(key);
            // typed goes first because the next line moves pos on. It keeps the case of the key,
            // while text takes the capital if upper is set.
            typed.insert(static_cast<std::size_t>(pos), 1, c);
            text.insert(static_cast<std::size_t>(pos++), 1, upper ? UpperAscii(c) : c);
        }
    }
    terminal_.showCursor(wasVisible);
    return true;
}

bool Toolkit::AskText(int col, int row, int length, std::string_view prompt, FrameStyle frameStyle,
                      std::string& value, int maxLength) {
    promptArea(col, row, FieldOffset(prompt) + length, frameStyle);
    PutText(col, row, promptColours_.fg, promptColours_.bg, prompt);
    return editLine(col + FieldOffset(prompt), row, length, maxLength, false, value);
}

bool Toolkit::AskTextUpper(int col, int row, int length, std::string_view prompt,
                           FrameStyle frameStyle, std::string& value, int maxLength) {
    promptArea(col, row, FieldOffset(prompt) + length, frameStyle);
    PutText(col, row, promptColours_.fg, promptColours_.bg, prompt);
    return editLine(col + FieldOffset(prompt), row, length, maxLength, true, value);
}

bool Toolkit::AskPathTextUpper(int col, int row, int length, std::string_view prompt,
                               FrameStyle frameStyle, std::string& value, int maxLength,
                               std::string* asTyped) {
    promptArea(col, row, FieldOffset(prompt) + length, frameStyle);
    PutText(col, row, promptColours_.fg, promptColours_.bg, prompt);
    // Keys typed here reach value as capitals and asTyped in their own case; what value held on
    // entry is not converted.
    return editLine(col + FieldOffset(prompt), row, length, maxLength, true, value,
                    FirstKey::ReplacesName, asTyped);
}

bool Toolkit::AskYesNo(int col, int row, std::string_view prompt, FrameStyle frameStyle,
                       bool& answer) {
    promptArea(col, row, FieldOffset(prompt) + 1, frameStyle);
    PutText(col, row, promptColours_.fg, promptColours_.bg, prompt);
    const int answerCol = col + FieldOffset(prompt);
    // The choice on show is kept apart from answer, so Esc leaves answer as it was. Enter takes
    // the one shown, while y or n decides at once.
    bool shown = answer;
    for (;;) {
        PutText(answerCol, row, promptColours_.inputFg, promptColours_.inputBg, shown ? "Y" : "N");
        MoveCursor(answerCol, row);
        const int key = ReadKeyCode();
        if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') {
            answer = key == 'y' || key == 'Y';
            PutText(answerCol, row, promptColours_.inputFg, promptColours_.inputBg,
                    answer ? "Y" : "N");
            return true;
        }
        if (key == keys::kEnter) {
            answer = shown;
            return true;
        }
        if (key == keys::kEsc) return false;
        if (key == keys::kLeft || key == keys::kRight || key == ' ') shown = !shown;
    }
}

bool Toolkit::AskInteger(int col, int row, int length, std::string_view prompt,
                         FrameStyle frameStyle, int& value, int min, int max) {
    promptArea(col, row, FieldOffset(prompt) + length, frameStyle);
    // text lives outside the loop, so after a refusal the field comes back with what was typed,
    // ready to be corrected.
    std::string text = IntToText(value);
    for (;;) {
        PutText(col, row, promptColours_.fg, promptColours_.bg, prompt);
        if (!editLine(col + FieldOffset(prompt), row, length, length, false, text)) return false;
        char* end = nullptr;
        const long parsed = std::strtol(text.c_str(), &end, 10);
        std::string refusal;
        // strtol stops at the first character it cannot use: 12a leaves end on the a and is
        // refused, and a lone minus leaves end at the start.
        if (text.empty() || end == text.c_str() || *end != '\0') {
            refusal = "Invalid number - press any key to resume";
        } else if (parsed < min || parsed > max) {
            refusal = "Error value must be in the range " + IntToText(min) + " to " +
                      IntToText(max) + " - press any key to resume";
        } else {
            value = static_cast<int>(parsed);
            return true;
        }
        // The refusal takes the prompt's row; the prompt comes back after a key.
        std::vector<Cell> saved;
        // The whole row is saved with its colours, because the refusal clears all of it, including
        // what stands beside the prompt.
        for (int c = 1; c <= kScreenColumns; ++c) saved.push_back(terminal_.cell(c, row));
        ClearRow(row, promptColours_.fg, promptColours_.bg);
        PutTextCentred(row, promptColours_.fg, promptColours_.bg, refusal);
        bell();
        ReadKeyCode();
        for (int c = 1; c <= kScreenColumns; ++c)
            terminal_.put(c, row, saved[static_cast<std::size_t>(c - 1)].ch,
                          saved[static_cast<std::size_t>(c - 1)].fg,
                          saved[static_cast<std::size_t>(c - 1)].bg);
    }
}

std::string IntToText(long value) {
    return std::to_string(value);
}

std::string TimeOfDayText(const std::tm& time) {
    // Hour 0 gives 12 a.m., 12 gives 12 p.m. and 13 gives 1 p.m. The hour is padded to two places,
    // so the text is 13 characters long at each time of day and a later one covers an earlier one.
    const int hour12 = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d %s", hour12, time.tm_min, time.tm_sec,
                  time.tm_hour < 12 ? "a.m." : "p.m.");
    return buffer;
}

} // namespace nodlux
