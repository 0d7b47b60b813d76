#include "cli/command_output.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nodlux {
namespace {

using testing::ReadBytes;
using testing::TempDir;

TEST(CommandOutput, TheTextGoesToTheFileOrToStandardOutputAndFailuresAreSaid) {
    const TempDir dir;
    const std::string file = (dir / "OUT.LST").string();
    std::filesystem::create_directory(dir / "DIR.LST");
    const std::string directory = (dir / "DIR.LST").string();
    // Longer than a part of the written form, which hands it over in parts.
    std::string text;
    for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
    const struct {
        std::optional<std::string> file;
        bool outFails;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {std::nullopt, false, 0, text, ""},
        {std::nullopt, true, 1, "", "nodlux list: cannot write the listing to standard output\n"},
        {file, true, 0, "", ""}, // standard output is not touched
        {directory, false, 1, "", "nodlux list: " + directory + " is a directory\n"},
        // A device that takes nothing: the first part fails.
        {"/dev/full", false, 1, "",
         "nodlux list: cannot write /dev/full: No space left on device\n"},
    };
    for (const bool inParts : {false, true}) {
        for (const auto& c : cases) {
            std::filesystem::remove(file);
            std::ostringstream out, err;
            if (c.outFails) out.setstate(std::ios::badbit);
            const int exitCode =
                inParts ? WriteCommandOutput(
                              "nodlux list", c.file, [&](std::ostream& stream) { stream << text; },
                              "the listing", out, err)
                        : WriteCommandOutput("nodlux list", c.file, text, "the listing", out, err);
            EXPECT_EQ(exitCode, c.exitCode) << inParts << " " << err.str();
            EXPECT_EQ(out.str(), c.out) << inParts;
            EXPECT_EQ(err.str(), c.err) << inParts;
            if (c.file == file) {
                EXPECT_EQ(ReadBytes(file), text) << inParts;
            }
        }
    }
}

} // namespace
} // namespace nodlux
