#pragma once
// Things a path can name besides a regular file, made in a test's directory.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace nodlux::testing {

// The memory devices that stand for /dev/null and /dev/full.
enum class MemoryDevice { Null = 3, Full = 7 };

// A character device to write to. Root makes one of its own in dir, so that a
// faulty writer can replace nothing of the system's; anyone else gets the
// system's, which they cannot replace. Empty when neither can be had.
inline std::optional<std::filesystem::path> CharacterDevice(const std::filesystem::path& dir,
                                                            MemoryDevice device) {
    const bool full = device == MemoryDevice::Full;
    if (::geteuid() == 0) {
        const std::filesystem::path own = dir / (full ? "full" : "null");
        if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(device))) != 0)
            return std::nullopt;
        return own;
    }
    const std::filesystem::path system = full ? "/dev/full" : "/dev/null";
    if (::access(system.c_str(), W_OK) != 0) return std::nullopt;
    return system;
}

// A listening Unix socket at path; the descriptor stays open until closed.
inline int MakeSocket(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// What kind of thing the path itself names (links not followed).
inline std::filesystem::file_type KindAt(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type();
}

} // namespace nodlux::testing
