/*
 * Saves files into scratch directories and then checks what is on disk: the bytes, the kind of
 * entry and the full list of names, which would show a temporary left behind. Saves are disturbed
 * from inside, through a callback that is given the current ReplaceStep and returns 0 to go on or
 * an errno value to make that step fail. The same callback raises signals and kills forked writers
 * at a chosen step. The save calls return an error text, and an empty one means success. The
 * signal test shares globals with its handler and resets the counter before each save.
 */
#include "model/file_io.h"

#include "model/circuit_file.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <variant>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ArmedWriteFault;
using testing::CharacterDevice;
using testing::DirectoryNames;
using testing::Fixture;
using testing::KindAt;
using testing::MemoryDevice;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteFaultsFor;

// std::get throws if the read gave something other than a Circuit, so a fixture that does not read
// ends the test at once instead of saving an empty circuit.
Circuit Load(const char* fixture) {
    return std::get<Circuit>(ReadCircuitFile(Fixture(fixture)));
}

TEST(InterruptedSave, TheOldFileStaysByteForByteAndNothingElseIsLeft) {
    const Circuit circuit = Load("ALL_KINDS.CIR");
    // The old bytes come from a different fixture than the circuit being saved, so a replaced or
    // half-written file cannot pass for the old one.
    const std::string old = ReadBytes(Fixture("RC_LOWPASS.CIR"));
    const std::string complete = ReadBytes(Fixture("ALL_KINDS.CIR"));
    const TempDir dir;
    // The faults are chosen from the size of the whole output. The fixture's size serves for that
    // because saving this circuit gives back the fixture's exact bytes, as the next test checks.
    for (const auto& fault : WriteFaultsFor(complete.size())) {
        SCOPED_TRACE(fault.describe());
        // Written again for each fault, so that one failed case does not spoil the starting point
        // of those after it.
        WriteBytes(dir / "OLD.CIR", old);
        std::string message;
        {
            // The inner block ends the life of the armed fault before the checks below read the
            // file and the directory.
            const ArmedWriteFault armed(fault);
            message = WriteCircuitFile(dir / "OLD.CIR", circuit, armed.replaceFault());
        }
        EXPECT_NE(message.find("OLD.CIR"), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(dir / "OLD.CIR"), old);
        // The list must hold the one name only: a temporary that the failed save did not remove
        // would appear here.
        EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"OLD.CIR"});
    }
}

TEST(InterruptedSave, ANewFileIsMadeWholeOrNotAtAll) {
    const Circuit circuit = Load("ALL_KINDS.CIR");
    const std::string complete = ReadBytes(Fixture("ALL_KINDS.CIR"));
    const TempDir dir;
    for (const auto& fault : WriteFaultsFor(complete.size())) {
        SCOPED_TRACE(fault.describe());
        const ArmedWriteFault armed(fault);
        EXPECT_NE(WriteCircuitFile(dir / "NEW.CIR", circuit, armed.replaceFault()), "");
        // No file existed before, so after a failed save the directory must be empty: neither a
        // partial NEW.CIR nor a temporary may remain.
        EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{});
    }
    // The same save without a fault succeeds, which shows that the failures above came from the
    // faults and not from the circuit or the directory.
    EXPECT_EQ(WriteCircuitFile(dir / "NEW.CIR", circuit), "");
    EXPECT_EQ(ReadBytes(dir / "NEW.CIR"), complete);
}

// What a signal found when it was let through.
fs::path g_watched;
// Globals, because a signal handler receives only the signal number and cannot capture the test's
// variables.
std::vector<std::string> g_namesAtSignal;
std::string g_bytesAtSignal;
int g_signals = 0;

// Looks at the directory at the moment of delivery, so it records what a program ended by the
// signal at that point would have left behind.
void RecordState(int) {
    ++g_signals;
    g_namesAtSignal = DirectoryNames(g_watched);
    g_bytesAtSignal = ReadBytes(g_watched / "OLD.CIR");
}

