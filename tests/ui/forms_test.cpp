#include "ui/forms.h"

#include "ui/keys.h"
#include "ui/memory_terminal.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using namespace keys;

constexpr char kEngCharacters[] = "0123456789-.EeGgKkMmNnPpUu";

// A small form in a grey window, laid out as
//     1 name
//     2 value   3 tolerance
//     4 node    5 current
// with Tab running 1 -> 2 -> 3 -> 4 -> 5 -> 1.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        toolkit.OpenWindow(20, 8, 60, 17, colour::kBlack, colour::kLightGrey, FrameStyle::Single);
        toolkit.PutTextCentred(24, colour::kWhite, colour::kRed, "Row Of Its Own");
        forms.Create_Tables(2);
        forms.Activate_Table(2);
        forms.SetEscapeLeaves();
        forms.Create_Fields(5);
        place();
        forms.BindText(1, &name, "!!!!!");
        forms.BindText(2, &value, "******");
        forms.SetAllowedCharacters(2, kEngCharacters);
        forms.BindReal(3, &tolerance, "#####", 0, 100);
        forms.BindInteger(4, &node, "###", 0, 100);
        forms.BindReal(5, &current, "#######", 0, 1E38);
    }
    void place() {
        forms.Add_Field(1, 4, 2, 5, 2, 47, 10);
        forms.Add_Field(2, 1, 4, 1, 3, 31, 12);
        forms.Add_Field(3, 1, 5, 2, 4, 49, 12);
        forms.Add_Field(4, 2, 1, 3, 5, 35, 14);
        forms.Add_Field(5, 3, 1, 4, 1, 49, 14);
    }
    void Run(std::vector<int> script, int start = 1) {
        for (const int k : script) terminal.pushKey(k);
        forms.ShowAllFields();
        forms.RunForm(start);
    }
    std::u32string cells(int col, int row, int count) const {
        std::u32string text;
        for (int i = 0; i < count; ++i) text += terminal.cell(col + i, row).ch;
        return text;
    }
    // Records the message row whenever the form waits for a key.
    void watchRow(int row) {
        toolkit.SetIdleHook([this, row] {
            seen.push_back(terminal.rowText(row));
            cursors.push_back({terminal.cursorCol(), terminal.cursorRow()});
        });
    }

    MemoryTerminal terminal;
    Toolkit toolkit{terminal};
    FormTables forms{toolkit};
    std::string name = "R1";
    std::string value = "4.70k";
    double tolerance = 5;
    std::int16_t node = 3;
    double current = 2;
    std::vector<std::string> seen;
    std::vector<std::pair<int, int>> cursors;
};

TEST_F(FormTest, NavigationKeysFollowTheNeighbours) {
    // The field that a typed "9" lands in after the keys.
    const struct {
        std::vector<int> keys;
        int field;
    } cases[] = {
        {{}, 1},
        {{kEnter}, 2},
        {{kTab}, 2},
        {{kTab, kEnter}, 3},
        {{kEnter, kEnter, kEnter, kEnter}, 5},
        {{kTab, kTab, kTab, kTab, kTab}, 1},
        {{kShiftTab}, 5},
        {{kTab, kTab, kShiftTab}, 2},
        {{kUp}, 4},
        {{kDown}, 2},
        {{kDown, kDown}, 4},
        {{kTab, kTab, kUp}, 1},
        {{kTab, kTab, kDown}, 5},
        {{kDown, kDown, kUp}, 2},
    };
    for (const auto& c : cases) {
        name = "R1", value = "4.70k", tolerance = 5, node = 3, current = 2;
        std::vector<int> script = c.keys;
        script.push_back('9');
        script.push_back(kF10);
        Run(script);
        const bool changed[] = {name != "R1", value != "4.70k", tolerance != 5, node != 3,
                                current != 2};
        for (int f = 1; f <= 5; ++f)
            EXPECT_EQ(changed[f - 1], f == c.field) << "field " << f << " case to " << c.field;
        EXPECT_EQ(forms.LastFormKey(), kF10);
    }
    EXPECT_EQ(toolkit.openWindowCount(), 1);
}

