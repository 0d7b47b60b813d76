// The Modify menu driven through the whole program.
#include "editing_keys.h"
#include "model/circuit_file.h"
#include "support/quit_question.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace nodlux {
namespace {

using testing::FinishEntry;
using testing::Fixture;
using testing::ProgramHarness;
using testing::QuitAsksAfterRun;
using testing::Resistors;
using testing::TypeField;
using testing::TypeFields;
using testing::WithCircuitAtFirstMenu;

// Row of the screen on which the pick list shows entry `number` with its name.
bool ListShows(const MemoryTerminal& terminal, int number, const std::string& name) {
    // Row 1 holds the title and row 25 the notices, so the search covers the rows between them.
    // textAt compares just the length of the text it is given, so "1 R1" would also match a row
    // reading "1 R10".
    for (int row = 2; row <= 24; ++row)
        if (terminal.textAt(37, row, std::to_string(number) + " " + name)) return true;
    return false;
}

TEST(DeleteComponent, KeepsTheNumbersAndRecountsTheNodes) {
    ProgramHarness h;
    h.passTitle();
    // R3 alone uses node 6, the output node.
    std::string notice;
    // Each matching screen replaces the copy before it, so after the run this holds the Change
    // list as last seen, which is after the delete. The title is part of the test because the
    // Delete command shows a pick list too.
    std::optional<MemoryTerminal> list;
    WithCircuitAtFirstMenu(h, Resistors({{1, 2}, {2, 3}, {3, 6}, {3, 4}, {4, 5}}),
                           [&](const MemoryTerminal& terminal) {
                               if (terminal.textAt(25, 1, "Change Modification") &&
                                   ListShows(terminal, 1, "R1"))
                                   list = terminal;
                           });
    // The notice stands on row 25 while the program pauses, so the sleep hook is the place to
    // catch it.
    h.terminal.onSleep = [&](const MemoryTerminal& terminal) {
        if (terminal.textAt(26, 25, "Component ")) notice = terminal.rowText(25);
    };
    h.terminal.pushKeys({'m', 'd', keys::kDown, keys::kDown, keys::kEnter});
    h.terminal.pushKeys({'m', 'c', keys::kEsc}); // a look at the pick list
    // Until here the keys were just queued. This call plays them through the program, so the
    // checks of the circuit and of what the hooks caught have to come after it.
    EXPECT_TRUE(QuitAsksAfterRun(h));
    const Program& program = *h.program;
    EXPECT_EQ(program.circuit.componentCount, 5);
    // The expected record is made by markDeleted itself in an empty circuit, so anything of R3
    // that stayed behind in entry 3 would make the two differ.
    EXPECT_EQ(program.circuit.entry(3), [] {
        Circuit empty;
        empty.markDeleted(3);
        return empty.entry(3);
    }());
    EXPECT_EQ(program.circuit.names[3], "*del*");
    EXPECT_EQ(program.circuit.entry(4).name(), "R4");
    EXPECT_EQ(program.circuit.nodeCount, 5);
    // Node 6 went with R3, so the output node cannot stay there; it moves to the highest node
    // still in use, the 5 at the end of R5.
    EXPECT_EQ(program.circuit.outputNode, 5);
    // Centred: from column 40 - 28 / 2.
    EXPECT_EQ(notice.find("Component 3 has been deleted"), 40u - 28u / 2 - 1);
    EXPECT_EQ(h.terminal.bells(), 1);
    ASSERT_TRUE(list);
    EXPECT_TRUE(ListShows(*list, 3, "*del*"));
    EXPECT_TRUE(ListShows(*list, 5, "R5"));
}

TEST(DeleteComponent, TheLastLiveComponentLeavesNoCircuitAndNothingChanged) {
    ProgramHarness h;
    h.passTitle();
    Circuit circuit = Resistors({{1, 2}, {2, 0}});
    // The deleted entry keeps its row in the pick list, so one Down from the top reaches entry 2,
    // the last live one.
    circuit.markDeleted(1);
    WithCircuitAtFirstMenu(h, circuit);
    h.terminal.pushKeys({'m', 'd', keys::kDown, keys::kEnter});
    // With no live component there is nothing worth saving, so quitting asks no question although
    // a delete was carried out.
    EXPECT_FALSE(QuitAsksAfterRun(h));
    EXPECT_EQ(h.program->circuit.nodeCount, 0);
    EXPECT_EQ(h.program->circuit.outputNode, 0);
}

TEST(DeleteComponent, ADeletedEntryOrEscInTheListDoesNothing) {
    ProgramHarness h;
    h.passTitle();
    Circuit circuit = Resistors({{1, 2}, {2, 3}});
    circuit.markDeleted(1);
    WithCircuitAtFirstMenu(h, circuit);
    h.terminal.pushKeys({'m', 'd', keys::kEnter}); // entry 1, already deleted
    h.terminal.pushKeys({'m', 'd', keys::kEsc});
    EXPECT_FALSE(QuitAsksAfterRun(h));
    EXPECT_EQ(h.program->circuit.nodeCount, 3);
    // Table and names are compared whole with the circuit handed in, which also catches a stray
    // change to an entry other than the one picked.
    EXPECT_EQ(h.program->circuit.table, circuit.table);
    EXPECT_EQ(h.program->circuit.names, circuit.names);
    EXPECT_EQ(h.terminal.bells(), 0);
}

TEST(DeleteComponent, AControlNodeCountsLikeAnyOther) {
    const struct {
        bool otherUse; // R2 also ends on node 4
        int nodeCount;
    } cases[] = {{false, 3}, {true, 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.otherUse);
        // Without otherUse the resistors reach node 3 at most and node 4 belongs to the source's
        // control input alone, so deleting the source brings the count down to 3. With it, R2 runs
        // from 2 to 4 and the count stays 4.
        Circuit circuit = Resistors({{1, 2}, {2, k.otherUse ? 4 : 3}, {3, 0}});
        ComponentRecord& source = circuit.entry(4);
        source.setKind(ComponentKind::CurrentSource);
        source.setCurrent(1e-3);
        source.setFromNode(2);
        source.setControlPlusNode(4);
        // The source was written straight into the table as a fourth entry, so the component count
        // has to be raised by hand, and before the nodes are recounted.
        circuit.componentCount = 4;
        circuit.recountNodes();
        ProgramHarness h;
        h.passTitle();
        WithCircuitAtFirstMenu(h, circuit);
        h.terminal.pushKeys({'m', 'd', keys::kEnd, keys::kEnter});
        // A result of -1 means that the keys ran out while the program still waited for one. That
        // is expected here, since the script ends without quitting.
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(h.program->circuit.nodeCount, k.nodeCount);
    }
}

TEST(ReplaceComponent, ALiveEntryIsRefused) {
    ProgramHarness h;
    h.passTitle();
    std::string notice;
    WithCircuitAtFirstMenu(h, Resistors({{1, 2}, {2, 0}}));
    // The notice has 52 characters and is centred like the one for Delete: 40 - 52 / 2 gives
    // column 14.
    h.terminal.onSleep = [&](const MemoryTerminal& terminal) {
        if (terminal.textAt(14, 25, "Component ")) notice = terminal.rowText(25);
    };
    h.terminal.pushKeys({'m', 'r', keys::kDown, keys::kEnter});
    EXPECT_FALSE(QuitAsksAfterRun(h));
    EXPECT_NE(notice.find("Component 2 Still exists, use Change or Delete first"),
              std::string::npos);
    EXPECT_EQ(h.program->circuit.entry(2).name(), "R2");
}

TEST(ReplaceComponent, EscInTheMenuOrTheFormLeavesTheEntryDeleted) {
    // What a deleted entry 2 looks like, whatever stood in it before. Both cases must end with
    // exactly this record, even after a capacitor was half typed into the form.
    const auto deleted = [] {
        Circuit circuit;
        circuit.markDeleted(2);
        return circuit.entry(2);
    }();
    const struct {
        const char* what;
        // The arrays behind these lists live as long as cases because the lists are written
        // directly in its initializer. A list assigned later from a temporary would dangle.
        std::initializer_list<int> keys;
    } cases[] = {
        {"Esc in the menu", {keys::kEsc, keys::kEnter}}, // then the output node question
        {"Esc in the form", {'c', 'C', '9', keys::kTab, '1', 'u', keys::kEsc}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ProgramHarness h;
        h.passTitle();
        Circuit circuit = Resistors({{1, 2}, {2, 3}, {3, 0}});
        circuit.markDeleted(2);
        std::optional<MemoryTerminal> list;
        WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
            if (terminal.textAt(25, 1, "Change Modification") && ListShows(terminal, 1, "R1"))
                list = terminal;
        });
        h.terminal.pushKeys({'m', 'r', keys::kDown, keys::kEnter});
        h.terminal.pushKeys(k.keys);
        // Opens the Change list once more so that the hook can copy it; the name shown there is
        // checked as well as the one stored in the circuit.
        h.terminal.pushKeys({'m', 'c', keys::kEsc});
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(h.program->circuit.entry(2), deleted);
        EXPECT_EQ(h.program->circuit.names[2], "*del*");
        EXPECT_EQ(h.program->circuit.componentCount, 3);
        ASSERT_TRUE(list);
        EXPECT_TRUE(ListShows(*list, 2, "*del*"));
    }
}

