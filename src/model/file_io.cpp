#include "model/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

namespace nodlux {

namespace {

std::string Reason(const char* action, const std::filesystem::path& path, int error) {
    return std::string("cannot ") + action + " " + path.string() + ": " + std::strerror(error);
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

// Whether the fault makes the step fail; if so errno says why.
bool Injected(const ReplaceFault& fault, ReplaceStep step) {
    if (!fault) return false;
    const int error = fault(step);
    if (error == 0) return false;
    errno = error;
    return true;
}

// What a write to a path goes to.
struct Destination {
    enum class Kind { NewFile, File, Stream, Descriptor, Refused };
    Kind kind = Kind::Refused;
    std::filesystem::path file; // NewFile, File: what is replaced; Stream: what is opened
    struct stat info {};        // what the path names, links followed
    int descriptor = -1;        // Descriptor: the standard stream it is
    std::string reason;         // Refused
};

Destination Refuse(std::string reason) {
    Destination refused;
    refused.reason = std::move(reason);
    return refused;
}

std::string KindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISFIFO(mode)) return "a FIFO";
    return "not a file";
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Destination Resolve(const std::filesystem::path& path) {
    const std::string shown = path.string();
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        // A missing directory on the way is reported when the file is created.
        if (errno == ENOENT) return {Destination::Kind::NewFile, path, {}, -1, {}};
        return Refuse(Reason("write", path, errno));
    }
    Destination destination;
    if (::stat(path.c_str(), &destination.info) != 0) {
        if (S_ISLNK(own.st_mode) && errno == ENOENT) return Refuse(shown + " is a link to nothing");
        if (errno == ELOOP) return Refuse(shown + " is a loop of links");
        return Refuse(Reason("write", path, errno));
    }
    // /dev/stdout and the like name a stream the program already holds, opened
    // as the caller wished (a shell's >> appends): write to it as it is.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat held {};
        if (::fstat(fd, &held) == 0 && SameFile(held, destination.info) &&
            !S_ISDIR(destination.info.st_mode)) {
            destination.kind = Destination::Kind::Descriptor;
            destination.descriptor = fd;
            return destination;
        }
    }
    if (S_ISREG(destination.info.st_mode)) {
        destination.kind = Destination::Kind::File;
        destination.file = path;
        if (S_ISLNK(own.st_mode)) {
            // The temporary goes beside the file itself, so that the rename
            // replaces the file and leaves the link.
            char* resolved = ::realpath(path.c_str(), nullptr);
            struct stat found {};
            const bool named = resolved != nullptr && ::stat(resolved, &found) == 0 &&
                               SameFile(found, destination.info);
            if (resolved != nullptr) destination.file = resolved;
            std::free(resolved);
            if (!named) return Refuse(shown + " is a link to a file that has no name to replace");
        }
        return destination;
    }
    if (S_ISCHR(destination.info.st_mode) || S_ISFIFO(destination.info.st_mode)) {
        destination.kind = Destination::Kind::Stream;
        destination.file = path;
        return destination;
    }
    return Refuse(shown + " is " + KindText(destination.info.st_mode));
}

// Writes the source's parts to the descriptor until one fails; 0, or the
// errno value of the failure.
int WriteSource(int fd, const ByteSource& source) {
    int failed = 0;
    const int returned = source([fd, &failed](std::string_view part) {
        if (failed == 0) failed = WriteAll(fd, part);
        return failed;
    });
    return failed != 0 ? failed : returned;
}

ByteSource WholeSource(std::string_view bytes) {
    return [bytes](const PutBytes& put) { return put(bytes); };
}

