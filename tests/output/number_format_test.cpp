/*
 * Checks the number texts in two ways: against short tables of fixed expectations and, for
 * Scientific10, Scientific and Fixed, against what snprintf writes for thousands of values. The
 * wanted differences from printf concern the sign: Scientific10 keeps a blank where a minus would
 * stand, and zeros lose their sign there and in Fixed. ShortestText is checked by reading its text
 * back with from_chars and expecting the same double.
 */
#include "output/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace nodlux {
namespace {

// Rounding to four digits may carry into the exponent: 9.9996e-3 becomes 1.000E-02.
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

// The width is a minimum, not a limit: 12345.678 at width 7 takes 8 characters. A negative value
// that rounds to zero keeps its minus, as -0.0004 does, but -0.0 itself is written unsigned.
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

// The texts printf gives ("%.3E", "%.*e", and "%*.*f" for a non-zero value) for
// values of every kind: exact ties, the largest and smallest doubles, values
// that round up to a new digit, infinities and NaNs, and random bit patterns.
TEST(NumberFormat, ScientificAndFixedAreWhatPrintfWrites) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {2.5,
                                  -2.5,
                                  0.125,
                                  12.3125,
                                  -1.03125,
                                  1.0625,
                                  0.0005,
                                  -0.0005,
                                  9.9995,
                                  99999.5,
                                  1e-310,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  1e22,
                                  123456789012345678.0,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // A fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 3000; ++i) {
        // The 64 random bits are taken as a double as they are, which spreads the values over all
        // exponents and can also give NaNs and subnormals.
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // Values of the sizes results have, and their ties in decimals.
        const double sized = std::ldexp(static_cast<double>(bits >> 11), -53) *
                             std::pow(10.0, static_cast<double>(static_cast<int>(bits % 17) - 6));
        // sized is a fraction in [0, 1) times a power of ten from 1e-6 to 1e10; its sign comes
        // from the lowest bit.
        values.push_back(bits & 1 ? -sized : sized);
        // Multiples of 0.0005, such as 0.0015, lie at or right beside the halfway point of three
        // decimals, where rounding errors would show.
        values.push_back(std::round(sized * 2000) / 2000);
    }
    const struct {
        int width, decimals;
    } shapes[] = {{8, 3}, {10, 3}, {7, 2}, {4, 0}, {12, 6}, {0, 1}};
    for (const double value : values) {
        // Large enough for the longest text: the largest double has 309 digits before the point,
        // to which sign, point and six decimals are added.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.3E", value);
        // With the sign position blank for zero and positive values.
        const bool negative = expected[0] == '-' && value != 0;
        // For a negative zero printf writes -0.000E+00; the pointer offset skips that minus and
        // the blank takes its place.
        EXPECT_EQ(Scientific10(value), negative
                                           ? std::string(expected)
                                           : " " + std::string(expected + (expected[0] == '-')))
            << value;
        // Scientific adds no blank for the sign, so printf's text is compared unchanged.
        for (const int digits : {0, 4, 9}) {
            std::snprintf(expected, sizeof expected, "%.*e", digits, value);
            EXPECT_EQ(Scientific(value, digits), expected) << value << " " << digits;
        }
        if (value == 0) continue; // Fixed writes every zero unsigned
        for (const auto& shape : shapes) {
            std::snprintf(expected, sizeof expected, "%*.*f", shape.width, shape.decimals, value);
            EXPECT_EQ(Fixed(value, shape.width, shape.decimals), expected)
                << value << " " << shape.width << "." << shape.decimals;
        }
    }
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
        // The result of from_chars is not looked at: a failed parse leaves 0, which equals none of
        // the values in the table.
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, c.value) << text;
    }
    // Every digit of a value with no short form.
    const double afterOne = std::nextafter(1.0, 2.0);
    // The next double after 1 is about 2.2e-16 larger and needs 17 digits; with 16 it would read
    // back as 1.
    EXPECT_EQ(ShortestText(afterOne), "1.0000000000000002");
}

} // namespace
} // namespace nodlux
