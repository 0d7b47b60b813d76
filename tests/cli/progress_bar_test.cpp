#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nodlux {
namespace {

TEST(ProgressBarText, BarPerCentAndTimeLeft) {
    const struct {
        double percent, elapsed;
        const char* text;
    } cases[] = {
        {0, 1.5, "[........................................]   0%  --:-- left"},
        {25, 2, "[##########..............................]  25%  0:06 left"},
        {50, 30, "[####################....................]  50%  0:30 left"},
        {99.9, 999, "[#######################################.]  99%  0:01 left"},
        {100, 12, "[########################################] 100%  0:00 left"},
        // An hour and more left; 10 minutes left.
        {1, 60, "[........................................]   1%  1:39:00 left"},
        {50, 600, "[####################....................]  50%  10:00 left"},
        // Out of range or not a number: shown as the nearest that is.
        {-5, 3, "[........................................]   0%  --:-- left"},
        {250, 3, "[########################################] 100%  0:00 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressBarText(c.percent, c.elapsed), c.text) << c.percent << " " << c.elapsed;
}

// A clock the test moves.
struct Clock {
    double now = 100;
    ProgressBar::Clock function() {
        return [this] { return now; };
    }
};

TEST(ProgressBar, DrawnInPlaceAfterASecondAndClearedAtTheEnd) {
    std::ostringstream out;
    Clock clock;
    {
        ProgressBar bar(out, true, clock.function());
        clock.now += 0.5;
        bar.update(10); // half a second: nothing yet
        EXPECT_EQ(out.str(), "");
        clock.now += 1.5;
        bar.update(20);
        const std::string first = "\r" + ProgressBarText(20, 2);
        EXPECT_EQ(out.str(), first);
        clock.now += 0.01;
        bar.update(21); // redrawn at most ten times a second
        EXPECT_EQ(out.str(), first);
        clock.now += 1;
        bar.update(40);
        EXPECT_EQ(out.str(), first + "\r" + ProgressBarText(40, 3.01));
    }
    // The end clears the line and leaves the cursor at its start.
    const std::string text = out.str();
    const std::string cleared = "\r" + std::string(ProgressBarText(40, 3.01).size(), ' ') + "\r";
    ASSERT_GE(text.size(), cleared.size());
    EXPECT_EQ(text.substr(text.size() - cleared.size()), cleared);
}

TEST(ProgressBar, NothingWhenNotATerminalOrWhenTheRunIsShort) {
    for (const bool terminal : {false, true}) {
        std::ostringstream out;
        Clock clock;
        {
            ProgressBar bar(out, terminal, clock.function());
            for (int percent = 0; percent <= 100; ++percent) {
                bar.update(percent);
                // Not a terminal: never; a terminal: a run within the second.
                clock.now += terminal ? 0.009 : 10;
            }
            bar.finish();
            bar.update(100);
        }
        EXPECT_EQ(out.str(), "") << terminal;
    }
}

} // namespace
} // namespace nodlux
