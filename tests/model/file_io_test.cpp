#include "model/file_io.h"

#include "model/circuit_file.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <variant>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ArmedWriteFault;
using testing::DirectoryNames;
using testing::Fixture;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteFaultsFor;

Circuit Load(const char* fixture) {
    return std::get<Circuit>(ReadCircuitFile(Fixture(fixture)));
}

TEST(InterruptedSave, TheOldFileStaysByteForByteAndNothingElseIsLeft) {
    const Circuit circuit = Load("ALL_KINDS.CIR");
    const std::string old = ReadBytes(Fixture("RC_LOWPASS.CIR"));
    const std::string complete = ReadBytes(Fixture("ALL_KINDS.CIR"));
    const TempDir dir;
    for (const auto& fault : WriteFaultsFor(complete.size())) {
        SCOPED_TRACE(fault.describe());
        WriteBytes(dir / "OLD.CIR", old);
        std::string message;
        {
            const ArmedWriteFault armed(fault);
            message = WriteCircuitFile(dir / "OLD.CIR", circuit);
        }
        EXPECT_NE(message.find("OLD.CIR"), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(dir / "OLD.CIR"), old);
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
        EXPECT_NE(WriteCircuitFile(dir / "NEW.CIR", circuit), "");
        EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{});
    }
    EXPECT_EQ(WriteCircuitFile(dir / "NEW.CIR", circuit), "");
    EXPECT_EQ(ReadBytes(dir / "NEW.CIR"), complete);
}

// What a signal found when it was let through.
fs::path g_watched;
std::vector<std::string> g_namesAtSignal;
std::string g_bytesAtSignal;
int g_signals = 0;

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
        const auto previous = std::signal(sig, RecordState);
        for (const ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync,
                                       ReplaceStep::Close, ReplaceStep::Rename}) {
            for (const bool fails : {false, true}) {
                const testing::WriteFault fault{std::nullopt, step, EIO};
                SCOPED_TRACE(fault.describe() + (fails ? "" : " (it does not fail)") + ", signal " +
                             std::to_string(sig));
                WriteBytes(dir / "OLD.CIR", old);
                g_signals = 0;
                int signalsDuringTheSave = 0;
                SetReplaceFaultForTesting([&](ReplaceStep now) {
                    if (now == step) std::raise(sig);
                    signalsDuringTheSave += g_signals;
                    return now == step && fails ? EIO : 0;
                });
                const std::string message = WriteCircuitFile(dir / "OLD.CIR", circuit);
                SetReplaceFaultForTesting({});
                EXPECT_EQ(signalsDuringTheSave, 0);
                EXPECT_EQ(g_signals, 1);
                EXPECT_EQ(g_namesAtSignal, std::vector<std::string>{"OLD.CIR"});
                EXPECT_EQ(g_bytesAtSignal, fails ? old : complete);
                EXPECT_EQ(message.empty(), !fails) << message;
            }
        }
        std::signal(sig, previous);
    }
}

} // namespace
} // namespace nodlux