TEST(InterruptedSave, EndingSignalsWaitUntilTheFileIsWholeOrUntouched) {
    const Circuit circuit = Load("ALL_KINDS.CIR");
    const std::string old = ReadBytes(Fixture("RC_LOWPASS.CIR"));
    const std::string complete = ReadBytes(Fixture("ALL_KINDS.CIR"));
    const TempDir dir;
    g_watched = dir.path();
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // The handler replaces the default action, which would end the test program. The previous
        // one is put back after the last case for this signal.
        const auto previous = std::signal(sig, RecordState);
        for (const ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync,
                                       ReplaceStep::Close, ReplaceStep::Rename}) {
            for (const bool fails : {false, true}) {
                // This fault is never armed; it only words the trace. The failure itself comes
                // from the callback's return value below.
                const testing::WriteFault fault{std::nullopt, step, EIO};
                SCOPED_TRACE(fault.describe() + (fails ? "" : " (it does not fail)") + ", signal " +
                             std::to_string(sig));
                WriteBytes(dir / "OLD.CIR", old);
                g_signals = 0;
                int signalsDuringTheSave = 0;
                const std::string message =
                    WriteCircuitFile(dir / "OLD.CIR", circuit, [&](ReplaceStep now) {
                        // Raising a blocked signal leaves it pending, while an unblocked one would
                        // run RecordState before raise returns. The counter therefore tells
                        // whether the save holds signals back.
                        if (now == step) std::raise(sig);
                        // Added up at every step and not just at the raising one, so a signal let
                        // through later in the save, before its last step, is counted too.
                        signalsDuringTheSave += g_signals;
                        return now == step && fails ? EIO : 0;
                    });
                EXPECT_EQ(signalsDuringTheSave, 0);
                // The held signal must arrive exactly once by the time the save returns: neither
                // swallowed nor delivered again.
                EXPECT_EQ(g_signals, 1);
                EXPECT_EQ(g_namesAtSignal, std::vector<std::string>{"OLD.CIR"});
                // A failing step must leave the old bytes and a completed save the new ones. The
                // handler saw one or the other, never a mixture.
                EXPECT_EQ(g_bytesAtSignal, fails ? old : complete);
                EXPECT_EQ(message.empty(), !fails) << message;
            }
        }
        std::signal(sig, previous);
    }
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ReplaceFileContents, AFileOrANewNameIsReplacedWholeAndALinkToAFileStaysALink) {
    const TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    WriteBytes(dir / "b" / "FILE.LST", "old");
    // A mode set on purpose, so that a replacement made with some default mode instead of the old
    // file's would be noticed below.
    fs::permissions(dir / "b" / "FILE.LST", fs::perms(0640));
    // A relative link target is resolved from the directory of the link, here a, and not from the
    // working directory. CHAIN.LST adds a second hop that must be followed as well.
    fs::create_symlink("../b/FILE.LST", dir / "a" / "LINK.LST");
    fs::create_symlink("LINK.LST", dir / "a" / "CHAIN.LST");

    for (const char* name : {"b/FILE.LST", "a/LINK.LST", "a/CHAIN.LST"}) {
        SCOPED_TRACE(name);
        // The text differs for each name, so a pass that wrote nothing cannot succeed on the bytes
        // of the pass before.
        const std::string bytes = std::string("new through ") + name;
        EXPECT_EQ(ReplaceFileContents(dir / name, bytes), "");
        EXPECT_EQ(ReadBytes(dir / "b" / "FILE.LST"), bytes);
        EXPECT_EQ(fs::status(dir / "b" / "FILE.LST").permissions(), fs::perms(0640));
        // Both directories are listed, since a temporary could be left beside the link as well as
        // beside the file it leads to.
        EXPECT_EQ(DirectoryNames(dir / "a"), (std::vector<std::string>{"CHAIN.LST", "LINK.LST"}));
        EXPECT_EQ(DirectoryNames(dir / "b"), std::vector<std::string>{"FILE.LST"});
        EXPECT_EQ(KindAt(dir / "a" / "LINK.LST"), fs::file_type::symlink);
        EXPECT_EQ(KindAt(dir / "a" / "CHAIN.LST"), fs::file_type::symlink);
    }
    EXPECT_EQ(ReplaceFileContents(dir / "a" / "NEW.LST", "made"), "");
    EXPECT_EQ(ReadBytes(dir / "a" / "NEW.LST"), "made");
    EXPECT_EQ(KindAt(dir / "a" / "NEW.LST"), fs::file_type::regular);
}

TEST(ReplaceFileContents, TheReplacedFileKeepsItsOwnerWhereTheWriterMayGiveItAway) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    const TempDir dir;
    WriteBytes(dir / "THEIRS.LST", "old");
    // The numbers need no matching accounts: chown takes any id when root calls it.
    ASSERT_EQ(::chown((dir / "THEIRS.LST").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod((dir / "THEIRS.LST").c_str(), 0604), 0);
    EXPECT_EQ(ReplaceFileContents(dir / "THEIRS.LST", "new"), "");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "THEIRS.LST").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(dir / "THEIRS.LST"), "new");
}

