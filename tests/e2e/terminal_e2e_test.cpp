// The real terminal in tmux at 80 x 25, through the probe program: what it
// draws, how keys decode, the notice of a small window, and that the terminal
// is usable again however the program ends.
#include "e2e/tmux_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace nodlux::e2e {
namespace {

const std::string kProbe = NODLUX_TERMINAL_PROBE;

// The probe's process id from its screen, once the whole row is drawn, and
// only when that process is the probe: signals must reach nothing else.
int ProbePid(const TmuxSession& tmux) {
    int pid = 0;
    tmux.waitUntil([&](const std::vector<std::string>& lines) {
        std::smatch match;
        static const std::regex kRow("^║ PID ([0-9]+) +║$");
        if (lines.size() < 3 || !std::regex_match(lines[2], match, kRow)) return false;
        pid = std::stoi(match[1]);
        return true;
    });
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.rfind("nodlux_terminal", 0) == 0 ? pid : 0;
}

// The text of a row from the first column on, cut to whole characters.
std::u32string Cells(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

TEST(TerminalE2eTest, DrawsTheScreenAt80x25) {
    TmuxSession tmux(kProbe);
    ASSERT_TRUE(tmux.started()) << tmux.startError();
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    EXPECT_EQ(tmux.width(), 80);
    EXPECT_EQ(tmux.height(), 25);
    const auto lines = tmux.screen();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].find("Terminal probe"), 32u);
    const std::u32string top = Cells(lines[1]);
    ASSERT_EQ(top.size(), 80u);
    EXPECT_EQ(top.front(), U'╔');
    EXPECT_EQ(top[40], U'═');
    EXPECT_EQ(top.back(), U'╗');
    const std::u32string bottom = Cells(lines[23]);
    ASSERT_EQ(bottom.size(), 80u);
    EXPECT_EQ(bottom.front(), U'╚');
    EXPECT_EQ(bottom.back(), U'╝');
    EXPECT_NE(lines[13].find("Box: ┌─┐ ┏━┓ Latin-1: é"), std::string::npos);
    EXPECT_NE(lines[9].find("Colour: yes  UTF-8: yes"), std::string::npos);
    // The cursor where the program put it, shown.
    EXPECT_EQ(tmux.format("#{cursor_x},#{cursor_y},#{cursor_flag}"), "2,19,1");
    tmux.sendKeys({"h"});
    ASSERT_TRUE(tmux.waitFor("Key 1: 104")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitUntil([&](const auto&) { return tmux.format("#{cursor_flag}") == "0"; }));
    // The status line reaches the last cell of the screen.
    const std::u32string status = Cells(lines[24]);
    ASSERT_EQ(status.size(), 80u);
    EXPECT_EQ(status.back(), U'#');
}

TEST(TerminalE2eTest, ColoursReachTheTerminal) {
    // 16 colours where the terminal has them, bright ones as bold where it has 8.
    const struct {
        const char* term;
        const char* frame;  // white on blue
        const char* yellow; // bright yellow on black
    } cases[] = {
        {"tmux-256color", "\x1b[97m\x1b[44m", "\x1b[93m\x1b[40m"},
        {"screen", "\x1b[1m\x1b[37m\x1b[44m", "\x1b[33m\x1b[40m"},
    };
    for (const auto& c : cases) {
        TmuxOptions options;
        options.term = c.term;
        TmuxSession tmux(kProbe, options);
        ASSERT_TRUE(tmux.waitFor("Terminal probe")) << c.term;
        const auto lines = tmux.screen(true);
        ASSERT_EQ(lines.size(), 25u) << c.term;
        EXPECT_EQ(lines[0].rfind("\x1b[30m\x1b[47m", 0), 0u) << c.term << ": black on grey title";
        EXPECT_EQ(lines[1].rfind(c.frame, 0), 0u) << c.term;
        EXPECT_NE(lines[15].find(std::string(c.yellow) + "Bright yellow"), std::string::npos)
            << c.term << ": " << lines[15];
        EXPECT_NE(lines[24].find("\x1b[41m"), std::string::npos) << c.term << ": red status line";
    }
}

