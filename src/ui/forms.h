#pragma once
// Fill-in forms: numbered tables of fields, each field placed on the screen
// with its four neighbours and bound to a text, 16-bit integer or real
// variable with a picture ("#" a digit, "*" any character, "!" upper-cased;
// the picture's length is the field's width) and, for numbers, bounds.
//
// The tables are made once and live as long as the FormTables object; a field
// keeps a pointer to its variable, so every bound variable must live at least
// as long as the tables (the program's own records do).
//
// Running a form: Enter and Tab go to the right neighbour, Shift-Tab to the
// left one, Up and Down to the up and down neighbours (a neighbour 0 means the
// key does nothing); Home, End, Backspace, Delete, Left and Right edit inside
// the field. A field is validated and stored when it is left; a refused value
// shows its message on the table's message row until a key is pressed, then
// the cursor is back in the field with the text as typed; a field given a
// label is named in its refusals. F10 validates and
// stores the current field and ends the form; Esc ends it at once without
// storing the current field (fields left earlier are stored already).
#include "ui/toolkit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nodlux {

// Bits of SetFieldDefaults; fields take the defaults in force when
// Create_Fields makes them.
// An empty number field is stored as 0 (without it, it is an invalid number).
// Text fields always accept the empty text.
inline constexpr int kEmptyFieldsAllowed = 1;
// Numbers are shown and entered right-aligned in their field.
inline constexpr int kNumbersRightAligned = 4;

inline constexpr int kDefaultMessageRow = 24;

// How a form ended: F10 with the current field stored, or Esc.
enum class FormEnd { Finished, Cancelled };

struct FormColours {
    std::uint8_t fieldFg = colour::kWhite, fieldBg = colour::kBlack;
    std::uint8_t currentFg = colour::kBlack, currentBg = colour::kCyan;
    // Refusals and the messages of Add_Message.
    std::uint8_t messageFg = colour::kWhite, messageBg = colour::kRed;
};

// The text a real field shows: the most significant digits that fit the width
// (up to 15), trailing zeros dropped, the exponent as "E38" or "E-5"; a value
// that fits in no way is cut with a mark. NaN stands for a value that has no
// number to show: the field is empty, and leaving it untouched is refused as an
// invalid number.
std::string RealFieldText(double value, int width);
// A bound as refusals write it: 0, 100, 1E38, 0.5, -32768.
std::string BoundText(double value);

class FormTables {
  public:
    // Colours default to the display: the current field black on cyan on a
    // colour display, black on white otherwise.
    explicit FormTables(Toolkit& toolkit);
    FormTables(const FormTables&) = delete;
    FormTables& operator=(const FormTables&) = delete;

    const FormColours& colours() const { return colours_; }
    // Whether a refusal rings the bell first (the program's Beep setting).
    void setRefusalBell(bool on) { refusalBell_ = on; }

    // Tables 1 to count, all empty, message row 24, Esc not leaving.
    void Create_Tables(int count);
    void Activate_Table(int table);

    // These act on the active table.
    void SetMessageRow(int row);
    // With Esc not leaving (the default), Esc takes back the edit of the
    // current field and the form goes on.
    void SetEscapeLeaves(bool on = true);
    void SetFieldDefaults(int bits) { defaults_ = bits; }
    // Fields 1 to count, unplaced and unbound (any earlier fields go).
    void Create_Fields(int count);
    // Places field id (again): its up, down, left and right neighbours (0 for
    // none) and the column and row of its first cell. A field that no
    // neighbour names cannot be reached, but it is still shown.
    void Add_Field(int id, int up, int down, int left, int right, int col, int row);
    // A line shown, in the message colours, while field id is current; the
    // row is given back when the field is left. Column 0 blanks the row and
    // centres the text on it. A field has one message: a later call replaces
    // it, an empty text removes it.
    void Add_Message(int id, int col, int row, std::string_view text);
    // Characters a field accepts (empty: all its picture allows) and refuses.
    // Typed characters are tested after the picture's upper-casing.
    void SetAllowedCharacters(int id, std::string_view characters);
    void SetForbiddenCharacters(int id, std::string_view characters);
    // The name a field's refusals give it ("Tol", "No of Frequency Steps").
    void SetFieldLabel(int id, std::string_view label);

