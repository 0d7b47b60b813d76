#pragma once
// Reading and writing whole files with clear reasons for every failure.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <signal.h>

namespace nodlux {

struct FilePrefix {
    std::string bytes; // the first bytes of the file, at most the limit
    std::string error; // empty when the file was read; else the reason naming it
};

// Writes all the bytes to the descriptor, again where a signal broke a write
// off. 0 when done; else the errno value that stopped it (EIO for a write
// that took nothing), which errno also holds.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

// Reads a regular file from its start, at most maxBytes of it. Refused with a
// reason: missing, no read permission, a directory, not a regular file (a FIFO
// is not waited on), a read error.
FilePrefix ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes);

// The steps of a replacement, in order.
enum class ReplaceStep { Create, Write, Sync, Close, Rename };
// Makes steps of a replacement fail, as tests break writes off: called before
// each step, a non-zero errno value it returns makes that step fail as if the
// system had refused it. The program passes none (an empty function).
using ReplaceFault = std::function<int(ReplaceStep)>;

// Bytes handed over in parts, so that a long text need not be held whole: the
// source hands each part to put in turn and returns the first errno value put
// returned that was not 0 (put takes nothing more after one), else 0.
using PutBytes = std::function<int(std::string_view part)>;
using ByteSource = std::function<int(const PutBytes& put)>;

// Writes bytes to what path names:
// - a regular file, a symbolic link to one, or a new name: the file is
//   replaced whole (see FileSetReplacement); a link stays a link and the file
//   it names is replaced, keeping its mode and, where the writer may give it
//   away, its owner and group;
// - a character device (a terminal, /dev/null), a FIFO, the program's own
//   standard output or error (/dev/stdout), or a link to one of them: the
//   bytes are written straight through;
// - anything else (a directory, a socket, a link to nothing, a loop of links)
//   is refused.
// Empty on success, else the reason naming the path.
[[nodiscard]] std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                const ReplaceFault& fault = {});
// The same with the bytes of a source.
[[nodiscard]] std::string ReplaceFileContents(const std::filesystem::path& path, const ByteSource& source,
                                const ReplaceFault& fault = {});

// Holds back the signals that end the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) while it lives; those that arrived meanwhile are delivered when it
// ends.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// Files that replace their targets together. Each is written to a temporary
// file of its own beside its target (".NAME.PID.XXXXXX", with NAME shortened
// where a long name needs it, made exclusively, so
// that nothing already there is followed or reused), flushed to disk, and
// only commit() renames them all into place. An existing file stays as it was
// until then. While the set lives the ending signals wait, so that they never
// leave a temporary behind; a set ended without commit() removes its
// temporaries. Targets are taken as ReplaceFileContents takes a file to
// replace; devices and FIFOs are refused.
class FileSetReplacement {
  public:
    explicit FileSetReplacement(ReplaceFault fault = {}) : fault_(std::move(fault)) {}
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // Writes the temporary for path. Empty on success, else the reason naming
    // the path; the set then keeps what was added before.
    [[nodiscard]] std::string add(const std::filesystem::path& path, std::string_view bytes);
    [[nodiscard]] std::string add(const std::filesystem::path& path, const ByteSource& source);
    // Renames every temporary over its target. Empty on success, else the
    // reason naming the target that could not be replaced.
    [[nodiscard]] std::string commit();

  private:
    struct Pending {
        std::string temporary;
        std::filesystem::path target; // the file replaced, links resolved
        std::filesystem::path named;  // the path as given, for messages
    };
    void discard();

    EndingSignalsHeld held_; // first in, last out: the temporaries go first
    ReplaceFault fault_;
    std::vector<Pending> pending_;
};

// The part of a target's name that its temporaries carry: the whole name,
// or where ".NAME.PID.XXXXXX" would pass the longest name a directory holds,
// its start, cut short to fit.
std::string TemporaryStem(std::string_view name);

// Removes the temporaries in directory whose writer no longer runs (a save
// ended by SIGKILL leaves one) and whose target's stem (TemporaryStem of its
// name) isTarget accepts.
// Temporaries of running writers and names of any other form stay.
void RemoveStaleTemporaries(const std::filesystem::path& directory,
                            const std::function<bool(std::string_view)>& isTarget);

} // namespace nodlux