TEST_F(FormTest, EditingKeysAndPictures) {
    const struct {
        int field;
        std::string start;
        std::vector<int> keys;
        std::string stored;
    } cases[] = {
        // The name field: "!!!!!", so letters are upper-cased and 5 fit. The
        // first character typed in a field just entered replaces its text.
        {1, "R1", {'x'}, "X"},
        {1, "R1", {kEnd, 'x'}, "R1X"},
        {1, "R1", {kHome, 'x'}, "XR1"},
        {1, "R1", {kBackspace}, "R"},
        {1, "R1", {kHome, kDelete}, "1"},
        {1, "R1", {kLeft, 'a'}, "RA1"},
        {1, "R1", {kLeft, kLeft, kLeft, 'b'}, "BR1"},
        {1, "R1", {kRight, 'c'}, "R1C"},
        {1, "R1", {kHome, kEnd, 'z'}, "R1Z"},
        {1, "R1", {'a', 'b', 'c', 'd'}, "ABCD"},
        {1, "R1", {kEnd, 'a', 'b', 'c', 'd'}, "R1ABC"},
        {1, "R1", {kBackspace, kBackspace, kBackspace, 'q', 'r'}, "QR"},
        {1, "", {kDelete, kBackspace, 'r', '2'}, "R2"},
        // The value field takes the engineering value set only.
        {2, "", {'1', 'X', '*', 'k', '?', 'M', 'x', '5', 'u'}, "1kM5u"},
        {2, "", {'2', '.', '2', 'E', '-', '3', ' '}, "2.2E-3"},
    };
    for (const auto& c : cases) {
        std::string& text = c.field == 1 ? name : value;
        text = c.start;
        std::vector<int> script = c.keys;
        script.push_back(kF10);
        Run(script, c.field);
        EXPECT_EQ(text, c.stored) << c.start;
    }
}

TEST_F(FormTest, NumberPicturesAndForbiddenCharacters) {
    forms.SetForbiddenCharacters(1, "?");
    // A real "#" takes digits, sign, point and exponent; an integer "#" digits and sign.
    Run({kBackspace, '1', '.', '5', 'x', 'e', '1', kTab, kBackspace, 'a', '4', '2', '.', kF10}, 3);
    EXPECT_DOUBLE_EQ(tolerance, 15);
    EXPECT_EQ(node, 42);
    Run({'?', '!', kF10}, 1);
    EXPECT_EQ(name, "R1!");
}

