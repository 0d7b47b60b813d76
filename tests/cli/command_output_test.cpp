/*
 * Runs WriteCommandOutput over a table of destinations and compares the exit code, the bytes sent
 * to the output stream and the exact error text.
 */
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
    // A directory stands at this path, so opening it for writing fails for any user, root
    // included.
    const std::string directory = (dir / "DIR.LST").string();
    const struct {
        std::optional<std::string> file;
        bool outFails;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {std::nullopt, false, 0, "text\r\n", ""},
        {std::nullopt, true, 1, "", "nodlux list: cannot write the listing to standard output\n"},
        {file, true, 0, "", ""}, // standard output is not touched
        {directory, false, 1, "", "nodlux list: " + directory + " is a directory\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        // With badbit set the stream takes no characters, which is why the failing row expects an
        // empty out.
        if (c.outFails) out.setstate(std::ios::badbit);
        EXPECT_EQ(WriteCommandOutput("nodlux list", c.file, "text\r\n", "the listing", out, err),
                  c.exitCode)
            << err.str();
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
    // The file row ran before the directory row; its text must still be there, with CR LF
    // untranslated.
    EXPECT_EQ(ReadBytes(file), "text\r\n");
}

} // namespace
} // namespace nodlux
