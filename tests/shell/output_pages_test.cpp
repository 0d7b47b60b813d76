// Long output on the screen: pages that keep their heading lines and limit,
// Esc at any pause, and the pause before each table of an analysis.
#include "analysis/analysis_run.h"
#include "editing/entry_forms.h"
#include "model/circuit_file.h"
#include "output/circuit_listing.h"
#include "output/result_tables.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "support/circuit_builder.h"
#include "support/program_harness.h"
#include "support/recording_sink.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::Fixture;
using testing::ProgramHarness;
using testing::RecordingSink;
using testing::Sweep;
using Rows = std::vector<std::string>;

constexpr int kWindowRows = 21; // rows 3 to 23
constexpr int kWindowWidth = 78;

// The output window's rows as the user sees them, trailing blanks cut.
Rows WindowRows(const MemoryTerminal& terminal) {
    Rows rows;
    for (int row = 3; row <= 23; ++row) {
        std::string text;
        for (int col = 2; col <= 79; ++col) text += static_cast<char>(terminal.cell(col, row).ch);
        rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return rows;
}

// What the window shows of lines written from its top: long lines wrapped at
// its edge, empty rows below.
Rows Shown(const Rows& lines) {
    Rows rows;
    for (const std::string& line : lines)
        for (std::size_t at = 0; at == 0 || at < line.size(); at += kWindowWidth) {
            const std::string part = line.substr(at, kWindowWidth);
            rows.push_back(part.substr(0, part.find_last_not_of(' ') + 1));
        }
    rows.resize(kWindowRows);
    return rows;
}

// The pause line: the whole status row.
std::string PauseRow() {
    const std::string text = kPauseText;
    const std::size_t left = (80 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

struct Screen {
    std::string title; // row 1
    Rows window;
    std::string status; // row 25
};

Screen Capture(const MemoryTerminal& terminal) {
    return {terminal.rowText(1), WindowRows(terminal), terminal.rowText(25)};
}

// The screens of a command: one at every pause and the one it leaves.
struct Screens {
    std::vector<Screen> atPauses;
    void watch(MemoryTerminal& terminal) {
        terminal.onRead = [this](const MemoryTerminal& shown) {
            if (shown.textAt(21, 25, kPauseText)) atPauses.push_back(Capture(shown));
        };
    }
};

// A table as the results file holds it: its lines per section.
struct TableLines {
    Rows upperHeading, lowerHeading;
    Rows upper, lower; // the sample lines
};

TableLines Split(const RecordingSink& sink, int points) {
    const Rows lines = sink.lines();
    const auto& sections = sink.sections();
    TableLines table;
    table.upperHeading = sections.at(0);
    table.lowerHeading = sections.at(1);
    auto from = lines.begin() + static_cast<long>(table.upperHeading.size());
    table.upper.assign(from, from + points);
    from += points + static_cast<long>(table.lowerHeading.size());
    table.lower.assign(from, from + points);
    return table;
}

// A page: the heading of its section, then the samples first to last.
Rows Page(const Rows& heading, const Rows& samples, int first, int last) {
    Rows lines = heading;
    lines.insert(lines.end(), samples.begin() + first - 1, samples.begin() + last);
    return Shown(lines);
}

TEST(OutputPages, EveryPageOfAToleranceTableShowsItsLimitAndHeadingLines) {
    ProgramHarness h;
    Program& program = *h.program;
    program.circuit = std::get<Circuit>(ReadCircuitFile(Fixture("RC_LOWPASS.CIR")));
    constexpr int kPoints = 31;
    program.sweep = Sweep(10, 100000, kPoints - 1, 3);
    ASSERT_TRUE(RunAnalysis(program.circuit, program.sweep, program.random, program.results));
    ASSERT_TRUE(program.circuit.settings.returnLoss);

    RecordingSink transmissionFile, impedanceFile, returnLossFile;
    WriteTransmissionTable(transmissionFile, program.results);
    WriteImpedanceTable(impedanceFile, program.results);
    WriteReturnLossTable(returnLossFile, program.results);
    const TableLines transmission = Split(transmissionFile, kPoints);
    const TableLines impedance = Split(impedanceFile, kPoints);
    const TableLines returnLoss = Split(returnLossFile, kPoints);
    ASSERT_EQ(impedance.upperHeading.at(0), "Upper Limit");
    ASSERT_EQ(impedance.lowerHeading.at(0), "Lower Limit");

    // Each page fills the window under its heading: 2 heading rows leave 19
    // for samples, the impedance table's 3 leave 18, and the wide lower
    // heading of the return-loss table wraps to take 3 as well.
    const struct {
        const char* title;
        const TableLines& table;
        bool lower;
        int first, last;
    } pages[] = {
        {"Transmission Results", transmission, false, 1, 19},
        {"Transmission Results", transmission, false, 20, 31},
        {"Transmission Results", transmission, true, 1, 19},
        {"Transmission Results", transmission, true, 20, 31},
        {"Impedance Results", impedance, false, 1, 18},
        {"Impedance Results", impedance, false, 19, 31},
        {"Impedance Results", impedance, true, 1, 18},
        {"Impedance Results", impedance, true, 19, 31},
        {"Return Loss Results", returnLoss, false, 1, 19},
        {"Return Loss Results", returnLoss, false, 20, 31},
        {"Return Loss Results", returnLoss, true, 1, 18},
        {"Return Loss Results", returnLoss, true, 19, 31},
    };
    Screens screens;
    screens.watch(h.terminal);
    for (int i = 0; i < 11; ++i) h.terminal.pushKey(' ');
    ResultsCommand(program, ResultsItem::Display);
    EXPECT_EQ(h.terminal.pendingKeys(), 0u);

    std::vector<Screen> seen = screens.atPauses;
    seen.push_back(Capture(h.terminal)); // the last page stays when the menu returns
    ASSERT_EQ(seen.size(), std::size(pages));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& page = pages[i];
        const Rows& heading = page.lower ? page.table.lowerHeading : page.table.upperHeading;
        const Rows& samples = page.lower ? page.table.lower : page.table.upper;
        EXPECT_NE(seen[i].title.find(page.title), std::string::npos) << i;
        EXPECT_EQ(seen[i].window, Page(heading, samples, page.first, page.last))
            << "page " << i + 1 << " of " << page.title;
        if (i + 1 < seen.size()) {
            EXPECT_EQ(seen[i].status, PauseRow()) << i;
        }
    }
}

// A ladder of n sections: a series resistor and a capacitor to ground each.
Circuit Ladder(int sections) {
    CircuitBuilder builder;
    builder.description("LADDER");
    for (int i = 1; i <= sections; ++i) {
        builder.resistor("R" + std::to_string(i), 100, i, i + 1);
        builder.capacitor("C" + std::to_string(i), 1e-9, i + 1, 0);
    }
    return builder.output(sections + 1).build();
}

TEST(OutputPages, EveryPageOfTheListingStartsWithTheDescription) {
    ProgramHarness h;
    Program& program = *h.program;
    program.circuit = Ladder(9);
    RecordingSink printed;
    ListCircuit(program.circuit, printed);
    const Rows lines = printed.lines();

    Screens screens;
    screens.watch(h.terminal);
    for (int i = 0; i < 10; ++i) h.terminal.pushKey(' ');
    DataCommand(program, DataItem::Display);
    std::vector<Screen> seen = screens.atPauses;
    seen.push_back(Capture(h.terminal));

    // The header and 4 resistors or capacitors (4 lines each) fill a page;
    // later pages hold the description and the next 4 entries.
    ASSERT_EQ(seen.size(), 5u); // 18 entries
    for (std::size_t page = 0; page < seen.size(); ++page) {
        Rows expected;
        if (page == 0) {
            expected.assign(lines.begin(), lines.begin() + 4 + 16);
        } else {
            expected.push_back("LADDER");
            const auto from = lines.begin() + 4 + 16 * static_cast<long>(page);
            expected.insert(expected.end(), from, from + std::min<long>(16, lines.end() - from));
        }
        EXPECT_EQ(seen[page].window, Shown(expected)) << "page " << page + 1;
        EXPECT_NE(seen[page].title.find("List Data"), std::string::npos);
    }
}

TEST(OutputPages, APageThatIsFullWhereTheListingPausesPausesOnce) {
    // In ALL_KINDS the header and the first four entries fill the window to
    // its last row just where the listing's count asks for a pause.
    ProgramHarness h;
    Program& program = *h.program;
    program.circuit = std::get<Circuit>(ReadCircuitFile(Fixture("ALL_KINDS.CIR")));
    Screens screens;
    screens.watch(h.terminal);
    for (int i = 0; i < 4; ++i) h.terminal.pushKey(' ');
    try {
        DataCommand(program, DataItem::Display);
    } catch (const ScriptExhausted&) {
        ADD_FAILURE() << "more pauses than the listing asked for";
    }
    ASSERT_EQ(screens.atPauses.size(), 4u);
    EXPECT_EQ(screens.atPauses[0].window.back(), "Gate node 4  Source node 0  Drain node 5");
    for (std::size_t page = 1; page < screens.atPauses.size(); ++page) {
        EXPECT_NE(screens.atPauses[page].window, screens.atPauses[page - 1].window) << page;
        EXPECT_EQ(screens.atPauses[page].window.front(), "All component kinds") << page;
    }
    EXPECT_EQ(WindowRows(h.terminal).front(), "All component kinds");
}

// A program holding the fixture and the results of a run over it.
void RunFixture(Program& program, const char* fixture, int points, int passes) {
    program.circuit = std::get<Circuit>(ReadCircuitFile(Fixture(fixture)));
    program.sweep = Sweep(10, 100000, points - 1, passes);
    ASSERT_TRUE(RunAnalysis(program.circuit, program.sweep, program.random, program.results));
}

TEST(OutputPages, EscAtAnyPauseEndsTheDisplay) {
    // Each display is left with Esc at one of its pauses: the command returns
    // (to the menu) at once, showing nothing more, and reads no further key.
    const struct {
        const char* what;
        void (*run)(Program&);
        std::vector<int> keys; // the last is the Esc
        const char* titleLeft;
    } cases[] = {
        {"within the first table",
         [](Program& program) {
             RunFixture(program, "RC_LOWPASS.CIR", 31, 3);
             ResultsCommand(program, ResultsItem::Display);
         },
         {' ', keys::kEsc},
         "Transmission Results"},
        {"between the limits",
         [](Program& program) {
             RunFixture(program, "RC_LOWPASS.CIR", 5, 3);
             ResultsCommand(program, ResultsItem::Display);
         },
         {keys::kEsc},
         "Transmission Results"},
        {"between two tables",
         [](Program& program) {
             RunFixture(program, "RC_LOWPASS.CIR", 5, 1);
             ResultsCommand(program, ResultsItem::Display);
         },
         {keys::kEsc},
         "Transmission Results"},
        {"before the last table",
         [](Program& program) {
             RunFixture(program, "RC_LOWPASS.CIR", 5, 1);
             ResultsCommand(program, ResultsItem::Display);
         },
         {' ', keys::kEsc},
         "Impedance Results"},
        {"in the listing",
         [](Program& program) {
             program.circuit = Ladder(20);
             DataCommand(program, DataItem::Display);
         },
         {' ', ' ', keys::kEsc},
         "List Data"},
    };
    for (const auto& c : cases) {
        ProgramHarness h;
        Screens screens;
        screens.watch(h.terminal);
        for (const int key : c.keys) h.terminal.pushKey(key);
        try {
            c.run(*h.program);
        } catch (const ScriptExhausted&) {
            ADD_FAILURE() << c.what << ": the display went on after Esc";
            continue;
        }
        EXPECT_EQ(screens.atPauses.size(), c.keys.size()) << c.what;
        EXPECT_EQ(h.terminal.pendingKeys(), 0u) << c.what;
        EXPECT_TRUE(h.terminal.rowContains(1, c.titleLeft)) << c.what;
        // The page shown at the Esc stays; only the pause line is gone.
        EXPECT_EQ(WindowRows(h.terminal), screens.atPauses.back().window) << c.what;
        EXPECT_FALSE(h.terminal.rowContains(25, kPauseText)) << c.what;
    }
}

// Analyse on a small divider with the impedance table after the
// transmission table, so that "Press SpaceBar" comes once and no page pause.
struct SpaceBarRun {
    ProgramHarness h;
    long long promptAt = -1;   // when the pause appeared
    long long tableAt = -1;    // when the impedance table appeared
    bool stoppedShown = false; // the pause says that Esc stops

    SpaceBarRun() {
        Program& program = *h.program;
        DefineEntryForms(program);
        program.circuit = std::get<Circuit>(ReadCircuitFile(Fixture("DIVIDER.CIR")));
        program.circuit.settings.impedances = true;
        program.circuit.settings.returnLoss = false;
        program.sweep.startOmega = 2 * std::numbers::pi * 100;
        program.sweep.endOmega = 2 * std::numbers::pi * 10000;
        program.sweep.stepCount = 2;
        const auto look = [this](const MemoryTerminal& terminal) {
            if (promptAt < 0 && terminal.textAt(20, 25, "Press SpaceBar to continue")) {
                promptAt = terminal.virtualMs();
                stoppedShown = terminal.textAt(20, 25, "Press SpaceBar to continue, Esc to stop");
            }
            if (tableAt < 0 && terminal.rowContains(1, "Impedance Results"))
                tableAt = terminal.virtualMs();
        };
        h.terminal.onRead = look;
        h.terminal.onFlush = look;
        h.terminal.pushKey(keys::kF10); // the proposed sweep
    }
    bool run() {
        try {
            AnalyseCommand(*h.program);
            // The table may be the last thing drawn, with no wait after it.
            if (tableAt < 0 && h.terminal.textAt(26, 1, "Impedance Results"))
                tableAt = h.terminal.virtualMs();
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }
};

TEST(OutputPages, PressSpaceBarTakesTheFirstKeyTypedAfterItAppeared) {
    // Keys typed during the run, before the pause appeared, are dropped; the
    // first key typed after it continues, however soon.
    const struct {
        const char* what;
        std::vector<int> typedAhead;
        int afterMs;
    } cases[] = {
        {"a key at once", {}, 0},
        {"a key within the second", {}, 300},
        {"keys typed during the run", {'x', ' ', keys::kEsc}, 300},
    };
    for (const auto& c : cases) {
        SpaceBarRun analyse;
        for (const int key : c.typedAhead) analyse.h.terminal.pushKey(key);
        analyse.h.terminal.pushPause(c.afterMs + 1); // the run takes no virtual time
        analyse.h.terminal.pushKey(' ');
        ASSERT_TRUE(analyse.run()) << c.what << ": the key typed after the pause was lost";
        EXPECT_TRUE(analyse.stoppedShown) << c.what;
        ASSERT_GE(analyse.promptAt, 0) << c.what;
        EXPECT_GE(analyse.tableAt, analyse.promptAt + c.afterMs) << c.what;
        EXPECT_EQ(analyse.h.terminal.pendingKeys(), 0u) << c.what;
    }
}

TEST(OutputPages, KeysTypedDuringTheRunTurnNoPage) {
    ProgramHarness h;
    Program& program = *h.program;
    DefineEntryForms(program);
    program.circuit = std::get<Circuit>(ReadCircuitFile(Fixture("RC_LOWPASS.CIR")));
    program.circuit.settings.impedances = program.circuit.settings.returnLoss = false;
    program.sweep.startOmega = 2 * std::numbers::pi * 10;
    program.sweep.endOmega = 2 * std::numbers::pi * 100000;
    program.sweep.stepCount = 40; // 41 samples: pages of 19, 19 and 3
    Screens screens;
    screens.watch(h.terminal);
    h.terminal.pushKeys({keys::kF10, ' ', ' ', ' '}); // the last three during the run
    h.terminal.pushPause(300);
    h.terminal.pushKeys({' ', ' '});
    try {
        AnalyseCommand(program);
    } catch (const ScriptExhausted&) {
        ADD_FAILURE() << "a page waited for a key typed during the run";
    }
    EXPECT_EQ(h.terminal.pendingKeys(), 0u);
    ASSERT_EQ(screens.atPauses.size(), 2u);
    EXPECT_EQ(screens.atPauses[0].window[1].substr(0, 10), " 1.000E+01"); // the first page
}

TEST(OutputPages, EscAtPressSpaceBarEndsTheAnalysisDisplay) {
    SpaceBarRun analyse;
    analyse.h.terminal.pushPause(10);
    analyse.h.terminal.pushKey(keys::kEsc);
    ASSERT_TRUE(analyse.run());
    EXPECT_LT(analyse.tableAt, 0); // the impedance table never came
    EXPECT_TRUE(analyse.h.terminal.textAt(25, 1, "Transmission Results"));
    EXPECT_TRUE(analyse.h.program->results.resultsAvailable);
}

} // namespace
} // namespace nodlux
