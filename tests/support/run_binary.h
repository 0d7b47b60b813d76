#pragma once
// Runs the real nodlux binary with arguments and collects what it wrote.
#include "support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace nodlux::testing {

struct RunResult {
    int exitCode = -1; // -1 when the program did not exit normally
    int signal = 0;    // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class Stdout { File, Pipe };

// nodlux running in the background, standard input from /dev/null, standard
// error to a file. On a pipe, standard output is read when the program is
// waited for, so a test must not let more than a pipe's worth pile up first.
// A file for standard output may start with earlier text, appended to as a
// shell's >> does.
class NodluxProcess {
  public:
    explicit NodluxProcess(const std::vector<std::string>& args, Stdout out = Stdout::File,
                           const std::string& earlier = {})
        : dir_(std::make_unique<TempDir>()) {
        const std::string outPath = (*dir_ / "stdout").string();
        const std::string errPath = (*dir_ / "stderr").string();
        if (!earlier.empty()) WriteBytes(outPath, earlier);
        int pipeFds[2] = {-1, -1};
        if (out == Stdout::Pipe && ::pipe2(pipeFds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (out == Stdout::Pipe)
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                             O_WRONLY | O_CREAT | (earlier.empty() ? 0 : O_APPEND),
                                             0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
        std::vector<std::string> words{NODLUX_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // The signals that end a program do so, whatever the test runner ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t ending, none;
        sigemptyset(&ending);
        sigemptyset(&none);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, sig);
        posix_spawnattr_setsigdefault(&attributes, &ending);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, NODLUX_BINARY, &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (out == Stdout::Pipe) {
            ::close(pipeFds[1]);
            outPipe_ = pipeFds[0];
        }
    }
    NodluxProcess(const NodluxProcess&) = delete;
    NodluxProcess& operator=(const NodluxProcess&) = delete;
    ~NodluxProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT); // where stop() left it
        wait();
    }

    pid_t pid() const { return pid_; }

    // Stops the program where it is (SIGSTOP) and returns once it has
    // stopped: false when it had ended first. A signal sent to it now comes
    // at that point, whatever the machine's load; SIGCONT goes on.
    bool stop() {
        if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0) return false;
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0)
            if (errno != EINTR) return false;
        return info.si_code == CLD_STOPPED;
    }

    RunResult wait() {
        RunResult result;
        const bool piped = outPipe_ >= 0;
        if (piped) {
            char buffer[4096];
            for (;;) {
                const ssize_t count = ::read(outPipe_, buffer, sizeof buffer);
                if (count < 0 && errno == EINTR) continue;
                if (count <= 0) break;
                result.out.append(buffer, static_cast<std::size_t>(count));
            }
            ::close(outPipe_);
            outPipe_ = -1;
        }
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
        if (!piped) result.out = ReadBytes(*dir_ / "stdout");
        pid_ = -1;
        result.err = ReadBytes(*dir_ / "stderr");
        return result;
    }

  private:
    std::unique_ptr<TempDir> dir_;
    pid_t pid_ = -1;
    int outPipe_ = -1;
};

// Tells when something is first made in a directory: a writer has begun.
class CreationWatch {
  public:
    explicit CreationWatch(const std::filesystem::path& dir) : fd_(::inotify_init1(IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;
    ~CreationWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // False when nothing was made within the time.
    bool wait(int milliseconds) {
        pollfd ready{fd_, POLLIN, 0};
        return fd_ >= 0 && ::poll(&ready, 1, milliseconds) == 1;
    }

  private:
    int fd_;
};

inline RunResult RunNodlux(const std::vector<std::string>& args, Stdout out = Stdout::File,
                           const std::string& earlier = {}) {
    return NodluxProcess(args, out, earlier).wait();
}

} // namespace nodlux::testing
