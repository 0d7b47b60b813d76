// New Circuit and the component forms, driven through the whole program.
#include "editing/form_layouts.h"
#include "editing_keys.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::FinishEntry;
using testing::Fixture;
using testing::ProgramHarness;
using testing::StartNewCircuit;
using testing::TypeField;
using testing::TypeFields;

Circuit AllKinds() {
    auto read = ReadCircuitFile(Fixture("ALL_KINDS.CIR"));
    return std::get<Circuit>(read);
}

std::string Hex(const RecordBytes& bytes) {
    std::string s;
    char buffer[4];
    for (const auto b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x ", b);
        s += buffer;
    }
    return s;
}

TEST(ComponentEntry, EveryKindThroughItsFormGivesTheFixtureRecord) {
    const Circuit fixture = AllKinds();
    const struct {
        int hotKey;
        bool active; // asked about a model file first
        std::vector<std::string_view> fields;
        int fixtureEntry;
    } cases[] = {
        {'r', false, {"RS", "50", "5", "1", "3"}, 1},
        {'C', false, {"C1", "100n", "10", "3", "4"}, 2},
        {'i', false, {"L1", "10u", "2", "4", "0"}, 3},
        {'f', true, {"J310", "10m", "20", "5p", "2p", "J1", "4", "5", "0"}, 4},
        {'T', true, {"BC107", "250M", "2K2", "20u", "150", "30", "Q1", "", "5", "0", "6"}, 6},
        {'o', true, {"LM741", "2M", "75", "100", "1M", "10", "U1", "6", "7", "8"}, 9},
        {'s', false, {"G1", "5", "9", "0", "8", "0"}, 12},
        {'X', false, {"X1", "2", "9", "0", "10", "0"}, 14},
        {'l', false, {"T1", "50", "50", "2.25", "10", "2"}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixtureEntry);
        ProgramHarness h;
        StartNewCircuit(h);
        h.terminal.pushKey(c.hotKey);
        if (c.active) h.terminal.pushKey('n');
        for (const auto text : c.fields) TypeFields(h.terminal, {text});
        h.terminal.pushKey(keys::kF10);
        FinishEntry(h);
        EXPECT_EQ(h.run(), -1);
        const Circuit& circuit = h.program->circuit;
        const ComponentRecord& expected = fixture.entry(c.fixtureEntry);
        EXPECT_EQ(Hex(circuit.entry(1).bytes()), Hex(expected.bytes()));
        EXPECT_EQ(circuit.componentCount, 1);
        EXPECT_EQ(circuit.names[1], expected.name());
        int highest = 0;
        for (const auto n : expected.nodes()) highest = std::max<int>(highest, n);
        EXPECT_EQ(circuit.nodeCount, highest);
        EXPECT_EQ(circuit.outputNode, highest); // Enter takes the node proposed
        EXPECT_TRUE(h.program->flags.circuitChanged);
    }
}

TEST(ComponentEntry, EscInTheFirstMenuLeavesAnEmptyCircuitWithoutAnOutputQuestion) {
    ProgramHarness h;
    StartNewCircuit(h, "Empty one", false);
    bool askedForOutput = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        askedForOutput = askedForOutput || t.rowContains(25, "Output node No?");
    };
    h.terminal.pushKey(keys::kEsc);
    EXPECT_EQ(h.run(), -1);
    const Program& p = *h.program;
    EXPECT_FALSE(askedForOutput);
    EXPECT_EQ(p.circuit.description, "Empty one");
    EXPECT_FALSE(p.circuit.settings.toleranceEntries);
    EXPECT_EQ(p.circuit.componentCount, 0);
    EXPECT_EQ(p.circuit.nodeCount, 0);
}

