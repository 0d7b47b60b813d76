// The Modify menu driven through the whole program.
#include "editing_keys.h"
#include "model/circuit_file.h"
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
using testing::Resistors;
using testing::TypeField;
using testing::TypeFields;
using testing::WithCircuitAtFirstMenu;

// Row of the screen on which the pick list shows entry n with its name.
bool ListShows(const MemoryTerminal& t, int n, const std::string& name) {
    for (int row = 2; row <= 24; ++row)
        if (t.rowContains(row, std::to_string(n) + " " + name)) return true;
    return false;
}

TEST(DeleteComponent, KeepsTheNumbersAndRecountsTheNodes) {
    ProgramHarness h;
    h.passTitle();
    // R3 alone uses node 6, the output node.
    std::string notice;
    std::optional<MemoryTerminal> list;
    WithCircuitAtFirstMenu(h, Resistors({{1, 2}, {2, 3}, {3, 6}, {3, 4}, {4, 5}}),
                           [&](const MemoryTerminal& t) {
                               if (t.rowContains(1, "Change Modification") && ListShows(t, 1, "R1"))
                                   list = t;
                           });
    h.terminal.onSleep = [&](const MemoryTerminal& t) {
        if (t.rowContains(25, "Component ")) notice = t.rowText(25);
    };
    h.terminal.pushKeys({'m', 'd', keys::kDown, keys::kDown, keys::kEnter});
    h.terminal.pushKeys({'m', 'c', keys::kEsc}); // a look at the pick list
    EXPECT_EQ(h.run(), -1);
    const Program& p = *h.program;
    EXPECT_EQ(p.circuit.componentCount, 5);
    EXPECT_EQ(p.circuit.entry(3), [] {
        Circuit c;
        c.markDeleted(3);
        return c.entry(3);
    }());
    EXPECT_EQ(p.circuit.names[3], "*del*");
    EXPECT_EQ(p.circuit.entry(4).name(), "R4");
    EXPECT_EQ(p.circuit.nodeCount, 5);
    EXPECT_EQ(p.circuit.outputNode, 5);
    EXPECT_TRUE(p.flags.circuitChanged);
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
    Circuit c = Resistors({{1, 2}, {2, 0}});
    c.markDeleted(1);
    WithCircuitAtFirstMenu(h, c);
    h.terminal.pushKeys({'m', 'd', keys::kDown, keys::kEnter});
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.program->circuit.nodeCount, 0);
    EXPECT_EQ(h.program->circuit.outputNode, 0);
    EXPECT_FALSE(h.program->flags.circuitChanged);
}

TEST(DeleteComponent, ADeletedEntryOrEscInTheListDoesNothing) {
    ProgramHarness h;
    h.passTitle();
    Circuit c = Resistors({{1, 2}, {2, 3}});
    c.markDeleted(1);
    WithCircuitAtFirstMenu(h, c);
    h.terminal.pushKeys({'m', 'd', keys::kEnter}); // entry 1, already deleted
    h.terminal.pushKeys({'m', 'd', keys::kEsc});
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.program->circuit.nodeCount, 3);
    EXPECT_EQ(h.program->circuit.entry(2).deleted(), 0); // Esc deleted nothing
    EXPECT_FALSE(h.program->flags.circuitChanged);
    EXPECT_EQ(h.terminal.bells(), 0);
}

TEST(DeleteComponent, AControlNodeCountsLikeAnyOther) {
    const struct {
        bool otherUse; // R2 also ends on node 4
        int nodeCount;
    } cases[] = {{false, 3}, {true, 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.otherUse);
        Circuit c = Resistors({{1, 2}, {2, k.otherUse ? 4 : 3}, {3, 0}});
        ComponentRecord& source = c.entry(4);
        source.setKind(ComponentKind::CurrentSource);
        source.setCurrent(1e-3);
        source.setFromNode(2);
        source.setControlPlusNode(4);
        c.componentCount = 4;
        c.recountNodes();
        ProgramHarness h;
        h.passTitle();
        WithCircuitAtFirstMenu(h, c);
        h.terminal.pushKeys({'m', 'd', keys::kEnd, keys::kEnter});
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(h.program->circuit.nodeCount, k.nodeCount);
    }
}

TEST(ReplaceComponent, ALiveEntryIsRefused) {
    ProgramHarness h;
    h.passTitle();
    std::string notice;
    WithCircuitAtFirstMenu(h, Resistors({{1, 2}, {2, 0}}));
    h.terminal.onSleep = [&](const MemoryTerminal& t) {
        if (t.rowContains(25, "Component ")) notice = t.rowText(25);
    };
    h.terminal.pushKeys({'m', 'r', keys::kDown, keys::kEnter});
    EXPECT_EQ(h.run(), -1);
    EXPECT_NE(notice.find("Component 2 Still exists, use Change or Delete first"),
              std::string::npos);
    EXPECT_EQ(h.program->circuit.entry(2).name(), "R2");
    EXPECT_FALSE(h.program->flags.circuitChanged);
}

