// New Circuit and the component forms, driven through the whole program.
#include "editing/form_layouts.h"
#include "editing_keys.h"
#include "model/circuit_file.h"
#include "model/eng_value.h"
#include "support/quit_question.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::FinishEntry;
using testing::Fixture;
using testing::ProgramHarness;
using testing::QuitAsksAfterRun;
using testing::StartNewCircuit;
using testing::TypeField;
using testing::TypeFields;
using testing::WithCircuitAtFirstMenu;

// std::get throws std::bad_variant_access when the read gave anything but a Circuit, so an
// unreadable fixture ends the test there instead of comparing against an empty circuit.
Circuit AllKinds() {
    auto read = ReadCircuitFile(Fixture("ALL_KINDS.CIR"));
    return std::get<Circuit>(read);
}

// Turns a record into text so that a failed EXPECT_EQ prints both byte rows and the differing byte
// can be found by eye. Comparing the whole record also catches bytes that no getter would show.
std::string Hex(const RecordBytes& bytes) {
    std::string text;
    // Two hex digits, a blank and the terminating zero: exactly 4 characters. A longer format
    // needs a larger buffer, or snprintf cuts it short.
    char buffer[4];
    for (const auto byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x ", byte);
        text += buffer;
    }
    return text;
}

// Types each component by hand and wants the record byte for byte as the fixture circuit holds it.
// A case must therefore give the same numbers as its fixtureEntry. The new component is alone in
// its circuit, so it is entry 1 there, whatever its place in the fixture.
TEST(ComponentEntry, EveryKindThroughItsFormGivesTheFixtureRecord) {
    const Circuit fixture = AllKinds();
    // The fields stand in the order in which the form visits them, since they are typed one after
    // the other. For a resistor that is reference, value, tolerance, from node, to node; for the
    // forms with a model, the device data come before the reference.
    const struct {
        int hotKey;
        bool active; // asked about a model file first
        std::vector<std::string_view> fields;
        int fixtureEntry;
        int titleRow; // the form's top frame row
        const char* title;
    } cases[] = {
        {'r', false, {"RS", "50", "5", "1", "3"}, 1, 8, "RESISTOR"},
        {'C', false, {"C1", "100n", "10", "3", "4"}, 2, 8, "CAPACITOR"},
        {'i', false, {"L1", "10u", "2", "4", "0"}, 3, 8, "INDUCTOR"},
        {'f', true, {"J310", "10m", "20", "5p", "2p", "J1", "4", "5", "0"}, 4, 8, "FET"},
        {'T',
         true,
         {"BC107", "250M", "2K2", "20u", "150", "30", "Q1", "", "5", "0", "6"},
         6,
         8,
         "TRANSISTOR"},
        {'o', true, {"LM741", "2M", "75", "100", "1M", "10", "U1", "6", "7", "8"}, 9, 7, "OPAMP"},
        {'s', false, {"G1", "5", "9", "0", "8", "0"}, 12, 8, "CURRENT SOURCE"},
        {'X', false, {"X1", "2", "9", "0", "10", "0"}, 14, 8, "TRANSFORMER"},
        {'l', false, {"T1", "50", "50", "2.25", "10", "2"}, 15, 8, " Transmission Line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixtureEntry);
        ProgramHarness h;
        bool titled = false;
        // The title is on the screen only while the form is open, so it is looked for at each read
        // and the flag stays set once it was seen. Looking at the terminal after the run would be
        // too late.
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            titled = titled || terminal.rowContains(c.titleRow, c.title);
        };
        StartNewCircuit(h);
        h.terminal.pushKey(c.hotKey);
        // These kinds put the question about a model file before the form; n refuses it. Without
        // this key the first letter of the device name would be taken as the answer.
        if (c.active) h.terminal.pushKey('n');
        for (const auto text : c.fields) TypeFields(h.terminal, {text});
        h.terminal.pushKey(keys::kF10);
        FinishEntry(h);
        // The program runs inside this call, which stands where other tests call h.run(). The keys
        // must all be queued before it, and the circuit may be looked at only after it.
        EXPECT_TRUE(QuitAsksAfterRun(h));
        const Circuit& circuit = h.program->circuit;
        const ComponentRecord& expected = fixture.entry(c.fixtureEntry);
        EXPECT_EQ(Hex(circuit.entry(1).bytes()), Hex(expected.bytes()));
        EXPECT_EQ(circuit.componentCount, 1);
        EXPECT_EQ(circuit.names[1], expected.name());
        // The node count is the highest node number used, not how many nodes the part has: RS from
        // 1 to 3 gives 3, and L1 from 4 to 0 gives 4. max is given int explicitly so that its two
        // arguments need not have the same type.
        int highest = 0;
        for (const auto node : expected.nodes()) highest = std::max<int>(highest, node);
        EXPECT_EQ(circuit.nodeCount, highest);
        EXPECT_EQ(circuit.outputNode, highest); // Enter takes the node proposed
        EXPECT_TRUE(titled) << c.title;
    }
}