TEST_F(FormTest, RefusalsShowOnTheMessageRowAndKeepTheText) {
    const std::string range100 =
        "Error value must be in the range 0 to 100 - press any key & correct";
    const std::string invalid = "Invalid number - press any key ... and make correction!";
    const struct {
        int field;
        std::string typed;
        std::string message;
        std::vector<int> correction; // typed after the key that ends the refusal
        double stored;
    } cases[] = {
        {4, "101", range100, {kBackspace}, 10},
        {4, "-1", range100, {kHome, kDelete}, 1},
        {4, "", invalid, {'7'}, 7},
        {4, "1-2", invalid, {kBackspace, kBackspace}, 1},
        {3, "-5", range100, {kHome, kDelete}, 5},
        {3, "100.1", range100, {kBackspace, kBackspace}, 100},
        {3, "1E999", invalid, {kBackspace, kBackspace, kBackspace, kBackspace}, 1},
        {3, "1.2.3", invalid, {kBackspace, kBackspace}, 1.2},
        {3, ".", invalid, {kBackspace, '1'}, 1},
        {5,
         "2E38",
         "Error value must be in the range 0 to 1E38 - press any key & correct",
         {kBackspace},
         2000},
        {5,
         "1E39",
         "Error value must be in the range 0 to 1E38 - press any key & correct",
         {kBackspace, kBackspace, '3', '8'},
         1E38},
    };
    for (const auto& c : cases) {
        tolerance = 5, node = 3, current = 2;
        seen.clear();
        watchRow(24);
        const int bells = terminal.bells();
        std::vector<int> script = {kEnd, kBackspace, kBackspace, kBackspace};
        for (const char ch : c.typed) script.push_back(ch);
        script.push_back(kTab); // refused: the field is not left
        script.push_back(' ');  // the key that ends the refusal
        for (const int k : c.correction) script.push_back(k);
        script.push_back(kF10);
        Run(script, c.field);

        const double stored = c.field == 3 ? tolerance : c.field == 4 ? node : current;
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.typed;
        int shownAt = 0;
        for (const std::string& row : seen)
            if (row.find(c.message) != std::string::npos) ++shownAt;
        EXPECT_EQ(shownAt, 1) << c.typed;
        EXPECT_EQ(terminal.bells(), bells + 1) << c.typed;
        EXPECT_EQ(terminal.columnOf(24, "Row Of Its Own"), 33) << "row 24 given back";
    }
}

