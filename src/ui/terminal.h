#pragma once
// The 80 x 25 text screen and keyboard that the toolkit draws on. The cell
// buffer lives here; an implementation shows it (flush), delivers keys and
// tells the time. The terminal may be larger than the screen: the program's
// screens take its top left 80 x 25 cells, and a view that takes the whole
// terminal (the plot) writes the rest as well.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodlux {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
    char32_t ch = U' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
};

// A terminal's size in character cells.
struct TerminalSize {
    int columns = kScreenColumns;
    int rows = kScreenRows;
    bool operator==(const TerminalSize&) const = default;
};

class Terminal {
  public:
    using Clock = std::chrono::system_clock;

    virtual ~Terminal() = default;

    // Cells of the screen, columns and rows from 1; writes outside the
    // 80 x 25 screen are ignored.
    void put(int col, int row, char32_t ch, std::uint8_t fg, std::uint8_t bg);
    // The terminal's whole size, never less than the screen's (a smaller
    // terminal shows no cells), and a write anywhere on it.
    TerminalSize size() const { return size_; }
    void putOnTerminal(int col, int row, char32_t ch, std::uint8_t fg, std::uint8_t bg);
    // Blanks every cell outside the screen, as a whole-terminal view leaves.
    void clearOutsideScreen();
    // A cell anywhere on the terminal; outside it, a blank one.
    Cell cell(int col, int row) const;
    void setCursor(int col, int row) {
        cursorCol_ = col;
        cursorRow_ = row;
    }
    int cursorCol() const { return cursorCol_; }
    int cursorRow() const { return cursorRow_; }
    void showCursor(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }

    // The text of one row (UTF-8), for tests and diagnostics.
    std::string rowText(int row) const;
    // The text of the columns x1 to x2 of rows y1 to y2, each row ended by a
    // newline, and the same region as one digit per cell (hexadecimal: 0 to
    // F) of its background or foreground colour. A widget's area read at once.
    std::string regionText(int x1, int y1, int x2, int y2) const;
    std::string regionBackgrounds(int x1, int y1, int x2, int y2) const;
    std::string regionForegrounds(int x1, int y1, int x2, int y2) const;

    // Makes the cells visible.
    virtual void flush() = 0;
    // A key code, or empty when timeoutMs passed first; a negative timeout
    // waits without end.
    virtual std::optional<int> readKey(int timeoutMs) = 0;
    // Puts a key read too early back: the next readKey returns it first.
    virtual void unreadKey(int key) = 0;
    // Blocks for ms milliseconds (or jumps a virtual clock).
    virtual void sleep(int ms) = 0;
    virtual Clock::time_point now() const = 0;
    virtual void bell() = 0;
    virtual bool isColour() const = 0;
    // How long the toolkit waits for a key between runs of its idle hook; a
    // negative value waits without end (a test terminal with no keys left).
    virtual int idleTickMs() const { return 1000; }

    // Graphics beyond the cells. A terminal that shows sixel images says so
    // after a probe; an image is written past the cells, and the next flush
    // paints the cells again. Cell graphics are braille dots where the
    // terminal shows them (UTF-8), else plain ASCII characters.
    virtual bool probePixelGraphics() { return false; }
    virtual void showPixelImage(std::string_view /*sixel*/) {}
    // The size of one character cell in pixels, when the terminal tells it.
    virtual std::optional<std::pair<int, int>> cellPixels() { return std::nullopt; }
    virtual bool canShowBraille() const { return true; }
    // Drops what the terminal remembers of the screen, so that the next flush
    // paints every cell (after an image covered them).
    virtual void invalidate() {}

  protected:
    // The implementation's size, at least the screen's: the cells of the
    // screen are kept, those outside it blank.
    void setSize(TerminalSize size);

  private:
    TerminalSize size_;
    std::vector<Cell> cells_ = std::vector<Cell>(kScreenColumns * kScreenRows);
    int cursorCol_ = 1;
    int cursorRow_ = 1;
    bool cursorVisible_ = true;
};

} // namespace nodlux
