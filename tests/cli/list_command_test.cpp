#include "model/circuit_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

TEST(ListCommand, WritesTheListingToAFile) {
    const TempDir dir;
    const std::string output = (dir / "ALL.LST").string();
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
        EXPECT_EQ(run.exitCode, 2) << args.size();
        EXPECT_NE(run.err.find("usage: nodlux list CIRCUIT [--output FILE]"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(ListCommand, CircuitsAndOutputsThatCannotBeUsed) {
    const TempDir dir;
    ASSERT_EQ(WriteCircuitFile(dir / "EMPTY.CIR", Circuit()), "");
    // DIVIDER.CIR whose second resistor goes to node 50, above the header's 2 nodes.
    std::string beyond = ReadBytes(Fixture("DIVIDER.CIR"));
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
    EXPECT_FALSE(std::filesystem::exists(dir / "NO"));
}

} // namespace
} // namespace nodlux
