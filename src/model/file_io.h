#pragma once
// Reading and writing whole files with clear reasons for every failure.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace nodlux {

struct FilePrefix {
    std::string bytes; // the first bytes of the file, at most the limit
    std::string error; // empty when the file was read; else the reason naming it
};

// Reads a regular file from its start, at most maxBytes of it. Refused with a
// reason: missing, no read permission, a directory, not a regular file (a FIFO
// is not waited on), a read error.
FilePrefix ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces the file at path with bytes: they go to a temporary file in the same
// directory, flushed to disk, which is then renamed over the target. On any
// failure the temporary file is removed and an existing file stays as it was.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the replacement is done or
// undone, so that they never leave a temporary file behind. Empty on
// success, else the reason naming the file.
std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// The steps of ReplaceFileContents, in order.
enum class ReplaceStep { Create, Write, Sync, Close, Rename };
// For tests: called before each step; a non-zero errno value returned makes
// that step fail as if the system had refused it. An empty function (the
// default) makes none fail.
void SetReplaceFaultForTesting(std::function<int(ReplaceStep)> fault);

} // namespace nodlux
