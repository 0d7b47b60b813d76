/*
 * Runs the sweep form on its own, without the menus around it, and checks its layout, its refusals
 * and what it leaves in the program's sweep settings. SweepFormRun fills in the start values, a
 * test queues its keys, and run() plays them until the form returns or the keys run out. Screens
 * are copied by a hook on each key read, since the form's window is gone once it has returned. A
 * test that sets its own hook replaces the one from the constructor, so endFieldShown then stays
 * empty. Both keys and hook must be in place before run().
 */
#include "editing/sweep_form.h"

#include "editing/entry_forms.h"
#include "editing_keys.h"
#include "model/eng_value.h"
#include "ui/forms.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace nodlux {
namespace {

using testing::ProgramHarness;
using testing::TypeField;

// The sweep form on a fresh program, as the analysis run calls it.
struct SweepFormRun {
    // The harness has to be declared before the reference below it, because members are
    // initialised in the order of their declaration and program is taken from h.
    ProgramHarness h;
    Program& program = *h.program;
    std::optional<MemoryTerminal> endFieldShown;

    SweepFormRun(SweepKind kind, double start, double end, int steps = 10, int passesCount = 1) {
        // SweepForm works with forms kept in the program, so they are defined before anything
        // runs.
        DefineEntryForms(program);
        program.circuit.settings.sweep = kind;
        program.circuit.settings.beep = false; // the check's bell rings all the same
        program.sweep.startFrequency = start;
        program.sweep.endFrequency = end;
        program.sweep.stepCount = steps;
        program.sweep.tolerancePasses = static_cast<std::int16_t>(passesCount);
        // The hook keeps a pointer to this object, so a SweepFormRun must stay where it was built
        // and not be copied or moved. Row 11 is the End Frequency field, and the first screen with
        // the cursor there is the one kept.
        h.terminal.onRead = [this](const MemoryTerminal& terminal) {
            if (!endFieldShown && terminal.cursorRow() == 11) endFieldShown = terminal;
        };
    }
    // Runs the form until it returns; false when it still waited for keys.
    bool run() {
        // When the keys run out, the exception leaves SweepForm before the assignment, so
        // confirmed keeps its earlier value, which is false on a first run.
        try {
            confirmed = SweepForm(program);
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }
    // What the form returned: whether F10 confirmed the sweep.
    bool confirmed = false;
};

TEST(SweepForm, WindowLabelsAndTheFrequencyTexts) {
    SweepFormRun run(SweepKind::Logarithmic, 100, 10000);
    std::optional<MemoryTerminal> shown;
    run.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (!shown) shown = terminal;
    };
    run.h.terminal.pushKey(keys::kEsc);
    EXPECT_TRUE(run.run());
    ASSERT_TRUE(shown);
    const struct {
        int row, col;
        const char* text;
    } texts[] = {
        {10, 24, "Start Frequency: "},
        {11, 24, "End Frequency: "},
        {12, 24, "No of Frequency Steps: "},
        {13, 24, "No of Tolerance Passes: "},
        {16, 34, " F10 to Quit "},
        {25, 34, "Esc To Cancel"},
        {10, 47, "100 "},
        {11, 47, "10k "},
    };
    // The blank at the end of "100 " and "10k " makes sure that the text stops there and is not
    // the beginning of a longer one such as 1000.
    for (const auto& expected : texts)
        EXPECT_EQ(shown->columnOf(expected.row, expected.text), expected.col) << expected.text;
    EXPECT_EQ(shown->cell(24, 10).bg, colour::kLightGrey);
    EXPECT_FALSE(run.confirmed);
    // Esc must close the form's window too; one left open would still be counted here.
    EXPECT_EQ(run.program.toolkit.openWindowCount(), 0);
}

// The next run proposes a frequency as it was typed (1K, not 1000.00), or,
// for a value that changed since, its short engineering text.
TEST(SweepForm, AFrequencyIsProposedAgainAsTyped) {
    SweepFormRun run(SweepKind::Linear, 100, 1000);
    TypeField(run.h.terminal, "1K");
    TypeField(run.h.terminal, "2.5M", keys::kF10);
    ASSERT_TRUE(run.run());
    ASSERT_TRUE(run.confirmed);
    // As the analysis run derives them again from the angular frequencies.
    const double startOmega = 2 * std::numbers::pi * run.program.sweep.startFrequency;
    // Multiplying by 2 pi and dividing again may change the last bits of 1000, so the form must
    // still take the result for the frequency that was typed as 1K.
    run.program.sweep.startFrequency = startOmega / 2 / std::numbers::pi;
    run.program.sweep.endFrequency = 4.7e6;
    std::optional<MemoryTerminal> shown;
    run.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (!shown) shown = terminal;
    };
    run.h.terminal.pushKey(keys::kEsc);
    ASSERT_TRUE(run.run());
    ASSERT_TRUE(shown);
    // The region is ten columns wide and two rows high, each row padded with blanks. The capital K
    // shows that the typed text came back: a text made from the number has a small k, as in 10k.
    // The end was changed from 2.5M, so its text is made anew.
    EXPECT_EQ(shown->regionText(47, 10, 56, 11), "1K        \n4.7M      \n");
}