TEST(ComponentEntry, EscInTheFirstMenuLeavesAnEmptyCircuitWithoutAnOutputQuestion) {
    ProgramHarness h;
    // This only queues keys; the screens appear during h.run(). That is why onRead can be set
    // afterwards and still see the tolerance question that these keys answer.
    StartNewCircuit(h, "Empty one", false);
    bool askedForOutput = false, toleranceProposedYes = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // The flag remembers the prompt from any read of the run, because its absence has to hold
        // for the whole run and not just for the last screen.
        askedForOutput = askedForOutput || terminal.rowContains(25, "Output node No?");
        toleranceProposedYes =
            toleranceProposedYes || terminal.columnOf(25, "Tolerance Entries (y)/n Y") == 1;
    };
    h.terminal.pushKey(keys::kEsc);
    EXPECT_EQ(h.run(), -1);
    const Program& program = *h.program;
    EXPECT_TRUE(toleranceProposedYes);
    EXPECT_FALSE(askedForOutput);
    EXPECT_EQ(program.circuit.description, "Empty one");
    // The question proposes Y but false was passed to StartNewCircuit, so a false setting here
    // shows that the typed answer was stored and not the proposal.
    EXPECT_FALSE(program.circuit.settings.toleranceEntries);
    EXPECT_EQ(program.circuit.componentCount, 0);
    EXPECT_EQ(program.circuit.nodeCount, 0);
}

TEST(ComponentEntry, TheComponentMenuAndTheFormWindow) {
    ProgramHarness h;
    StartNewCircuit(h);
    // Copies of the whole terminal, each taken at the first read that shows the window. The checks
    // can then wait until the run is over, and later screens do not disturb them.
    std::optional<MemoryTerminal> menu, form;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // textAt takes column, then row, as cell does; columnOf and rowContains take the row
        // first. Swapping them compiles without a word, as both are ints.
        if (!menu && terminal.textAt(38, 8, "Select")) menu = terminal;
        if (!form && terminal.textAt(36, 8, "RESISTOR")) form = terminal;
    };
    h.terminal.pushKey('r');
    EXPECT_EQ(h.run(), -1);
    ASSERT_TRUE(menu);
    const std::vector<std::string> items = {"  Resistor",   "  Capacitor", "  Inductor",
                                            "  Transistor", "  Opamp",     "  Fet",
                                            "  Line",       "  Xformer",   "  Source"};
    // The column of the first item is the measure for the others, so the test asks for a straight
    // list and not for a fixed column. The check above 0 is needed: if no item were found, equal
    // results for not found would pass the loop.
    const int itemColumn = menu->columnOf(11, items[0]);
    EXPECT_GT(itemColumn, 0);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(menu->columnOf(11 + static_cast<int>(i), items[i]), itemColumn) << items[i];
    EXPECT_TRUE(menu->textAt(36, 9, "Component"));
    EXPECT_EQ(menu->cell(itemColumn, 11).bg, colour::kBlue); // item 1 highlighted first
    EXPECT_EQ(menu->cell(itemColumn, 12).bg, colour::kRed);
    EXPECT_EQ(menu->cell(itemColumn, 12).fg, colour::kLightGrey);
    EXPECT_TRUE(menu->textAt(34, 25, "Esc To Cancel"));

    ASSERT_TRUE(form);
    // Positions are given as row, col here, the reverse of textAt. Columns count from 1.
    const struct {
        int row, col;
        const char* text;
    } texts[] = {
        {8, 36, "RESISTOR"},       {10, 28, "Circuit Reference: "}, {12, 24, "Value: "},
        {12, 44, "Tol: "},         {14, 24, "From node: "},         {14, 44, "To node: "},
        {16, 34, " F10 to Quit "}, {25, 34, "Esc To Cancel"},
    };
    for (const auto& expected : texts)
        EXPECT_EQ(form->columnOf(expected.row, expected.text), expected.col) << expected.text;
    // The tolerance field sits inside its label, a blank before the unit.
    EXPECT_EQ(form->cell(54, 12).ch, U' ');
    EXPECT_EQ(form->cell(55, 12).ch, U'%');
    // Column 30 is the last blank of the label: Value: with its blank is 7 wide and starts at 24,
    // so it ends at 30 and the field begins at 31. The colours checked are thus those of the form
    // around the field.
    EXPECT_EQ(form->cell(30, 12).bg, colour::kLightGrey);
    EXPECT_EQ(form->cell(30, 12).fg, colour::kBlack);
    // The cursor starts in the circuit reference.
    EXPECT_EQ(form->cursorRow(), 10);
    // The label Circuit Reference: with its blank is 19 wide and starts at column 28, so its field
    // begins at 28 + 19 = 47.
    EXPECT_EQ(form->cursorCol(), 47);
}

// Without colours the highlighted item and the others are both white; only the background tells
// them apart, black for item 1 on row 11 and light grey for item 2 on row 12.
TEST(ComponentEntry, TheComponentMenuOnAMonochromeDisplay) {
    ProgramHarness h(false);
    StartNewCircuit(h);
    std::optional<MemoryTerminal> menu;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (!menu && terminal.textAt(38, 8, "Select")) menu = terminal;
    };
    h.terminal.pushKey(keys::kEsc);
    EXPECT_EQ(h.run(), -1);
    ASSERT_TRUE(menu);
    const int col = menu->columnOf(11, "  Resistor");
    ASSERT_GT(col, 0);
    EXPECT_EQ(menu->cell(col, 11).fg, colour::kWhite);
    EXPECT_EQ(menu->cell(col, 11).bg, colour::kBlack);
    EXPECT_EQ(menu->cell(col, 12).fg, colour::kWhite);
    EXPECT_EQ(menu->cell(col, 12).bg, colour::kLightGrey);
}