TEST(ReplaceComponent, F10PutsANewComponentInThePlace) {
    ProgramHarness h;
    h.passTitle();
    Circuit circuit = Resistors({{1, 2}, {2, 3}, {3, 0}});
    circuit.markDeleted(2);
    WithCircuitAtFirstMenu(h, circuit);
    h.terminal.pushKeys({'m', 'r', keys::kDown, keys::kEnter, 'c'});
    // As for a new component, the node fields can be reached.
    TypeFields(h.terminal, {"C9", "1u", "", "2", "7"});
    h.terminal.pushKey(keys::kF10);
    EXPECT_TRUE(QuitAsksAfterRun(h));
    const Circuit& after = h.program->circuit;
    EXPECT_EQ(after.entry(2).kind(), ComponentKind::Capacitor);
    EXPECT_EQ(after.entry(2).deleted(), 0);
    EXPECT_EQ(after.names[2], "C9");
    EXPECT_EQ(after.entry(2).toNode(), 7);
    // The node count is the highest node number in use, not the number of different nodes: after
    // the replacement the circuit uses 0, 1, 2, 3 and 7, and the count is 7.
    EXPECT_EQ(after.nodeCount, 7);
    EXPECT_EQ(after.componentCount, 3);
}

TEST(ChangeComponent, ADeletedEntryIsRefused) {
    ProgramHarness h;
    h.passTitle();
    Circuit circuit = Resistors({{1, 2}, {2, 0}});
    circuit.markDeleted(1);
    std::string notice;
    // Unlike the refusal in Replace, this one is caught on a screen handed to the circuit hook and
    // not during a pause. Its 56 characters, centred, start in column 40 - 56 / 2 = 12.
    WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
        if (notice.empty() && terminal.textAt(12, 25, "Cannot change"))
            notice = terminal.rowText(25);
    });
    h.terminal.pushKeys({'m', 'c', keys::kEnter});
    EXPECT_EQ(h.run(), -1);
    EXPECT_NE(notice.find("Cannot change a Deleted component....Use Replace Command"),
              std::string::npos);
    EXPECT_EQ(h.terminal.bells(), 1);
}