TEST(ReplaceFileContents, DevicesFifosAndLinksToThemAreWrittenStraightThrough) {
    const TempDir dir;
    const auto null = CharacterDevice(dir.path(), MemoryDevice::Null);
    if (!null) GTEST_SKIP() << "no null device to write to";
    fs::create_symlink(*null, dir / "TO_NULL.LST");
    EXPECT_EQ(ReplaceFileContents(*null, "gone"), "");
    EXPECT_EQ(ReplaceFileContents(dir / "TO_NULL.LST", "gone"), "");
    // Replacing by rename would have put a regular file in the device's place, so the kind is
    // checked after the write.
    EXPECT_EQ(KindAt(*null), fs::file_type::character);
    EXPECT_EQ(KindAt(dir / "TO_NULL.LST"), fs::file_type::symlink);

    ASSERT_EQ(::mkfifo((dir / "PIPE.LST").c_str(), 0600), 0);
    fs::create_symlink("PIPE.LST", dir / "TO_PIPE.LST");
    for (const char* name : {"PIPE.LST", "TO_PIPE.LST"}) {
        SCOPED_TRACE(name);
        // A reader is there first, so the writer does not wait for one.
        const int reader = ::open((dir / "PIPE.LST").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(ReplaceFileContents(dir / name, "through the pipe"), "");
        char buffer[64] = {};
        // "through the pipe" is 16 bytes, few enough to wait in the pipe until this read. The
        // buffer is zeroed, so the text is terminated when it is compared.
        EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16);
        EXPECT_EQ(std::string(buffer), "through the pipe");
        ::close(reader);
        EXPECT_EQ(KindAt(dir / "PIPE.LST"), fs::file_type::fifo);
    }
    EXPECT_EQ(KindAt(dir / "TO_PIPE.LST"), fs::file_type::symlink);
}

TEST(ReplaceFileContents, AWriteErrorOnADeviceIsReported) {
    const TempDir dir;
    const auto full = CharacterDevice(dir.path(), MemoryDevice::Full);
    if (!full) GTEST_SKIP() << "no full device to write to";
    const std::string message = ReplaceFileContents(*full, "no room");
    EXPECT_TRUE(Contains(message, full->string())) << message;
    // The system's own words for ENOSPC must reach the caller, next to the path, so that the user
    // learns the cause as well as the place.
    EXPECT_TRUE(Contains(message, std::strerror(ENOSPC))) << message;
    EXPECT_EQ(KindAt(*full), fs::file_type::character);
}

TEST(ReplaceFileContents, WhatIsNeitherAFileNorADeviceIsRefusedWithTheReason) {
    const TempDir dir;
    fs::create_directory(dir / "DIR.LST");
    fs::create_symlink("NOWHERE.LST", dir / "DANGLING.LST");
    // The link names itself, so following it never arrives at a file.
    fs::create_symlink("LOOP.LST", dir / "LOOP.LST");
    fs::create_symlink("DIR.LST", dir / "TO_DIR.LST");
    const int socket = testing::MakeSocket(dir / "SOCKET.LST");
    ASSERT_GE(socket, 0);
    const auto before = DirectoryNames(dir.path());
    const struct {
        const char* name;
        const char* reason;
        // The kind of the entry itself, not of what it leads to: a refused link must still be a
        // link.
        fs::file_type kind;
    } cases[] = {
        {"DIR.LST", "is a directory", fs::file_type::directory},
        {"TO_DIR.LST", "is a directory", fs::file_type::symlink},
        {"DANGLING.LST", "a link to nothing", fs::file_type::symlink},
        {"LOOP.LST", "a loop of links", fs::file_type::symlink},
        {"SOCKET.LST", "is a socket", fs::file_type::socket},
    };
    for (const auto& c : cases) {
        const std::string message = ReplaceFileContents(dir / c.name, "refused");
        EXPECT_TRUE(Contains(message, (dir / c.name).string())) << message;
        EXPECT_TRUE(Contains(message, c.reason)) << message;
        EXPECT_EQ(KindAt(dir / c.name), c.kind) << c.name;
        EXPECT_EQ(DirectoryNames(dir.path()), before) << c.name;
    }
    // The listing above covers only the outer directory, so a file dropped inside DIR.LST has to
    // be looked for separately.
    EXPECT_TRUE(fs::is_empty(dir / "DIR.LST"));
    ::close(socket);
}

