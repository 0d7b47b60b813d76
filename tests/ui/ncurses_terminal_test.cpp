// The real terminal on a pseudo-terminal whose other side the test plays:
// what it sends, the answers to its queries, keys, modes and colours.
#include "ui/ncurses_terminal.h"

#include "ui/keys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace nodlux {
namespace {

using namespace std::chrono_literals;

// A bound on the waits that end when what they wait for comes (an answer, a
// key, the bytes sent), so that a busy machine only makes them slower.
constexpr int kWaitMs = 10000;

// A pseudo-terminal: the terminal under test on its slave side; this side
// collects what it sends and answers one request when asked to.
class Pty {
  public:
    // The slave side can be opened only after grantpt and unlockpt. O_NOCTTY keeps the pair from
    // becoming the controlling terminal of the test process. A pixel size of 0 means that the
    // window size tells nothing about pixels. The reader thread starts last, when both descriptors
    // are set.
    explicit Pty(unsigned short xpixel = 0, unsigned short ypixel = 0) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave_ < 0) throw std::runtime_error("no pseudo-terminal slave");
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        size.ws_xpixel = xpixel;
        size.ws_ypixel = ypixel;
        ::ioctl(master_, TIOCSWINSZ, &size);
        reader_ = std::thread([this] { read(); });
    }
    // The reader has to end before the descriptors are closed, or it could poll a closed one. It
    // sees the flag within about 10 ms, the limit of its poll.
    ~Pty() {
        stop_ = true;
        reader_.join();
        ::close(slave_);
        ::close(master_);
    }

    int slave() const { return slave_; }
    // The descriptors stay owned by the Pty, so declare the Pty before the terminal that uses
    // them; the terminal is then destroyed first. The Esc delay of 40 ms is what the timing in the
    // key test is measured against.
    NcursesTerminalOptions options(const char* type = "xterm-256color") const {
        NcursesTerminalOptions options;
        options.inputFd = slave_;
        options.outputFd = slave_;
        options.terminalType = type;
        options.escDelayMs = 40;
        return options;
    }

    // Bytes as the keyboard sends them, once they are there for the terminal
    // to read (the pseudo-terminal passes them on in its own time).
    void type(std::string_view bytes) const {
        const int before = queued(slave_);
        send(bytes);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (queued(slave_) < before + static_cast<int>(bytes.size()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    // Sends reply once request has been seen in the output.
    void answer(std::string request, std::string reply) {
        const std::lock_guard lock(mutex_);
        request_ = std::move(request);
        reply_ = std::move(reply);
    }
    // What the terminal has sent so far, all of it: a mark written after it
    // on the same side comes through last.
    std::string output() {
        const std::string mark = "<mark " + std::to_string(++marks_) + ">";
        [[maybe_unused]] const ssize_t written = ::write(slave_, mark.data(), mark.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                const std::size_t at = output_.find(mark);
                if (at != std::string::npos) {
                    output_.erase(at, mark.size());
                    return output_;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) return "(the mark never came)";
            std::this_thread::sleep_for(1ms);
        }
    }
    void clearOutput() {
        output();
        const std::lock_guard lock(mutex_);
        output_.clear();
    }

  private:
    void read() {
        while (!stop_) {
            pollfd descriptor = {master_, POLLIN, 0};
            if (::poll(&descriptor, 1, 10) <= 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count <= 0) continue;
            const std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(count));
            if (!request_.empty() && output_.find(request_) != std::string::npos) {
                send(reply_);
                request_.clear();
            }
        }
    }

    void send(std::string_view bytes) const {
        [[maybe_unused]] const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    }
    // The bytes waiting to be read at fd.
    static int queued(int fd) {
        int count = 0;
        return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
    }

    int master_ = -1;
    int slave_ = -1;
    int marks_ = 0;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    // Guards output_, request_ and reply_, which the test and the reader thread share; mutable so
    // that the const output() can lock it.
    mutable std::mutex mutex_;
    std::string output_;
    std::string request_;
    std::string reply_;
};

TEST(NcursesTerminalTest, ProbesSixelFromTheDeviceAttributes) {
    // An answer ends the wait; without one the probe waits its whole time.
    const struct {
        const char* what;
        std::optional<std::string> reply;
        bool sixel;
    } cases[] = {
        {"VT220 with sixel", "\x1b[?62;4;22c", true},
        {"sixel alone", "\x1b[?4c", true},
        {"no sixel", "\x1b[?62;22c", false},
        {"attribute 44 is not 4", "\x1b[?62;44c", false},
        {"VT100", "\x1b[?1;2c", false},
        {"no answer", std::nullopt, false},
    };
    for (const auto& c : cases) {
        Pty pty;
        NcursesTerminal terminal(pty.options());
        if (c.reply) pty.answer("\x1b[c", *c.reply);
        EXPECT_EQ(terminal.probeSixel(c.reply ? kWaitMs : 300), c.sixel) << c.what;
        // The answer is no key.
        EXPECT_FALSE(terminal.readKey(0).has_value()) << c.what;
    }
}

TEST(NcursesTerminalTest, KeysTypedAroundAQueryAreKept) {
    Pty pty;
    NcursesTerminal terminal(pty.options());
    pty.answer("\x1b[c", "x\x1b[?62;4c\x1b[A");
    EXPECT_TRUE(terminal.probeSixel(kWaitMs));
    EXPECT_EQ(terminal.readKey(kWaitMs), 'x');
    EXPECT_EQ(terminal.readKey(kWaitMs), keys::kUp);
}

TEST(NcursesTerminalTest, CellPixelSize) {
    {
        Pty pty(800, 625);
        NcursesTerminal terminal(pty.options());
        const auto size = terminal.cellPixelSize(300);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 10);
        EXPECT_EQ(size->height, 25);
    }
    {
        Pty pty;
        NcursesTerminal terminal(pty.options());
        pty.answer("\x1b[16t\x1b[c", "\x1b[6;18;9t\x1b[?62c");
        const auto size = terminal.cellPixelSize(kWaitMs);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 9);
        EXPECT_EQ(size->height, 18);
    }
    {
        // Only the device attributes come back: the size is unknown at once.
        Pty pty;
        NcursesTerminal terminal(pty.options());
        pty.answer("\x1b[16t\x1b[c", "\x1b[?62c");
        EXPECT_FALSE(terminal.cellPixelSize(kWaitMs).has_value());
    }
}