// Follows slot 1 through a refused F10, Esc and a second choice of component. Esc must leave the
// component uncounted and offer the same slot again, not move on to slot 2.
TEST(ComponentEntry, F10WithoutANameShowsTheFormAgainAndEscGivesTheSlotBack) {
    ProgramHarness h;
    StartNewCircuit(h);
    int menusShown = 0;
    bool menuWasOpen = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        const bool open = terminal.textAt(38, 8, "Select");
        // Counts only the change from closed to open, so a menu that stays up for several reads
        // counts once. This works because a form with reads of its own comes between two menus.
        if (open && !menuWasOpen) ++menusShown;
        menuWasOpen = open;
    };
    h.terminal.pushKey('r');
    // Skips the circuit reference, so that the texts below go to value, tolerance, from node and
    // to node while the name stays empty.
    h.terminal.pushKey(keys::kTab);
    TypeFields(h.terminal, {"4K7", "", "1", "2"});
    h.terminal.pushKey(keys::kF10); // no name: the same form again
    h.terminal.pushKey(keys::kEsc); // gives slot 1 back
    h.terminal.pushKey('c');        // the menu again, for slot 1
    TypeFields(h.terminal, {"C1"});
    h.terminal.pushKey(keys::kF10);
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    const Circuit& circuit = h.program->circuit;
    // Once at the start, once after Esc, and once more for the next component after C1 was
    // accepted.
    EXPECT_EQ(menusShown, 3);
    EXPECT_EQ(circuit.componentCount, 1);
    ASSERT_EQ(circuit.entry(1).kind(), ComponentKind::Capacitor);
    // The numbers stored by the refused F10 stay with the slot and show again.
    EXPECT_EQ(circuit.entry(1).value(), 4700);
    EXPECT_EQ(circuit.entry(1).fromNode(), 1);
    EXPECT_EQ(circuit.entry(1).toNode(), 2);
    // The menu was open for slot 2 when entry ended, but a menu left without a choice must not
    // leave a kind behind in the slot.
    EXPECT_EQ(circuit.entry(2).kind(), ComponentKind::EmptySlot);
    EXPECT_EQ(circuit.nodeCount, 2);
}

// Differs from the test above in the kind of the second form. Numbers of a resistor still mean the
// same in a capacitor, but those of a transistor do not, so here nothing of the first form may
// remain.
TEST(ComponentEntry, ASlotGivenBackByAnotherFormStartsBlank) {
    // Found by the soak: a transistor form refused and left with Esc left its
    // numbers in the slot, and a capacitor entered there read two of them as
    // nodes (28794 and 2621); the circuit saved so could not be loaded.
    const testing::TempDir dir;
    ProgramHarness h;
    StartNewCircuit(h);
    h.terminal.pushKeys({'t', 'n'});
    TypeFields(h.terminal, {"BC107", "250M", "2K2", "20u", "150", "30", "", "1", "1", "0", "2"});
    h.terminal.pushKey(keys::kF10); // no name: the same form again
    h.terminal.pushKey(keys::kEsc); // gives slot 1 back
    h.terminal.pushKey('c');
    TypeFields(h.terminal, {"C1", "1n"});
    h.terminal.pushKey(keys::kF10); // the node fields untouched
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    const Circuit& circuit = h.program->circuit;
    ASSERT_EQ(circuit.entry(1).kind(), ComponentKind::Capacitor);
    // The expected record starts blank and takes only kind, name and value. The value is copied
    // from the entry itself, so the comparison is about the remaining bytes: one left from the
    // transistor would differ from the blank record.
    EXPECT_EQ(Hex(circuit.entry(1).bytes()), [&] {
        ComponentRecord expected = ComponentRecord::blank();
        expected.setKind(ComponentKind::Capacitor);
        expected.setName("C1");
        expected.setValue(circuit.entry(1).value());
        return Hex(expected.bytes());
    }());
    EXPECT_EQ(circuit.nodeCount, 0);
    // WriteCircuitFile answers with an error text, empty on success. Reading the file back is the
    // real question, since a node number out of range would be written without trouble and refused
    // only on loading.
    ASSERT_EQ(WriteCircuitFile(dir / "C.CIR", circuit), "");
    EXPECT_TRUE(std::holds_alternative<Circuit>(ReadCircuitFile(dir / "C.CIR")));
}

TEST(ComponentEntry, ANodeAbove100IsRefusedWithTheRangeMessage) {
    ProgramHarness h;
    StartNewCircuit(h);
    std::string refusal;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // The message is centred on row 24. It is 65 characters long, so it starts at 40 - 65 / 2
        // = 8, and the words after From node and its blank begin at column 18. Another field name
        // in the message would move them.
        if (refusal.empty() && terminal.textAt(18, 24, "must be in the range"))
            refusal = terminal.rowText(24);
    };
    h.terminal.pushKey('r');
    TypeFields(h.terminal, {"R1", "1K", "", "101"});
    h.terminal.pushKey(' ');    // the key that ends the refusal
    TypeField(h.terminal, "7"); // corrected
    // F10 ends this field in place of the usual key, so the form is left from the to node without
    // going on to another field.
    TypeField(h.terminal, "3", keys::kF10);
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    // The field is named in the toolkit's range refusal.
    EXPECT_NE(refusal.find("From node must be in the range 0 to 100 - press any key & correct"),
              std::string::npos);
    // 7 and not 1017: the correction replaces the refused text and is not added to it.
    EXPECT_EQ(h.program->circuit.entry(1).fromNode(), 7);
    EXPECT_EQ(h.program->circuit.nodeCount, 7); // a new component with nodes 7 and 3
}