// A field given a label is named in its refusals, in words that fit the row.
TEST_F(FormTest, ALabelledFieldIsNamedInItsRefusals) {
    forms.SetFieldLabel(3, "Tol");
    forms.SetFieldLabel(5, "Open Loop Gain");
    const struct {
        int field;
        std::string typed;
        std::string message;
    } cases[] = {
        {3, "101", "Tol must be in the range 0 to 100 - press any key & correct"},
        {3, "1.2.3", "Tol: 1.2.3 is not a number - press any key & correct"},
        {5, "1E39", "Open Loop Gain must be in the range 0 to 1E38 - press any key & correct"},
        {4, "101", "Error value must be in the range 0 to 100 - press any key & correct"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        tolerance = 5, node = 3, current = 2;
        seen.clear();
        watchRow(24);
        std::vector<int> script = {kEnd, kBackspace, kBackspace, kBackspace, kBackspace};
        for (const char ch : c.typed) script.push_back(ch);
        script.insert(script.end(), {kTab, ' ', kEsc});
        Run(script, c.field);
        bool shown = false;
        for (const std::string& row : seen)
            shown = shown || row.find(c.message) != std::string::npos;
        EXPECT_TRUE(shown);
    }
}

// A notice given to RunForm stands on the message row until the first key,
// which then edits the field as always; the row is given back.
TEST_F(FormTest, ANoticeStandsUntilTheFirstKeyWhichStillCounts) {
    seen.clear();
    watchRow(24);
    terminal.pushKeys({'7', kF10});
    forms.ShowAllFields();
    EXPECT_EQ(forms.RunForm(4, "Node: why it came back"), FormEnd::Finished);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_NE(seen[0].find("Node: why it came back"), std::string::npos);
    EXPECT_EQ(cursors[0], std::make_pair(36, 14)); // in field 4, after its text
    EXPECT_EQ(seen[1].find("Node: why"), std::string::npos);
    EXPECT_EQ(node, 7); // the key that ended the notice replaced the text
    EXPECT_EQ(terminal.columnOf(24, "Row Of Its Own"), 33);
}

TEST_F(FormTest, UntouchedValuesAreCheckedWhenLeftButNotRewritten) {
    // A count left out of range by the caller is refused as the cursor leaves.
    node = 101;
    watchRow(24);
    Run({kTab, ' ', kBackspace, kF10}, 4);
    EXPECT_EQ(node, 10);
    EXPECT_NE(seen[1].find("range 0 to 100"), std::string::npos);

    // A text wider than its field is shown cut with a mark and survives a
    // pass through the field; an edit works on the whole text.
    value = "1000.00m";
    forms.ShowAllFields();
    EXPECT_EQ(cells(31, 12, 6), U"1000.…");
    Run({kEnter, kF10}, 2);
    EXPECT_EQ(value, "1000.00m");
    Run({kBackspace, kF10}, 2);
    EXPECT_EQ(value, "1000.00");

    // A real shown rounded keeps its exact value unless it is edited.
    tolerance = 1.0 / 3;
    Run({kTab, kF10}, 3);
    EXPECT_DOUBLE_EQ(tolerance, 1.0 / 3);
    Run({kF10}, 3);
    EXPECT_DOUBLE_EQ(tolerance, 1.0 / 3);
}

TEST_F(FormTest, AValueTypedAHairBeyondABoundIsStoredAsTheBound) {
    // Found by fuzzing: the rounding slack of the bounds let such a value in
    // as typed, outside the field's bounds.
    forms.BindReal(3, &tolerance, "###############", 1, 100);
    const struct {
        const char* typed;
        double stored;
    } cases[] = {
        {"100.0000000001", 100}, {"0.9999999999999", 1}, {"99.99999999999", 99.99999999999}};
    for (const auto& c : cases) {
        tolerance = 5;
        std::vector<int> script = {kBackspace};
        for (const char* k = c.typed; *k != '\0'; ++k) script.push_back(*k);
        script.push_back(kF10);
        Run(script, 3);
        EXPECT_EQ(tolerance, c.stored) << c.typed;
    }
}

TEST_F(FormTest, F10StoresAndEscDoesNotStoreTheCurrentField) {
    const struct {
        std::vector<int> keys;
        int lastKey;
        std::string name, value;
    } cases[] = {
        {{kEnd, 'X', kEnter, '9', kF10}, kF10, "R1X", "9"},
        {{kEnd, 'X', kEnter, kEnd, '9', kEsc}, kEsc, "R1X", "4.70k"},
        {{'X', kEsc}, kEsc, "R1", "4.70k"},
        {{kEnd, 'X', kEnter, kEnd, '9', kShiftTab, kEsc}, kEsc, "R1X", "4.70k9"},
    };
    for (const auto& c : cases) {
        name = "R1", value = "4.70k";
        Run(c.keys);
        EXPECT_EQ(forms.LastFormKey(), c.lastKey);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
        // The field shows what its variable holds.
        EXPECT_EQ(cells(47, 10, 5), c.name == "R1" ? U"R1   " : U"R1X  ");
    }

    // Where Esc does not leave, it takes back the edit of the field.
    forms.SetEscapeLeaves(false);
    name = "R1";
    Run({kEnd, 'X', kEsc, 'Y', kF10});
    EXPECT_EQ(name, "Y");
    EXPECT_EQ(forms.LastFormKey(), kF10);
}

TEST_F(FormTest, EscThenZeroAtAHumanPaceIsF10AndKeepsTheEdits) {
    constexpr int kQuick = 600, kSlow = kEscZeroMs + 200;
    const struct {
        std::vector<int> keys; // a negative entry is a pause of that many ms
        int lastKey;
        std::string value;
        long long waitedAfterEsc; // virtual ms from the Esc to the form's end
        std::size_t keysLeft;
    } cases[] = {
        {{kEnter, '9', kEsc, -kQuick, '0'}, kF10, "9", kQuick, 0},
        {{kEnter, '9', kEsc, '0'}, kF10, "9", 0, 0},
        // A lone Esc cancels once the time is up, and no later.
        {{kEnter, '9', kEsc}, kEsc, "4.70k", kEscZeroMs, 0},
        {{kEnter, '9', kEsc, -kSlow, '0'}, kEsc, "4.70k", kEscZeroMs, 2},
        // Another key ends the wait at once and is left for what comes next.
        {{kEnter, '9', kEsc, 'x'}, kEsc, "4.70k", 0, 1},
    };
    for (const auto& c : cases) {
        value = "4.70k";
        long long escAt = -1;
        int reads = 0;
        const int escRead = 3; // the Esc is the third key the form reads
        terminal.onRead = [&](const MemoryTerminal& t) {
            if (++reads == escRead + 1) escAt = t.virtualMs();
        };
        for (const int key : c.keys) {
            if (key < 0)
                terminal.pushPause(-key);
            else
                terminal.pushKey(key);
        }
        forms.ShowAllFields();
        forms.RunForm(1);
        terminal.onRead = nullptr;
        EXPECT_EQ(forms.LastFormKey(), c.lastKey) << c.value << " " << c.waitedAfterEsc;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(terminal.virtualMs() - escAt, c.waitedAfterEsc) << c.value;
        EXPECT_EQ(terminal.pendingKeys(), c.keysLeft);
        if (c.keys.back() == 'x') {
            EXPECT_EQ(toolkit.ReadKeyCode(), 'x');
        }
        while (terminal.pendingKeys() > 0) terminal.readKey(-1);
    }
}

TEST_F(FormTest, ReplacedFieldsCanBeMadeUnreachable) {
    // Change mode: fields 1 and 2 only, and field 1 one column to the left.
    forms.Add_Field(1, 0, 0, 2, 2, 46, 10);
    forms.Add_Field(2, 0, 0, 1, 1, 31, 12);
    for (int tabs = 0; tabs < 6; ++tabs) {
        name = "R1", value = "4.70k", tolerance = 5, node = 3;
        std::vector<int> script(static_cast<std::size_t>(tabs), kTab);
        script.insert(script.end(), {kUp, kDown, '9', kF10});
        Run(script);
        EXPECT_EQ(name != "R1", tabs % 2 == 0) << tabs;
        EXPECT_EQ(value != "4.70k", tabs % 2 == 1) << tabs;
        EXPECT_EQ(tolerance, 5);
        EXPECT_EQ(node, 3);
    }
    EXPECT_EQ(terminal.columnOf(10, "R1"), 46);
    // The unreachable fields are still shown.
    EXPECT_EQ(cells(35, 14, 3), U"3  ");

    // Placed back, they can be reached again.
    place();
    node = 3;
    Run({kUp, '9', kF10});
    EXPECT_EQ(node, 9);
}

TEST_F(FormTest, MessageShownOnlyWhileItsFieldIsCurrent) {
    const std::string text = "Must Be Greater than Start frequency";
    const struct {
        int col;
        int shownAt;
    } cases[] = {{0, 40 - static_cast<int>(text.size()) / 2}, {5, 5}};
    for (const auto& c : cases) {
        toolkit.ClearRow(25, colour::kWhite, colour::kRed);
        toolkit.PutTextCentred(25, colour::kWhite, colour::kRed, "Esc To Cancel");
        const std::string before = terminal.rowText(25);
        forms.Add_Message(2, c.col, 25, text);
        seen.clear();
        cursors.clear();
        watchRow(25);
        Run({kTab, kTab, kShiftTab, kShiftTab, kF10});
        ASSERT_EQ(seen.size(), 5u);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const bool onField2 = cursors[i].second == 12 && cursors[i].first < 40;
            EXPECT_EQ(seen[i].find(text) != std::string::npos, onField2) << i;
            if (onField2)
                EXPECT_EQ(static_cast<int>(seen[i].find(text)) + 1, c.shownAt);
            else
                EXPECT_EQ(seen[i], before) << i;
        }
        EXPECT_EQ(terminal.rowText(25), before);
    }
    // A refusal on the same row gives the message back after its key.
    forms.SetMessageRow(25);
    forms.Add_Message(4, 0, 25, "Node message");
    seen.clear();
    watchRow(25);
    Run({kBackspace, '9', '9', '9', kTab, ' ', kBackspace, kBackspace, kF10}, 4);
    EXPECT_EQ(node, 9);
    EXPECT_NE(seen[5].find("range 0 to 100"), std::string::npos);
    EXPECT_NE(seen[6].find("Node message"), std::string::npos);
    // An empty text removes the message.
    forms.Add_Message(4, 0, 25, "");
    seen.clear();
    Run({kF10}, 4);
    EXPECT_EQ(seen[0].find("Node message"), std::string::npos);
}

