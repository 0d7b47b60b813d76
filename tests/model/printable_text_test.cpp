#include "model/printable_text.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

using namespace std::string_literals;

TEST(PrintableText, ControlCharactersBecomeQuestionMarksCharactersStay) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"", ""},
        {"R1 C_2 ~!@#$%^&*()[]{}", "R1 C_2 ~!@#$%^&*()[]{}"},
        {"\x1b]0;title\a", "?]0;title?"},
        {"line\r\nforged", "line??forged"},
        {"\0\x01\t\x1f "s, "???? "},
        {"\x7f", "?"},
        // C1 controls, among them the 8-bit CSI and OSC.
        {"\x80\x9b\x9d\x9f", "????"},
        // Latin-1 characters from the no-break space on.
        {"\xa0\xc9t\xe9\xff", "\xa0\xc9t\xe9\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
}

} // namespace
} // namespace nodlux