// Types characters that an engineering value never has in between ones that it may have. The field
// must drop them one by one as they come, so that 2X2*?u leaves 2, 2 and u, which is 22e-6.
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

namespace nodlux {
namespace {

using testing::ReadBytes;
using testing::Resistors;
using testing::TempDir;
using testing::WithCircuitAtFirstMenu;
using testing::WriteBytes;

// The text of a form field's cells.
std::string FieldText(const MemoryTerminal& terminal, int col, int row, int width) {
    // Reads width cells from col on, blanks included, so an expected text must carry its padding.
    // Each cell is cut down to a char, which is right for ASCII only; frame characters need
    // regionText.
    std::string text;
    for (int c = col; c < col + width; ++c) text += static_cast<char>(terminal.cell(c, row).ch);
    return text;
}

// No F10 is queued, so the entry is looked at while its form is still open: the slot already holds
// the gain that the form shows. 0 dB is the ratio 10^(0/20) = 1.
TEST(OpampEntry, TheHotKeyInEitherCaseGivesAnOpampOfZeroDecibels) {
    for (const int key : {'O', 'o'}) {
        ProgramHarness h;
        StartNewCircuit(h);
        std::optional<MemoryTerminal> form;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            if (!form && terminal.textAt(38, 7, "OPAMP")) form = terminal;
        };
        h.terminal.pushKeys({key, 'n'});
        EXPECT_EQ(h.run(), -1);
        ASSERT_TRUE(form) << key;
        EXPECT_EQ(FieldText(*form, 44, 13, 6), "     0"); // numbers right-aligned
        EXPECT_EQ(h.program->circuit.entry(1).openLoopGain(), 1.0);
    }
}

// Checks the conversion in both directions. 100 dB is stored as 10^(100/20) = 1e5, and the change
// form has to turn that back into 100 for the same field.
TEST(OpampEntry, ADecibelGainIsStoredAsARatioAndShownAgainInDecibels) {
    ProgramHarness h;
    StartNewCircuit(h);
    std::optional<MemoryTerminal> changeForm;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // The entry form has the same title in the same place, so the heading on row 1 is needed
        // to tell the change form from it.
        if (!changeForm && terminal.textAt(25, 1, "Change Modification") &&
            terminal.textAt(38, 7, "OPAMP"))
            changeForm = terminal;
    };
    h.terminal.pushKeys({'o', 'n'});
    TypeFields(h.terminal, {"LM741", "2M", "75", "100", "1M", "", "U1", "2", "0", "3"});
    h.terminal.pushKey(keys::kF10);
    FinishEntry(h);
    // After the entry: modify, change, Enter on the first component of the list, and n to the
    // question about a model file.
    h.terminal.pushKeys({'m', 'c', keys::kEnter, 'n'});
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.program->circuit.entry(1).openLoopGain(), 1e5);
    ASSERT_TRUE(changeForm);
    EXPECT_EQ(FieldText(*changeForm, 44, 13, 6), "   100");
    EXPECT_EQ(FieldText(*changeForm, 44, 14, 6), "1M    "); // GBW in hertz again
}

// The upper limit comes from the largest number a 6-byte real can hold, about 1.7e38. 764 dB is
// 10^38.2, about 1.58e38, and still fits; 765 dB is 10^38.25, about 1.78e38, and does not. The
// refusal comes on leaving the field, so no F10 is needed.
TEST(OpampEntry, AGainBeyondTheReal6RangeIsRefusedByItsField) {
    ProgramHarness h;
    StartNewCircuit(h);
    std::string refusal;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        if (refusal.empty() && terminal.textAt(20, 24, "must be in the range"))
            refusal = terminal.rowText(24);
    };
    h.terminal.pushKeys({'o', 'n'});
    TypeFields(h.terminal, {"", "", "", "765"});
    EXPECT_EQ(h.run(), -1);
    EXPECT_NE(
        refusal.find("Open Loop Gain must be in the range 0 to 764 - press any key & correct"),
        std::string::npos);
}

// A ratio of 0 has no logarithm and so no decibels. The form must show that as an empty field, not
// as 0, which would mean a ratio of 1, and must not let F10 pass until a gain is given.
TEST(OpampEntry, AStoredGainWithoutDecibelsShowsAnEmptyFieldThatMustBeFilled) {
    Circuit circuit = Resistors({{1, 2}});
    ComponentRecord& opamp = circuit.entry(2);
    opamp.setKind(ComponentKind::Opamp);
    opamp.setRin(1e6);
    opamp.setRout(75);
    opamp.setOmegaGbw(6e6);
    opamp.setOpenLoopGain(0); // as a circuit file may hold it
    circuit.setName(2, "U1");
    // The opamp was written straight into slot 2, behind the one resistor, so the count has to be
    // raised by hand for the list of components to offer it.
    circuit.componentCount = 2;
    ProgramHarness h;
    h.passTitle();
    std::optional<MemoryTerminal> form;
    std::string refusal;
    WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
        const bool open = terminal.textAt(38, 7, "OPAMP");
        if (open && !form) form = terminal;
        // Shown again with the cursor on the gain and the reason on row 24.
        if (open && refusal.empty() && terminal.cursorRow() == 13) refusal = terminal.rowText(24);
    });
    h.terminal.pushKeys({'m', 'c', keys::kDown, keys::kEnter, 'n'});
    h.terminal.pushKey(keys::kF10); // the gain is still unknown: the form again
    TypeField(h.terminal, "60", keys::kF10);
    EXPECT_EQ(h.run(), -1);
    ASSERT_TRUE(form);
    EXPECT_EQ(FieldText(*form, 44, 13, 6), "      ");
    EXPECT_NE(refusal.find("Open Loop Gain is empty"), std::string::npos) << refusal;
    // 60 dB is 10^(60/20) = 1000; the small tolerance allows for rounding in the conversion.
    EXPECT_NEAR(h.program->circuit.entry(2).openLoopGain(), 1000, 1e-6);
}