TEST_F(FormTest, FieldColoursAndRightAlignedNumbers) {
    forms.SetFieldDefaults(kNumbersRightAligned | kEmptyFieldsAllowed);
    forms.Activate_Table(1);
    forms.Create_Fields(2);
    forms.Add_Field(1, 0, 0, 2, 2, 30, 10);
    forms.Add_Field(2, 0, 0, 1, 1, 30, 11);
    forms.BindInteger(1, &node, "######", 1, 32767);
    forms.BindText(2, &name, "!!!!!");
    node = 7;
    std::vector<Cell> currentCells;
    toolkit.SetIdleHook([&] { currentCells.push_back(terminal.cell(35, 10)); });
    forms.ShowAllFields();
    EXPECT_EQ(cells(30, 10, 6), U"     7");
    EXPECT_EQ(cells(30, 11, 5), U"R1   ");
    EXPECT_EQ(terminal.cell(35, 10), (Cell{U'7', colour::kWhite, colour::kBlack}));
    // Typed digits enter from the right; the current field is highlighted.
    terminal.pushKeys({kEnd, '2', kF10});
    forms.RunForm(1);
    EXPECT_EQ(node, 72);
    EXPECT_EQ(currentCells[0], (Cell{U'7', colour::kBlack, colour::kCyan}));
    EXPECT_EQ(currentCells[2].ch, U'2');
    EXPECT_EQ(terminal.cell(35, 10), (Cell{U'2', colour::kWhite, colour::kBlack}));
    // With empty fields allowed an empty number is stored as 0 (then range-checked).
    terminal.pushKeys({kBackspace, kBackspace, kF10, ' ', '5', kF10});
    forms.RunForm(1);
    EXPECT_EQ(node, 5);
}