TEST(ReplaceComponent, EscInTheMenuOrTheFormLeavesTheEntryDeleted) {
    const auto deleted = [] {
        Circuit c;
        c.markDeleted(2);
        return c.entry(2);
    }();
    const struct {
        const char* what;
        std::initializer_list<int> keys;
    } cases[] = {
        {"Esc in the menu", {keys::kEsc, keys::kEnter}}, // then the output node question
        {"Esc in the form", {'c', 'C', '9', keys::kTab, '1', 'u', keys::kEsc}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ProgramHarness h;
        h.passTitle();
        Circuit c = Resistors({{1, 2}, {2, 3}, {3, 0}});
        c.markDeleted(2);
        std::optional<MemoryTerminal> list;
        WithCircuitAtFirstMenu(h, c, [&](const MemoryTerminal& t) {
            if (t.rowContains(1, "Change Modification") && ListShows(t, 1, "R1")) list = t;
        });
        h.terminal.pushKeys({'m', 'r', keys::kDown, keys::kEnter});
        h.terminal.pushKeys(k.keys);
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
    Circuit c = Resistors({{1, 2}, {2, 3}, {3, 0}});
    c.markDeleted(2);
    WithCircuitAtFirstMenu(h, c);
    h.terminal.pushKeys({'m', 'r', keys::kDown, keys::kEnter, 'c'});
    // As for a new component, the node fields can be reached.
    TypeFields(h.terminal, {"C9", "1u", "", "2", "7"});
    h.terminal.pushKey(keys::kF10);
    EXPECT_EQ(h.run(), -1);
    const Circuit& r = h.program->circuit;
    EXPECT_EQ(r.entry(2).kind(), ComponentKind::Capacitor);
    EXPECT_EQ(r.entry(2).deleted(), 0);
    EXPECT_EQ(r.names[2], "C9");
    EXPECT_EQ(r.entry(2).toNode(), 7);
    EXPECT_EQ(r.nodeCount, 7);
    EXPECT_EQ(r.componentCount, 3);
    EXPECT_TRUE(h.program->flags.circuitChanged);
}

TEST(ChangeComponent, ADeletedEntryIsRefused) {
    ProgramHarness h;
    h.passTitle();
    Circuit c = Resistors({{1, 2}, {2, 0}});
    c.markDeleted(1);
    std::string notice;
    WithCircuitAtFirstMenu(h, c, [&](const MemoryTerminal& t) {
        if (notice.empty() && t.rowContains(25, "Cannot change")) notice = t.rowText(25);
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
    const Circuit c = Resistors({{1, 2}, {2, 0}});
    std::set<std::pair<int, int>> cursorPlaces;
    std::optional<MemoryTerminal> form;
    WithCircuitAtFirstMenu(h, c, [&](const MemoryTerminal& t) {
        if (t.rowContains(8, "RESISTOR")) {
            cursorPlaces.insert({t.cursorCol(), t.cursorRow()});
            if (!form) form = t;
        }
    });
    h.terminal.pushKeys({'m', 'c', keys::kDown, keys::kEnter});
    TypeFields(h.terminal, {"RX", "2K2", "5"}); // Tab from the tolerance: the reference again
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kTab);
    for (int i = 0; i < 6; ++i) h.terminal.pushKey(keys::kShiftTab);
    h.terminal.pushKey(keys::kF10); // stores the fields left so far; the record changes
    h.terminal.pushKeys({'m', 'c', keys::kDown, keys::kEnter, 'Z', keys::kTab, keys::kEsc});
    EXPECT_EQ(h.run(), -1);
    for (const auto& [col, row] : cursorPlaces) EXPECT_NE(row, 14) << col;
    ASSERT_TRUE(form);
    // The reference sits one column to the left in Change mode; the nodes show.
    EXPECT_EQ(form->cursorCol(), 46 + 2);
    EXPECT_EQ(form->columnOf(10, "R2"), 46);
    EXPECT_EQ(form->cell(35, 14).ch, U'2');
    const ComponentRecord& r = h.program->circuit.entry(2);
    EXPECT_EQ(r.name(), "RX"); // the Esc of the second Change put back the first one's result
    EXPECT_EQ(h.program->circuit.names[2], "RX");
    EXPECT_EQ(r.value(), 2200);
    EXPECT_EQ(r.tolerance(), 5);
    EXPECT_EQ(r.fromNode(), 2);
    EXPECT_EQ(r.toNode(), 0);
    EXPECT_TRUE(h.program->flags.circuitChanged);
}

// The listing's "Output Node" line last shown in the output window
// (columns 2 to 79), trailing blanks cut.
struct OutputNodeLine {
    void look(const MemoryTerminal& t) {
        for (int row = 3; row <= 24; ++row)
            if (t.rowContains(row, "Output Node ")) {
                line.clear();
                for (int col = 2; col <= 79; ++col) line += static_cast<char>(t.cell(col, row).ch);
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
        circuit.outputNode = 2;
        OutputNodeLine listed;
        bool quitAsked = false;
        WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& t) {
            listed.look(t);
            quitAsked = quitAsked || t.rowContains(25, "All changes Lost (y)/n ");
        });
        h.terminal.pushKeys(c.keys);
        h.terminal.pushKeys({'d', 'd', keys::kEsc, 'f', 'q'}); // Data, Display; then Quit
        EXPECT_EQ(h.run(), c.changed ? -1 : 0);
        EXPECT_EQ(listed.line, c.listed);
        EXPECT_EQ(quitAsked, c.changed);
    }
}

TEST(ModifyOutput, EscInANewCircuitTakesTheHighestNodeForWantOfAnOldOne) {
    ProgramHarness h;
    testing::StartNewCircuit(h);
    OutputNodeLine listed;
    h.terminal.onRead = [&](const MemoryTerminal& t) { listed.look(t); };
    h.terminal.pushKey('r');
    TypeFields(h.terminal, {"R1", "1K", "", "1", "3"});
    h.terminal.pushKeys({keys::kF10, keys::kEsc, keys::kEsc, 'd', 'd'});
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(listed.line, "Output Node   3");
}

} // namespace
} // namespace nodlux