// A check that fails after F10 names the field and the reason on row 24 and
// puts the cursor on that field, its text as typed; the correction is stored.
TEST(ComponentEntry, ARefusedFormNamesTheFieldAndReturnsToIt) {
    // The cursor columns follow from how a field is filled. 4k7m is 4 characters from column 31,
    // so the cursor stands behind it at 35, and behind -1n at 34. Ic is a right-aligned number, 6
    // wide from column 32, so its single 0 and the cursor are both at 37.
    const struct {
        int hotKey;
        bool active;
        std::vector<std::string_view> fields; // up to F10
        const char* refusal;
        int col, row;         // the field sent back to
        int cursorCol;        // where its cursor then is
        const char* shown;    // what the field then shows
        std::string_view fix; // typed there before F10 again
        double (ComponentRecord::*stored)() const;
        double expected;
    } cases[] = {
        // 4k7ohm as the value field takes it: o and h are not engineering characters.
        {'r',
         false,
         {"R1", "4k7ohm"},
         "Resistance: 4k7m is not a value",
         31,
         12,
         35,
         "4k7m  ",
         "4K7",
         &ComponentRecord::value,
         4700},
        {'r',
         false,
         {"", "1K"},
         "Circuit Reference is empty",
         47,
         10,
         47,
         "     ",
         "R1",
         &ComponentRecord::value,
         1000},
        {'c',
         false,
         {"C1", "-1n"},
         "Capacitance must be above 0",
         31,
         12,
         34,
         "-1n   ",
         "1n",
         &ComponentRecord::value,
         ParseEngValue("1n")},
        // An empty fT is refused here, not only when the circuit is analysed.
        {'t',
         true,
         {"BC107", "", "2K2", "20u", "150", "", "Q1", "1", "1", "0", "2"},
         "fT is empty",
         32,
         11,
         32,
         "       ",
         "250M",
         &ComponentRecord::omegaT,
         2 * std::numbers::pi * 250e6},
        {'t',
         true,
         {"BC107", "250M", "2K2", "20u", "150", "", "Q1", "0", "1", "0", "2"},
         "Ic must not be 0",
         32,
         17,
         37,
         "     0",
         "1",
         &ComponentRecord::ic,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        ProgramHarness h;
        StartNewCircuit(h);
        std::optional<MemoryTerminal> refused;
        h.terminal.onRead = [&](const MemoryTerminal& terminal) {
            // Only the first screen with the message is kept, which is the one before the
            // correction is typed.
            if (!refused && terminal.rowContains(24, c.refusal)) refused = terminal;
        };
        h.terminal.pushKey(c.hotKey);
        if (c.active) h.terminal.pushKey('n');
        for (const auto text : c.fields) TypeFields(h.terminal, {text});
        h.terminal.pushKey(keys::kF10);
        // The cursor is already on the refused field, so the correction is typed without moving
        // there. It replaces the old text, as the stored number shows: 4700 from 4K7 alone.
        TypeField(h.terminal, c.fix, keys::kF10);
        FinishEntry(h);
        EXPECT_EQ(h.run(), -1);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->cursorRow(), c.row);
        EXPECT_EQ(refused->cursorCol(), c.cursorCol);
        EXPECT_EQ(FieldText(*refused, c.col, c.row, static_cast<int>(std::strlen(c.shown))),
                  c.shown);
        // The message is centred by its length with whole-number division: fT is empty has 11
        // characters, so it starts at 40 - 5 = 35.
        EXPECT_EQ(refused->columnOf(24, c.refusal),
                  40 - static_cast<int>(std::strlen(c.refusal)) / 2);
        const Circuit& circuit = h.program->circuit;
        EXPECT_EQ(circuit.componentCount, 1);
        // stored points to the getter that belongs to the case, so one line checks value, omegaT
        // or ic. The tolerance is relative because the expected numbers run from 1e-9 to about
        // 1.6e9, and no fixed one would suit both ends.
        EXPECT_NEAR((circuit.entry(1).*c.stored)(), c.expected, c.expected * 1e-11);
        EXPECT_FALSE(h.terminal.rowContains(24, c.refusal)); // gone once a key was read
    }
}