TEST(ReplaceFileContents, TemporariesCarryTheWritersProcessIdAndAKilledWritersAreRemoved) {
    const TempDir dir;
    WriteBytes(dir / "RES.LST", "old");
    // A writer killed in the middle of its save, as SIGKILL can.
    const pid_t killed = ::fork();
    if (killed == 0) {
        // The write never returns: the writer is killed in it.
        const std::string error =
            ReplaceFileContents(dir / "RES.LST", "never whole", [](ReplaceStep step) {
                // Sync comes after the temporary is created and written but before the rename, so
                // the kill leaves a temporary behind and RES.LST untouched.
                if (step == ReplaceStep::Sync) std::raise(SIGKILL);
                return 0;
            });
        ::_exit(error.empty() ? 0 : 1);
    }
    int status = 0;
    // Waiting also reaps the child. Until then it would be a zombie that still holds its process
    // id.
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string left = ".RES.LST." + std::to_string(killed) + ".";
    std::vector<std::string> stale;
    for (const auto& name : DirectoryNames(dir.path()))
        if (name != "RES.LST") stale.push_back(name);
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].rfind(left, 0), 0u) << stale[0];
    // Six characters follow the process id. For process 12345 the prefix .RES.LST.12345. has 15
    // characters and the whole name 21.
    EXPECT_EQ(stale[0].size(), left.size() + 6) << stale[0];

    const std::string ended = std::to_string(killed);
    // The parent serves as a process that is running and is not this one.
    const std::string running = std::to_string(::getppid());
    const std::vector<std::string> kept = {
        ".RES.LST." + running + ".a1B2c3", // its writer may still rename it
        ".RES.LST.a1B2c3",                 // not named by this program's rule
        ".RES.LST." + ended + ".a1B2",     // not a temporary's name
        ".OTHER.LST." + ended + ".a1B2c3", // another file's
        "RES.LST." + ended + ".a1B2c3",
    };
    for (const auto& name : kept) WriteBytes(dir / name, "someone else's");
    EXPECT_EQ(ReplaceFileContents(dir / "RES.LST", "new"), "");
    std::vector<std::string> expected = kept;
    expected.push_back("RES.LST");
    std::sort(expected.begin(), expected.end());
    // Just the killed writer's temporary is gone. Every name in kept differs from it in one
    // respect and must survive the clearing.
    EXPECT_EQ(DirectoryNames(dir.path()), expected);
    EXPECT_EQ(ReadBytes(dir / "RES.LST"), "new");
}

// A name near the longest a directory holds still gets its temporary, whose
// own name is cut to fit; a killed writer's cut temporary is found again.
TEST(ReplaceFileContents, NamesNearTheLongestAllowedAreWrittenAndTheirTemporariesCleared) {
    // A temporary's name adds 9 characters and the digits of the process id. With 7 digits a name
    // of 238 gives 254, which fits in 255, while 250 would give 266 and has to be cut.
    for (const std::size_t length : {200u, 238u, 250u, 255u}) {
        const TempDir dir;
        const std::string name = std::string(length - 4, 'R') + ".LST";
        const pid_t killed = ::fork();
        if (killed == 0) {
            (void)ReplaceFileContents(dir / name, "never whole", [](ReplaceStep step) {
                if (step == ReplaceStep::Sync) std::raise(SIGKILL);
                return 0;
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_TRUE(WIFSIGNALED(status)) << length;
        // The target was never made, so the single entry is the temporary itself.
        EXPECT_EQ(DirectoryNames(dir.path()).size(), 1u) << length << ": no temporary was made";

        EXPECT_EQ(ReplaceFileContents(dir / name, "whole"), "") << length;
        EXPECT_EQ(ReadBytes(dir / name), "whole") << length;
        EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{name}) << length;

        // The same long name goes through the set interface too, where add takes the new contents
        // and commit has to follow before the file is read back.
        FileSetReplacement set;
        EXPECT_EQ(set.add(dir / name, "set"), "") << length;
        EXPECT_EQ(set.commit(), "") << length;
        EXPECT_EQ(ReadBytes(dir / name), "set") << length;
    }
    // A cut never splits a character of the name.
    std::string accented;
    for (int i = 0; i < 125; ++i) accented += "\xC3\xA9"; // é
    const std::string stem = TemporaryStem(accented);
    EXPECT_LT(stem.size(), accented.size());
    // The name is 125 characters of two bytes each, 250 bytes in all, so an odd length would mean
    // half a character at the cut.
    EXPECT_EQ(stem.size() % 2, 0u) << stem.size();
}

} // namespace
} // namespace nodlux
