#include "model/eng_value.h"

#include "model/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace nodlux {
namespace {

// Within Real6 precision of the exact decimal value.
void ExpectReal6Near(double actual, double expected, const std::string& text) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 2e-12) << '"' << text << '"';
}

TEST(ParseEngValue, ReadsNumbersWithPrefixLetters) {
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"4K7", 4700},
        {"4k7", 4700},
        {"2.2K", 2200},
        {"100n", 1.0e-7},
        {"1M5", 1.5e6},
        {"1m5", 1.5e-3},
        {"10", 10},
        {"1E3", 1000}, // E belongs to the number
        {"2.5e-2", 0.025},
        {"10pF", 0},        // no point: becomes 10.F, which does not read
        {"1.5pF", 1.5e-12}, // a point: cut before the p
        {"10X", 10},        // a letter outside the table
        {"", 0},
        {"2G", 2e9},
        {"3g", 3e9},
        {"47U", 47e-6},
        {"33N", 33e-9},
        {"22P", 22e-12},
        {"-4K7", -4700},
        {"  2M2", 2.2e6}, // leading blanks
        {"\t7", 7},
        {"+5", 5},
        {".5", 0.5},
        {"5.", 5},
        {"K5", 500},     // the K becomes the point: .5 kilo
        {"100 ", 100},   // a trailing blank is the last character and goes
        {"150 ohms", 0}, // no point: 150.ohms does not read
        {"1.5K ohms", 1500},
        {"4K7 ", 0}, // 4.7 followed by a blank does not read
        {"1e", 1},   // E without digits is a letter outside the table
        {"2e+", 0},  // 2.+ does not read
        {"1.2.3", 1.2},
        {"-", 0},
        {"   ", 0},
        {"0x1A", 0}, // no hex
        {"inf", 0},
        {"nan", 0},
        {"1e999", 0}, // beyond a double
        {"1e38G", 0}, // beyond Real6
        {"1e-45", 0}, // below the smallest Real6
        {std::string("10\0K", 4), 0},
        {std::string("1.5\0", 4), 1.5},
    };
    for (const auto& c : cases) {
        const double value = ParseEngValue(c.text);
        ExpectReal6Near(value, c.value, c.text);
        EXPECT_EQ(RoundToReal6(value), value) << "not of Real6 precision: " << c.text;
    }
}

TEST(ParseEngValue, OnlyTheFirstHundredCharactersCount) {
    const std::string text = std::string(98, ' ') + "12K";
    EXPECT_EQ(ParseEngValue(text), 12);
    EXPECT_EQ(ParseEngValue(text.substr(1)), 12000);
    // Junk of any length and content reads without harm.
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>(i * 37 % 256));
    for (std::size_t length = 0; length <= junk.size(); length += 7) {
        const double value = ParseEngValue(std::string_view(junk).substr(0, length));
        EXPECT_TRUE(std::isfinite(value));
    }
    EXPECT_EQ(ParseEngValue(std::string(200, '9')), 0); // 1e100 is beyond Real6
}

TEST(ParseEngValue, MultipliersAreTheNearestReal6) {
    // The Real6 nearest to 1.0E-3 lies just below it, the one to 1.0E-9 just above.
    EXPECT_LT(ParseEngValue("1m"), 1.0e-3);
    EXPECT_LT(ParseEngValue("1u"), 1.0e-6);
    EXPECT_GT(ParseEngValue("1n"), 1.0e-9);
    EXPECT_LT(ParseEngValue("1p"), 1.0e-12);
    EXPECT_EQ(ParseEngValue("1m"), *RoundToReal6(1.0e-3));
    EXPECT_EQ(ParseEngValue("1K"), 1000);
    EXPECT_EQ(ParseEngValue("1M"), 1.0e6);
}