// The forms show values in a short engineering form with the prefix in
// sight (250M, 20u, 5p), and a blank between every label and its field.
TEST(ComponentEntry, ChangeFormsShowShortValuesABlankAfterEachLabel) {
    // The region runs from x1, y1 to x2, y2 with both ends included: 24 to 56 is 33 columns and 8
    // to 21 is 14 rows, the size of each drawing. Changing a label or a field width means
    // redrawing the whole form here.
    const struct {
        int entry; // of ALL_KINDS.CIR
        int x1, y1, x2, y2;
        const char* form;
    } cases[] = {
        {6, 24, 8, 56, 21,
         "┌──────────TRANSISTOR───────────┐\n"
         "│                               │\n"
         "│   Device: BC107               │\n"
         "│   FT: 250M    Hz              │\n"
         "│   hie: 2.2k                   │\n"
         "│   hoe: 20u                    │\n"
         "│   hfe     150 Tol:    30 %    │\n"
         "│                               │\n"
         "│   Circuit Reference: Q1       │\n"
         "│   Ic:      1 mA               │\n"
         "│                               │\n"
         "│    B:   5   E:   0   C:   6   │\n"
         "│                               │\n"
         "└───────── F10 to Quit ─────────┘\n"},
        {4, 24, 8, 56, 21,
         "┌──────────────FET──────────────┐\n"
         "│                               │\n"
         "│       Device: J310            │\n"
         "│                               │\n"
         "│         gm: 10m               │\n"
         "│         Tol:    20 %          │\n"
         "│         Cgs: 5p               │\n"
         "│         Cgd: 2p               │\n"
         "│                               │\n"
         "│   Circuit Reference: J1       │\n"
         "│                               │\n"
         "│    G:   4   D:   5   S:   0   │\n"
         "│                               │\n"
         "└───────── F10 to Quit ─────────┘\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ProgramHarness h;
        h.passTitle();
        std::string form;
        WithCircuitAtFirstMenu(h, AllKinds(), [&](const MemoryTerminal& terminal) {
            // The bottom frame line with its F10 text is the sign that the form is on the screen.
            // Only the first such read counts, before any key has changed the form.
            if (form.empty() && terminal.textAt(35, c.y2, "F10 to Quit"))
                form = terminal.regionText(c.x1, c.y1, c.x2, c.y2);
        });
        // Home makes the first component the starting point of the list, so entry n is n - 1 steps
        // down: entry 6 takes five.
        h.terminal.pushKeys({'m', 'c', keys::kHome});
        for (int i = 1; i < c.entry; ++i) h.terminal.pushKey(keys::kDown);
        h.terminal.pushKeys({keys::kEnter, 'n'});
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(form, c.form);
    }
}

// A directory holding the fixture model files, named as CurrentPathText.
struct ModelDirectory {
    // Owns the directory, so a ModelDirectory has to live until the run is over. The tests declare
    // it before the harness, which also means that it is destroyed after it.
    TempDir dir;
    ModelDirectory() {
        for (const char* name : {"BC107.TRN", "LM741.AMP", "J310.FET"})
            WriteBytes(dir / name, ReadBytes(Fixture(name)));
    }
    // The slash at the end belongs to the form of path that the program's currentPathText takes
    // here.
    std::string pathText() const { return dir.path().string() + "/"; }
};

// Loading a model fills the device fields, so the cursor should start behind them, at the circuit
// reference. Shift-Tab then has to reach the loaded fields all the same, and Tab leads back before
// the typing begins.
TEST(ModelFiles, ALoadedTransistorStartsAtItsCircuitReference) {
    ModelDirectory models;
    ProgramHarness h;
    StartNewCircuit(h);
    std::optional<MemoryTerminal> first, afterShiftTab, secondQuestion, picker;
    int questions = 0;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        Program& program = *h.program;
        // The path is set from within the run while the New Circuit heading is up. That is before
        // the picker opens, so it lists the test's own directory.
        if (terminal.textAt(29, 1, "New Circuit"))
            program.screen.currentPathText = models.pathText();
        if (!picker && terminal.textAt(26, 1, "Load a Model File")) picker = terminal;
        if (terminal.textAt(1, 25, "Do You Wish To a Load Model File") &&
            terminal.cursorRow() == 25)
            if (++questions == 2) secondQuestion = terminal;
        if (terminal.textAt(35, 8, "TRANSISTOR")) {
            // The first read of the form shows where the cursor starts, and the second comes after
            // Shift-Tab. The order of the queued keys decides which screen lands in which copy, so
            // a key added before kShiftTab would shift them.
            if (!first)
                first = terminal;
            else if (!afterShiftTab)
                afterShiftTab = terminal;
        }
    };
    h.terminal.pushKeys({'t', 'y', 'b', keys::kEnter, keys::kShiftTab, keys::kTab});
    TypeFields(h.terminal, {"Q1", "", "5", "0", "6"});
    h.terminal.pushKey(keys::kF10);
    h.terminal.pushKey('t'); // a second transistor: the question proposes Y
    EXPECT_EQ(h.run(), -1);
    ASSERT_TRUE(picker && first && afterShiftTab && secondQuestion);
    EXPECT_EQ(first->cursorRow(), 16);
    EXPECT_EQ(first->cursorCol(), 47);
    EXPECT_EQ(FieldText(*first, 36, 10, 8), "BC107   ");
    EXPECT_EQ(FieldText(*first, 32, 11, 7), "250M   ");
    EXPECT_EQ(afterShiftTab->cursorRow(), 14); // the tolerance loaded with the model
    EXPECT_TRUE(secondQuestion->textAt(1, 25, "Do You Wish To a Load Model File Y"));
    const Circuit& circuit = h.program->circuit;
    const Circuit fixture = AllKinds();
    // The same bytes as for the transistor typed by hand: a loaded model must not leave a trace of
    // where its numbers came from.
    EXPECT_EQ(Hex(circuit.entry(1).bytes()), Hex(fixture.entry(6).bytes()));
}

