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
        // UTF-8 characters stay whole; a UTF-8 C1 control, a cut or an
        // over-long sequence is read byte by byte.
        {"/home/J\xc3\xbcrgen/\xc3\x84rger \xe2\x82\xac \xf0\x9f\x94\x8c",
         "/home/J\xc3\xbcrgen/\xc3\x84rger \xe2\x82\xac \xf0\x9f\x94\x8c"},
        {"\xc2\x9b" "2J", "\xc2?2J"},
        {"\xe2\x82", "\xe2?"},
        {"\xc3", "\xc3"},
        {"\xe0\x82\x9b", "\xe0??"},
        {"\xed\xa0\x80", "\xed\xa0?"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
}

} // namespace
} // namespace nodlux