// Writes straight through to a device or FIFO; a FIFO waits for its reader.
std::string WriteThrough(const Destination& destination, const std::filesystem::path& path,
                         const ByteSource& source) {
    if (destination.kind == Destination::Kind::Descriptor) {
        if (const int error = WriteSource(destination.descriptor, source); error != 0)
            return Reason("write", path, error);
        return {};
    }
    const FileDescriptor fd(::open(destination.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return Reason("open", path, errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return Reason("write", path, errno);
    // What was checked may have been swapped for something else meanwhile.
    if (!S_ISCHR(opened.st_mode) && !S_ISFIFO(opened.st_mode))
        return path.string() + " changed while it was opened";
    if (const int error = WriteSource(fd.get(), source); error != 0)
        return Reason("write", path, error);
    return {};
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

constexpr std::size_t kRandomPart = 6;       // the XXXXXX of mkstemp
constexpr std::size_t kLongestProcessId = 9; // digits

// The target's name and the writer's process id of a temporary
// ".NAME.PID.XXXXXX"; nullopt for any other name.
std::optional<std::pair<std::string_view, pid_t>> ParseTemporary(std::string_view name) {
    if (name.size() < 1 + 1 + 1 + 1 + 1 + kRandomPart || name.front() != '.') return std::nullopt;
    for (const char c : name.substr(name.size() - kRandomPart))
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
            return std::nullopt;
    std::string_view rest = name.substr(1, name.size() - 1 - kRandomPart);
    if (rest.back() != '.') return std::nullopt;
    rest.remove_suffix(1);
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view digits = rest.substr(dot + 1);
    if (digits.empty() || digits.size() > kLongestProcessId || digits.front() == '0')
        return std::nullopt;
    pid_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return std::make_pair(rest.substr(0, dot), pid);
}

} // namespace

std::string TemporaryStem(std::string_view name) {
    // ".", ".", the process id and ".XXXXXX" beside the stem; room for the
    // longest process id, so that every writer cuts a name alike.
    constexpr std::size_t room = NAME_MAX - 3 - kRandomPart - kLongestProcessId;
    if (name.size() <= room) return std::string(name);
    std::size_t cut = room;
    // Not inside a UTF-8 sequence: back to the byte that starts one.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            if (written == 0) errno = EIO;
            return errno;
        }
    }
    return 0;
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
        const ssize_t count = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            return {{}, "cannot read " + name + ": " + std::strerror(errno)};
        }
        if (count == 0) break;
        total += static_cast<std::size_t>(count);
    }
    bytes.resize(total);
    return {std::move(bytes), {}};
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, sig);
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void RemoveStaleTemporaries(const std::filesystem::path& directory,
                            const std::function<bool(std::string_view)>& isTarget) {
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const auto temporary = ParseTemporary(entry->d_name);
        if (!temporary || !isTarget(temporary->first)) continue;
        // A writer that still runs may yet rename its temporary; one whose
        // process id is gone never will.
        if (::kill(temporary->second, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

FileSetReplacement::~FileSetReplacement() {
    discard();
}

void FileSetReplacement::discard() {
    for (const Pending& pending : pending_) ::unlink(pending.temporary.c_str());
    pending_.clear();
}

std::string FileSetReplacement::add(const std::filesystem::path& path, std::string_view bytes) {
    return add(path, WholeSource(bytes));
}

std::string FileSetReplacement::add(const std::filesystem::path& path, const ByteSource& source) {
    const Destination destination = Resolve(path);
    if (destination.kind == Destination::Kind::Refused) return destination.reason;
    if (destination.kind != Destination::Kind::NewFile &&
        destination.kind != Destination::Kind::File)
        return path.string() + " is " + KindText(destination.info.st_mode) + ", not a file";

    const std::filesystem::path directory = destination.file.has_parent_path()
                                                ? destination.file.parent_path()
                                                : std::filesystem::path(".");
    const std::string stem = TemporaryStem(destination.file.filename().string());
    RemoveStaleTemporaries(directory, [&](std::string_view target) { return target == stem; });
    const std::string pattern =
        (directory / ("." + stem + "." + std::to_string(::getpid()) + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');

    // mkostemp creates with O_EXCL: a name already there, a planted link
    // included, is never opened.
    const int fd =
        Injected(fault_, ReplaceStep::Create) ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Reason("create", path, errno);

    const auto fail = [&](const char* action, int error) {
        ::unlink(temporary.data());
        return Reason(action, path, error);
    };
    const bool replacing = destination.kind == Destination::Kind::File;
    // The owner and group of the file replaced, where the writer may give the
    // new one away (root may; others only to a group of their own); then its
    // mode, which a change of owner may have cut.
    if (replacing && ::fchown(fd, destination.info.st_uid, destination.info.st_gid) != 0) {
        // Refused: the new file is the writer's.
    }
    const mode_t mode = replacing ? destination.info.st_mode & 07777 : NewFileMode();
    if (::fchmod(fd, mode) != 0 || Injected(fault_, ReplaceStep::Write) ||
        (errno = WriteSource(fd, source)) != 0 || Injected(fault_, ReplaceStep::Sync) ||
        ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("write", error);
    }
    const bool closed = ::close(fd) == 0;
    if (!closed || Injected(fault_, ReplaceStep::Close)) return fail("write", errno);
    pending_.push_back({temporary.data(), destination.file, path});
    return {};
}

std::string FileSetReplacement::commit() {
    std::set<std::filesystem::path> directories;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& pending = pending_[i];
        if (Injected(fault_, ReplaceStep::Rename) ||
            ::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
            const std::string reason = Reason("replace", pending.named, errno);
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return reason;
        }
        directories.insert(pending.target.has_parent_path() ? pending.target.parent_path() : ".");
    }
    pending_.clear();
    // Make the renames themselves durable; the new files are complete either way.
    for (const auto& directory : directories) {
        const FileDescriptor dirFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dirFd.get() >= 0) ::fsync(dirFd.get());
    }
    return {};
}

std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                const ReplaceFault& fault) {
    return ReplaceFileContents(path, WholeSource(bytes), fault);
}

std::string ReplaceFileContents(const std::filesystem::path& path, const ByteSource& source,
                                const ReplaceFault& fault) {
    const Destination destination = Resolve(path);
    switch (destination.kind) {
    case Destination::Kind::Refused:
        return destination.reason;
    case Destination::Kind::Stream:
    case Destination::Kind::Descriptor:
        return WriteThrough(destination, path, source);
    case Destination::Kind::NewFile:
    case Destination::Kind::File:
        break;
    }
    FileSetReplacement replacement(fault);
    if (std::string failure = replacement.add(path, source); !failure.empty()) return failure;
    return replacement.commit();
}

} // namespace nodlux