TEST(NcursesTerminalTest, GivesTheGraphCommandTheTerminalsGraphics) {
    Pty pty(800, 625);
    NcursesTerminal terminal(pty.options());
    Terminal& screen = terminal; // as the Graph command sees it
    // The answer is there before the probe's own short wait begins.
    pty.type("\x1b[?62;4c");
    EXPECT_TRUE(screen.probePixelGraphics());
    EXPECT_EQ(screen.cellPixels(), std::make_optional(std::make_pair(10, 25)));
    EXPECT_EQ(screen.canShowBraille(), terminal.isUtf8());
    pty.clearOutput();
    screen.showPixelImage("\x1bPq#1~~\x1b\\");
    // The image starts at the top left cell.
    EXPECT_NE(pty.output().find("\x1b[H\x1bPq#1~~\x1b\\"), std::string::npos);
}

TEST(NcursesTerminalTest, ReadsKeysWithTheEscDelay) {
    Pty pty;
    NcursesTerminal terminal(pty.options());
    EXPECT_FALSE(terminal.readKey(30).has_value());
    pty.type("\x1b");
    EXPECT_EQ(terminal.readKey(kWaitMs), keys::kEsc);
    // A sequence in two writes, closer together than the Esc delay.
    pty.type("\x1b[");
    pty.type("21~");
    EXPECT_EQ(terminal.readKey(kWaitMs), keys::kF10);
    pty.type("\x1b"
             "0\r\x03");
    EXPECT_EQ(terminal.readKey(kWaitMs), keys::kF10);
    EXPECT_EQ(terminal.readKey(kWaitMs), keys::kEnter);
    EXPECT_EQ(terminal.readKey(kWaitMs), 3); // Ctrl-C is a key
}

TEST(NcursesTerminalTest, RawModeWhileOpenAndModesGivenBackAfter) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    // Without line mode at the start, finding it off later would prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        NcursesTerminal terminal(pty.options());
        termios during{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &during), 0);
        EXPECT_FALSE(during.c_lflag & ICANON);
        EXPECT_FALSE(during.c_lflag & ECHO);
        EXPECT_FALSE(during.c_lflag & ISIG);
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(NcursesTerminalTest, RefusesWhatIsNoTerminalAndASecondOne) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    NcursesTerminalOptions options;
    options.inputFd = pipe[0];
    EXPECT_THROW(NcursesTerminal{options}, std::runtime_error);
    ::close(pipe[0]);
    ::close(pipe[1]);

    // An unknown terminal type is refused too (in the end-to-end tests: ncurses
    // keeps a little memory when it refuses one).
    Pty pty;
    NcursesTerminal first(pty.options());
    Pty other;
    // The second terminal gets a working Pty of its own, so the only ground for refusing it is
    // that first is still open.
    EXPECT_THROW(NcursesTerminal{other.options()}, std::logic_error);
}

TEST(NcursesTerminalTest, ColourFollowsTheTerminalType) {
    const struct {
        const char* type;
        bool colour;
    } cases[] = {{"xterm-256color", true}, {"xterm", true}, {"vt100", false}};
    for (const auto& c : cases) {
        Pty pty;
        const NcursesTerminal terminal(pty.options(c.type));
        EXPECT_EQ(terminal.isColour(), c.colour) << c.type;
    }
}

TEST(NcursesTerminalTest, FlushSendsOnlyWhatChanged) {
    Pty pty;
    NcursesTerminal terminal(pty.options());
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenColumns; ++col)
            terminal.put(col, row, U'a' + static_cast<char32_t>((col + row) % 26), 7, 1);
    terminal.flush();
    EXPECT_GT(pty.output().size(), 2000u); // the whole screen once, letters not repeated
    pty.clearOutput();
    terminal.put(40, 12, U'#', 15, 4);
    terminal.flush();
    terminal.flush(); // nothing changed since
    const std::string sent = pty.output();
    EXPECT_NE(sent.find('#'), std::string::npos);
    EXPECT_LT(sent.size(), 60u) << sent;
}

} // namespace
} // namespace nodlux
