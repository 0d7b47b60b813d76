/*
 * Checks both results of ReadKeyScript, which returns either the list of keys or a text with the
 * reason for refusing the script. Each test first asks which of the two it holds, since taking the
 * other one would throw.
 */
#include "key_script.h"

#include "ui/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux::testing {
namespace {

TEST(KeyScript, ReadsCharactersNamedKeysAndComments) {
    struct Case {
        const char* script;
        std::vector<int> keys;
    };
    // A doubled brace types one brace, so "{{Enter}" is eight plain characters in the script and
    // seven keys, not the Enter key.
    const Case cases[] = {
        {"ab 1", {'a', 'b', ' ', '1'}},
        {"{F10}{Esc}{ShiftTab}", {keys::kF10, keys::kEsc, keys::kShiftTab}},
        {"{Tab*3}x", {keys::kTab, keys::kTab, keys::kTab, 'x'}},
        {"{{Enter}", {'{', 'E', 'n', 't', 'e', 'r', '}'}},
        // Line breaks are no keys; a comment line types nothing.
        {"r\n# R1 from node 1\nR1\r\n", {'r', 'R', '1'}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto keys = ReadKeyScript(c.script);
        ASSERT_TRUE(std::holds_alternative<std::vector<int>>(keys)) << std::get<std::string>(keys);
        EXPECT_EQ(std::get<std::vector<int>>(keys), c.keys);
    }
}

TEST(KeyScript, RefusesWhatIsNoKeyNamingTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"ok\n{Fn}", "line 2: unknown key {Fn}"},     {"{Tab", "line 1: { without }"},
        {"{Tab*0}", "line 1: unknown key {Tab*0}"},   {"{Tab*x}", "line 1: unknown key {Tab*x}"},
        {"a\tb", "line 1: character 9 is not a key"},
    };
    for (const auto& [script, reason] : cases) {
        SCOPED_TRACE(script);
        const auto keys = ReadKeyScript(script);
        ASSERT_TRUE(std::holds_alternative<std::string>(keys));
        EXPECT_EQ(std::get<std::string>(keys), reason);
    }
}

} // namespace
} // namespace nodlux::testing
