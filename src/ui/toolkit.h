#pragma once
// The text-mode toolkit: screen writes, frames, windows, the cursor, keys with
// an idle hook, timed waits, one-line prompts and the pull-down menu, on an
// 80 x 25 Terminal with (column, row) from 1 and the 16 text colours.
#include "ui/terminal.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

namespace colour {
inline constexpr std::uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                              kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9,
                              kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13,
                              kYellow = 14, kWhite = 15;
}

// The lines of a frame. None draws no frame around a prompt; a window or
// frame drawn with it is single.
enum class FrameStyle {
    None,
    Single,
    Double,
    DoubleSides, // double at the sides, single at the top and bottom
    DoubleLines, // double at the top and bottom, single at the sides
    Heavy,
};

// How long after an Esc a 0 makes the pair F10: a human pace.
inline constexpr int kEscZeroMs = 1000;

// 60 entries of up to 30 characters: "\Heading", its items, ..., "\\" at the end.
inline constexpr int kMenuEntries = 60;
inline constexpr std::size_t kMenuEntryLength = 30;
using MenuBarDefinition = std::array<std::string, kMenuEntries + 1>; // entries 1..60

struct PromptColours {
    std::uint8_t fg = colour::kWhite, bg = colour::kRed;
    std::uint8_t inputFg = colour::kWhite, inputBg = colour::kBlack;
};

struct MenuColours {
    std::uint8_t fg = colour::kBlack, bg = colour::kLightGrey;
    std::uint8_t pickedFg = colour::kWhite, pickedBg = colour::kBlack;
    std::uint8_t keyLetterFg = colour::kRed;
};

// What the pull-down menu picked: the heading and its item, each from 1; item
// 0 for a heading without items; heading 0 (and item 0) after Esc.
struct MenuPick {
    int heading = 0;
    int item = 0;
    bool operator==(const MenuPick&) const = default;
};

class Toolkit {
  public:
    explicit Toolkit(Terminal& terminal);

    Terminal& terminal() { return terminal_; }

