/*
 * Runs the list command on fixture circuits and checks its exit status, both output streams and
 * the files it leaves behind. A listing must match a stored one byte for byte, whether it goes to
 * standard output or to the file named by --output. Bad arguments end with status 2 and the usage
 * text, while a circuit or an output that cannot be used ends with status 1 and a message. Tests
 * that write do so in a temporary directory of their own, so they need no order among themselves.
 */
#include "model/circuit_file.h"
#include "support/run_binary.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

TEST(ListCommand, WritesTheListingToAFile) {
    const TempDir dir;
    const std::string output = (dir / "ALL.LST").string();
    // With older text in place first, the byte comparison below also fails for a writer that
    // appends instead of replacing.
    testing::WriteBytes(output, "an older listing, replaced");
    const auto run = RunNodlux({"list", Fixture("ALL_KINDS.CIR").string(), "--output", output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(output), ReadBytes(Fixture("all_kinds.list.txt")));
}

TEST(ListCommand, WritesTheListingToStandardOutput) {
    const auto run = RunNodlux({"list", Fixture("LC_LADDER.CIR").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, ReadBytes(Fixture("lc_ladder.list.txt")));
}

TEST(ListCommand, BadArgumentsShowTheUsage) {
    const std::string circuit = Fixture("DIVIDER.CIR").string();
    // One mistake a row: no circuit, --output without a value, with an empty one and given twice,
    // a second circuit, an unknown option.
    const std::vector<std::string> cases[] = {
        {"list"},
        {"list", circuit, "--output"},
        {"list", circuit, "--output", ""},
        {"list", circuit, "--output", "a", "--output", "b"},
        {"list", circuit, circuit},
        {"list", circuit, "--verbose"},
    };
    for (const auto& args : cases) {
        const auto run = RunNodlux(args);
        // The number of arguments is only a hint at the failing row, as three of the rows have
        // three.
        EXPECT_EQ(run.exitCode, 2) << args.size();
        EXPECT_NE(run.err.find("usage: nodlux list CIRCUIT [--output FILE]"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(ListCommand, CircuitsAndOutputsThatCannotBeUsed) {
    const TempDir dir;
    // WriteCircuitFile returns its error as text, so an empty string means that the file was
    // written.
    ASSERT_EQ(WriteCircuitFile(dir / "EMPTY.CIR", Circuit()), "");
    // DIVIDER.CIR whose second resistor goes to node 50, above the header's 2 nodes.
    std::string beyond = ReadBytes(Fixture("DIVIDER.CIR"));
    // Record 0 is the header, so component 2 starts at 2 * kRecordSize, and byte 22 of it holds
    // the node. The header is left alone, which is what makes 50 out of range. Using at() makes a
    // fixture that is too short throw instead of being written past its end.
    beyond.at(2 * kRecordSize + 22) = 50;
    testing::WriteBytes(dir / "BEYOND.CIR", beyond);
    const struct {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {{"list", (dir / "MISSING.CIR").string()}, "MISSING.CIR: no such file"},
        {{"list", Fixture("BAD_COUNT501.CIR").string()}, "component count 501"},
        {{"list", Fixture("DIVIDER.CIR").string(), "--output", (dir / "NO" / "X.LST").string()},
         "cannot create"},
        {{"list", (dir / "EMPTY.CIR").string()}, "Nothing to List"},
        {{"list", (dir / "BEYOND.CIR").string()},
         "nodlux list: BEYOND.CIR: component 2 uses node 50"},
    };
    for (const auto& c : cases) {
        const auto run = RunNodlux(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The refused output must not have had its missing parent directory made for it.
    EXPECT_FALSE(std::filesystem::exists(dir / "NO"));
}

// A link of the test's own to the program's standard output, as /dev/stdout
// is; a faulty writer that replaced it would touch nothing of the system's.
std::string StandardOutputLink(const TempDir& dir) {
    // /proc/self is resolved by the process that opens the link, so the program reaches its own
    // standard output here, not that of the test.
    std::filesystem::create_symlink("/proc/self/fd/1", dir / "STDOUT.LST");
    return (dir / "STDOUT.LST").string();
}

TEST(ListCommand, StandardOutputNamedAsTheOutputGetsTheListing) {
    const TempDir dir;
    const std::string stdoutLink = StandardOutputLink(dir);
    const std::string listing = ReadBytes(Fixture("lc_ladder.list.txt"));
    const std::vector<std::string> args = {"list", Fixture("LC_LADDER.CIR").string(), "--output",
                                           stdoutLink};
    const auto piped = RunNodlux(args, testing::Stdout::Pipe);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, listing);
    // Appended to, as the shell opened it, not replaced.
    const auto appended = RunNodlux(args, testing::Stdout::File, "earlier lines\r\n");
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    // Truncating the file would lose the earlier line, and writing from its start would overwrite
    // it.
    EXPECT_EQ(appended.out, "earlier lines\r\n" + listing);
    // A writer that renames a finished file over its target would have turned the link into a
    // regular file.
    EXPECT_EQ(testing::KindAt(stdoutLink), std::filesystem::file_type::symlink);
    // The link is the sole entry, so no temporary file was left beside it either.
    EXPECT_EQ(testing::DirectoryNames(dir.path()), std::vector<std::string>{"STDOUT.LST"});
}

TEST(ListCommand, OutputOntoADeviceOrWhatCannotTakeIt) {
    const TempDir dir;
    // Either device may be unavailable, in which case its result is empty and its row is left out
    // below.
    const auto null = testing::CharacterDevice(dir.path(), testing::MemoryDevice::Null);
    const auto full = testing::CharacterDevice(dir.path(), testing::MemoryDevice::Full);
    std::filesystem::create_directory(dir / "DIR.LST");
    std::filesystem::create_symlink("NOWHERE.LST", dir / "DANGLING.LST");
    // The link names itself, so following it never ends.
    std::filesystem::create_symlink("LOOP.LST", dir / "LOOP.LST");
    struct Case {
        std::string path;
        int exitCode;
        std::string words;
        // What must still be at the path after the run: neither success nor failure may change the
        // kind of file there.
        std::filesystem::file_type kind;
    };
    std::vector<Case> cases = {
        {(dir / "DIR.LST").string(), 1, "is a directory", std::filesystem::file_type::directory},
        {(dir / "DANGLING.LST").string(), 1, "a link to nothing",
         std::filesystem::file_type::symlink},
        {(dir / "LOOP.LST").string(), 1, "a loop of links", std::filesystem::file_type::symlink},
    };
    if (null) cases.push_back({null->string(), 0, "", std::filesystem::file_type::character});
    // The full device fails a write with ENOSPC. The expected words come from strerror, so they
    // follow the C library's own wording.
    if (full)
        cases.push_back(
            {full->string(), 1, std::strerror(ENOSPC), std::filesystem::file_type::character});
    for (const auto& c : cases) {
        const auto run = RunNodlux({"list", Fixture("DIVIDER.CIR").string(), "--output", c.path});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.path << ": " << run.err;
        EXPECT_EQ(run.out, "");
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find("nodlux list: "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.path), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        }
        EXPECT_EQ(testing::KindAt(c.path), c.kind) << c.path;
    }
    // Skipping comes last, so that the rows that need no device have been checked by then.
    if (!null || !full) GTEST_SKIP() << "no null or full device to write to";
}

} // namespace
} // namespace nodlux