TEST(ChangeComponent, TabNeverReachesANodeFieldAndEscPutsTheComponentBack) {
    ProgramHarness h;
    h.passTitle();
    const Circuit circuit = Resistors({{1, 2}, {2, 0}});
    std::set<std::pair<int, int>> cursorPlaces;
    std::optional<MemoryTerminal> form;
    WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
        if (terminal.textAt(36, 8, "RESISTOR")) {
            cursorPlaces.insert({terminal.cursorCol(), terminal.cursorRow()});
            if (!form) form = terminal;
        }
    });
    h.terminal.pushKeys({'m', 'c', keys::kDown, keys::kEnter});
    TypeFields(h.terminal, {"RX", "2K2", "5"}); // Tab from the tolerance: the reference again
    // Three fields can be reached, the reference, the value and the tolerance, so six steps go
    // round twice in each direction. The hook notes each place the cursor stops at, and none may
    // lie on row 14, where the nodes are.
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kTab);
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kShiftTab);
    h.terminal.pushKey(keys::kF10); // stores the fields left so far; the record changes
    // Tab leaves the reference field and so stores the Z in the record; the Esc that follows has
    // to undo a change already made, not just drop typed text.
    h.terminal.pushKeys({'m', 'c', keys::kDown, keys::kEnter, 'Z', keys::kTab, keys::kEsc});
    EXPECT_TRUE(QuitAsksAfterRun(h));
    for (const auto& [col, row] : cursorPlaces) EXPECT_NE(row, 14) << col;
    ASSERT_TRUE(form);
    // The reference sits where it does for a new entry, a blank after its
    // label; the nodes show.
    EXPECT_EQ(form->cursorCol(), 47 + 2);
    // The label fills columns 28 to 45 with its 18 characters and column 46 is blank, so R2 stands
    // in 47 and 48 and the cursor waits in 49, just after it.
    EXPECT_EQ(form->columnOf(10, "Circuit Reference: R2"), 28);
    EXPECT_EQ(form->cell(35, 14).ch, U'2');
    const ComponentRecord& record = h.program->circuit.entry(2);
    EXPECT_EQ(record.name(), "RX"); // the Esc of the second Change put back the first one's result
    EXPECT_EQ(h.program->circuit.names[2], "RX");
    // The K in 2K2 stands for the decimal point as well as the factor: 2.2 times 1000.
    EXPECT_EQ(record.value(), 2200);
    EXPECT_EQ(record.tolerance(), 5);
    EXPECT_EQ(record.fromNode(), 2);
    EXPECT_EQ(record.toNode(), 0);
}

