// Masks: what a file may hold, and each refusal with its line.
#include "analysis/yield_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlux {
namespace {

// One text covers the reader's ways of giving a frequency: a string with a suffix ("1M" is 1e6), a
// plain number in hertz, and "4K7", where the K also marks the decimal point and gives 4700.
TEST(YieldMask, ReadsEveryArrayWithEngineeringAndHertzFrequencies) {
    const std::string text = "# a filter\n"
                             "[[gain]]\n"
                             "from = \"1M\"\n"
                             "to   = 8e6\n"
                             "min  = -6.5\n"
                             "max  = -5.5\n"
                             "[[gain]]\n"
                             "from = \"20M\"\n"
                             "to   = \"30M\"\n"
                             "max  = -40\n"
                             "[[output_vswr]]\n"
                             "from = 0\n"
                             "to = \"4K7\"\n"
                             "max = 2\n"
                             "[[delay]]\n"
                             "from = 100\n"
                             "to = 200\n"
                             "min = -1e-6\n";
    const auto read = ReadMaskText(text, "m.toml");
    // Must hold before the std::get<Mask> below, which throws on the other alternative. The
    // message is built only on failure, when the variant does hold a MaskError.
    ASSERT_TRUE(std::holds_alternative<Mask>(read))
        << MaskErrorText(std::get<MaskError>(read), "m.toml");
    const Mask& mask = std::get<Mask>(read);
    ASSERT_EQ(mask.ranges.size(), 4u);
    // In the file's order, whatever the arrays' names.
    EXPECT_EQ(mask.ranges[0].quantity, MaskQuantity::Gain);
    // A range keeps the line of its [[...]] header, counted from 1 with the comment line included:
    // 2 here, 7 for the second range.
    EXPECT_EQ(mask.ranges[0].line, 2);
    EXPECT_DOUBLE_EQ(mask.ranges[0].from, 1e6);
    EXPECT_DOUBLE_EQ(mask.ranges[0].to, 8e6);
    EXPECT_EQ(mask.ranges[1].line, 7);
    // A limit left out stays empty instead of becoming 0, which would be a real limit in dB.
    EXPECT_FALSE(mask.ranges[1].min);
    EXPECT_EQ(*mask.ranges[1].max, -40);
    EXPECT_EQ(mask.ranges[2].quantity, MaskQuantity::OutputVswr);
    EXPECT_DOUBLE_EQ(mask.ranges[2].to, 4700);
    EXPECT_EQ(mask.ranges[3].quantity, MaskQuantity::Delay);
    EXPECT_TRUE(mask.needsImpedances());
    // Margins: inside above 0, outside below, both ends of the range held.
    EXPECT_DOUBLE_EQ(mask.ranges[0].margin(-6.0), 0.5);
    // The nearer limit decides: -7 lies 1.5 under the max of -5.5 but 0.5 below the min of -6.5,
    // so the margin is -0.5.
    EXPECT_DOUBLE_EQ(mask.ranges[0].margin(-7.0), -0.5);
    // With no min, max alone counts: -40 - (-50) = 10.
    EXPECT_DOUBLE_EQ(mask.ranges[1].margin(-50), 10);
    EXPECT_TRUE(mask.ranges[0].holdsFrequency(1e6));
    // The ends allow for rounding in a computed sweep frequency: 1e-12 relative above 8e6 is still
    // held, while 8.0001e6, 1.25e-5 above, is not.
    EXPECT_TRUE(mask.ranges[0].holdsFrequency(8e6 * (1 + 1e-12)));
    EXPECT_FALSE(mask.ranges[0].holdsFrequency(8.0001e6));
}

// The line is that of the key at fault where one key or value is wrong, the header's where the
// range as a whole is (limits crossed, from missing), and 0 where the file has no range to point
// at.
TEST(YieldMask, RefusesBadMasksWithTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* message; // a part of the message
    } kCases[] = {
        {"[[gain]]\nfrom = 1\nto = 2\nmax = 0\n[[gian]]\nfrom = 1\n", 5, "unknown key gian"},
        {"[[gain]]\nfrom = 1\nto = 2\nmaximum = 0\n", 4, "unknown key maximum"},
        {"[[phase]]\nfrom = 1\nto = 2\nmin = 10\nmax = 5\n", 1, "min 10 above max 5"},
        {"\n[[zin]]\nfrom = 1\nto = 2\n", 2, "neither min nor max"},
        {"[[gain]]\nfrom = \"2M\"\nto = \"1M\"\nmax = 0\n", 1, "above to"},
        {"[[gain]]\nto = 2\nmax = 0\n", 1, "has no from"},
        {"[[gain]]\nfrom = \"4k7m\"\nto = 2\nmax = 0\n", 2, "not a frequency"},
        {"[[gain]]\nfrom = 1\nto = 2\nmax = \"high\"\n", 4, "max is not a number"},
        {"gain = 3\n", 1, "not an array of ranges"},
        {"[[gain]]\nfrom = 1\nto = = 2\n", 3, ""},
        {"# nothing\n", 0, "no range"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto read = ReadMaskText(c.text, "m.toml");
        ASSERT_TRUE(std::holds_alternative<MaskError>(read));
        const MaskError& error = std::get<MaskError>(read);
        EXPECT_EQ(error.line, c.line);
        // The syntax error case has an empty message, which find matches at 0, so there only the
        // line is pinned.
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        if (c.line > 0) {
            const std::string start = "m.toml line " + std::to_string(c.line) + ": ";
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(MaskErrorText(error, "m.toml").rfind(start, 0), 0u);
        }
    }
}

TEST(YieldMask, RefusesARangeThatHoldsNoSweepPoint) {
    const auto read = ReadMaskText("[[gain]]\nfrom = 100\nto = 1000\nmax = 0\n\n"
                                   "[[gain]]\nfrom = 150\nto = 190\nmax = 0\n"
                                   "[[delay]]\nfrom = 100\nto = 100\nmax = 0\n",
                                   "m.toml");
    const Mask& mask = std::get<Mask>(read);
    const std::vector<double> frequencies{100, 200, 400, 800};
    const auto refused = CheckMaskPoints(mask, frequencies);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, 6);
    EXPECT_NE(refused->message.find("holds no point of the sweep"), std::string::npos);
    // The delay of the first point has no value: a range on it alone names none.
    Mask delayOnly;
    // The copied range keeps its line from the file, so the refusal still says 10 although it is
    // now the first range.
    delayOnly.ranges = {mask.ranges[2]};
    const auto delay = CheckMaskPoints(delayOnly, frequencies);
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->line, 10);
    Mask held;
    // The counterpart: 100 to 1000 holds all four points, and an empty result means no refusal.
    held.ranges = {mask.ranges[0]};
    EXPECT_FALSE(CheckMaskPoints(held, frequencies));
}

} // namespace
} // namespace nodlux
