#include "ui/ncurses_terminal.h"

#include "ui/terminal_signals.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace nodlux {

namespace {

// The control keys raw mode delivers as characters.
constexpr int kCtrlC = 3;
constexpr int kCtrlZ = 26;

// Adds a terminfo string to what a signal handler sends to give the screen
// back; nothing when the terminal has none or the room is full.
void AppendResetCapability(const char* name) {
    const char* value = ::tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
    SignalState& state = g_signalState;
    const std::size_t length = std::strlen(value);
    if (state.resetLength + length > sizeof state.resetBytes) return;
    std::memcpy(state.resetBytes + state.resetLength, value, length);
    state.resetLength += length;
}

bool HasCapability(const char* name) {
    const char* value = ::tigetstr(const_cast<char*>(name));
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The text colours 0 to 7 (black, blue, green, cyan, red, magenta, brown,
// light grey) in curses' numbering.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The line-drawing set of terminals without UTF-8: the characters each
// alternate character stands for, with its letter in that set (ACS_HLINE is
// NCURSES_ACS('q'), and so on; curses fills its map when it starts).
struct Alternate {
    std::u32string_view characters;
    char letter;
};
constexpr Alternate kAlternates[] = {
    {U"─━═", 'q'},   // ACS_HLINE
    {U"│┃║", 'x'},   // ACS_VLINE
    {U"┌┏╔╒╓", 'l'}, // ACS_ULCORNER
    {U"┐┓╗╕╖", 'k'}, // ACS_URCORNER
    {U"└┗╚╘╙", 'm'}, // ACS_LLCORNER
    {U"┘┛╝╛╜", 'j'}, // ACS_LRCORNER
    {U"├┣╠╞╟", 't'}, // ACS_LTEE
    {U"┤┫╣╡╢", 'u'}, // ACS_RTEE
    {U"┬┳╦╤╥", 'w'}, // ACS_TTEE
    {U"┴┻╩╧╨", 'v'}, // ACS_BTEE
    {U"┼╋╬╪╫", 'n'}, // ACS_PLUS
    {U"█▄▀", '0'},   // ACS_BLOCK
    {U"░▒▓", 'a'},   // ACS_CKBOARD
    {U"↑▲", '-'},    // ACS_UARROW
    {U"↓▼", '.'},    // ACS_DARROW
    {U"←◄", ','},    // ACS_LARROW
    {U"→►", '+'},    // ACS_RARROW
    {U"·•", '~'},    // ACS_BULLET
    {U"°", 'f'},     // ACS_DEGREE
    {U"±", 'g'},     // ACS_PLMINUS
};

// The alternate character that shows ch, or 0 when there is none.
chtype AlternateCharacter(char32_t ch) {
    for (const Alternate& alternate : kAlternates)
        if (alternate.characters.find(ch) != std::u32string_view::npos)
            return NCURSES_ACS(alternate.letter);
    return 0;
}

bool LocaleCanShow(char32_t ch) {
    char buffer[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(buffer, static_cast<wchar_t>(ch), &state) != static_cast<std::size_t>(-1);
}

} // namespace

bool NcursesTerminal::stdinIsTerminal() {
    return ::isatty(0) == 1;
}

void NcursesTerminal::OwnedFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

NcursesTerminal::NcursesTerminal(const NcursesTerminalOptions& options)
    : inputFd_(options.inputFd), outputFd_(options.outputFd), escDelayMs_(options.escDelayMs) {
    if (g_signalState.owner != nullptr) throw std::logic_error("only one terminal can be open");
    if (::isatty(inputFd_) != 1) throw std::runtime_error("the input is not a terminal");
    openOutput();
    followLocale();
    saveModes();
    openWakePipe();
    // Our handlers go in before ncurses starts, so it keeps its own out.
    InstallTerminalSignalHandlers();
    startCurses(options.terminalType);
    g_signalState.owner = this;
    setUpColours();
    armRestore();
    // The kernel's window size wins over $LINES and $COLUMNS.
    applySize();
}

void NcursesTerminal::openOutput() {
    if (::isatty(outputFd_) == 1) return;
    const char* name = ::ttyname(inputFd_);
    ownOutput_.reset(name != nullptr ? ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1);
    if (ownOutput_.get() < 0) throw std::runtime_error("the terminal cannot be opened for output");
    outputFd_ = ownOutput_.get();
}

void NcursesTerminal::followLocale() {
    // Only the character type follows the user's locale: numbers keep their
    // "C" form everywhere.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    decoder_ = KeyDecoder(utf8_);
}

void NcursesTerminal::saveModes() {
    if (::tcgetattr(inputFd_, &g_signalState.savedModes) != 0)
        throw std::runtime_error("the terminal modes cannot be read");
    g_signalState.ttyFd = inputFd_;
    g_signalState.outFd = outputFd_;
}

void NcursesTerminal::openWakePipe() {
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the signals");
    wakeRead_.reset(wake[0]);
    wakeWrite_.reset(wake[1]);
    g_signalState.wakeFd = wake[1];
}

void NcursesTerminal::startCurses(const std::string& terminalType) {
    FILE* out = ::fdopen(::dup(outputFd_), "w");
    FILE* in = ::fdopen(::dup(inputFd_), "r");
    SCREEN* screen = nullptr;
    if (out != nullptr && in != nullptr)
        screen = ::newterm(terminalType.empty() ? nullptr : terminalType.c_str(), out, in);
    if (screen == nullptr) {
        if (out != nullptr) std::fclose(out);
        if (in != nullptr) std::fclose(in);
        RemoveTerminalSignalHandlers();
        throw std::runtime_error("the terminal type is unknown or cannot show a screen");
    }
    screen_ = screen;
    outputFile_ = out;
    inputFile_ = in;
    ::set_term(screen);
    ::raw();
    ::noecho();
    ::nonl();
    ::meta(stdscr, TRUE);
    ::keypad(stdscr, FALSE);
    ::intrflush(stdscr, FALSE);
    ::scrollok(stdscr, FALSE);
}

void NcursesTerminal::setUpColours() {
    if (::has_colors() && ::start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 256) {
            colourMode_ = ColourMode::Sixteen;
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            colourMode_ = ColourMode::Eight;
        }
    }
    if (colourMode_ == ColourMode::None) return;
    // Pair fg * colours + bg for every combination; pair 0, black on black,
    // cannot be defined, only assumed.
    ::assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    const int colours = colourMode_ == ColourMode::Sixteen ? 16 : 8;
    for (int fg = 0; fg < colours; ++fg) {
        for (int bg = 0; bg < colours; ++bg) {
            if (fg == 0 && bg == 0) continue;
            const short foreground = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
            const short background = static_cast<short>(kCursesColour[bg & 7] + (bg & 8));
            ::init_pair(static_cast<short>(fg * colours + bg), foreground, background);
        }
    }
}

void NcursesTerminal::armRestore() {
    // What a signal handler sends to give the screen back.
    // CAN first ends an escape sequence (or a picture) cut off half-way.
    SignalState& state = g_signalState;
    state.resetBytes[0] = '\x18';
    state.resetLength = 1;
    AppendResetCapability("sgr0");
    AppendResetCapability("cnorm");
    AppendResetCapability(HasCapability("rmcup") ? "rmcup" : "clear");
    state.active = true;
}

NcursesTerminal::~NcursesTerminal() {
    ::endwin();
    g_signalState.active = false;
    ::tcsetattr(inputFd_, TCSANOW, &g_signalState.savedModes);
    ::delscreen(static_cast<SCREEN*>(screen_));
    std::fclose(static_cast<FILE*>(outputFile_));
    std::fclose(static_cast<FILE*>(inputFile_));
    RemoveTerminalSignalHandlers();
    g_signalState.wakeFd = -1;
    g_signalState.owner = nullptr;
    // The self-pipe and an output opened here close as the members go.
}

void NcursesTerminal::applySize() {
    winsize window{};
    if (::ioctl(outputFd_, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0 &&
        (window.ws_row != LINES || window.ws_col != COLS)) {
        ::resizeterm(window.ws_row, window.ws_col);
    }
    tooSmall_ = COLS < kScreenColumns || LINES < kScreenRows;
    if (!tooSmall_) askingToQuit_ = false;
    setSize({COLS, LINES});
    shown_.assign(static_cast<std::size_t>(size().columns * size().rows), Cell{});
    repaintAll_ = true;
    rawOnScreen_ = false; // a resize spoils any picture
    ::clearok(curscr, TRUE);
}

void NcursesTerminal::serviceSignals() {
    char sink[64];
    while (::read(wakeRead_.get(), sink, sizeof sink) > 0) {
    }
    bool changed = false;
    if (g_signalState.continued) {
        g_signalState.continued = 0;
        ::reset_prog_mode();
        changed = true;
    }
    if (g_signalState.resized) {
        g_signalState.resized = 0;
        changed = true;
    }
    if (changed) {
        applySize();
        draw(false);
    }
}

void NcursesTerminal::flush() {
    serviceSignals();
    draw(true);
}

void NcursesTerminal::draw(bool explicitFlush) {
    if (rawOnScreen_) {
        if (!explicitFlush) return;
        rawOnScreen_ = false;
        repaintAll_ = true;
        ::clearok(curscr, TRUE);
    }
    if (tooSmall_) {
        drawNotice();
        return;
    }
    if (repaintAll_) ::werase(stdscr);
    const TerminalSize whole = size();
    for (int row = 1; row <= std::min(whole.rows, LINES); ++row) {
        for (int col = 1; col <= std::min(whole.columns, COLS); ++col) {
            Cell& shown = shown_[static_cast<std::size_t>((row - 1) * whole.columns + (col - 1))];
            const bool onScreen = col <= kScreenColumns && row <= kScreenRows;
            // Outside the screen a repaint draws only what is not blank:
            // the erase left the rest so.
            if (repaintAll_ && !onScreen) shown = Cell{};
            const Cell wanted = cell(col, row);
            if ((repaintAll_ && onScreen) || !(wanted == shown)) {
                shown = wanted;
                drawCell(col, row, wanted);
            }
        }
    }
    repaintAll_ = false;
    const bool cursorOnScreen = cursorCol() >= 1 && cursorCol() <= kScreenColumns &&
                                cursorRow() >= 1 && cursorRow() <= kScreenRows;
    const int visibility = cursorVisible() && cursorOnScreen ? 1 : 0;
    if (visibility != shownCursorVisibility_) {
        ::curs_set(visibility);
        shownCursorVisibility_ = visibility;
    }
    if (cursorOnScreen) ::wmove(stdscr, cursorRow() - 1, cursorCol() - 1);
    ::wnoutrefresh(stdscr);
    ::doupdate();
}

void NcursesTerminal::drawCell(int col, int row, const Cell& cell) {
    const int y = row - 1;
    const int x = col - 1;
    attr_t attributes = A_NORMAL;
    short pair = 0;
    switch (colourMode_) {
    case ColourMode::Sixteen:
        pair = static_cast<short>((cell.fg & 15) * 16 + (cell.bg & 15));
        break;
    case ColourMode::Eight:
        pair = static_cast<short>((cell.fg & 7) * 8 + (cell.bg & 7));
        if (cell.fg & 8) attributes |= A_BOLD;
        break;
    case ColourMode::None:
        // Light on dark is normal, anything on a light background reversed.
        if ((cell.bg & 15) != 0) attributes |= A_REVERSE;
        if ((cell.fg & 8) && (cell.bg & 15) == 0) attributes |= A_BOLD;
        break;
    }
    char32_t ch = cell.ch;
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U' ';
    if (ch >= 0x80 && !utf8_) {
        if (const chtype alternate = AlternateCharacter(ch); alternate != 0) {
            ::mvwaddch(stdscr, y, x, alternate | attributes | COLOR_PAIR(pair));
            return;
        }
        if (!LocaleCanShow(ch)) ch = U'?';
    } else if (ch >= 0x80 && ::wcwidth(static_cast<wchar_t>(ch)) != 1) {
        ch = U'?'; // a character of another width would shift the row
    }
    const wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
    cchar_t styled;
    ::setcchar(&styled, text, attributes, pair, nullptr);
    ::mvwadd_wch(stdscr, y, x, &styled);
}

void NcursesTerminal::drawNotice() {
    ::werase(stdscr);
    const std::string lines[] = {
        "The terminal is too small.",
        "Please enlarge it to at least",
        std::to_string(kScreenColumns) + " columns and " + std::to_string(kScreenRows) + " rows.",
        "It has " + std::to_string(COLS) + " x " + std::to_string(LINES) + " now.",
        "",
        askingToQuit_ ? "The circuit has unsaved changes." : "q or Ctrl-C quits the program.",
        askingToQuit_ ? "Quit and lose them? y/N" : "",
    };
    const int count = static_cast<int>(std::size(lines));
    const int top = LINES > count ? (LINES - count) / 2 : 0;
    const short pair = colourMode_ == ColourMode::Sixteen ? 15 * 16
                       : colourMode_ == ColourMode::Eight ? 7 * 8
                                                          : 0;
    ::wattr_set(stdscr, A_BOLD, pair, nullptr);
    for (int i = 0; i < count && top + i < LINES; ++i) {
        const int length = static_cast<int>(lines[i].size());
        const int left = COLS > length ? (COLS - length) / 2 : 0;
        ::mvwaddnstr(stdscr, top + i, left, lines[i].c_str(), COLS - left);
    }
    ::wattr_set(stdscr, A_NORMAL, 0, nullptr);
    ::curs_set(0);
    shownCursorVisibility_ = 0;
    ::wnoutrefresh(stdscr);
    ::doupdate();
    repaintAll_ = true; // the cells come back whole once it is large enough
}

void NcursesTerminal::noticeKey(int key) {
    if (askingToQuit_) {
        askingToQuit_ = false;
        if (key == 'y' || key == 'Y') throw QuitFromNotice{};
    } else if (key == 'q' || key == 'Q' || key == kCtrlC) {
        if (!quitNeedsConfirmation_ || !quitNeedsConfirmation_()) throw QuitFromNotice{};
        askingToQuit_ = true;
    } else {
        return;
    }
    drawNotice();
}

void NcursesTerminal::suspend() {
    // The terminal is given back first, while the program still holds it,
    // and only then is the whole process group stopped, as the terminal
    // driver would stop it. Left to ncurses' handler, the parent shell could
    // stop first and its shell take the terminal back before the handler
    // restored it: the restore, now from the background, never ended.
    ::def_prog_mode();
    ::endwin();
    ::tcsetattr(inputFd_, TCSANOW, &g_signalState.savedModes);
    struct sigaction stop {};
    struct sigaction previous {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &previous);
    ::kill(0, SIGTSTP); // stopped here until fg
    ::sigaction(SIGTSTP, &previous, nullptr);
    // SIGCONT has set continued: serviceSignals takes the terminal again
    // and repaints the screen.
}

void NcursesTerminal::readInput(int waitMs) {
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, waitMs);
    if (ready <= 0) return; // time-out or a signal (EINTR)
    if (fds[1].revents != 0) serviceSignals();
    if (fds[0].revents == 0) return;
    unsigned char buffer[512];
    const ssize_t count = ::read(inputFd_, buffer, sizeof buffer);
    if (count > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const unsigned char byte = buffer[i];
            decoder_.feed(byte);
            // Collect CSI sequences for the replies awaitReply looks for.
            if (byte == 0x1B) {
                replyState_ = 1;
                replyBuffer_.clear();
            } else if (replyState_ == 1) {
                replyState_ = byte == '[' ? 2 : 0;
            } else if (replyState_ == 2) {
                if (byte >= 0x40 && byte <= 0x7E) {
                    if (replies_.size() < 8)
                        replies_.push_back(replyBuffer_ + static_cast<char>(byte));
                    replyState_ = 0;
                } else if (byte >= 0x20 && byte <= 0x3F && replyBuffer_.size() < 256) {
                    replyBuffer_ += static_cast<char>(byte);
                } else {
                    replyState_ = 0;
                }
            }
        }
        escDeadlineMs_ = SteadyMs() + escDelayMs_;
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        terminalLost();
    }
}

void NcursesTerminal::terminalLost() {
    // The terminal hung up: end as a hang-up would.
    ::raise(SIGHUP);
    RestoreTerminalNow();
    std::_Exit(129);
}

std::optional<int> NcursesTerminal::readKey(int timeoutMs) {
    serviceSignals();
    draw(false);
    const long long deadline = timeoutMs >= 0 ? SteadyMs() + timeoutMs : 0;
    bool looked = false;
    if (!unread_.empty()) {
        const int key = unread_.front();
        unread_.pop_front();
        return key;
    }
    for (;;) {
        while (const auto key = decoder_.next()) {
            if (*key == kCtrlZ) {
                suspend();
            } else if (!tooSmall_) {
                return key;
            } else {
                noticeKey(*key); // other keys typed blind are dropped
            }
        }
        const long long now = SteadyMs();
        if (decoder_.pending() && now >= escDeadlineMs_) {
            decoder_.expire();
            continue;
        }
        if (timeoutMs >= 0 && now >= deadline && looked) return std::nullopt;
        // -1 waits without end, and only when the caller asked for that: the
        // deadline may already be behind us on the first look.
        long long wait = timeoutMs >= 0 ? std::max(0LL, deadline - now) : -1;
        if (decoder_.pending() && (wait < 0 || escDeadlineMs_ - now < wait)) {
            wait = std::max(0LL, escDeadlineMs_ - now);
        }
        readInput(static_cast<int>(std::min(wait, 1LL << 30)));
        looked = true;
    }
}

void NcursesTerminal::sleep(int ms) {
    serviceSignals();
    draw(false);
    // Keys typed meanwhile stay with the terminal for the next readKey.
    const long long deadline = SteadyMs() + std::max(0, ms);
    for (long long now = SteadyMs(); now < deadline; now = SteadyMs()) {
        pollfd wake = {wakeRead_.get(), POLLIN, 0};
        if (::poll(&wake, 1, static_cast<int>(deadline - now)) > 0) serviceSignals();
    }
}

Terminal::Clock::time_point NcursesTerminal::now() const {
    return Clock::now();
}

void NcursesTerminal::bell() {
    ::beep();
}

void NcursesTerminal::writeRaw(std::string_view bytes) {
    draw(false);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(outputFd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out = {outputFd_, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else if (!(written < 0 && errno == EINTR)) {
            break;
        }
    }
    rawOnScreen_ = true;
}

std::optional<std::string> NcursesTerminal::awaitReply(std::string_view request, char final,
                                                       bool isPrivate, int timeoutMs) {
    draw(false);
    replies_.clear();
    writeRaw(request);
    rawOnScreen_ = false; // a request draws nothing
    const long long deadline = SteadyMs() + std::max(0, timeoutMs);
    for (long long now = SteadyMs(); now < deadline; now = SteadyMs()) {
        readInput(static_cast<int>(deadline - now));
        while (!replies_.empty()) {
            const std::string reply = replies_.front();
            replies_.pop_front();
            if (reply.back() == final && (reply.front() == '?') == isPrivate) return reply;
            // The device attributes come last: the terminal had no other answer.
            if (reply.front() == '?' && reply.back() == 'c') return std::nullopt;
        }
    }
    return std::nullopt;
}

bool NcursesTerminal::probeSixel(int timeoutMs) {
    const auto reply = awaitReply("\x1b[c", 'c', true, timeoutMs);
    if (!reply) return false;
    // "?62;4;22c": attributes separated by ';'.
    const std::string attributes = ";" + reply->substr(1, reply->size() - 2) + ";";
    return attributes.find(";4;") != std::string::npos;
}

std::optional<PixelSize> NcursesTerminal::cellPixelSize(int timeoutMs) {
    winsize size{};
    if (::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0 &&
        size.ws_col > 0 && size.ws_row > 0) {
        return PixelSize{size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    }
    // The device attributes request after it ends the wait on terminals
    // that do not know CSI 16 t.
    const auto reply = awaitReply("\x1b[16t\x1b[c", 't', false, timeoutMs);
    if (!reply) return std::nullopt;
    int kind = 0;
    int height = 0;
    int width = 0;
    if (std::sscanf(reply->c_str(), "%d;%d;%dt", &kind, &height, &width) != 3 || kind != 6 ||
        height <= 0 || width <= 0) {
        return std::nullopt;
    }
    return PixelSize{width, height};
}

bool NcursesTerminal::probePixelGraphics() {
    return probeSixel(300);
}

void NcursesTerminal::showPixelImage(std::string_view sixel) {
    writeRaw("\x1b[H"); // the image starts at the top left cell
    writeRaw(sixel);
}

std::optional<std::pair<int, int>> NcursesTerminal::cellPixels() {
    if (const auto size = cellPixelSize(300)) return std::make_pair(size->width, size->height);
    return std::nullopt;
}

} // namespace nodlux
