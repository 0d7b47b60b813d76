/*
 * Runs forms of text, integer and real fields bound to the caller's variables. A table is created
 * and activated, its fields are created, placed and bound, and RunForm then moves from field to
 * field. Within a field, runField reads keys and formKey applies them to a FieldEdit, a working
 * copy of the text; the variable is written by store when the field is left or the form finished,
 * and not on a cancel. A value that store refuses keeps the user in the field. Table and field
 * numbers count from 1, and 0 stands for no table or no neighbour.
 */
#include "ui/forms.h"

#include "text/letter_case.h"
#include "text/trim.h"
#include "ui/keys.h"
#include "ui/screen_cells.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace nodlux {

namespace {

constexpr char kInvalidNumber[] = "Invalid number - press any key ... and make correction!";

std::string RangeRefusal(const std::string& label, const std::string& min, const std::string& max) {
    if (!label.empty())
        return label + " must be in the range " + min + " to " + max + " - press any key & correct";
    return "Error value must be in the range " + min + " to " + max + " - press any key & correct";
}

std::string InvalidNumberRefusal(const std::string& label, std::string_view text) {
    if (label.empty()) return kInvalidNumber;
    return label + ": " + std::string(text) + " is not a number - press any key & correct";
}

// %G with p significant digits, the exponent written short: 1E38, 2.5E-5.
std::string CompactG(double value, int precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
    std::string text = buffer;
    const std::size_t exponentAt = text.find('E');
    // Short numbers have no exponent and are done here, as are the words that %G writes for
    // infinity and NaN.
    if (exponentAt == std::string::npos) return text;
    std::string exponent = text.substr(exponentAt + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
    // Drops leading zeros but keeps a last digit. 2.5E-05 comes in as "05" once its sign is taken
    // off, and leaves as "5"; the minus is put back below, while a plus is not.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, exponentAt) + "E" + (negative ? "-" : "") + exponent;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number: sign, digits with an optional point, optional exponent.
bool IsRealSyntax(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so ".5" and "5." are numbers while "." and
    // "E5" are not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// The real a text holds; empty when it is no number or beyond a double
// (1E999). A magnitude too small for a double reads as 0 or nearly so.
std::optional<double> ParseReal(const std::string& text) {
    // strtod would also take "inf", "nan" and hexadecimal; the syntax test keeps them out and
    // makes sure the whole text is used.
    if (!IsRealSyntax(text)) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    // An overflow comes back from strtod as infinity.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long long> ParseInteger(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Refuses an empty text and a lone sign. Up to 18 digits fit a long long whatever they are, so
    // strtoll cannot overflow.
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!IsDigit(text[k])) return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Stored reals carry rounding (one part in 10^12): a value that close to a
// bound counts as inside it, so an untouched value typed as the bound passes.
bool InsideBounds(double value, double min, double max) {
    // The slack grows with the bound: 1e-10 at 100, none at 0.
    const auto slack = [](double bound) { return std::fabs(bound) * 1e-12; };
    return value >= min - slack(min) && value <= max + slack(max);
}

} // namespace

// Gives up digits until the text fits: 1234.56789 in 8 cells fails down to 8 digits ("1234.5679"
// is 9 long) and passes at 7 as "1234.568". NaN gives an empty text, so such a field looks blank.
std::string RealFieldText(double value, int width) {
    if (std::isnan(value)) return {};
    for (int precision = 15; precision >= 1; --precision) {
        std::string text = CompactG(value, precision);
        if (static_cast<int>(text.size()) <= width) return text;
    }
    // Not even one digit fits; the text returned is then longer than width, and the caller has to
    // cut or scroll it.
    return CompactG(value, 1);
}

std::string BoundText(double value) {
    return CompactG(value, 12);
}

FormTables::FormTables(Toolkit& toolkit) : toolkit_(toolkit) {
    // Without colour the current field is set apart as black on white, and messages get a black
    // ground.
    if (!toolkit_.IsColourDisplay()) {
        colours_.currentFg = colour::kBlack;
        colours_.currentBg = colour::kWhite;
        colours_.messageBg = colour::kBlack;
    }
}

void FormTables::Create_Tables(int count) {
    if (count < 0) throw std::out_of_range("Create_Tables: negative count");
    // Earlier tables go with their fields and bindings, and no table is active until
    // Activate_Table is called.
    tables_.assign(static_cast<std::size_t>(count), Table{});
    active_ = 0;
}

void FormTables::Activate_Table(int table) {
    if (table < 1 || table > static_cast<int>(tables_.size()))
        throw std::out_of_range("Activate_Table: no table " + std::to_string(table));
    active_ = table;
}

FormTables::Table& FormTables::table() {
    // The const overload holds the check. Casting const away is allowed because this object is not
    // const here; field() below does the same.
    return const_cast<Table&>(std::as_const(*this).table());
}

const FormTables::Table& FormTables::table() const {
    if (active_ == 0) throw std::logic_error("form tables: no table is active");
    return tables_[static_cast<std::size_t>(active_ - 1)];
}

FormTables::Field& FormTables::field(int id) {
    return const_cast<Field&>(std::as_const(*this).field(id));
}

const FormTables::Field& FormTables::field(int id) const {
    const Table& active = table();
    if (id < 1 || id > static_cast<int>(active.fields.size()))
        throw std::out_of_range("form table " + std::to_string(active_) + ": no field " +
                                std::to_string(id));
    return active.fields[static_cast<std::size_t>(id - 1)];
}

void FormTables::SetMessageRow(int row) {
    table().messageRow = row;
}

void FormTables::SetEscapeLeaves(bool on) {
    table().escapeLeaves = on;
}

void FormTables::Create_Fields(int count) {
    if (count < 0) throw std::out_of_range("Create_Fields: negative count");
    // The defaults are copied into the fields now, so changing defaults_ later does not reach
    // fields already created. Fields the table had before are replaced, bindings included.
    Field blank;
    blank.emptyAllowed = (defaults_ & kEmptyFieldsAllowed) != 0;
    blank.rightAligned = (defaults_ & kNumbersRightAligned) != 0;
    table().fields.assign(static_cast<std::size_t>(count), blank);
}

void FormTables::Add_Field(int id, int up, int down, int left, int right, int col, int row) {
    const int count = static_cast<int>(table().fields.size());
    // 0 is let through as no neighbour. A neighbour need not be placed yet, so fields can be added
    // in whatever order; formKey tests for that when a key is pressed.
    for (const int neighbour : {up, down, left, right})
        if (neighbour < 0 || neighbour > count)
            throw std::out_of_range("Add_Field: no neighbour " + std::to_string(neighbour));
    Field& added = field(id);
    added.up = up;
    added.down = down;
    added.left = left;
    added.right = right;
    added.col = col;
    added.row = row;
    added.placed = true;
}

void FormTables::Add_Message(int id, int col, int row, std::string_view text) {
    field(id).message = Message{col, row, std::string(text)};
}

void FormTables::SetAllowedCharacters(int id, std::string_view characters) {
    field(id).allowed = characters;
}

void FormTables::SetForbiddenCharacters(int id, std::string_view characters) {
    field(id).forbidden = characters;
}

void FormTables::SetFieldLabel(int id, std::string_view label) {
    field(id).label = label;
}

void FormTables::BindText(int id, std::string* variable, std::string_view picture) {
    // The picture sets the field's width as well as the characters it takes, and acceptsKey and
    // drawField compute with its length minus 1, so it must not be empty.
    if (variable == nullptr || picture.empty())
        throw std::invalid_argument("BindText: a variable and a picture are needed");
    Field& bound = field(id);
    bound.kind = Kind::Text;
    // The pointer is kept, not the value: the variable has to outlive the use of the form.
    bound.text = variable;
    bound.picture = picture;
}

void FormTables::BindInteger(int id, std::int16_t* variable, std::string_view picture, int min,
                             int max) {
    // The null test is made here, while the pointer still has its own type; bindInteger gets it
    // wrapped in the variant that covers both integer widths.
    bindInteger(id, variable, variable == nullptr, picture, min, max);
}

void FormTables::BindInteger(int id, std::int32_t* variable, std::string_view picture, int min,
                             int max) {
    bindInteger(id, variable, variable == nullptr, picture, min, max);
}

void FormTables::bindInteger(int id, IntegerVariable variable, bool missing,
                             std::string_view picture, int min, int max) {
    if (missing || picture.empty())
        throw std::invalid_argument("BindInteger: a variable and a picture are needed");
    Field& bound = field(id);
    bound.kind = Kind::Integer;
    bound.integer = variable;
    bound.picture = picture;
    // Bounds beyond 16 bits could store a value the field cannot hold.
    constexpr int lowest = std::numeric_limits<std::int16_t>::min();
    constexpr int highest = std::numeric_limits<std::int16_t>::max();
    // Applies to 32-bit variables as well: bounds of 0 and 100000 become 0 and 32767.
    bound.min = std::clamp(min, lowest, highest);
    bound.max = std::clamp(max, lowest, highest);
}

void FormTables::BindReal(int id, double* variable, std::string_view picture, double min,
                          double max) {
    if (variable == nullptr || picture.empty())
        throw std::invalid_argument("BindReal: a variable and a picture are needed");
    Field& bound = field(id);
    bound.kind = Kind::Real;
    bound.real = variable;
    bound.picture = picture;
    bound.min = min;
    bound.max = max;
}

std::string FormTables::editText(const Field& field) const {
    switch (field.kind) {
    case Kind::Integer:
        return IntToText(std::visit([](const auto* value) { return long{*value}; }, field.integer));
    case Kind::Real:
        return RealFieldText(*field.real, static_cast<int>(field.picture.size()));
    case Kind::Text:
        break;
    }
    // A text field with no variable bound to it shows and edits its own string.
    return field.text != nullptr ? *field.text : field.own;
}

void FormTables::drawField(const Field& field, bool current, const FieldEdit* edit) {
    const int width = static_cast<int>(field.picture.size());
    const std::uint8_t fg = current ? colours_.currentFg : colours_.fieldFg;
    const std::uint8_t bg = current ? colours_.currentBg : colours_.fieldBg;
    // Right alignment is for numbers; a text field stays at the left even when the flag is set.
    const bool right = field.rightAligned && field.kind != Kind::Text;
    std::u32string cells(static_cast<std::size_t>(width), U' ');
    int cursor = 0;
    if (edit != nullptr) {
        // The text being edited, scrolled so that the cursor stays inside.
        const std::u32string text = DecodeUtf8(edit->text);
        const int length = static_cast<int>(text.size());
        if (length <= width) {
            // A text that fits is padded on the left when right-aligned: "50" in 6 cells starts at
            // offset 4, and the cursor moves along with it.
            const int offset = right ? width - length : 0;
            std::copy(text.begin(), text.end(), cells.begin() + offset);
            cursor = offset + edit->pos;
        } else {
            // Scrolls just far enough for the cursor. With 9 characters in 5 cells and the cursor
            // behind the last, first is 4 and characters 4 to 8 show; at position 2 it is 0.
            const int first = std::clamp(edit->pos - width + 1, 0, length - width);
            std::copy_n(text.begin() + first, width, cells.begin());
            cursor = edit->pos - first;
        }
    } else {
        const std::u32string text = FitToWidth(DecodeUtf8(editText(field)), width);
        const int offset = right ? width - static_cast<int>(text.size()) : 0;
        std::copy(text.begin(), text.end(), cells.begin() + offset);
    }
    PutCells(toolkit_, field.col, field.row, fg, bg, cells);
    // Behind the last character of a full field the cursor would stand one cell outside, so it is
    // held on the last cell.
    if (current) toolkit_.MoveCursor(field.col + std::clamp(cursor, 0, width - 1), field.row);
}

void FormTables::ShowAllFields() {
    for (const Field& field : table().fields)
        if (field.placed) drawField(field, false, nullptr);
}

bool FormTables::acceptsKey(const Field& field, int pos, int key, char& c) const {
    if (key < 32 || key > 126) return false;
    c = static_cast<char>(key);
    // Positions past the picture's end follow its last character.
    const std::size_t at = std::min(static_cast<std::size_t>(pos), field.picture.size() - 1);
    switch (field.picture[at]) {
    case '#': {
        const bool sign = c == '-' || c == '+';
        const bool realPart = c == '.' || c == 'E' || c == 'e';
        // Digits pass in fields of every kind, signs in integers and reals, the point and the
        // exponent letter in reals. Whether they stand in the right order is judged when the value
        // is stored.
        if (!(IsDigit(c) || (field.kind != Kind::Text && sign) ||
              (field.kind == Kind::Real && realPart)))
            return false;
        break;
    }
    case '!':
        // Done before the lists are looked at, so they are matched against the capital.
        c = UpperAscii(c);
        break;
    default:
        break;
    }
    // An empty allowed list sets no limit. The character has to pass both lists.
    if (!field.allowed.empty() && field.allowed.find(c) == std::string::npos) return false;
    return field.forbidden.find(c) == std::string::npos;
}

void FormTables::showOnMessageRow(const std::string& text) {
    const int row = table().messageRow;
    toolkit_.ClearRow(row, colours_.messageFg, colours_.messageBg);
    const std::u32string cells = FitToWidth(DecodeUtf8(text), kScreenColumns);
    // Centred about column 40: 20 characters start at 30. The max keeps a full row from starting
    // at column 0.
    PutCells(toolkit_, std::max(1, 40 - static_cast<int>(cells.size()) / 2), row,
             colours_.messageFg, colours_.messageBg, cells);
}

void FormTables::refuse(const std::string& message) {
    // Holds the row before the message overwrites it. The key that ends the wait is used up here
    // and does not reach the form.
    SavedRow saved(toolkit_.terminal(), table().messageRow);
    showOnMessageRow(message);
    if (refusalBell_) toolkit_.bell();
    toolkit_.ReadKeyCode();
}

bool FormTables::store(Field& field, const FieldEdit& edit) {
    switch (field.kind) {
    case Kind::Text:
        // An unchanged text is not written, so the variable keeps exactly what it held.
        if (edit.changed) (field.text != nullptr ? *field.text : field.own) = edit.text;
        return true;
    case Kind::Integer: {
        // An untouched field is checked against the bounds too, so a variable that came in out of
        // range is refused when the user tries to leave it.
        long long value =
            std::visit([](const auto* v) { return static_cast<long long>(*v); }, field.integer);
        if (edit.changed) {
            const std::string text(Trimmed(edit.text));
            // An empty field counts as 0 where that is allowed, and the 0 still has to lie within
            // the bounds: with a minimum of 1 it is refused.
            const std::optional<long long> parsed = text.empty() && field.emptyAllowed
                                                        ? std::optional<long long>(0)
                                                        : ParseInteger(text);
            if (!parsed) {
                refuse(InvalidNumberRefusal(field.label, text));
                return false;
            }
            value = *parsed;
        }
        if (value < field.min || value > field.max) {
            refuse(RangeRefusal(field.label, IntToText(static_cast<long>(field.min)),
                                IntToText(static_cast<long>(field.max))));
            return false;
        }
        // The bounds were clamped to 16 bits on binding and value has just passed them, so the
        // cast to either integer type keeps it whole.
        std::visit(
            [value](auto* v) { *v = static_cast<std::remove_pointer_t<decltype(v)>>(value); },
            field.integer);
        return true;
    }
    case Kind::Real: {
        // The text shown may have lost digits to fit the field. An unedited field is therefore
        // judged by the variable itself, not by its text, and is not written back.
        double value = *field.real;
        if (edit.changed) {
            const std::string text(Trimmed(edit.text));
            const std::optional<double> parsed =
                text.empty() && field.emptyAllowed ? std::optional<double>(0.0) : ParseReal(text);
            if (!parsed) {
                refuse(InvalidNumberRefusal(field.label, text));
                return false;
            }
            value = *parsed;
        } else if (!std::isfinite(value)) {
            // An untouched NaN shows as a blank field, so there is no text to quote in the
            // refusal.
            refuse(field.label.empty() ? std::string(kInvalidNumber)
                                       : field.label + ": a number is needed - press any key");
            return false;
        }
        if (!InsideBounds(value, field.min, field.max)) {
            refuse(RangeRefusal(field.label, BoundText(field.min), BoundText(field.max)));
            return false;
        }
        // A value let in by the slack is the bound it was meant to be.
        if (edit.changed) *field.real = std::clamp(value, field.min, field.max);
        return true;
    }
    }
    return true;
}

void FormTables::showMessage(const Message& message) {
    // Column 0 asks for the whole row, cleared and with the text centred; another column puts the
    // text there and leaves the rest of the row.
    if (message.col == 0) {
        toolkit_.ClearRow(message.row, colours_.messageFg, colours_.messageBg);
        toolkit_.PutTextCentred(message.row, colours_.messageFg, colours_.messageBg, message.text);
    } else {
        toolkit_.PutText(message.col, message.row, colours_.messageFg, colours_.messageBg,
                         message.text);
    }
}

FormTables::FieldEdit FormTables::enterField(int id) const {
    FieldEdit edit{id, editText(field(id)), 0, false, true};
    // The cursor starts behind the last character.
    edit.pos = static_cast<int>(edit.text.size());
    return edit;
}

void FormTables::drawEdit(const FieldEdit& edit) {
    drawField(field(edit.field), true, &edit);
}

// Works on the edit alone and writes to no variable. Leave and Finish are requests that runField
// grants after storing the value.
FormTables::FormStep FormTables::formKey(FieldEdit& edit, int key) const {
    using Outcome = FormStep::Outcome;
    const Field& current = field(edit.field);
    // The first key, whatever it is, ends the fresh state. Typing 7 at once over "50" replaces it
    // with "7"; pressing Left first and then 7 gives "570".
    const bool fresh = std::exchange(edit.fresh, false);
    const int length = static_cast<int>(edit.text.size());
    int target = 0;
    switch (key) {
    case keys::kEnter:
    case keys::kTab:
        target = current.right;
        break;
    case keys::kShiftTab:
        target = current.left;
        break;
    case keys::kUp:
        target = current.up;
        break;
    case keys::kDown:
        target = current.down;
        break;
    case keys::kF10:
        return {Outcome::Finish, 0};
    case keys::kEsc:
        // Cancel hands back the step with the variable of this field unwritten; fields left
        // earlier have been stored already.
        if (table().escapeLeaves) return {Outcome::Cancel, 0};
        // Esc that does not leave takes back the edit of this field.
        edit = enterField(edit.field);
        break;
    case keys::kBackspace:
        if (edit.pos > 0) {
            edit.text.erase(static_cast<std::size_t>(--edit.pos), 1);
            edit.changed = true;
        }
        break;
    case keys::kDelete:
        if (edit.pos < length) {
            edit.text.erase(static_cast<std::size_t>(edit.pos), 1);
            edit.changed = true;
        }
        break;
    case keys::kLeft:
        edit.pos = std::max(0, edit.pos - 1);
        break;
    case keys::kRight:
        edit.pos = std::min(length, edit.pos + 1);
        break;
    case keys::kHome:
        edit.pos = 0;
        break;
    case keys::kEnd:
        edit.pos = length;
        break;
    default: {
        char c = 0;
        // The old text goes only if the key is accepted at position 0, so a refused key does not
        // wipe the field. The same key then passes the test below again and becomes the first
        // character.
        if (fresh && acceptsKey(current, 0, key, c)) {
            edit.text.clear();
            edit.pos = 0;
            edit.changed = true;
        }
        // A full field takes no more characters; a text that came in longer than the picture can
        // be shortened but not added to.
        if (static_cast<int>(edit.text.size()) < static_cast<int>(current.picture.size()) &&
            acceptsKey(current, edit.pos, key, c)) {
            edit.text.insert(static_cast<std::size_t>(edit.pos++), 1, c);
            edit.changed = true;
        }
        break;
    }
    }
    // A neighbour 0, or one not placed, cannot be gone to: the key stays.
    if (target == 0 || !field(target).placed) return {};
    // target can still be turned down: if store refuses the value, runField stays in this field.
    return {Outcome::Leave, target};
}

// Ends on Cancel without storing, or on Leave and Finish once the value is stored. After a refusal
// the loop draws the same edit again, so the user goes on from the rejected text.
FormTables::FormStep FormTables::runField(FieldEdit& edit, std::optional<int> firstKey) {
    Field& current = field(edit.field);
    for (;;) {
        drawEdit(edit);
        // A key handed in by the caller is used once, ahead of the keyboard.
        const int key = firstKey ? *std::exchange(firstKey, std::nullopt) : toolkit_.ReadFormKey();
        const FormStep step = formKey(edit, key);
        if (step.outcome == FormStep::Outcome::Stay) continue;
        // A refused value keeps the cursor in the field with the text as typed.
        if (step.outcome == FormStep::Outcome::Cancel || store(current, edit)) return step;
    }
}

FormEnd FormTables::RunForm(int start, std::string_view notice) {
    // Tested before the cursor or the screen is changed, so a wrong start leaves both alone.
    if (!field(start).placed)
        throw std::out_of_range("RunForm: field " + std::to_string(start) + " is not placed");
    const bool cursorWasVisible = toolkit_.terminal().cursorVisible();
    toolkit_.ShowCursor();
    FieldEdit edit = enterField(start);
    std::string pendingNotice(notice);
    std::optional<int> firstKey;
    for (;;) {
        // Stays the field being left until the end of the pass, even though step.target already
        // names the next one.
        const Field& current = field(edit.field);
        std::optional<SavedRow> messageRow;
        if (!current.message.text.empty()) {
            // The row is saved before the field's message covers it, and given back as soon as the
            // field is left.
            messageRow.emplace(toolkit_.terminal(), current.message.row);
            showMessage(current.message);
        }
        if (!pendingNotice.empty()) {
            // Until the first key: the row then shows what it held.
            SavedRow noticeRow(toolkit_.terminal(), table().messageRow);
            // The exchange empties the notice, so it appears at the first field and not again at
            // later ones.
            showOnMessageRow(std::exchange(pendingNotice, {}));
            drawEdit(edit);
            // This key ends the notice without being lost: runField takes it as the first key of
            // the field.
            firstKey = toolkit_.ReadKeyCode();
            noticeRow.restore();
        }
        const FormStep step = runField(edit, std::exchange(firstKey, std::nullopt));
        // Drawn without the edit, so the field shows its variable: the value just stored, or after
        // a cancel the old one in place of what was typed.
        drawField(current, false, nullptr);
        if (messageRow) messageRow->restore();
        if (step.outcome == FormStep::Outcome::Leave) {
            // Builds a new edit from the variable of the target field; nothing of the previous
            // edit is carried over.
            edit = enterField(step.target);
            continue;
        }
        const bool finished = step.outcome == FormStep::Outcome::Finish;
        // Tells the two ways out apart afterwards, by the key that stands for each.
        lastFormKey_ = finished ? keys::kF10 : keys::kEsc;
        toolkit_.terminal().showCursor(cursorWasVisible);
        return finished ? FormEnd::Finished : FormEnd::Cancelled;
    }
}

} // namespace nodlux