// A form on a 20 x 6 screen, grey with black fields:
//    Name  1 (five letters)
//    Value 2 (a real from 0 to 100)
//    Node  3 (an integer from 0 to 50), whose down neighbour 4 is never placed
// and its refusals on row 6.
class SmallFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        toolkit.ClearArea(1, 1, 20, 6, colour::kBlack, colour::kLightGrey);
        toolkit.PutText(2, 2, colour::kBlack, colour::kLightGrey, "Name");
        toolkit.PutText(2, 3, colour::kBlack, colour::kLightGrey, "Value");
        toolkit.PutText(2, 4, colour::kBlack, colour::kLightGrey, "Node");
        forms.setRefusalBell(false);
        forms.Create_Tables(1);
        forms.Activate_Table(1);
        forms.SetMessageRow(6);
        forms.Create_Fields(4);
        forms.Add_Field(1, 0, 2, 0, 2, 8, 2);
        forms.Add_Field(2, 1, 3, 1, 3, 8, 3);
        forms.Add_Field(3, 2, 4, 2, 0, 8, 4);
        forms.BindText(1, &name, "!!!!!");
        forms.BindReal(2, &value, "######", 0, 100);
        forms.BindInteger(3, &node, "###", 0, 50);
    }

    MemoryTerminal terminal;
    Toolkit toolkit{terminal};
    FormTables forms{toolkit};
    std::string name = "R1";
    double value = 4.7;
    std::int16_t node = 3;
};

