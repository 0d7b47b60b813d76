/*
 * Compares the banner of a results file with literal text, down to every CR LF. DateText turns a
 * std::tm into the date words, and WriteResultsBanner takes such words, the circuit path and
 * optionally the model choices, and writes to a sink. The tests hand it a fixed date, so no clock
 * is involved, and read the result back from a RecordingSink.
 */
#include "output/results_banner.h"

#include "support/recording_sink.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

TEST(ResultsBanner, DateTextNamesWeekdayMonthDayAndYear) {
    // Months count from 0 and weekdays from Sunday as 0, as in std::tm, so {2024, 1, 29, 4} is
    // Thursday, February 29.
    const struct {
        int year, month, day, weekday;
        const char* text;
    } cases[] = {
        {2026, 11, 20, 0, "Sunday December 20, 2026"},
        {2024, 1, 29, 4, "Thursday February 29, 2024"},
        {1999, 0, 1, 5, "Friday January 1, 1999"},
    };
    for (const auto& c : cases) {
        std::tm date{};
        // tm_year counts from 1900: 2026 is stored as 126 and 1999 as 99.
        date.tm_year = c.year - 1900;
        date.tm_mon = c.month;
        date.tm_mday = c.day;
        date.tm_wday = c.weekday;
        EXPECT_EQ(DateText(date), c.text);
    }
}

TEST(ResultsBanner, SixLinesWithDateAndPath) {
    testing::RecordingSink sink;
    WriteResultsBanner(sink, "Sunday December 20, 2026", "C:\\NODLUX\\DIVIDER");
    EXPECT_EQ(sink.text(), "\r\n"
                           "Nodlux AC Circuit Analysis V3.0\r\n"
                           "\r\n"
                           "Time Stamp :- Sunday December 20, 2026\r\n"
                           "Input Circuit File :-   C:\\NODLUX\\DIVIDER\r\n"
                           "\r\n");
}

TEST(ResultsBanner, ChoicesOtherThanTheDefaultAddOneLineNamingBoth) {
    const struct {
        ModelChoices choices;
        const char* line; // empty: no line
    } cases[] = {
        {{}, ""},
        {{DeviceModels::SinglePole, ToleranceDraws::PerPoint},
         "Device Models: Single pole, Tolerance Draws: Per point\r\n"},
        {{DeviceModels::Stored, ToleranceDraws::PerCircuit},
         "Device Models: Stored, Tolerance Draws: Per circuit\r\n"},
        {{DeviceModels::SinglePole, ToleranceDraws::PerCircuit},
         "Device Models: Single pole, Tolerance Draws: Per circuit\r\n"},
    };
    // {} stands for Stored with PerPoint; changing just one of the two still names both.
    for (const auto& c : cases) {
        testing::RecordingSink sink;
        WriteResultsBanner(sink, "Sunday December 20, 2026", "/home/DIVIDER", c.choices);
        EXPECT_EQ(sink.text(), std::string("\r\n"
                                           "Nodlux AC Circuit Analysis V3.0\r\n"
                                           "\r\n"
                                           "Time Stamp :- Sunday December 20, 2026\r\n"
                                           "Input Circuit File :-   /home/DIVIDER\r\n") +
                                   c.line + "\r\n");
    }
}

TEST(ResultsBanner, APathWithControlCharactersShowsQuestionMarks) {
    testing::RecordingSink sink;
    // ESC, BEL, CR and LF each become one question mark, so a line break in the path cannot start
    // a new banner line.
    WriteResultsBanner(sink, "Sunday December 20, 2026", "/tmp/\x1b]0;x\a\r\nDIR/DIVIDER");
    EXPECT_NE(sink.text().find("\r\nInput Circuit File :-   /tmp/?]0;x???DIR/DIVIDER\r\n\r\n"),
              std::string::npos)
        << sink.text();
}

} // namespace
} // namespace nodlux
