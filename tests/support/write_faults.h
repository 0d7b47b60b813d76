#pragma once
// Ways to make a file write break off in a test: the file system stops the
// file at a size (as a full disk does, also for root), or one step of the
// replacement fails as if the system had refused it.
#include "model/file_io.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nodlux::testing {

struct WriteFault {
    std::optional<std::size_t> sizeLimit; // bytes the file may reach
    std::optional<ReplaceStep> step;      // the step that fails
    int error = 0;                        // the errno of a failing step

    std::string describe() const {
        if (sizeLimit) return "the file stops at " + std::to_string(*sizeLimit) + " bytes";
        static const char* const kNames[] = {"create", "write", "sync", "close", "rename"};
        return std::string(kNames[static_cast<int>(*step)]) + " fails with errno " +
               std::to_string(error);
    }
};

// Every way a write of the given size can break off: every size up to a few
// records and around every record boundary, and every step.
inline std::vector<WriteFault> WriteFaultsFor(std::size_t bytes, std::size_t record = 81) {
    std::vector<WriteFault> faults;
    for (std::size_t size = 0; size < bytes; ++size) {
        const std::size_t inRecord = size % record;
        if (size < 2 * record || inRecord <= 1 || inRecord == record - 1 || size + 1 == bytes)
            faults.push_back({size, std::nullopt, 0});
    }
    for (const ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync,
                                   ReplaceStep::Close, ReplaceStep::Rename})
        for (const int error : {EIO, ENOSPC}) faults.push_back({std::nullopt, step, error});
    return faults;
}

// The fault in force while it lives. A size limit holds for the whole
// process; a failing step reaches the writes it is handed to, through
// replaceFault() or a program's writeFault given as target.
class ArmedWriteFault {
  public:
    explicit ArmedWriteFault(const WriteFault& fault, ReplaceFault* target = nullptr)
        : target_(target) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Beyond the limit a write fails instead of ending the process.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (fault.sizeLimit) {
            rlimit limited = saved_;
            limited.rlim_cur = *fault.sizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        } else {
            replaceFault_ = [fault](ReplaceStep step) {
                return step == *fault.step ? fault.error : 0;
            };
        }
        if (target_ != nullptr) *target_ = replaceFault_;
    }
    ~ArmedWriteFault() {
        if (target_ != nullptr) *target_ = {};
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    ArmedWriteFault(const ArmedWriteFault&) = delete;
    ArmedWriteFault& operator=(const ArmedWriteFault&) = delete;

    // The failing step for a write; empty for a size limit.
    const ReplaceFault& replaceFault() const { return replaceFault_; }

  private:
    ReplaceFault* target_;
    ReplaceFault replaceFault_;
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

// The names in a directory, sorted, hidden ones included.
inline std::vector<std::string> DirectoryNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace nodlux::testing
