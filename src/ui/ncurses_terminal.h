#pragma once
// The real terminal. ncursesw draws the 80 x 25 cells at the top left of the
// terminal (and the cells beyond them that a whole-terminal view writes)
// and sends only what changed; the keys are read as raw bytes and
// turned into key codes by the KeyDecoder, so every terminal behaves alike
// and the decoding is testable without one.
//
// Only one can exist at a time (ncurses has one screen). While it exists the
// terminal is in raw mode: Ctrl-C is an ordinary key. The terminal is given
// back on every way out: the destructor, exit(), SIGINT / SIGTERM / SIGHUP /
// SIGQUIT (restored, then the signal ends the program as it would have),
// SIGSEGV / SIGBUS / SIGFPE / SIGILL / SIGABRT (restored, then the signal is
// raised again for the previous handler or a core dump), and std::terminate.
// Ctrl-Z stops the program as it stops programs in cooked mode: the terminal
// is given back while stopped and taken again, repainted, after fg.
//
// While the terminal is smaller than 80 x 25 it shows a notice instead of
// the cells and drops the keys typed blind, except Ctrl-Z, and q or Ctrl-C,
// which end the program (after a yes where the quit question asks for one)
// by throwing QuitFromNotice out of the key wait.
#include "ui/key_decoder.h"
#include "ui/terminal.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodlux {

struct NcursesTerminalOptions {
    // The terminal's descriptors: keys are read from input, the screen goes
    // to output (or to the terminal of input when output is no terminal).
    int inputFd = 0;
    int outputFd = 1;
    // The terminfo name; empty takes $TERM.
    std::string terminalType;
    // How long a lone Esc waits for the rest of a sequence (or for the digit
    // of the Esc-digit function keys typed at once) before it counts as the
    // Esc key. Forms join an Esc and a 0 typed at a human pace themselves
    // (Toolkit::ReadFormKey), so this stays short.
    int escDelayMs = 100;
};

// Thrown from a key wait when the user quits at the too-small notice.
struct QuitFromNotice {};

struct PixelSize {
    int width = 0;
    int height = 0;
};

class NcursesTerminal final : public Terminal {
  public:
    // Throws std::runtime_error when the input is no terminal or the terminal
    // type is unknown, std::logic_error when another one exists.
    explicit NcursesTerminal(const NcursesTerminalOptions& options = {});
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    // Whether standard input is a terminal: the interactive program needs one.
    static bool stdinIsTerminal();

    // Whether quitting at the too-small notice must be confirmed (unsaved
    // work); without it, q or Ctrl-C there quits at once.
    void setQuitQuestion(std::function<bool()> needsConfirmation) {
        quitNeedsConfirmation_ = std::move(needsConfirmation);
    }

    void flush() override;
    std::optional<int> readKey(int timeoutMs) override;
    void unreadKey(int key) override { unread_.push_front(key); }
    void sleep(int ms) override;
    Clock::time_point now() const override;
    void bell() override;
    bool isColour() const override { return colourMode_ != ColourMode::None; }

    // The locale's characters are UTF-8.
    bool isUtf8() const { return utf8_; }
    // Bytes straight to the terminal (a sixel image, say), past the cells;
    // the next flush() paints the whole screen again. Until then a key wait
    // leaves the picture alone.
    void writeRaw(std::string_view bytes);
    // Asks the terminal for its primary device attributes; true when they
    // include 4 (sixel graphics). No answer within the time is a no.
    bool probeSixel(int timeoutMs);
    // The size of one character cell in pixels, from the window size the
    // kernel knows or else from the terminal's answer to CSI 16 t.
    [[nodiscard]] std::optional<PixelSize> cellPixelSize(int timeoutMs);

    // The graphics of a real terminal: sixel images where it answers that it
    // shows them, braille cells where the locale is UTF-8, ASCII cells
    // elsewhere.
    bool probePixelGraphics() override;
    void showPixelImage(std::string_view sixel) override;
    std::optional<std::pair<int, int>> cellPixels() override;
    bool canShowBraille() const override { return isUtf8(); }

  private:
    enum class ColourMode { None, Eight, Sixteen };

    // A descriptor closed when it goes, so that a constructor step that
    // throws leaves none open.
    class OwnedFd {
      public:
        OwnedFd() = default;
        OwnedFd(const OwnedFd&) = delete;
        OwnedFd& operator=(const OwnedFd&) = delete;
        ~OwnedFd() { reset(); }
        void reset(int fd = -1);
        int get() const { return fd_; }

      private:
        int fd_ = -1;
    };

    // The steps of the constructor, in order.
    void openOutput();
    void followLocale();
    void saveModes();
    void openWakePipe();
    void startCurses(const std::string& terminalType);
    void setUpColours();
    void armRestore();

    void draw(bool explicitFlush);
    void drawCell(int col, int row, const Cell& cell);
    void drawNotice();
    // A key typed while the notice shows: q or Ctrl-C asks or quits.
    void noticeKey(int key);
    // Stops the whole job as Ctrl-Z in cooked mode would.
    void suspend();
    void serviceSignals();
    void applySize();
    // Reads what the terminal sent within waitMs (negative: no limit) into
    // the decoder; the self-pipe of the signals wakes it early.
    void readInput(int waitMs);
    // Sends a request and waits for a CSI reply whose final byte is final
    // (and, for private replies, whose parameters start with '?').
    [[nodiscard]] std::optional<std::string> awaitReply(std::string_view request, char final,
                                                        bool isPrivate, int timeoutMs);
    [[noreturn]] void terminalLost();

    void* screen_ = nullptr; // ncurses' SCREEN
    void* inputFile_ = nullptr;
    void* outputFile_ = nullptr;
    int inputFd_;
    int outputFd_;
    OwnedFd ownOutput_; // the output opened here when the one given is no terminal
    // The self-pipe the signal handlers write to, to wake a key wait.
    OwnedFd wakeRead_;
    OwnedFd wakeWrite_;
    int escDelayMs_;
    bool utf8_ = false;
    ColourMode colourMode_ = ColourMode::None;
    KeyDecoder decoder_;
    std::deque<int> unread_;      // keys put back, read before the decoder's
    long long escDeadlineMs_ = 0; // steady clock, when a pending Esc resolves
    // CSI sequences seen on the input, for awaitReply.
    std::string replyBuffer_;
    int replyState_ = 0;
    std::deque<std::string> replies_;

    // The cells as shown, the terminal's whole size, row by row.
    std::vector<Cell> shown_ = std::vector<Cell>(kScreenColumns * kScreenRows);
    bool repaintAll_ = true;
    bool rawOnScreen_ = false;
    // The terminal is smaller than 80 x 25 and shows the notice to enlarge it;
    // keys typed meanwhile are dropped.
    bool tooSmall_ = false;
    bool askingToQuit_ = false; // the notice asks whether unsaved work may go
    std::function<bool()> quitNeedsConfirmation_;
    int shownCursorVisibility_ = -1;
};

} // namespace nodlux