TEST(SweepForm, LinearEndNotAboveTheStartRingsAndShowsTheFormAgain) {
    SweepFormRun run(SweepKind::Linear, 1000, 1000);
    run.h.terminal.pushKeys({keys::kF10, keys::kEsc});
    EXPECT_TRUE(run.run());
    EXPECT_EQ(run.h.terminal.bells(), 1);
    // The Esc was read by the form shown again.
    EXPECT_EQ(run.h.terminal.pendingKeys(), 0u);
    EXPECT_FALSE(run.confirmed);
}

// The check after F10 names the field and the reason on row 25, and the
// cursor goes back to that field with the texts as typed.
TEST(SweepForm, ARefusedSweepNamesTheFieldAndReturnsToIt) {
    const struct {
        SweepKind kind;
        const char* start;
        const char* refusal;
        int row;         // of the field the cursor returns to
        const char* fix; // typed there
        double startHz, endHz;
    } cases[] = {
        {SweepKind::Linear, "1K", "Start must be below End", 10, "500", 500, 1000},
        {SweepKind::Logarithmic, "1K", "Start must be below End", 10, "500", 500, 1000},
        {SweepKind::Linear, "4k7m", "Start: 4k7m is not a value", 10, "4K7", 4700, 1e4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        SweepFormRun run(c.kind, 100, 1000);
        // The correction to 4700 would lie above an end of 1000 and be refused in its turn, so
        // this case gets an end of 10000. The string_view is needed because comparing two char
        // pointers would compare addresses.
        if (std::string_view(c.start) == "4k7m") run.program.sweep.endFrequency = 1e4;
        std::optional<MemoryTerminal> refused;
        run.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            if (!refused && terminal.rowContains(25, c.refusal)) refused = terminal;
        };
        TypeField(run.h.terminal, c.start, keys::kF10);
        // No key moves the cursor first, so the correction reaches the start frequency only if the
        // refusal has put the cursor back on that field.
        TypeField(run.h.terminal, c.fix, keys::kF10);
        EXPECT_TRUE(run.run());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->cursorRow(), c.row);
        EXPECT_TRUE(refused->textAt(47, 10, c.start)); // as typed, not re-formatted
        EXPECT_TRUE(run.confirmed);
        EXPECT_EQ(run.program.sweep.startFrequency, c.startHz);
        EXPECT_EQ(run.program.sweep.endFrequency, c.endHz);
    }
}

TEST(SweepForm, ALogarithmicSweepNeedsOnlyAnEndAboveItsStart) {
    SweepFormRun decade(SweepKind::Logarithmic, 100, 1000);
    decade.h.terminal.pushKey(keys::kF10);
    EXPECT_TRUE(decade.run());
    EXPECT_EQ(decade.h.terminal.bells(), 0);
    EXPECT_TRUE(decade.confirmed);

    // Equal frequencies are the boundary: 1000 to 1000 is refused, while 999 to 1000 passes
    // although it covers far less than a decade.
    SweepFormRun equal(SweepKind::Logarithmic, 1000, 1000);
    equal.h.terminal.pushKey(keys::kF10); // not above: back on the start
    TypeField(equal.h.terminal, "999", keys::kF10);
    EXPECT_TRUE(equal.run());
    EXPECT_EQ(equal.h.terminal.bells(), 1);
    EXPECT_TRUE(equal.confirmed);
    EXPECT_EQ(equal.program.sweep.startFrequency, 999);
    EXPECT_EQ(equal.program.sweep.endFrequency, 1000);
}

TEST(SweepForm, AStepCountOfOneLeftByTheCallerIsRefusedAtF10) {
    SweepFormRun run(SweepKind::Logarithmic, 1000, 100000, 1);
    // The count is never typed or left with Tab, so it can be caught only by the check at F10. The
    // form refuses it and does not correct it: the count is still 1 afterwards.
    run.h.terminal.pushKeys({keys::kF10, keys::kEsc});
    EXPECT_TRUE(run.run());
    EXPECT_EQ(run.h.terminal.bells(), 1);
    EXPECT_FALSE(run.confirmed);
    EXPECT_EQ(run.program.sweep.stepCount, 1);
}

TEST(SweepForm, FrequencyTextsTakeEngineeringValuesOnly) {
    SweepFormRun run(SweepKind::Logarithmic, 0, 100e6);
    // Ten backspaces are enough to empty the field, which is ten columns wide. The X is then
    // dropped without a bell and leaves 2.5M. The start of 0 would itself be refused for a
    // logarithmic sweep, so a confirmed run shows that the typed value was taken.
    for (int i = 0; i < 10; ++i) run.h.terminal.pushKey(keys::kBackspace);
    run.h.terminal.pushText("2X.5M");
    run.h.terminal.pushKey(keys::kF10);
    EXPECT_TRUE(run.run());
    EXPECT_TRUE(run.confirmed);
    EXPECT_EQ(run.program.sweep.startFrequency, 2.5e6);
    EXPECT_EQ(run.h.terminal.bells(), 0);
}