    // Binding. A "#" of an integer field takes a digit or a sign; of a real
    // field also a point and an exponent letter.
    void BindText(int id, std::string* variable, std::string_view picture);
    // An integer field holds 16 bits whatever its variable: the bounds are
    // cut to them.
    void BindInteger(int id, std::int16_t* variable, std::string_view picture, int min, int max);
    void BindInteger(int id, std::int32_t* variable, std::string_view picture, int min, int max);
    void BindReal(int id, double* variable, std::string_view picture, double min, double max);

    // Shows every placed field of the active table from its variable.
    void ShowAllFields();
    // Runs the active table's form from field start until F10 or Esc, and
    // says which ended it. A notice (why the form was shown again) stands on
    // the message row until the first key, which then does what it always
    // does.
    FormEnd RunForm(int start, std::string_view notice = {});
    // The key that ended the last form: keys::kF10 or keys::kEsc.
    int LastFormKey() const { return lastFormKey_; }

    // A form in steps, on the active table; RunForm is the loop over them,
    // storing a field's value when a step leaves it or ends the form.
    // The state: the current field and its text as typed so far.
    struct FieldEdit {
        int field = 0;
        std::string text;
        int pos = 0; // the cursor, from 0
        bool changed = false;
        // Just entered: the first character typed replaces the whole text,
        // as the cursor and editing keys make it an edit of the text instead.
        bool fresh = true;
    };
    // What one key did.
    struct FormStep {
        enum class Outcome {
            Stay,   // the key edited the text or moved the cursor, or did nothing
            Leave,  // go to field target, once the current one is stored
            Finish, // F10: store the current field and end the form
            Cancel, // Esc where it leaves: end the form without storing
        };
        Outcome outcome = Outcome::Stay;
        int target = 0;
    };
    // Field id as its variable holds it, the cursor after the text.
    FieldEdit enterField(int id) const;
    // The field in the current colours with the cursor in it.
    void drawEdit(const FieldEdit& edit);
    // Editing keys change the edit and stay; Enter, Tab, Shift-Tab, Up and
    // Down leave for the neighbour (they stay where it is 0 or not placed).
    FormStep formKey(FieldEdit& edit, int key) const;

  private:
    enum class Kind { Text, Integer, Real };
    using IntegerVariable = std::variant<std::int16_t*, std::int32_t*>;
    struct Message {
        int col = 0, row = 0;
        std::string text;
    };
    struct Field {
        int up = 0, down = 0, left = 0, right = 0;
        int col = 0, row = 0;
        bool placed = false;
        Kind kind = Kind::Text;
        std::string* text = nullptr;
        IntegerVariable integer;
        double* real = nullptr;
        std::string own; // the text of a field bound to nothing
        std::string picture = "*";
        double min = 0, max = 0;
        std::string allowed, forbidden;
        std::string label;
        bool emptyAllowed = false, rightAligned = false;
        Message message;
    };
    struct Table {
        int messageRow = kDefaultMessageRow;
        bool escapeLeaves = false;
        std::vector<Field> fields; // fields[0] is field 1
    };

    Table& table();
    const Table& table() const;
    Field& field(int id);
    void bindInteger(int id, IntegerVariable variable, bool missing, std::string_view picture,
                     int min, int max);
    const Field& field(int id) const;
    void drawField(const Field& field, bool current, const FieldEdit* edit);
    void showMessage(const Message& message);
    bool acceptsKey(const Field& field, int pos, int key, char& c) const;
    std::string editText(const Field& field) const;
    // Keys in the current field until one leaves it (stored) or ends the form.
    // A key read already (while a notice stood) is taken first.
    FormStep runField(FieldEdit& edit, std::optional<int> firstKey);
    // Checks the field's text and stores it; false after a refusal.
    bool store(Field& field, const FieldEdit& edit);
    void refuse(const std::string& message);
    // Shows a text on the message row in the message colours.
    void showOnMessageRow(const std::string& text);

    Toolkit& toolkit_;
    FormColours colours_;
    bool refusalBell_ = true;
    std::vector<Table> tables_; // tables_[0] is table 1
    int active_ = 0;
    int defaults_ = 0;
    int lastFormKey_ = 0;
};

} // namespace nodlux