TEST(TerminalE2eTest, KeysDecodeToTheirCodes) {
    TmuxSession tmux(kProbe);
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    const struct {
        std::vector<std::string> keys;
        int code;
    } cases[] = {
        {{"Up"}, 200},
        {{"Down"}, 208},
        {{"Left"}, 203},
        {{"Right"}, 205},
        {{"Home"}, 199},
        {{"End"}, 207},
        {{"PPage"}, 201},
        {{"NPage"}, 209},
        {{"IC"}, 210},
        {{"DC"}, 211},
        {{"F1"}, 187},
        {{"F5"}, 191},
        {{"F10"}, 196},
        {{"F12"}, 262},
        {{"BTab"}, 143},
        {{"Enter"}, 13},
        {{"Tab"}, 9},
        {{"BSpace"}, 8},
        {{"Escape", "0"}, 196},
        {{"Escape", "3"}, 189},
        {{"Escape"}, 27},
        {{"C-c"}, 3},
        {{"b"}, 98},
        {{"é"}, 233},
    };
    int count = 0;
    for (const auto& c : cases) {
        tmux.sendKeys(c.keys);
        ++count;
        const std::string expected = "Key " + std::to_string(count) + ": " + std::to_string(c.code);
        ASSERT_TRUE(tmux.waitFor(expected)) << c.keys.front() << "\n" << tmux.screenText();
    }
    // Ctrl-C was only a key: the program still runs.
    EXPECT_FALSE(tmux.exitStatus().has_value());
    tmux.sendKeys({"q"});
    EXPECT_EQ(tmux.waitForExit(), 0);
}

TEST(TerminalE2eTest, KeyWaitsTimeOut) {
    // The probe counts the time-outs of its 200 ms key waits on the screen;
    // a look at the screen may come after several of them.
    TmuxSession tmux(kProbe);
    const auto ticksReach = [&](int count) {
        return tmux.waitUntil([&](const std::vector<std::string>& lines) {
            static const std::regex kTicks("Ticks: ([0-9]+)");
            std::smatch match;
            for (const std::string& line : lines)
                if (std::regex_search(line, match, kTicks)) return std::stoi(match[1]) >= count;
            return false;
        });
    };
    ASSERT_TRUE(ticksReach(2)) << tmux.screenText();
    ASSERT_TRUE(ticksReach(4)) << tmux.screenText();
}

TEST(TerminalE2eTest, TooSmallShowsTheNoticeUntilEnlarged) {
    TmuxSession tmux(kProbe);
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.waitFor("Please enlarge it to at least")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("It has 60 x 20 now.")) << tmux.screenText();
    EXPECT_FALSE(tmux.waitFor("Terminal probe", 100ms));
    tmux.sendKeys({"z"}); // typed blind: dropped
    tmux.resize(80, 24);
    ASSERT_TRUE(tmux.waitFor("It has 80 x 24 now.")) << tmux.screenText();
    tmux.resize(100, 30);
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    EXPECT_FALSE(tmux.waitFor("Please enlarge", 100ms));
    // The 80 x 25 screen sits at the top left; the rest stays empty.
    EXPECT_EQ(Cells(tmux.row(2)).size(), 80u);
    EXPECT_EQ(tmux.row(26), "");
    tmux.sendKeys({"y"});
    EXPECT_TRUE(tmux.waitFor("Key 1: 121")) << tmux.screenText();
}

TEST(TerminalE2eTest, RawBytesStayUntilTheNextFlush) {
    TmuxSession tmux(kProbe);
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    tmux.sendKeys({"r"});
    ASSERT_TRUE(tmux.waitFor("RAW-BYTES")) << tmux.screenText();
    // Key waits with their time-outs (several of 200 ms) leave it alone...
    // While the raw bytes stand nothing is drawn but by a flush, so no screen
    // can show that the waits went by: a fixed time is the point here.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(tmux.waitFor("RAW-BYTES", 50ms)) << tmux.screenText();
    // ...the next flush paints the whole screen again.
    tmux.sendKeys({"k"});
    ASSERT_TRUE(tmux.waitFor("Key 2: 107")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitForAbsence("RAW-BYTES")) << tmux.screenText();
    EXPECT_EQ(Cells(tmux.row(12)).back(), U'║');
}

TEST(TerminalE2eTest, TerminalQueriesAnswerWithoutHanging) {
    TmuxSession tmux(kProbe);
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    tmux.sendKeys({"s"});
    ASSERT_TRUE(tmux.waitUntil([](const std::vector<std::string>& lines) {
        return lines.size() > 11 && (lines[11].find("Sixel: yes") != std::string::npos ||
                                     lines[11].find("Sixel: no") != std::string::npos);
    })) << tmux.screenText();
    tmux.sendKeys({"p"});
    ASSERT_TRUE(tmux.waitFor("Cell: ")) << tmux.screenText();
    // The answers did not leak as keys: the next key is number 3.
    tmux.sendKeys({"m"});
    EXPECT_TRUE(tmux.waitFor("Key 3: 109")) << tmux.screenText();
}