TEST(ComponentEntry, TheComponentMenuAndTheFormWindow) {
    ProgramHarness h;
    StartNewCircuit(h);
    std::optional<MemoryTerminal> menu, form;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        if (!menu && t.rowContains(8, "Select")) menu = t;
        if (!form && t.rowContains(8, "RESISTOR")) form = t;
    };
    h.terminal.pushKey('r');
    EXPECT_EQ(h.run(), -1);
    ASSERT_TRUE(menu);
    const std::vector<std::string> items = {"  Resistor", "  Capacitor", "  Inductor",
                                            "  Transistor", "  Opamp", "  Fet",
                                            "  Line", "  Xformer", "  Source"};
    const int itemColumn = menu->columnOf(11, items[0]);
    EXPECT_GT(itemColumn, 0);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(menu->columnOf(11 + static_cast<int>(i), items[i]), itemColumn) << items[i];
    EXPECT_TRUE(menu->rowContains(9, "Component"));
    EXPECT_EQ(menu->cell(itemColumn, 11).bg, colour::kBlue); // item 1 highlighted first
    EXPECT_EQ(menu->cell(itemColumn, 12).bg, colour::kRed);
    EXPECT_EQ(menu->cell(itemColumn, 12).fg, colour::kLightGrey);
    EXPECT_TRUE(menu->rowContains(25, "Esc To Cancel"));

    ASSERT_TRUE(form);
    const struct {
        int row, col;
        const char* text;
    } texts[] = {
        {8, 36, "RESISTOR"},       {10, 28, "Circuit Reference: "}, {12, 24, "Value: "},
        {12, 44, "Tol: "},         {14, 24, "From node: "},         {14, 44, "To node: "},
        {16, 34, " F10 to Quit "}, {25, 34, "Esc To Cancel"},
    };
    for (const auto& t : texts) EXPECT_EQ(form->columnOf(t.row, t.text), t.col) << t.text;
    EXPECT_EQ(form->cell(54, 12).ch, U'%'); // the tolerance field sits inside its label
    EXPECT_EQ(form->cell(30, 12).bg, colour::kLightGrey);
    EXPECT_EQ(form->cell(30, 12).fg, colour::kBlack);
    // The cursor starts in the circuit reference.
    EXPECT_EQ(form->cursorRow(), 10);
    EXPECT_EQ(form->cursorCol(), 47);
}

TEST(ComponentEntry, F10WithoutANameShowsTheFormAgainAndEscGivesTheSlotBack) {
    ProgramHarness h;
    StartNewCircuit(h);
    int menusShown = 0;
    bool menuWasOpen = false;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        const bool open = t.rowContains(8, "Select");
        if (open && !menuWasOpen) ++menusShown;
        menuWasOpen = open;
    };
    h.terminal.pushKey('r');
    h.terminal.pushKey(keys::kTab);
    TypeFields(h.terminal, {"4K7", "", "1", "2"});
    h.terminal.pushKey(keys::kF10); // no name: the same form again
    h.terminal.pushKey(keys::kEsc); // gives slot 1 back
    h.terminal.pushKey('c');        // the menu again, for slot 1
    TypeFields(h.terminal, {"C1"});
    h.terminal.pushKey(keys::kF10);
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    const Circuit& c = h.program->circuit;
    EXPECT_EQ(menusShown, 3);
    EXPECT_EQ(c.componentCount, 1);
    ASSERT_EQ(c.entry(1).kind(), ComponentKind::Capacitor);
    // The numbers stored by the refused F10 stay with the slot and show again.
    EXPECT_EQ(c.entry(1).value(), 4700);
    EXPECT_EQ(c.entry(1).fromNode(), 1);
    EXPECT_EQ(c.entry(1).toNode(), 2);
    EXPECT_EQ(c.entry(2).kind(), ComponentKind::EmptySlot);
    EXPECT_EQ(c.nodeCount, 2);
}

TEST(ComponentEntry, ANodeAbove100IsRefusedWithTheRangeMessage) {
    ProgramHarness h;
    StartNewCircuit(h);
    std::string refusal;
    h.terminal.onRead = [&](const MemoryTerminal& t) {
        if (refusal.empty() && t.rowContains(24, "Error value")) refusal = t.rowText(24);
    };
    h.terminal.pushKey('r');
    TypeFields(h.terminal, {"R1", "1K", "", "101"});
    h.terminal.pushKey(' ');        // the key that ends the refusal
    TypeField(h.terminal, "7");     // corrected
    TypeField(h.terminal, "3", keys::kF10);
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    EXPECT_NE(refusal.find("Error value must be in the range 0 to 100 - press any key & correct"),
              std::string::npos);
    EXPECT_EQ(h.program->circuit.entry(1).fromNode(), 7);
    EXPECT_EQ(h.program->circuit.nodeCount, 7); // a new component with nodes 7 and 3
}

TEST(ComponentEntry, ValueTextsRefuseLettersOutsideTheEngValueSet) {
    ProgramHarness h;
    StartNewCircuit(h);
    h.terminal.pushKey('c');
    TypeFields(h.terminal, {"C1", "2X2*?u", "", "1", "0"});
    h.terminal.pushKey(keys::kF10);
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    // X, * and ? never reach the field: 22u.
    EXPECT_DOUBLE_EQ(h.program->circuit.entry(1).value(), ParseEngValue("22u"));
}

} // namespace
} // namespace nodlux