TEST_F(SmallFormTest, AKeyStaysInTheFieldOrAsksToLeaveIt) {
    using Outcome = FormTables::FormStep::Outcome;
    const struct {
        int field;
        std::vector<int> keys;
        const char* outcomes; // S stay, L leave, F finish, C cancel
        std::string text;
        int pos;
        int target; // of the last step
        bool escapeLeaves = false;
    } cases[] = {
        {1, {'x'}, "S", "X", 1, 0},
        {1, {kLeft, 'x'}, "SS", "RX1", 2, 0},
        {1, {kEnter}, "L", "R1", 2, 2},
        {1, {kTab}, "L", "R1", 2, 2},
        {1, {kDown}, "L", "R1", 2, 2},
        {1, {kUp, kShiftTab}, "SS", "R1", 2, 0}, // no neighbour there
        {2, {kShiftTab}, "L", "4.7", 3, 1},
        {3, {kTab}, "S", "3", 1, 0},
        {3, {kDown}, "S", "3", 1, 0}, // a neighbour that is not placed
        // Leaving is asked for whatever the text; storing it is the form's part.
        {3, {kHome, '9', '9', kShiftTab}, "SSSL", "993", 2, 2},
        // Any key ends the fresh state, even one the field refuses.
        {2, {'k', '5'}, "SS", "4.75", 4, 0},
        {2, {kBackspace, kF10}, "SF", "4.", 2, 0},
        // Esc takes back the edit where it does not leave; where it does, it cancels.
        {1, {'9', kEsc, 'y'}, "SSS", "Y", 1, 0},
        {1, {'9', kEsc}, "SC", "9", 1, 0, true},
    };
    for (const auto& c : cases) {
        forms.SetEscapeLeaves(c.escapeLeaves);
        FormTables::FieldEdit edit = forms.enterField(c.field);
        std::string outcomes;
        FormTables::FormStep step;
        for (const int key : c.keys) {
            step = forms.formKey(edit, key);
            outcomes += "SLFC"[static_cast<int>(step.outcome)];
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.text;
        EXPECT_EQ(edit.text, c.text) << c.outcomes;
        EXPECT_EQ(edit.pos, c.pos) << c.outcomes;
        EXPECT_EQ(step.target, step.outcome == Outcome::Leave ? c.target : 0) << c.outcomes;
        EXPECT_EQ(edit.field, c.field) << "a step does not move by itself";
    }
    EXPECT_EQ(name, "R1") << "nor does it store";
    EXPECT_EQ(value, 4.7);
    EXPECT_EQ(node, 3);
}

TEST_F(SmallFormTest, DrawsTheFieldsAndTheCurrentOneWithItsCursor) {
    forms.ShowAllFields();
    EXPECT_EQ(terminal.regionText(1, 1, 20, 6), "                    \n"
                                                " Name  R1           \n"
                                                " Value 4.7          \n"
                                                " Node  3            \n"
                                                "                    \n"
                                                "                    \n");
    EXPECT_EQ(terminal.regionBackgrounds(1, 1, 20, 6), "77777777777777777777\n"
                                                       "77777770000077777777\n"
                                                       "77777770000007777777\n"
                                                       "77777770007777777777\n"
                                                       "77777777777777777777\n"
                                                       "77777777777777777777\n");
    FormTables::FieldEdit edit = forms.enterField(2);
    for (const int key : {kLeft, kLeft, int{'2'}}) forms.formKey(edit, key);
    forms.drawEdit(edit);
    EXPECT_EQ(terminal.regionText(1, 3, 20, 3), " Value 42.7         \n");
    EXPECT_EQ(terminal.regionBackgrounds(1, 3, 20, 3), "77777773333337777777\n");
    EXPECT_EQ(terminal.cursorCol(), 10);
    EXPECT_EQ(terminal.cursorRow(), 3);
}

TEST_F(SmallFormTest, TheLoopStoresWhatItLeavesAndRefusesInPlace) {
    std::vector<std::string> shown;
    std::vector<std::pair<int, int>> cursors;
    toolkit.SetIdleHook([&] {
        shown.push_back(terminal.regionText(1, 1, 20, 5) + terminal.rowText(6));
        cursors.push_back({terminal.cursorCol(), terminal.cursorRow()});
    });
    terminal.pushKeys({kEnd, 'x', kEnter,         // R1X stored, on to Value
                       '2', '0', '0', kTab, ' ',  // 200 refused: the key ends the message
                       kBackspace, kTab,          // 20 stored, on to Node
                       kDown, kHome, '1', kF10}); // no field below; 13 stored by F10
    forms.ShowAllFields();
    EXPECT_EQ(forms.RunForm(1), FormEnd::Finished);
    EXPECT_EQ(name, "R1X");
    EXPECT_EQ(value, 20);
    EXPECT_EQ(node, 13);
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_NE(shown[7].find("Error value must be in the range 0 to 100"), std::string::npos);
    EXPECT_EQ(shown[8], "                    \n Name  R1X          \n Value 200          \n"
                        " Node  3            \n                    \n" +
                            std::string(80, ' '))
        << "after the refusal: the text as typed, the row given back";
    EXPECT_EQ(cursors[8], (std::pair<int, int>{11, 3}));
    EXPECT_EQ(cursors[10], cursors[11]) << "Down stays in Node";
    EXPECT_EQ(terminal.regionBackgrounds(8, 2, 13, 4), "000007\n000000\n000777\n")
        << "no field is current afterwards";

    // Esc where it leaves ends the form without storing the current field.
    forms.SetEscapeLeaves();
    terminal.pushKeys({'7', kEsc});
    EXPECT_EQ(forms.RunForm(3), FormEnd::Cancelled);
    EXPECT_EQ(node, 13);
    EXPECT_EQ(forms.LastFormKey(), kEsc);
    EXPECT_EQ(terminal.regionText(8, 4, 10, 4), "13 \n");
}

TEST(FormText, RealsAndBounds) {
    const struct {
        double value;
        int width;
        const char* text;
    } reals[] = {
        {0.1, 5, "0.1"},
        {0.09999999999990905, 5, "0.1"},
        {1e38, 5, "1E38"},
        {100, 5, "100"},
        {1.0 / 3, 5, "0.333"},
        {123456, 5, "1.2E5"},
        {-2.5e-7, 7, "-2.5E-7"},
        {12345, 5, "12345"},
        {0, 5, "0"},
        {1e38, 3, "1E38"},
        {2200, 10, "2200"},
        {-0.5, 2, "-0.5"},
        {std::numeric_limits<double>::quiet_NaN(), 5, ""}, // no number to show
    };
    for (const auto& expected : reals)
        EXPECT_EQ(RealFieldText(expected.value, expected.width), expected.text) << expected.value;
    const struct {
        double value;
        const char* text;
    } bounds[] = {{0, "0"},     {100, "100"},       {1e38, "1E38"},
                  {0.5, "0.5"}, {-32768, "-32768"}, {1e-5, "1E-5"}};
    for (const auto& expected : bounds)
        EXPECT_EQ(BoundText(expected.value), expected.text) << expected.value;
}

} // namespace
TEST(MemoryTerminal, TextAtHoldsTheTextAtThatColumnOnly) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    toolkit.PutText(33, 24, 15, 0, "Row Of Its Own");
    EXPECT_TRUE(terminal.textAt(33, 24, "Row Of Its Own"));
    EXPECT_TRUE(terminal.textAt(37, 24, "Of"));
    EXPECT_FALSE(terminal.textAt(32, 24, "Row Of Its Own")); // a column early
    EXPECT_FALSE(terminal.textAt(34, 24, "Row Of Its Own"));
    EXPECT_FALSE(terminal.textAt(33, 23, "Row"));
    EXPECT_FALSE(terminal.textAt(79, 24, "abc")); // past the edge
    EXPECT_EQ(terminal.columnOf(24, "Its"), 40);
}

} // namespace nodlux
