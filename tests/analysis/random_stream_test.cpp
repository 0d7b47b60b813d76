/*
 * Pins the generator to exact values: a draw first steps the 32-bit seed to seed * 134775813 + 1,
 * then derives its result from the new seed. Later tests hold the jump functions to plain stepping
 * and check how the perturbations consume the stream. Expected seeds depend on the number of draws
 * made before them, so inserting or reordering draws within a test changes its results.
 */
#include "analysis/random_stream.h"

#include <gtest/gtest.h>

#include <set>

namespace nodlux {
namespace {

TEST(RandomStream, FirstDrawsFromAFreshStart) {
    RandomStream stream;
    EXPECT_EQ(stream.DrawInteger(100), 0);
    EXPECT_EQ(stream.seed(), 1u);
    // The upper 16 bits of seed 134775814 are 2056, and 2056 mod 100 is 56; scaling the whole seed
    // by 100 / 2^32 would give 3 instead.
    EXPECT_EQ(stream.DrawInteger(100), 56);
    EXPECT_EQ(stream.seed(), 134775814u);
    EXPECT_NEAR(stream.DrawUniform(), 0.86105, 1e-5);
    EXPECT_EQ(stream.seed(), 3698175007u);
}

TEST(RandomStream, SeedWrapsModulo2To32) {
    RandomStream stream(0xFFFFFFFFu);
    stream.DrawInteger(7);
    // (2^32 - 1) * 134775813 + 1 mod 2^32 = 1 - 134775813 mod 2^32.
    EXPECT_EQ(stream.seed(), 0u - 134775812u);
    RandomStream top(0);
    for (int i = 0; i < 1000; ++i) {
        const double u = top.DrawUniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(RandomStream, JumpingAheadLandsWhereSteppingDoes) {
    const struct {
        std::uint32_t seed;
        std::uint64_t draws;
    } cases[] = {{0, 0},
                 {0, 1},
                 {0, 2},
                 {12345, 3},
                 {0xFFFFFFFFu, 7},
                 {1, 1000},
                 {77, 65536},
                 {0, 2'000'001},
                 {3698175007u, 4'294'967'297ull}}; // 2^32 + 1 draws: the period and one
    for (const auto& c : cases) {
        // The seed sequence repeats after 2^32 draws, so 2^32 + 1 draws need one step here instead
        // of over four billion.
        const std::uint64_t stepsNeeded = c.draws % (std::uint64_t{1} << 32);
        RandomStream stepped(c.seed);
        for (std::uint64_t i = 0; i < stepsNeeded; ++i) stepped.DrawInteger(2);
        EXPECT_EQ(SeedAfter(c.seed, c.draws), stepped.seed()) << c.seed << " + " << c.draws;
        RandomStream jumped(c.seed);
        jumped.skip(c.draws);
        EXPECT_EQ(jumped.seed(), stepped.seed()) << c.seed << " + " << c.draws;
        EXPECT_EQ(StreamSkip(c.draws).after(RandomStream(c.seed)).seed(), stepped.seed())
            << c.seed << " + " << c.draws;
    }
    // Jumps add up.
    EXPECT_EQ(SeedAfter(SeedAfter(5, 123456), 654321), SeedAfter(5, 777777));
}

TEST(Perturbation, NothingDrawnWithoutVariation) {
    RandomStream stream;
    const Variation off{stream, false};
    EXPECT_EQ(PerturbDiscrete(1000, 10, off), 1000);
    EXPECT_EQ(PerturbContinuous(1000, 10, off), 1000);
    EXPECT_EQ(stream.seed(), 0u);
}

TEST(Perturbation, DiscreteResistorOf10PercentTakes100ValuesIn2OhmSteps) {
    RandomStream stream;
    const Variation on{stream, true};
    std::set<double> seen;
    // With r from 0 to 99 the value is 900 + 2r, so 1100 is never reached. About 200 draws per
    // value make it practical to expect the full set.
    for (int i = 0; i < 20000; ++i) seen.insert(PerturbDiscrete(1000, 10, on));
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_DOUBLE_EQ(*seen.begin(), 900);
    EXPECT_DOUBLE_EQ(*seen.rbegin(), 1098);
    // Starting one step below the minimum lets the first value pass the same spacing check.
    double previous = *seen.begin() - 2;
    for (const double value : seen) {
        EXPECT_NEAR(value - previous, 2, 1e-9);
        previous = value;
    }
    EXPECT_TRUE(seen.count(1000)); // r = 50 draws the value itself
}

TEST(Perturbation, ContinuousStaysInsideTheBandAndToleranceZeroStillDraws) {
    RandomStream stream;
    const Variation on{stream, true};
    for (int i = 0; i < 5000; ++i) {
        const double value = PerturbContinuous(0.01, 20, on);
        ASSERT_GE(value, 0.008);
        ASSERT_LT(value, 0.012);
    }
    const std::uint32_t before = stream.seed();
    EXPECT_EQ(PerturbDiscrete(47, 0, on), 47);
    EXPECT_EQ(PerturbContinuous(47, 0, on), 47);
    EXPECT_NE(stream.seed(), before);
    // Zero tolerance leaves the values alone but still costs one step per call, which keeps later
    // draws at the same stream position whatever the tolerances are.
    RandomStream replay(before);
    replay.DrawInteger(100);
    replay.DrawUniform();
    EXPECT_EQ(stream.seed(), replay.seed());
}

} // namespace
} // namespace nodlux
