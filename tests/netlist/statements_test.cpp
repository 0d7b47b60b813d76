/*
 * Feeds small netlists to ReadStatements, as text and as files in a temporary directory, and
 * checks the flat list of statements that comes back. Listed joins place and text into one string,
 * so that the order is compared as well. Errors gather in Messages, which finish hands to a
 * NetlistImport where their wording is checked. The last test reads no files: it gives
 * CommentedTolerance bare comment texts.
 */
#include "netlist/statements.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux {
namespace {

using netlist::CommentedTolerance;
using netlist::Messages;
using netlist::ReadStatements;
using testing::TempDir;
using testing::WriteBytes;

// Each statement as "where: text", one a line.
std::string Listed(const netlist::NetlistStatements& read) {
    std::string text;
    for (const netlist::Statement& statement : read.statements)
        text += statement.where() + ": " + statement.text + "\n";
    return text;
}

TEST(NetlistStatements, LinesBecomeStatementsThatKnowWhereTheyStand) {
    TempDir dir;
    WriteBytes(dir / "part.lib", "* a part\n\nRP a b 1k ; tolerance 5 %\n.end\nRX x y 1\n");
    Messages messages;
    const netlist::NetlistStatements read = ReadStatements(
        "The title R1 1 2 3\n* a comment\nR1 1 2\n+ 1k ; first\n+ m=2 $ second\n"
        ".control\nrun\n.endc\n.include part.lib\n.INC \"./part.lib\"\nC1 1 0 1n $ a $ cost\n"
        ".end\nR9 9 9 9\n",
        dir / "deck.cir", messages);
    EXPECT_EQ(read.title, "The title R1 1 2 3");
    // A continuation is joined after a blank, its own blanks kept.
    // .control is kept for the note of what has no meaning; run is not.
    EXPECT_EQ(Listed(read), "line 3: R1 1 2  1k  m=2\n"
                            "line 6: .control\n"
                            "line 3 of part.lib: RP a b 1k\n"
                            "line 3 of part.lib: RP a b 1k\n"
                            "line 11: C1 1 0 1n\n");
    // Each comment is added after a blank and keeps its own leading blank, hence two blanks before
    // each word.
    EXPECT_EQ(read.statements[0].comments, "  first  second");
    EXPECT_EQ(CommentedTolerance(read.statements[2].comments), 5);
    // Both includes deliver RP, but the file is listed once although its path is spelled in two
    // ways.
    const std::vector<std::filesystem::path> files = {dir / "part.lib"};
    EXPECT_EQ(read.files, files);
    EXPECT_FALSE(read.stopped);
    EXPECT_EQ(messages.errorCount(), 0u);
}

TEST(NetlistStatements, ReadingStopsAtALoopAndGoesOnAfterAMissingFile) {
    TempDir dir;
    WriteBytes(dir / "a.sp", ".include b.sp\n");
    WriteBytes(dir / "b.sp", "R1 1 2 3\n.include a.sp\n");
    Messages messages;
    const netlist::NetlistStatements read = ReadStatements(
        "t\n+ 1k\n.include gone.lib\n.include a.sp\nR2 1 2 3\n", dir / "deck.cir", messages);
    // The loop stops the whole read, so R2 in the deck is never listed, while the missing gone.lib
    // did not keep a.sp from being read.
    EXPECT_TRUE(read.stopped);
    EXPECT_EQ(Listed(read), "line 1 of b.sp: R1 1 2 3\n");
    NetlistImport result;
    messages.finish(result);
    ASSERT_EQ(result.errors.size(), 3u);
    EXPECT_EQ(result.errors[0], "line 2: a continuation line with no line before it");
    EXPECT_TRUE(result.errors[1].starts_with("line 3: .include gone.lib: gone.lib: "))
        << result.errors[1];
    EXPECT_EQ(result.errors[2], "line 2 of b.sp: .include a.sp: a.sp includes itself through b.sp");
}

TEST(NetlistStatements, TheToleranceOfAComment) {
    const struct {
        const char* comments;
        std::optional<double> percent;
    } cases[] = {
        {" tolerance 5 %", 5},
        {"Tolerance 2.5%", 2.5},
        {"x tolerance 10 % y", 10},
        {" tolerance 5", std::nullopt},
        {" tolerance % 5", std::nullopt},
        {"", std::nullopt},
    };
    // A percent sign has to follow the number: " tolerance 5" gives no value.
    for (const auto& c : cases) EXPECT_EQ(CommentedTolerance(c.comments), c.percent) << c.comments;
}

} // namespace
} // namespace nodlux
