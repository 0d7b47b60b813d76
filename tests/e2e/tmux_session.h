#pragma once
// Drives a program in a detached tmux session of an exact size, on a tmux
// server of its own (a private socket), so tests never touch the user's tmux:
// send keys, read the screen, wait for a text with a bounded time, read the
// exit status. The destructor ends the server and everything in it.
//
//   nodlux::e2e::TmuxSession s(NODLUX_BINARY);
//   ASSERT_TRUE(s.waitFor("Press Any Key")) << s.screenText();
//   s.sendKeys({"Enter"});
//
// tmux may lose what a command writes just before it ends; to read its last
// words, keep the pane alive: TmuxSession("cmd; echo EXIT:$?; sleep 10").
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace nodlux::e2e {

using namespace std::chrono_literals;

// The bound of a wait for a screen, a file or an exit: it ends as soon as
// that comes, so only a machine too busy to show it in this time fails it.
inline constexpr std::chrono::milliseconds kScreenWait = 30s;

struct ProcessResult {
    int status = -1;       // the exit status, 128 + n when killed by signal n, -1 on failure
    bool timedOut = false; // killed after the time limit
    std::string output;    // standard output
    std::string errors;    // standard error
};

// Runs argv (no shell) with standard input from stdinPath, killing it after
// the time limit.
inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                std::chrono::milliseconds limit = 20s,
                                const std::string& stdinPath = "/dev/null") {
    ProcessResult result;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // tmux refuses to start sessions from inside tmux unless TMUX is unset.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.errors = std::string("cannot start ") + argv[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                (i == 0 ? result.output : result.errors)
                    .append(buffer, static_cast<std::size_t>(count));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    return result;
}

struct TmuxOptions {
    int width = 80;
    int height = 25;
    std::string term = "tmux-256color";
    // Variables set for the command, NAME=value.
    std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
    std::string workingDirectory; // empty: the test's own
};

class TmuxSession {
  public:
    // Starts the command (a shell command line) in a new session.
    explicit TmuxSession(const std::string& command, const TmuxOptions& options = {})
        : socket_(uniqueSocketName()), directory_(std::filesystem::temp_directory_path() / socket_),
          statusFile_(directory_ / "status") {
        std::vector<std::string> args = {"start-server",
                                         ";",
                                         "set-option",
                                         "-g",
                                         "status",
                                         "off",
                                         ";",
                                         "set-option",
                                         "-g",
                                         "default-terminal",
                                         options.term,
                                         ";",
                                         "new-session",
                                         "-d",
                                         "-s",
                                         "e2e",
                                         "-x",
                                         std::to_string(options.width),
                                         "-y",
                                         std::to_string(options.height)};
        if (!options.workingDirectory.empty()) {
            args.push_back("-c");
            args.push_back(options.workingDirectory);
        }
        for (const std::string& entry : options.environment) {
            args.push_back("-e");
            args.push_back(entry);
        }
        // The shell of the pane writes the status to a file of ours (tmux's
        // own pane status is not always there when its pane is dead).
        std::filesystem::create_directories(directory_);
        args.push_back(command + "\necho $? > '" + statusFile_.string() + "'");
        const ProcessResult result = tmux(args);
        started_ = result.status == 0;
        startError_ = result.errors;
    }

    ~TmuxSession() {
        tmux({"kill-server"});
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    const std::string& startError() const { return startError_; }

    // Text typed as it is.
    void sendText(std::string_view text) const {
        tmux({"send-keys", "-t", "e2e", "-l", std::string(text)});
    }
    // Keys by their tmux names: Enter, Escape, F10, Up, BTab, C-c, or plain
    // characters; all in one write, as a terminal sends them.
    void sendKeys(const std::vector<std::string>& names) const {
        std::vector<std::string> args = {"send-keys", "-t", "e2e"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }

    // The screen as lines (trailing blanks cut by tmux); with colours, the
    // escape sequences of the attributes are kept in the text.
    std::vector<std::string> screen(bool colours = false) const {
        std::vector<std::string> args = {"capture-pane", "-p", "-t", "e2e"};
        if (colours) args.push_back("-e");
        std::vector<std::string> lines;
        std::istringstream in(tmux(args).output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string screenText() const {
        std::string all;
        for (const std::string& line : screen()) all += line + "\n";
        return all;
    }
    // Row 1 to height, "" beyond what tmux gave.
    std::string row(int number) const {
        const auto lines = screen();
        return number >= 1 && number <= static_cast<int>(lines.size())
                   ? lines[static_cast<std::size_t>(number - 1)]
                   : std::string();
    }

    // Polls the screen until the condition holds; false after the time limit.
    bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                   std::chrono::milliseconds limit = kScreenWait) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (condition(screen())) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(30ms);
        }
    }
    bool waitFor(std::string_view text, std::chrono::milliseconds limit = kScreenWait) const {
        return waitUntil(
            [&](const std::vector<std::string>& lines) {
                for (const std::string& line : lines)
                    if (line.find(text) != std::string::npos) return true;
                return false;
            },
            limit);
    }
    bool waitForAbsence(std::string_view text,
                        std::chrono::milliseconds limit = kScreenWait) const {
        return waitUntil(
            [&](const std::vector<std::string>& lines) {
                for (const std::string& line : lines)
                    if (line.find(text) != std::string::npos) return false;
                return true;
            },
            limit);
    }

    // The command's exit status once it ended (128 + n when killed by signal n).
    std::optional<int> exitStatus() const {
        std::ifstream in(statusFile_);
        std::string text;
        if (!std::getline(in, text) || in.eof()) return std::nullopt; // not yet, or half written
        return std::atoi(text.c_str());
    }
    std::optional<int> waitForExit(std::chrono::milliseconds limit = kScreenWait) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto status = exitStatus()) return status;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(30ms);
        }
    }

    void resize(int width, int height) const {
        tmux({"resize-window", "-t", "e2e", "-x", std::to_string(width), "-y",
              std::to_string(height)});
    }
    int width() const { return std::atoi(format("#{pane_width}").c_str()); }
    int height() const { return std::atoi(format("#{pane_height}").c_str()); }

    std::string format(const std::string& text) const {
        std::string out = tmux({"display-message", "-p", "-t", "e2e", text}).output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

  private:
    static std::string uniqueSocketName() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        return "nodlux-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(stamp % 1000000);
    }

    ProcessResult tmux(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, 10s);
    }

    std::string socket_;
    std::filesystem::path directory_;
    std::filesystem::path statusFile_;
    bool started_ = false;
    std::string startError_;
};

// At the shell's prompt after a job has stopped: the shell has the terminal
// in its own modes (echo, icanon and isig on), and fg is typed to bring the
// job back. False, with the screen to show, when the modes are not the
// shell's.
inline bool ShellModesThenFg(const TmuxSession& tmux) {
    tmux.sendText(
        "echo MODES:$(stty -a | tr ' ;' '\\n\\n' | grep -c -x -e echo -e icanon -e isig)");
    tmux.sendKeys({"Enter"});
    const bool shellModes = tmux.waitFor("MODES:3");
    tmux.sendText("fg");
    tmux.sendKeys({"Enter"});
    return shellModes;
}

} // namespace nodlux::e2e