// A model file line with a unit after a number without a point ("150 uS")
// reads as 0: the form names the field and the file's text for it.
TEST(ModelFiles, ALineThatIsNoNumberIsNamedWhenTheFormIsRefused) {
    TempDir dir;
    // The third line is the hoe. The lines around it are good numbers, so that the refusal can
    // only be about this one.
    WriteBytes(dir / "BC150.TRN", "BC150\r\n2K2\r\n150 uS\r\n150\r\n30\r\n250M\r\n");
    ProgramHarness h;
    StartNewCircuit(h);
    std::optional<MemoryTerminal> refused;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        // Points the program at the temporary directory before the picker is opened; BC150.TRN is
        // the only file there for b to find.
        if (terminal.textAt(29, 1, "New Circuit"))
            h.program->screen.currentPathText = dir.path().string() + "/";
        // The centred message is 26 characters long and so starts at 40 - 13 = 27. The test for
        // hoe: alone takes the screen even if the reason reads otherwise, and the full text is
        // then checked with a readable failure.
        if (!refused && terminal.textAt(27, 24, "hoe:")) refused = terminal;
    };
    h.terminal.pushKeys({'t', 'y', 'b', keys::kEnter});
    TypeFields(h.terminal, {"Q1", "1", "1", "0", "2"});
    h.terminal.pushKey(keys::kF10);
    // The form sends the cursor back to hoe, so the correction goes there directly. 150u is
    // 150e-6, the number the file's line was meant to give.
    TypeField(h.terminal, "150u", keys::kF10);
    FinishEntry(h);
    EXPECT_EQ(h.run(), -1);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->textAt(27, 24, "hoe: 150 uS is not a value")) << refused->rowText(24);
    EXPECT_EQ(refused->cursorRow(), 13);
    EXPECT_EQ(refused->cursorCol(), 33);
    EXPECT_EQ(FieldText(*refused, 33, 13, 6), "      "); // hoe stands as 0: no text
    EXPECT_NEAR(h.program->circuit.entry(1).hoe(), 150e-6, 1e-15);
    EXPECT_EQ(h.program->circuit.entry(1).device(), "BC150");
}

// The file is there when the picker lists it and gone when it is chosen. The program must give the
// reason on the status line and still open an empty form, with the cursor on the device as if no
// model had been asked for.
TEST(ModelFiles, AFileThatCannotBeReadIsRefusedAndTheFormStartsAtTheTop) {
    ModelDirectory models;
    ProgramHarness h;
    StartNewCircuit(h);
    std::string refusal;
    std::optional<MemoryTerminal> form;
    bool removed = false;
    h.terminal.onRead = [&](const MemoryTerminal& terminal) {
        Program& program = *h.program;
        if (terminal.textAt(29, 1, "New Circuit"))
            program.screen.currentPathText = models.pathText();
        // The picker's heading shows that the listing has been made. Removing the file any earlier
        // would take it out of the list, and j would have nothing to choose.
        if (!removed && terminal.textAt(26, 1, "Load a Model File")) {
            // Gone between the listing and the choice.
            std::filesystem::remove(models.dir / "J310.FET");
            removed = true;
        }
        if (refusal.empty() && terminal.textAt(29, 25, "J310.FET")) refusal = terminal.rowText(25);
        if (!form && terminal.textAt(39, 8, "FET")) form = terminal;
    };
    h.terminal.pushKeys({'f', 'y', 'j', keys::kEnter});
    h.terminal.pushPause(3000); // the refusal's time on the status line
    EXPECT_EQ(h.run(), -1);
    EXPECT_NE(refusal.find("no such file"), std::string::npos) << refusal;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cursorRow(), 10); // the device field
    // Nothing of the failed load may reach the record, not even the device name that the file name
    // suggests.
    EXPECT_EQ(h.program->circuit.entry(1).device(), "");
}

TEST(ModelFiles, EscInChangeAfterAModelLoadPutsEveryFieldBack) {
    ModelDirectory models;
    Circuit fixture = AllKinds();
    // U1 no longer as LM741.AMP has it.
    fixture.entry(9).setDevice("TL071");
    // The changed fields are what makes the test tell something: if U1 still matched the model
    // file, loading it would alter nothing and a missing restore would go unseen.
    fixture.entry(9).setRin(1e12);
    fixture.entry(9).setTolerance(0);
    ProgramHarness h;
    h.passTitle();
    bool loaded = false;
    WithCircuitAtFirstMenu(h, fixture, [&](const MemoryTerminal& terminal) {
        if (terminal.textAt(25, 1, "Change Modification"))
            h.program->screen.currentPathText = models.pathText();
        // Remembers that the form did show the loaded device. Without it the test would also pass
        // if the load had never happened.
        loaded = loaded || terminal.textAt(32, 9, "Device: LM741");
    });
    // U1 (entry 9): LM741.AMP loaded, then Esc.
    h.terminal.pushKeys({'m', 'c', keys::kHome});
    for (int i = 1; i < 9; ++i) h.terminal.pushKey(keys::kDown);
    h.terminal.pushKeys({keys::kEnter, 'y', 'l', keys::kEnter});
    h.terminal.pushKey(keys::kEsc);
    EXPECT_EQ(h.run(), -1);
    EXPECT_TRUE(loaded); // the form showed the file's values
    EXPECT_EQ(h.program->circuit.entry(9), fixture.entry(9));
}