TEST(TerminalE2eTest, WithoutUtf8FramesUseLineDrawing) {
    TmuxOptions options;
    options.environment = {"LC_ALL=C"};
    TmuxSession tmux(kProbe, options);
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("UTF-8: no"));
    // The frame in the terminal's line-drawing set: shift out, then the
    // letters of its corners and lines. What cannot be shown becomes '?'.
    const auto coloured = tmux.screen(true);
    ASSERT_GE(coloured.size(), 2u);
    EXPECT_NE(coloured[1].find("\x0elqqqq"), std::string::npos) << coloured[1];
    EXPECT_NE(coloured[1].find("qqqk"), std::string::npos) << coloured[1];
    EXPECT_NE(tmux.row(14).find("Latin-1: ?"), std::string::npos) << tmux.row(14);
    // The heavy frame's corners too (the Heavy frame style).
    EXPECT_EQ(tmux.row(14).substr(0, tmux.row(14).find("Latin")).find('?'), std::string::npos)
        << tmux.row(14);
}

TEST(TerminalE2eTest, NeedsATerminal) {
    const ProcessResult result = RunProcess({kProbe}, 10s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors.find("needs a terminal"), std::string::npos) << result.errors;
}

TEST(TerminalE2eTest, UnknownTerminalTypeIsReported) {
    TmuxSession tmux("TERM=no-such-terminal " + kProbe + " 2>&1; echo EXIT:$?; sleep 10");
    ASSERT_TRUE(tmux.waitFor("EXIT:1")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitFor("nodlux_terminal_probe: the terminal type is unknown"))
        << tmux.screenText();
}

// The terminal after the probe ended: back from the probe's screen, the shell
// reads lines again, and the modes are those of a shell.
void ExpectUsableTerminal(const TmuxSession& tmux, int expectedStatus, const std::string& how) {
    ASSERT_TRUE(tmux.waitFor("EXIT:" + std::to_string(expectedStatus))) << how << "\n"
                                                                        << tmux.screenText();
    EXPECT_FALSE(tmux.waitFor("Terminal probe", 50ms)) << how << ": still on the probe's screen";
    tmux.sendText("echo MODES:$(stty -a | tr ' ;' '\\n\\n' | grep -c -x -e echo -e icanon -e isig "
                  "-e icrnl -e opost)");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("MODES:5")) << how << "\n" << tmux.screenText();
    tmux.sendText("echo typed$((40+2))");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("typed42")) << how << "\n" << tmux.screenText();
}

TEST(TerminalE2eTest, TerminalIsRestoredHoweverTheProgramEnds) {
    const struct {
        const char* how;
        int signal;      // sent from outside, or 0
        const char* key; // typed, or nullptr
        int status;
    } cases[] = {
        {"quit", 0, "q", 0},
        {"exit() without unwinding", 0, "x", 3},
        {"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
        {"SIGINT", SIGINT, nullptr, 128 + SIGINT},
        {"abort", 0, "a", 128 + SIGABRT},
        {"uncaught exception", 0, "t", 128 + SIGABRT},
        {"SIGSEGV", SIGSEGV, nullptr, 128 + SIGSEGV},
    };
    for (const auto& c : cases) {
        TmuxOptions options;
        TmuxSession tmux("sh", options);
        tmux.sendText("PS1='prompt> '");
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitFor("prompt>")) << c.how << "\n" << tmux.screenText();
        // Through sh -c: an interactive shell drops the rest of a command line
        // whose command died of SIGINT.
        tmux.sendText("ulimit -c 0; sh -c '" + kProbe + "; echo EXIT:$?'");
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitFor("Terminal probe")) << c.how << "\n" << tmux.screenText();
        if (c.key != nullptr) tmux.sendKeys({c.key});
        if (c.signal != 0) {
            const int pid = ProbePid(tmux);
            ASSERT_GT(pid, 0) << tmux.screenText();
            ASSERT_EQ(::kill(pid, c.signal), 0) << c.how;
        }
        ExpectUsableTerminal(tmux, c.status, c.how);
    }
}

TEST(TerminalE2eTest, TerminalIsGivenBackWhileStoppedAndTakenAgainAfter) {
    TmuxSession tmux("sh");
    tmux.sendText("PS1='prompt> '");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("prompt>")) << tmux.screenText();
    tmux.sendText(kProbe);
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    const int pid = ProbePid(tmux);
    ASSERT_GT(pid, 0) << tmux.screenText();
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(tmux.waitForAbsence("Terminal probe")) << tmux.screenText();
    EXPECT_TRUE(ShellModesThenFg(tmux)) << tmux.screenText();
    ASSERT_TRUE(tmux.waitFor("Terminal probe")) << tmux.screenText();
    tmux.sendKeys({"Up"});
    EXPECT_TRUE(tmux.waitFor("Key 1: 200")) << tmux.screenText();
    tmux.sendKeys({"q"});
    ASSERT_TRUE(tmux.waitForAbsence("Terminal probe")) << tmux.screenText();
    tmux.sendText("echo STATUS:$?");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("STATUS:0")) << tmux.screenText();
}

} // namespace
} // namespace nodlux::e2e