    // Screen.
    void PutText(int col, int row, std::uint8_t fg, std::uint8_t bg, std::string_view text);
    void PutTextCentred(int row, std::uint8_t fg, std::uint8_t bg, std::string_view text);
    void PutTextBetween(int col1, int col2, int row, std::uint8_t fg, std::uint8_t bg,
                        std::string_view text);
    void ClearArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg);
    void ClearRow(int row, std::uint8_t fg, std::uint8_t bg) { ClearArea(1, row, 80, row, fg, bg); }
    void RecolourArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg);
    void DrawFrame(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                   FrameStyle style);
    void DrawFramedArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                        FrameStyle style);
    void GrowFramedArea(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                        FrameStyle style = FrameStyle::Single);
    bool IsColourDisplay() const { return terminal_.isColour(); }

    // Windows: the region and cursor are saved and given back, newest first.
    void OpenWindow(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg,
                    FrameStyle style);
    void CloseWindow();
    int openWindowCount() const { return static_cast<int>(windows_.size()); }
    int ShowMessageAndWait(int col, int row, std::uint8_t fg, std::uint8_t bg,
                           std::string_view text);

    // Cursor.
    void MoveCursor(int col, int row) { terminal_.setCursor(col, row); }
    int CursorColumn() const { return terminal_.cursorCol(); }
    int CursorRow() const { return terminal_.cursorRow(); }
    void ShowCursor() { terminal_.showCursor(true); }
    void HideCursor() { terminal_.showCursor(false); }

    // Keys and time. ReadKeyCode waits without end, running the idle hook.
    int ReadKeyCode();
    // The key of a form, where Esc followed by 0 within kEscZeroMs is F10
    // (for terminals that keep F10 for themselves). An Esc is held until the
    // next key or that time: a key other than 0 ends the wait at once and is
    // the next key read, so the form's edits are never lost to an Esc that
    // starts Esc-0, and a lone Esc waits no longer than it must.
    int ReadFormKey();
    void SetIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
    const std::function<void()>& idleHook() const { return idleHook_; }
    // The clock of the idle hook: time of day with " a.m." or " p.m.".
    void setClockPlace(int col, int row, std::uint8_t fg, std::uint8_t bg);
    void ShowClock();
    // Waits up to ms for a key; the key is used up and returned.
    std::optional<int> WaitOrKey(int ms);
    // Drops the keys typed so far and not yet read (type-ahead), so that a
    // question shown next is answered only by a key typed after it appeared.
    void discardTypedKeys();
    void delay(int ms);
    void bell() { terminal_.bell(); }
    Terminal::Clock::time_point now() const { return terminal_.now(); }
    void flush() { terminal_.flush(); }

    // The console window: where plain text output goes, with wrap and scroll.
    void setConsoleWindow(int x1, int y1, int x2, int y2);
    int consoleLeft() const { return conX1_; }
    int consoleTop() const { return conY1_; }
    int consoleRight() const { return conX2_; }
    int consoleBottom() const { return conY2_; }
    void setTextColour(std::uint8_t fg, std::uint8_t bg) {
        textFg_ = fg;
        textBg_ = bg;
    }
    void consoleWrite(std::string_view text);
    void consoleNewLine();
    void clearConsole();

    // Prompts; each returns false after Esc, which keeps the variable. The
    // field follows the prompt after a blank (the prompt's own, or one put
    // in). A framed prompt (a frameStyle other than None) is drawn in its own box; an
    // unframed one first clears its row, within the window it is asked in.
    void setPromptColours(const PromptColours& colours) { promptColours_ = colours; }
    // length is the visible width; a longer maxLength scrolls the field.
    bool AskText(int col, int row, int length, std::string_view prompt, FrameStyle frameStyle,
                 std::string& value, int maxLength = 0);
    // Upper-cases what is typed.
    bool AskTextUpper(int col, int row, int length, std::string_view prompt, FrameStyle frameStyle,
                      std::string& value, int maxLength = 0);
    // A path, upper-cased as typed, whose proposal is a directory and a name:
    // the first printable key replaces the name (what follows the last "/"
    // or "\") and keeps the directory, a separator the whole text; a cursor
    // or editing key first makes it an edit of the whole proposal. asTyped,
    // where given, receives the same text with the keys as they were typed,
    // before upper-casing.
    bool AskPathTextUpper(int col, int row, int length, std::string_view prompt,
                          FrameStyle frameStyle, std::string& value, int maxLength = 0,
                          std::string* asTyped = nullptr);
    bool AskYesNo(int col, int row, std::string_view prompt, FrameStyle frameStyle, bool& answer);
    bool AskInteger(int col, int row, int length, std::string_view prompt, FrameStyle frameStyle,
                    int& value, int min, int max);

    // The pull-down menu, with heading `highlighted` (from 1) highlighted
    // first; its parts are in ui/pull_down_menu.h.
    void setMenuColours(const MenuColours& colours) { menuColours_ = colours; }
    MenuPick PullDownMenu(const MenuBarDefinition& menu, int highlighted);

  private:
    struct SavedWindow {
        int x1, y1, x2, y2;
        std::vector<Cell> cells;
        int cursorCol, cursorRow;
        bool cursorVisible;
    };
    // How the first key meets the text proposed.
    enum class FirstKey { Edits, ReplacesName };
    bool editLine(int col, int row, int width, int maxLength, bool upper, std::string& value,
                  FirstKey firstKey = FirstKey::Edits, std::string* asTyped = nullptr);
    // The prompt's box, or its cleared row.
    void promptArea(int col, int row, int width, FrameStyle frameStyle);

    Terminal& terminal_;
    std::vector<SavedWindow> windows_;
    std::function<void()> idleHook_;
    int clockCol_ = 68, clockRow_ = 1;
    std::uint8_t clockFg_ = colour::kBlack, clockBg_ = colour::kLightGrey;
    int conX1_ = 1, conY1_ = 1, conX2_ = 80, conY2_ = 25;
    std::uint8_t textFg_ = colour::kWhite, textBg_ = colour::kBlack;
    PromptColours promptColours_;
    MenuColours menuColours_;
};

// Small text helpers of the toolkit.
std::string IntToText(long value);
std::string TimeOfDayText(const std::tm& time); // "10:30:00 a.m."

} // namespace nodlux