// The listing's "Output Node" line last shown in the output window
// (columns 2 to 79), trailing blanks cut.
struct OutputNodeLine {
    void look(const MemoryTerminal& terminal) {
        // A screen without the line leaves the text from an earlier screen in place, so the hook
        // can look at each screen and the last listing survives the menus that follow it.
        for (int row = 3; row <= 24; ++row)
            if (terminal.textAt(2, row, "Output Node ")) {
                line.clear();
                for (int col = 2; col <= 79; ++col)
                    line += static_cast<char>(terminal.cell(col, row).ch);
                line = line.substr(0, line.find_last_not_of(' ') + 1);
            }
    }
    std::string line;
};

// The output node prompt proposes the highest node; Esc there keeps the
// output node the circuit had, and nothing counts as changed.
TEST(ModifyOutput, EscKeepsTheOutputNodeAsItWas) {
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        const char* listed;
        bool changed;
    } cases[] = {
        {"Output, Esc", {'m', 'o', keys::kEsc}, "Output Node   2", false},
        {"Add, Esc, Esc", {'m', 'a', keys::kEsc, keys::kEsc}, "Output Node   2", false},
        {"Output, Enter takes the proposal", {'m', 'o', keys::kEnter}, "Output Node   5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramHarness h;
        h.passTitle();
        Circuit circuit = Resistors({{1, 2}, {2, 5}});
        // The output node is set apart from the highest node, 5, so that keeping the old one and
        // taking the proposal give different listings.
        circuit.outputNode = 2;
        OutputNodeLine listed;
        bool quitAsked = false;
        // The question may be gone from later screens, so one sighting is enough to set the flag
        // for good.
        WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
            listed.look(terminal);
            quitAsked = quitAsked || terminal.textAt(1, 25, "All changes Lost y/(n) ");
        });
        h.terminal.pushKeys(c.keys);
        h.terminal.pushKeys({'d', 'd', keys::kEsc, 'f', 'q'}); // Data, Display; then Quit
        // With a change pending, q brings up the question and no key is left to answer it, hence
        // -1. With none, the program quits at once and returns 0.
        EXPECT_EQ(h.run(), c.changed ? -1 : 0);
        EXPECT_EQ(listed.line, c.listed);
        EXPECT_EQ(quitAsked, c.changed);
    }
}

TEST(ModifyOutput, EscInANewCircuitTakesTheHighestNodeForWantOfAnOldOne) {
    ProgramHarness h;
    testing::StartNewCircuit(h);
    OutputNodeLine listed;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) { listed.look(terminal); };
    h.terminal.pushKey('r');
    TypeFields(h.terminal, {"R1", "1K", "", "1", "3"});
    // F10 stores R1, the first Esc leaves the component menu and the second answers the output
    // node question. The last two keys open the listing, where the script ends.
    h.terminal.pushKeys({keys::kF10, keys::kEsc, keys::kEsc, 'd', 'd'});
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(listed.line, "Output Node   3");
}

} // namespace
} // namespace nodlux