// The refused F10 is the point here: by then the typed values may already be in the record, so Esc
// has to go back to the state before the form was opened and not just drop the text of the fields.
TEST(ChangeComponent, EscAfterAFailedCheckPutsEveryFieldBack) {
    const Circuit fixture = AllKinds();
    // Each case alters several good fields and makes one required field fail the check. A restore
    // that covered only the refused field would leave the others changed.
    const struct {
        int entry;
        std::vector<int> prelude; // after the pick
        std::vector<std::string_view> fields;
    } cases[] = {
        {1, {}, {"RX", ""}},                                    // no value: checked again
        {6, {'n'}, {"BC108", "1M", "", "1u", "99", "1", "QX"}}, // no hie
        {9, {'n'}, {"TL071", "1K", "", "20", "3M", "", "UX"}},  // no Rout
        {12, {}, {"GX", "0"}},                                  // no current
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.entry);
        ProgramHarness h;
        h.passTitle();
        WithCircuitAtFirstMenu(h, fixture);
        h.terminal.pushKeys({'m', 'c'});
        // The list starts at its first component, so entry k takes k - 1 steps down and entry 1
        // takes none.
        for (int i = 1; i < k.entry; ++i) h.terminal.pushKey(keys::kDown);
        h.terminal.pushKey(keys::kEnter);
        for (const int key : k.prelude) h.terminal.pushKey(key);
        for (const auto text : k.fields) TypeField(h.terminal, text);
        h.terminal.pushKeys({keys::kF10, keys::kEsc});
        EXPECT_EQ(h.run(), -1);
        const Circuit& circuit = h.program->circuit;
        EXPECT_EQ(Hex(circuit.entry(k.entry).bytes()), Hex(fixture.entry(k.entry).bytes()));
        // The circuit keeps its names in a table beside the records, so the name has to be put
        // back in both places.
        EXPECT_EQ(circuit.names[static_cast<std::size_t>(k.entry)], fixture.entry(k.entry).name());
    }
}

// Starts one short of the limit, so that the last free slot is still given out and the next
// request is refused.
TEST(ComponentEntry, NoRoomAfterTheFiveHundredthComponent) {
    Circuit circuit;
    // Fills the slots directly, as typing 499 forms would take far too long. The counts below must
    // then be set by hand, since no form has kept them up to date.
    for (int i = 1; i <= 499; ++i) {
        circuit.entry(i).setKind(ComponentKind::Resistor);
        circuit.entry(i).setValue(1000);
        circuit.entry(i).setFromNode(1);
        circuit.setName(i, "R");
    }
    circuit.componentCount = 499;
    circuit.nodeCount = 1;
    circuit.outputNode = 1;
    ProgramHarness h;
    h.passTitle();
    int menus = 0;
    std::string notice;
    bool menuWasOpen = false;
    WithCircuitAtFirstMenu(h, circuit, [&](const MemoryTerminal& terminal) {
        const bool open = terminal.textAt(38, 8, "Select");
        // Counts openings and not reads, as the menu may stay up for more than one key.
        if (open && !menuWasOpen) ++menus;
        menuWasOpen = open;
        if (notice.empty() && terminal.textAt(36, 25, "No Room")) notice = terminal.rowText(25);
    });
    // Modify, add, and r for the resistor that takes slot 500.
    h.terminal.pushKeys({'m', 'a', 'r'});
    TypeFields(h.terminal, {"R500", "1K", "", "1", "0"});
    h.terminal.pushKey(keys::kF10);
    h.terminal.pushPause(1000);      // the message's second
    h.terminal.pushKeys({'m', 'a'}); // all 500 in use
    h.terminal.pushPause(1000);
    EXPECT_EQ(h.run(), -1);
    // Only the first add opens the menu. It must not come back after R500, when the circuit is
    // full, nor at the second add.
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(notice.find("No Room "), 35u); // (78 - 8) div 2 + 1, 0-based
    EXPECT_EQ(h.program->circuit.componentCount, 500);
    EXPECT_EQ(h.program->circuit.names[500], "R500");
}

TEST(ModifyNameAndOutput, EditTheDescriptionAndProposeTheHighestNode) {
    ProgramHarness h;
    h.passTitle();
    std::string question;
    // The second resistor reaches node 5, the highest in the circuit, so 5 is the output node to
    // be proposed.
    WithCircuitAtFirstMenu(h, Resistors({{1, 2}, {2, 5}}), [&](const MemoryTerminal& terminal) {
        if (question.empty() && terminal.textAt(1, 25, "Output node No?"))
            question = terminal.rowText(25);
    });
    // Backspace takes the last letter off the description that the field already shows, and ed is
    // added to the rest. The result, Resistored, proves that the old text is edited and not
    // replaced.
    h.terminal.pushKeys({'m', 'n', keys::kBackspace});
    h.terminal.pushText("ed");
    h.terminal.pushKey(keys::kEnter);
    // Backspace removes the proposed 5 before 3 is typed, otherwise the answer would be 53.
    h.terminal.pushKeys({'m', 'o', keys::kBackspace, '3', keys::kEnter});
    EXPECT_TRUE(QuitAsksAfterRun(h));
    EXPECT_EQ(h.program->circuit.description, "Resistored");
    // The prompt with its blank is 16 characters long, so 17 take in just the one digit proposed
    // and leave out whatever follows on the row.
    EXPECT_EQ(question.substr(0, 17), "Output node No? 5");
    EXPECT_EQ(h.program->circuit.outputNode, 3);
}

} // namespace
} // namespace nodlux
