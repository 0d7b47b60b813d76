/*
 * Checks the conversion between double and the six-byte real format: bytes in both directions,
 * zero, rounding and the ends of the range. Results are compared for exact equality, because the
 * expected values fit both forms without loss.
 */
#include "model/real6.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nodlux {
namespace {

struct ByteCase {
    double value;
    Real6Bytes bytes;
};

TEST(Real6, EncodesAndDecodesTheFormatExamples) {
    const ByteCase cases[] = {
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
        {1000.0, {0x8A, 0, 0, 0, 0, 0x7A}},
        {1.0e8, {0x9B, 0, 0, 0x20, 0xBC, 0x3E}},
        {0.0, {0, 0, 0, 0, 0, 0}},
        {-1037290420813.0 / 8388608.0, {0x91, 0x4D, 0xBA, 0x53, 0x83, 0xF1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto encoded = EncodeReal6(c.value);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, c.bytes);
        EXPECT_EQ(DecodeReal6(c.bytes), c.value);
    }
}

TEST(Real6, ZeroIsRecognisedByTheExponentByteAlone) {
    // A zero exponent byte outweighs the rest, so the filled fraction and sign bytes must not
    // reach the result.
    const Real6Bytes junk{0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
    EXPECT_EQ(DecodeReal6(junk), 0.0);
}

TEST(Real6, RoundsToNearestWithHalvesAwayFromZero) {
    // The step between neighbouring six-byte reals just above 1, so ulp / 2 is an exact tie there.
    const double ulp = std::ldexp(1.0, -39);
    // Exactly half a unit above 1 rounds up; just below half rounds down.
    EXPECT_EQ(*RoundToReal6(1.0 + ulp / 2), 1.0 + ulp);
    EXPECT_EQ(*RoundToReal6(-(1.0 + ulp / 2)), -(1.0 + ulp));
    EXPECT_EQ(*RoundToReal6(1.0 + ulp / 2 - ulp / 16), 1.0);
    // Rounding up out of the fraction carries into the exponent.
    EXPECT_EQ(*RoundToReal6(2.0 - ulp / 2), 2.0);
}

TEST(Real6, RangeEnds) {
    EXPECT_EQ(*RoundToReal6(std::ldexp(1.0, -128)), std::ldexp(1.0, -128));
    EXPECT_EQ(*RoundToReal6(std::ldexp(1.0, -129)), 0.0); // below the smallest
    EXPECT_EQ(*RoundToReal6(kReal6Max), kReal6Max);
    // Overflow gives an empty result, unlike underflow, which gives 0.
    EXPECT_FALSE(RoundToReal6(1.0e39));
    EXPECT_FALSE(RoundToReal6(std::nan("")));
    EXPECT_FALSE(RoundToReal6(INFINITY));
}

} // namespace
} // namespace nodlux
