#include "model/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nodlux {

namespace {

std::string Reason(const char* action, const std::filesystem::path& path, int error) {
    return std::string("cannot ") + action + " " + path.string() + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The mode a newly created file gets, or that of the file being replaced.
mode_t ModeFor(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Closes the descriptor it holds.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string OpenFault(const std::string& name, int error) {
    switch (error) {
    case ENOENT:
        return name + ": no such file";
    case EACCES:
        return name + ": no read permission";
    default:
        return "cannot open " + name + ": " + std::strerror(error);
    }
}

std::function<int(ReplaceStep)>& FaultHook() {
    static std::function<int(ReplaceStep)> hook;
    return hook;
}

// Whether the test hook makes the step fail; if so errno says why.
bool Injected(ReplaceStep step) {
    const auto& hook = FaultHook();
    if (!hook) return false;
    const int error = hook(step);
    if (error == 0) return false;
    errno = error;
    return true;
}

// Holds back the signals that end the program while it lives; those that
// arrived meanwhile are delivered when it ends.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, sig);
        ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
    }
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

} // namespace

void SetReplaceFaultForTesting(std::function<int(ReplaceStep)> fault) {
    FaultHook() = std::move(fault);
}

FilePrefix ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes) {
    const std::string name = path.filename().string();
    // Non-blocking open, so that a FIFO given as a file does not hang the program.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return {{}, OpenFault(name, errno)};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return {{}, OpenFault(name, errno)};
    if (S_ISDIR(info.st_mode)) return {{}, name + " is a directory"};
    if (!S_ISREG(info.st_mode)) return {{}, name + " is not a regular file"};

    // The buffer grows with what is read, so a small file under a large limit
    // costs no more than its size.
    constexpr std::size_t kChunk = 64 * 1024;
    std::string bytes;
    std::size_t total = 0;
    while (total < maxBytes) {
        if (bytes.size() == total) bytes.resize(std::min(maxBytes, total + kChunk));
        const ssize_t n = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {{}, "cannot read " + name + ": " + std::strerror(errno)};
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    bytes.resize(total);
    return {std::move(bytes), {}};
}

std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    const EndingSignalsHeld held;
    // Through a symbolic link the file it names is replaced, not the link.
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved;
    }
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string pattern =
        (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');

    const int fd = Injected(ReplaceStep::Create) ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Reason("create", path, errno);

    const auto fail = [&](const char* action, int error) {
        ::unlink(temporary.data());
        return Reason(action, path, error);
    };
    if (::fchmod(fd, ModeFor(target)) != 0 || Injected(ReplaceStep::Write) ||
        !WriteAll(fd, bytes) || Injected(ReplaceStep::Sync) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("write", error);
    }
    const bool closed = ::close(fd) == 0;
    if (!closed || Injected(ReplaceStep::Close)) return fail("write", errno);
    if (Injected(ReplaceStep::Rename) || ::rename(temporary.data(), target.c_str()) != 0)
        return fail("replace", errno);

    // Make the rename itself durable; the new file is complete either way.
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::string();
}

} // namespace nodlux
