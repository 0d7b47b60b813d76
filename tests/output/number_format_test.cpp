#include "output/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace nodlux {
namespace {

TEST(NumberFormat, Scientific10) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1000, " 1.000E+03"},   {-0.0025, "-2.500E-03"}, {0, " 0.000E+00"},
        {-0.0, " 0.000E+00"},   {123456, " 1.235E+05"},  {9.9996e-3, " 1.000E-02"},
        {1.7e38, " 1.700E+38"},
    };
    for (const auto& c : cases) EXPECT_EQ(Scientific10(c.value), c.text) << c.value;
}

TEST(NumberFormat, Fixed) {
    const struct {
        double value;
        int width, decimals;
        const char* text;
    } cases[] = {
        {-3.0104, 8, 3, "  -3.010"}, {0.5, 8, 3, "   0.500"}, {12345.678, 7, 2, "12345.68"},
        {-0.0004, 8, 3, "  -0.000"}, {100, 4, 0, " 100"},     {5, 7, 2, "   5.00"},
        {-0.0, 8, 3, "   0.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fixed(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(NumberFormat, ShortestTextReadsBackAsTheSameDouble) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {-2.5e-7, "-2.5e-07"},
        {1e8, "1e+08"},
        {1234.5, "1234.5"},
        {1.0 / 3, "0.3333333333333333"},
        {-123654.654123, "-123654.654123"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        const std::string text = ShortestText(c.value);
        EXPECT_EQ(text, c.text);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, c.value) << text;
    }
    // Every digit of a value with no short form.
    const double afterOne = std::nextafter(1.0, 2.0);
    EXPECT_EQ(ShortestText(afterOne), "1.0000000000000002");
}

} // namespace
} // namespace nodlux
