#pragma once
// What the harnesses share: a scratch directory for the files a reader is
// given, and a check that reports a broken property the way a crash is.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace nodlux::fuzz {

// A directory of this process, removed when it ends normally. fuzz/run sets
// NODLUX_FUZZ_SCRATCH to a directory it removes itself, since libFuzzer ends
// a crashed or timed-out run without the atexit handlers. In memory where the
// system has a RAM disk, so that millions of runs do not wear a disk.
inline const std::filesystem::path& ScratchDirectory() {
    static const std::filesystem::path directory = [] {
        std::error_code ec;
        const char* given = std::getenv("NODLUX_FUZZ_SCRATCH");
        const std::filesystem::path base = given != nullptr && *given != '\0'
                                               ? std::filesystem::path(given)
                                           : std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "nodlux-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

inline std::filesystem::path WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = ScratchDirectory() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
    return path;
}

// A property that does not hold ends the run like a crash, so libFuzzer
// keeps the input.
#define NODLUX_FUZZ_CHECK(condition, ...)                                                          \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s\n", #condition);                             \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

} // namespace nodlux::fuzz
