// The README's yield example: its command, run on the example circuit and
// mask, gives the output the README shows.
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux::testing {
namespace {

TEST(YieldExample, TheReadmeShowsWhatItsCommandGives) {
    const std::filesystem::path source(NODLUX_SOURCE_DIR);
    const std::string readme = ReadBytes(source / "README.md");
    const std::string command = "$ nodlux yield TOLERANCE.CIR --mask TOLERANCE.TOML ";
    const std::size_t start = readme.find(command);
    ASSERT_NE(start, std::string::npos);
    const std::size_t lineEnd = readme.find('\n', start);
    const std::size_t blockEnd = readme.find("```", lineEnd);
    ASSERT_NE(blockEnd, std::string::npos);
    const std::string shown = readme.substr(lineEnd + 1, blockEnd - lineEnd - 1);

    // The words after "nodlux", with the files given by their paths.
    std::vector<std::string> args;
    std::istringstream words(readme.substr(start + 9, lineEnd - start - 9));
    for (std::string word; words >> word;) {
        if (word == "TOLERANCE.CIR" || word == "TOLERANCE.TOML")
            args.push_back((source / "examples" / word).string());
        else
            args.push_back(word);
    }
    const auto run = RunNodlux(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The report names the files as they were given.
    std::string expected = shown;
    const std::string names = "Yield of TOLERANCE.CIR against TOLERANCE.TOML";
    ASSERT_NE(expected.find(names), std::string::npos);
    expected.replace(expected.find(names), names.size(),
                     "Yield of " + (source / "examples/TOLERANCE.CIR").string() + " against " +
                         (source / "examples/TOLERANCE.TOML").string());
    EXPECT_EQ(run.out, expected);
}

} // namespace
} // namespace nodlux::testing