// Where ParseEngValue gives 0 for a text that is no number, ReadEngValue
// gives none, so that a form can say so; a real 0 is still a value.
TEST(ReadEngValue, TellsTextsThatAreNoNumberFromZero) {
    const struct {
        const char* text;
        bool reads;
        double value;
    } cases[] = {
        {"4K7", true, 4700},      {"0", true, 0},       {"0K", true, 0},    {"10X", true, 10},
        {"1.5pF", true, 1.5e-12}, {"-1n", true, -1e-9}, {"4k7m", false, 0}, {"150 uS", false, 0},
        {"10pF", false, 0},       {"", false, 0},       {"K", false, 0},    {"75 OHM", false, 0},
    };
    for (const auto& c : cases) {
        const std::optional<double> read = ReadEngValue(c.text);
        EXPECT_EQ(read.has_value(), c.reads) << '"' << c.text << '"';
        if (read) ExpectReal6Near(*read, c.value, c.text);
        EXPECT_EQ(ParseEngValue(c.text), read.value_or(0.0)) << c.text;
    }
}

TEST(FormatEngValue, WritesTwoDecimalsAndAPrefix) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {4700, "4.70k"},
        {1.0e6, "1.00M"},
        {1, "1000.00m"}, // exactly 1 falls in the milli range
        {0, ""},
        {0.5, "500.00m"},
        {4.7, "4.70"},
        {999.999, "1000.00"},
        {2.5e9, "2.50G"},
        {1.0e9, "1.00G"},
        {999999.999, "1000.00k"},
        {ParseEngValue("1m"), "1000.00u"},
        {ParseEngValue("1u"), "1000.00n"},
        {ParseEngValue("1n"), "1.00n"},
        {ParseEngValue("100n"), "100.00n"},
        {ParseEngValue("1p"), "1.00p"}, // just below 1.0E-12: the p range goes on
        {ParseEngValue("5p"), "5.00p"},
        {1.0e-15, "0.00p"},
        {-4700, "-4.70k"},
        {-0.0, ""},
        {-ParseEngValue("2u2"), "-2.20u"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatEngValue(c.value), c.text) << c.value;
}

// What a form field shows: the shortest text that reads back as the value,
// its prefix letter in sight, where FormatEngValue writes 1000.00n for 1u.
TEST(ShortEngValue, TheShortestTextThatReadsBackAndFits) {
    const struct {
        double value;
        int width;
        const char* text;
    } cases[] = {
        {ParseEngValue("1u"), 6, "1u"},
        {ParseEngValue("1m"), 6, "1m"},
        {ParseEngValue("1n"), 6, "1n"},
        {ParseEngValue("1p"), 6, "1p"},
        {ParseEngValue("150u"), 6, "150u"},
        {ParseEngValue("100n"), 6, "100n"}, // not 0.1u
        {ParseEngValue("-2p"), 6, "-2p"},
        {4700, 6, "4.7k"},
        {1000, 6, "1k"},
        {100, 6, "100"},
        {1, 6, "1"},
        {0.5, 6, "0.5"},
        {2.5e6, 10, "2.5M"},
        // fT as the form shows it: hertz from the stored angular frequency.
        {*RoundToReal6(2 * std::numbers::pi * 250e6) / 2 / std::numbers::pi, 7, "250M"},
        {1234.56789, 6, "1234.6"}, // rounded to what fits
        {1234.56789, 12, "1234.56789"},
        {0, 6, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortEngValue(c.value, c.width), c.text) << c.value;
        if (*c.text != '\0' && std::string_view(c.text) != "1234.6") {
            EXPECT_TRUE(ReadsAs(c.text, c.value)) << c.text;
        }
    }
}

TEST(FrequencyText, FiveWideWithUnitWord) {
    const double twoPi = 2 * std::numbers::pi;
    const struct {
        double hertz;
        const char* text;
    } cases[] = {
        {50, " 50.0 Hz "},     {1500, " 1.50 KHz "},     {2.0e6, "  2.0 MHz "},
        {250e6, "250.0 MHz "}, {0, "  0.0 Hz "},         {999.5, "999.5 Hz "},
        {1000, " 1.00 KHz "},  {1.0e10, "10000.0 MHz "}, {-50, "-50.0 Hz "},
    };
    for (const auto& c : cases) {
        const double omega = *RoundToReal6(c.hertz * twoPi); // as stored
        EXPECT_EQ(FrequencyText(omega), c.text) << c.hertz;
    }
}

} // namespace
} // namespace nodlux