TEST(SweepForm, TheEndFrequencyMessageIsTheSameForBothSweepKinds) {
    for (const SweepKind kind : {SweepKind::Linear, SweepKind::Logarithmic}) {
        SweepFormRun run(kind, 10, 1000);
        run.h.terminal.pushKeys({keys::kTab, keys::kEsc});
        EXPECT_TRUE(run.run());
        ASSERT_TRUE(run.endFieldShown);
        const std::string message = "Must Be Greater than Start frequency";
        // The message has 36 characters, so centring puts it in column 40 - 36 / 2 = 22.
        EXPECT_EQ(run.endFieldShown->columnOf(25, message),
                  40 - static_cast<int>(message.size()) / 2)
            << message;
    }
}

TEST(SweepForm, ALogarithmicSweepFromZeroIsRefusedWithAMessage) {
    SweepFormRun run(SweepKind::Logarithmic, 0, 1000);
    std::string refusal;
    run.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // In the full message 28 characters stand before "log sweep", so finding it in column 50
        // means that the message begins in column 22.
        if (refusal.empty() && terminal.textAt(50, 25, "log sweep")) refusal = terminal.rowText(25);
    };
    run.h.terminal.pushKeys({keys::kF10, keys::kEsc});
    EXPECT_TRUE(run.run());
    EXPECT_NE(refusal.find("Start must be above 0 for a log sweep"), std::string::npos);
    EXPECT_EQ(run.h.terminal.bells(), 1);
    EXPECT_FALSE(run.confirmed);
}

TEST(SweepForm, ANegativeFrequencyIsRefusedNamingTheField) {
    const struct {
        const char* start;
        const char* end;
        const char* message;
    } cases[] = {
        {"-1K", "1K", "Start must not be negative"},
        {"0", "-1K", "End must not be negative"},
    };
    for (const auto& c : cases) {
        SweepFormRun run(SweepKind::Linear, 100, 200);
        std::string refusal;
        run.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            if (refusal.empty() && terminal.rowContains(25, "negative"))
                refusal = terminal.rowText(25);
        };
        TypeField(run.h.terminal, c.start);
        TypeField(run.h.terminal, c.end, keys::kF10);
        run.h.terminal.pushKey(keys::kEsc);
        EXPECT_TRUE(run.run());
        EXPECT_NE(refusal.find(c.message), std::string::npos) << c.message << " / " << refusal;
        EXPECT_EQ(run.h.terminal.bells(), 1);
        // The Esc was read by the form shown again.
        EXPECT_EQ(run.h.terminal.pendingKeys(), 0u);
        EXPECT_FALSE(run.confirmed);
    }
}

TEST(SweepForm, EscKeepsWhatAFailedF10AndTheFieldsStored) {
    SweepFormRun run(SweepKind::Linear, 1000, 5000);
    run.h.terminal.pushKey(keys::kTab);
    TypeField(run.h.terminal, "500");
    TypeField(run.h.terminal, "50", keys::kF10); // steps stored on leaving; the check fails
    // The failed check put the cursor back on the start, since 1000 is not below 500. Three Tabs
    // lead from there past the end and the steps to the tolerance passes.
    run.h.terminal.pushKeys({keys::kTab, keys::kTab, keys::kTab});
    TypeField(run.h.terminal, "7", keys::kEsc); // not stored: Esc leaves at once
    EXPECT_TRUE(run.run());
    // The refused end stays in the settings: Esc does not bring back the 5000 the form began with.
    EXPECT_EQ(run.program.sweep.endFrequency, 500);
    EXPECT_EQ(run.program.sweep.stepCount, 50);
    EXPECT_EQ(run.program.sweep.tolerancePasses, 1);
    EXPECT_FALSE(run.confirmed);
}

TEST(SweepForm, CountsOutsideTheirBoundsAreRefusedOnRow25) {
    SweepFormRun run(SweepKind::Linear, 1000, 5000);
    std::string refusal;
    run.h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (refusal.empty() && terminal.textAt(21, 25, "must be in the range"))
            refusal = terminal.rowText(25);
    };
    run.h.terminal.pushKeys({keys::kTab, keys::kTab});
    TypeField(run.h.terminal, "101");
    run.h.terminal.pushKey(keys::kEsc);
    // The refusal waits for any key and takes the Esc as that key, so the form is not cancelled.
    // It goes on waiting with no keys left, and run() returns false.
    EXPECT_FALSE(run.run()); // still in the refusal
    EXPECT_NE(
        refusal.find("Frequency Steps must be in the range 2 to 100 - press any key & correct"),
        std::string::npos);
}

} // namespace
} // namespace nodlux
