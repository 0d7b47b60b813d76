// A form of text, integer and real fields with bounds, run on the in-memory
// terminal with arbitrary keys and then Esc and F10. It must end, end with F10
// or Esc, and leave every variable inside its field's bounds and pictures.
#include "fuzz_support.h"
#include "model/eng_value.h"
#include "ui/forms.h"
#include "ui/keys.h"
#include "ui/memory_terminal.h"
#include "ui/toolkit.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

namespace keys = nodlux::keys;

// Bytes from 128 on stand for the keys that are no characters.
constexpr int kKeysBeyondCharacters[] = {
    keys::kF10,    keys::kEsc,  keys::kEnter, keys::kTab,  keys::kShiftTab,  keys::kUp,
    keys::kDown,   keys::kLeft, keys::kRight, keys::kHome, keys::kEnd,       keys::kDelete,
    keys::kInsert, keys::kPgUp, keys::kPgDn,  keys::kF1,   keys::kBackspace, 200 + 100,
};

int KeyOf(std::uint8_t byte) {
    if (byte < 128) return byte;
    return kKeysBeyondCharacters[(byte - 128) % std::size(kKeysBeyondCharacters)];
}

struct Variables {
    std::string freeText = "R1";
    std::string engText = "4K7";
    std::int16_t node = 1;
    std::int16_t passes = 1;
    double tolerance = 5;
    double value = 1000;
    double signedValue = 0;
};

constexpr int kFields = 7;
constexpr int kNodeMin = 1, kNodeMax = 100;
constexpr int kPassesMin = 1, kPassesMax = 32767;
constexpr double kToleranceMin = 0, kToleranceMax = 100;
constexpr double kValueMin = 1.0e-12, kValueMax = 1.0e12;
constexpr double kSignedMin = -1.0e6, kSignedMax = 1.0e6;

bool ValueInside(double value, double min, double max) {
    return std::isfinite(value) && value >= min && value <= max;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the table's options.
    const bool escapeLeaves = (data[0] & 1) != 0;
    const bool emptyAllowed = (data[0] & 2) != 0;
    const bool rightAligned = (data[0] & 4) != 0;
    // A real with no number to show can only be left by Esc.
    const bool unknownValue = escapeLeaves && (data[0] & 8) != 0;

    nodlux::MemoryTerminal terminal((data[0] & 16) != 0);
    nodlux::Toolkit toolkit(terminal);
    nodlux::FormTables forms(toolkit);
    forms.setRefusalBell((data[0] & 32) != 0);
    forms.Create_Tables(1);
    forms.Activate_Table(1);
    forms.SetEscapeLeaves(escapeLeaves);
    forms.SetMessageRow(24);
    forms.SetFieldDefaults((emptyAllowed ? nodlux::kEmptyFieldsAllowed : 0) |
                           (rightAligned ? nodlux::kNumbersRightAligned : 0));
    forms.Create_Fields(kFields);
    for (int id = 1; id <= kFields; ++id) {
        const int next = id % kFields + 1;
        const int previous = (id + kFields - 2) % kFields + 1;
        // Up and down skip a field; the last one has no down neighbour.
        const int down = id == kFields ? 0 : (id + 1) % kFields + 1;
        forms.Add_Field(id, previous, down, previous, next, 20, 4 + 2 * id);
    }
    forms.Add_Message(3, 0, 22, "Node number 1 to 100");
    forms.Add_Message(5, 10, 23, "Tolerance in percent");

    Variables variables;
    if (unknownValue) variables.value = std::numeric_limits<double>::quiet_NaN();
    forms.BindText(1, &variables.freeText, "*****");
    forms.BindText(2, &variables.engText, "!!!!!!!!");
    forms.SetAllowedCharacters(2, nodlux::kEngValueCharacters);
    forms.SetForbiddenCharacters(2, "*?");
    forms.BindInteger(3, &variables.node, "###", kNodeMin, kNodeMax);
    forms.BindInteger(4, &variables.passes, "#####", kPassesMin, kPassesMax);
    // Wide enough for a value a hair beyond its bound.
    forms.BindReal(5, &variables.tolerance, "###############", kToleranceMin, kToleranceMax);
    forms.BindReal(6, &variables.value, "##########", kValueMin, kValueMax);
    forms.BindReal(7, &variables.signedValue, "########", kSignedMin, kSignedMax);
    forms.ShowAllFields();

    for (std::size_t i = 1; i < size; ++i) terminal.pushKey(KeyOf(data[i]));
    // Ends any form: a pending refusal takes the first key, Esc takes back
    // the field's edit (or leaves), and F10 then stores a value that was
    // stored before.
    terminal.pushKeys({keys::kEsc, keys::kEsc, keys::kF10, keys::kEsc, keys::kF10});
    const int start = static_cast<int>(data[0] >> 6) + 1;
    try {
        forms.RunForm(start);
    } catch (const nodlux::ScriptExhausted&) {
        NODLUX_FUZZ_CHECK(false, "the form did not end after Esc and F10");
    }
    NODLUX_FUZZ_CHECK(forms.LastFormKey() == keys::kF10 || forms.LastFormKey() == keys::kEsc,
                      "the form ended with key %d", forms.LastFormKey());

    NODLUX_FUZZ_CHECK(variables.freeText.size() <= 5, "text \"%s\" is wider than its field",
                      variables.freeText.c_str());
    NODLUX_FUZZ_CHECK(variables.engText.size() <= 8, "text \"%s\" is wider than its field",
                      variables.engText.c_str());
    for (const char c : variables.engText)
        NODLUX_FUZZ_CHECK(nodlux::kEngValueCharacters.find(c) != std::string_view::npos &&
                              !(c >= 'a' && c <= 'z'),
                          "text \"%s\" holds '%c'", variables.engText.c_str(), c);
    NODLUX_FUZZ_CHECK(variables.node >= kNodeMin && variables.node <= kNodeMax, "node %d stored",
                      variables.node);
    NODLUX_FUZZ_CHECK(variables.passes >= kPassesMin && variables.passes <= kPassesMax,
                      "passes %d stored", variables.passes);
    NODLUX_FUZZ_CHECK(ValueInside(variables.tolerance, kToleranceMin, kToleranceMax),
                      "tolerance %.17g stored", variables.tolerance);
    NODLUX_FUZZ_CHECK(ValueInside(variables.value, kValueMin, kValueMax) ||
                          (unknownValue && std::isnan(variables.value)),
                      "value %.17g stored", variables.value);
    NODLUX_FUZZ_CHECK(ValueInside(variables.signedValue, kSignedMin, kSignedMax),
                      "value %.17g stored", variables.signedValue);
    return 0;
}
