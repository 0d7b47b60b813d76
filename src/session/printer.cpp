/*
 * Delivers one job's bytes to a file or to `lp` and turns each result, good or bad, into a
 * sentence for the user. submit chooses the destination: a path that was named wins, then an `lp`
 * on the search path, then the default file. Both writers ignore SIGPIPE while they write, so a
 * reader that goes away shows up as an error code. PrintJob sits in front and buffers, so that a
 * command's output reaches submit in one piece.
 */
#include "session/printer.h"

#include "model/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace nodlux {

namespace {

PrintOutcome Failure(const std::string& why) {
    return {false, "Printing failed: " + why};
}

// Where a job went. The only raw job is the graph hard copy, whose
// confirmation says so.
PrintOutcome Done(PrintMode mode, std::string_view text, std::string_view graph) {
    return {true, std::string(mode == PrintMode::Raw ? graph : text)};
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A closed pipe must give EPIPE here, not end the program.
class IgnoreBrokenPipe {
  public:
    // The disposition belongs to the whole process, so the old one is saved here and put back by
    // the destructor; keep the guarded scope short.
    IgnoreBrokenPipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoreBrokenPipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

  private:
    struct sigaction previous_ {};
};

PrintOutcome AppendToFile(const std::string& path, std::string_view bytes, PrintMode mode) {
    // Opened without waiting, so a FIFO nobody reads is an error, not a hang.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return Failure("cannot open " + path + ": " + std::strerror(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const IgnoreBrokenPipe guard;
    const int error = WriteAll(fd, bytes);
    // Some file systems report a failed write only at close, so its result counts too; when both
    // fail, the message gives the write's error.
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (error != 0 || closeError != 0)
        return Failure("cannot write " + path + ": " +
                       std::strerror(error != 0 ? error : closeError));
    return Done(mode, "Printed to " + path, "Graph printed to " + path);
}

// The first line the spooler wrote, for the message.
std::string FirstLine(std::FILE* file) {
    // The spooler wrote through a descriptor that shares this stream's file offset, which now
    // stands at the end of its output.
    std::rewind(file);
    char line[256] = {};
    if (std::fgets(line, sizeof line, file) == nullptr) return {};
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

PrintOutcome Spool(const std::string& program, std::string_view bytes, PrintMode mode) {
    std::vector<std::string> args = {"lp", "-s"};
    if (mode == PrintMode::Raw) {
        args.emplace_back("-o");
        args.emplace_back("raw");
    }
    // argv holds pointers into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int input[2];
    // Close-on-exec keeps the write end out of the child: with its own copy open, lp would never
    // see the end of its input.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return Failure(std::string("no pipe: ") + std::strerror(errno));
    // What the spooler says goes to a file of its own, never to the screen.
    std::FILE* said = std::tmpfile();
    if (said == nullptr) {
        ::close(input[0]);
        ::close(input[1]);
        return Failure(std::string("no temporary file: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(said), 1);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(said), 2);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(input[1]);
        std::fclose(said);
        return Failure("cannot start " + program + ": " + std::strerror(spawned));
    }
    int writeError = 0;
    {
        const IgnoreBrokenPipe guard;
        // The write end must be closed before the wait below: lp reads until end of input, and the
        // two would otherwise wait for each other.
        writeError = WriteAll(input[1], bytes);
        ::close(input[1]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string words = FirstLine(said);
    std::fclose(said);

    if (WIFSIGNALED(status))
        return Failure("lp was ended by signal " + std::to_string(WTERMSIG(status)));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The exit status is judged before writeError: an lp that refuses a job may quit without
    // reading it, and its own first line says more than the broken pipe.
    if (code != 0) {
        if (!words.empty()) return Failure(words);
        return Failure("lp ended with status " + std::to_string(code));
    }
    if (writeError != 0) return Failure("lp did not take the whole job");
    return Done(mode, "Sent to the printer", "Graph sent to the printer");
}

} // namespace

Printer Printer::system(std::string searchPath) {
    Printer printer;
    printer.searchPath_ = std::move(searchPath);
    return printer;
}

Printer Printer::system() {
    const char* path = std::getenv("PATH");
    return system(path != nullptr ? path : "");
}

Printer Printer::toPath(std::string path) {
    Printer printer;
    printer.path_ = std::move(path);
    return printer;
}

std::optional<std::string> Printer::spooler() const {
    if (path_) return std::nullopt;
    std::size_t start = 0;
    while (start <= searchPath_.size()) {
        // The last folder has no ':' after it, so the end falls back to the text's size. For
        // "/usr/bin::/bin" the entries are 0 to 8, an empty one at 9, and 10 to 14; start then
        // becomes 15, past the size 14, and the loop ends.
        const std::size_t end = std::min(searchPath_.find(':', start), searchPath_.size());
        const std::string folder = searchPath_.substr(start, end - start);
        // An empty entry is the current directory, which is not searched:
        // a stray "lp" in the working folder must not receive the output.
        if (!folder.empty()) {
            const std::string candidate = folder + "/lp";
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

PrintOutcome Printer::submit(std::string_view bytes, PrintMode mode) const {
    if (path_) return AppendToFile(*path_, bytes, mode);
    if (const auto program = spooler()) return Spool(*program, bytes, mode);
    return AppendToFile(kDefaultFile, bytes, mode);
}

PrintJobHandler PrintJobsFor(const Printer& printer) {
    // The handler keeps a reference, so the printer must outlive it. It returns the message for
    // success as well as for failure.
    return [&printer](const std::string& bytes, bool raw) {
        return printer.submit(bytes, raw ? PrintMode::Raw : PrintMode::Text).message;
    };
}

PrintJob::~PrintJob() {
    if (!outcome_) close();
}

PrintOutcome PrintJob::close() {
    if (!outcome_) {
        // An empty job counts as a success and never reaches the printer.
        outcome_ = bytes_.empty() ? PrintOutcome{true, "Nothing to print"}
                                  : printer_.submit(bytes_, mode_);
        bytes_.clear();
    }
    return *outcome_;
}

} // namespace nodlux
