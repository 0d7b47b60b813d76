// The Makefile's targets, as make -n prints their commands (nothing is run).
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace nodlux::testing {
namespace {

std::vector<std::string> DryRun(const std::string& target) {
    const CommandResult run =
        RunShell("make -s -n -C " + ShellQuoted(NODLUX_SOURCE_DIR) + " " + target + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Make, RunBuildsTheProgramAloneAndStartsIt) {
    if (!HaveProgram("make")) GTEST_SKIP() << "make is not installed";
    // A fresh clone would otherwise build the whole test suite first.
    const std::vector<std::string> lines = DryRun("run");
    int builds = 0;
    for (const std::string& line : lines) {
        if (line.find("cmake --build") == std::string::npos) continue;
        ++builds;
        EXPECT_TRUE(line.ends_with("--target nodlux")) << line;
    }
    EXPECT_EQ(builds, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "./build/nodlux");
}

} // namespace
} // namespace nodlux::testing
