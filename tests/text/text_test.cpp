/*
 * Table-driven tests of the text helpers: UTF-8 encoding and decoding, ASCII case changes, number
 * text, trimming and word wrapping. Apart from the short letter-case checks, each test lists
 * inputs beside their exact results and runs one loop over them, streaming the row's value or text
 * so that a failure names its row. The tests share no state, so a new row affects only its own
 * loop.
 */
#include "text/letter_case.h"
#include "text/number_text.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "text/wrap.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// The rows sit on both sides of each change of length: one byte up to 0x7F, two up to 0x7FF, three
// up to 0xFFFF, four up to 0x10FFFF. One table serves both directions, so encoder and decoder must
// agree.
TEST(Utf8, EncodesEachLengthAtItsBoundsAndDecodesBack) {
    const struct {
        char32_t c;
        const char* bytes;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {U'Ä', "\xC3\x84"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {U'…', "\xE2\x80\xA6"},
        {U'\u28FF', "\xE2\xA3\xBF"}, // a braille cell with every dot
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The leading "x" must survive, which shows that AppendUtf8 adds to the string and does
        // not replace it.
        std::string out = "x";
        AppendUtf8(out, c.c);
        EXPECT_EQ(out, std::string("x") + c.bytes) << static_cast<unsigned long>(c.c);
        EXPECT_EQ(DecodeUtf8(c.bytes), std::u32string(1, c.c)) << static_cast<unsigned long>(c.c);
    }
}

TEST(Utf8, BytesThatAreNotUtf8DecodeToOneReplacementEach) {
    // Literals such as "a\x80" "b" are split because b is a hex digit and would otherwise be read
    // as part of the escape.
    const struct {
        const char* bytes;
        std::u32string decoded;
    } cases[] = {
        {"", U""},
        {"a\x80"
         "b",
         U"a\uFFFDb"},                 // a lone continuation byte
        {"\xFF\xFE", U"\uFFFD\uFFFD"}, // never in UTF-8
        {"\xE2\x80", U"\uFFFD\uFFFD"}, // cut off at the end
        {"\xC3"
         "A",
         U"\uFFFDA"}, // a lead byte without its continuation
        {"R1 \xC3\x84", U"R1 \u00C4"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded) << c.bytes;
}

// Length and wellFormed are separate answers: an overlong form or a surrogate keeps its full
// length but is not well formed, while length 0 means that no complete sequence starts here.
TEST(Utf8, SequencesAreWellFormedOnlyInTheirShortestFormAndInRange) {
    const struct {
        const char* bytes;
        std::size_t length;
        bool wellFormed;
    } cases[] = {
        {"", 0, false},
        {"A", 1, true},
        {"\xC3\x84x", 2, true},
        {"\xC0\x80", 2, false},         // overlong NUL
        {"\xE0\x80\xAF", 3, false},     // overlong "/"
        {"\xED\xA0\x80", 3, false},     // a surrogate
        {"\xF4\x90\x80\x80", 4, false}, // above U+10FFFF
        {"\xE2\x80", 0, false},         // cut off
        {"\x80", 0, false},             // a continuation byte first
        {"\xF8\x88\x80\x80\x80", 0, false},
    };
    for (const auto& c : cases) {
        const Utf8Sequence sequence = ReadUtf8Sequence(c.bytes);
        EXPECT_EQ(sequence.length, c.length) << c.bytes;
        EXPECT_EQ(sequence.wellFormed, c.wellFormed) << c.bytes;
    }
}

TEST(LetterCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(Upper("r1 .cir \xC3\xA4~"), "R1 .CIR \xC3\xA4~");
    EXPECT_EQ(Lower("Touchstone RI \xC3\x84@["), "touchstone ri \xC3\x84@[");
    EXPECT_TRUE(SameIgnoringCase("Filter.Cir", "FILTER.CIR"));
    EXPECT_FALSE(SameIgnoringCase("FILTER.CIR", "FILTER.CI"));
    // These two differ only in bit 0x20, as an ASCII capital and its small letter do, so comparing
    // with that bit masked out would wrongly match them.
    EXPECT_FALSE(SameIgnoringCase("@", "`"));
}

// The exponent form starts once the exponent reaches the 12 digits of precision, hence "1e+12" but
// "100000". Trailing zeros go: 1.70141183460 loses its last digit.
TEST(MessageNumber, TwelveSignificantDigitsAsPrintfWritesThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-2, "-2"},
        {50, "50"},
        {100000, "100000"},
        {1e12, "1e+12"},
        {4.7e-9, "4.7e-09"},
        {1.0 / 3, "0.333333333333"},
        {1.7014118346046923e38, "1.7014118346e+38"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageNumber(c.value), c.text) << c.text;
}

TEST(Trimmed, DropsOnlyTheOuterSpaces) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"", ""},       {"   ", ""},       {"  12.5 ", "12.5"},
        {"R 1", "R 1"}, {" a b  ", "a b"}, {"\tx ", "\tx"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trimmed(c.text), c.trimmed) << '"' << c.text << '"';
}

// A break after a separator is used only for a word wider than the line. At width 16,
// "/tmp/deep/folder/" would take 17 columns, so the path is cut after "/tmp/deep/". Empty text
// gives no lines, not one empty line.
TEST(WrapWords, BreaksAtBlanksThenAfterSeparatorsThenAtTheWidth) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* text;
        std::size_t width;
        Lines lines;
    } cases[] = {
        {"", 10, {}},
        {"fits", 10, {"fits"}},
        {"exactly 10", 10, {"exactly 10"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"  blanks   between  ", 7, {"blanks", "between"}},
        {"Cannot create /tmp/deep/folder/RES.LST",
         16,
         {"Cannot create", "/tmp/deep/", "folder/RES.LST"}},
        {"C:\\DOS\\RESULTS.LST", 8, {"C:\\DOS\\", "RESULTS.", "LST"}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text;
}

} // namespace
} // namespace nodlux
