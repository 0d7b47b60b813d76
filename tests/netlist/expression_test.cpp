/*
 * Checks how SPICE numbers are read and how parameter expressions are evaluated. The first test
 * feeds plain number texts to ParseSpiceNumber; the second builds an outer and an inner Scope and
 * runs Evaluate, which returns a value and reports failure through its error string.
 */
#include "netlist/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nodlux {
namespace {

using netlist::Evaluate;
using netlist::Scope;

// The first scale letter counts and what follows is a unit, so 1uF is 1e-6 while 1F alone is
// 1e-15. M means milli in either case; mega needs meg. In the infix form the letter stands for the
// decimal point: 4k7 is 4.7 times 1000.
TEST(SpiceNumber, ScaleFactorsUnitsAndTheInfixForm) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"10", 10},       {"-2.5", -2.5},    {"1e3", 1e3},    {"1.5E-3", 1.5e-3},  {"1f", 1e-15},
        {"1p", 1e-12},    {"1n", 1e-9},      {"1u", 1e-6},    {"1m", 1e-3},        {"1M", 1e-3},
        {"1k", 1e3},      {"1K", 1e3},       {"1meg", 1e6},   {"1MEG", 1e6},       {"1g", 1e9},
        {"1t", 1e12},     {"1mil", 25.4e-6}, {"4k7", 4700},   {"2n2", 2.2e-9},     {"1m5", 1.5e-3},
        {"10kOhm", 1e4},  {"1uF", 1e-6},     {"100nH", 1e-7}, {"10Ohm", 10},       {"1F", 1e-15},
        {"2megohm", 2e6}, {"1e3k", 1e6},     {".5u", 0.5e-6}, {"3\xc2\xb5", 3e-6}, {"2n2F", 2.2e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = ParseSpiceNumber(c.text);
        ASSERT_TRUE(value.has_value());
        // The tolerance scales with the value, as a fixed one wide enough for 1e12 would accept 0
        // for 1e-15.
        EXPECT_NEAR(*value, c.value, 1e-12 * std::abs(c.value));
    }
    for (const char* text : {"", "k", "4r7", "1.2.3", "e3", "1-2", "abc"})
        EXPECT_FALSE(ParseSpiceNumber(text).has_value()) << text;
}

TEST(NetlistExpression, ValuesAreEvaluatedWhereTheirTextWasWritten) {
    Scope outer;
    outer.set("rv", "2k");
    outer.set("half", "{rv/2}");
    outer.set("loop", "{loop+1}");
    outer.set("big", "1e300");
    Scope inner;
    inner.parent = &outer;
    inner.set("rv", "10");
    // The third argument names the scope to evaluate in: rv is 2k there, so given is 6000 and not
    // 30. Likewise half, found through the parent, gives 1000 although inner has an rv of 10.
    inner.set("given", "{rv*3}", &outer); // an instance's parameter, written outside it
    const struct {
        const char* text;
        const Scope& scope;
        double value;
        const char* error; // empty when the value reads
    } cases[] = {
        {"{rv*(1+1)}", outer, 4000, ""},
        {"'(rv + 1k) * 2'", outer, 6000, ""},
        {"{-(-4) / 2}", outer, 2, ""},
        {"rv", inner, 10, ""},
        {"half", inner, 1000, ""},
        {"given", inner, 6000, ""},
        {"{RV + 1}", inner, 11, ""},
        {"{1/0}", outer, 0, "division by zero"},
        {"nope", outer, 0, "parameter nope is not defined"},
        {"{sqrt(4)}", outer, 0, "function sqrt() is not defined"},
        {"{1 2}", outer, 0, "'2' is not read"},
        {"{(1}", outer, 0, "a ')' is missing"},
        {"{}", outer, 0, "a value is missing"},
        {"{4r7}", outer, 0, "'4r7' is not a number"},
        {"{big*big}", outer, 0, "the value is not finite"},
        {"loop", inner, 0, "parameter loop depends on itself"},
        {"{((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((1}",
         outer, 0, "the expression nests too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const double value = Evaluate(c.text, c.scope, error);
        EXPECT_EQ(error, c.error);
        // A refused text has no value to compare; its 0 in the list is filler.
        if (error.empty()) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

} // namespace
} // namespace nodlux
