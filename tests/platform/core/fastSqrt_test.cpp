/*
 * Tests a table-driven reciprocal square root from the bottom up: the table entries, the estimate
 * taken from them, the refined results, and zero or very small inputs. Errors are measured
 * relative to double-precision results, so one limit serves for every magnitude. A wrong table
 * entry shows in the first test, which helps to tell it from an error in the arithmetic.
 */
#include "platform/core/fastSqrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

// The table follows its rule: the nearest integer to (2 / sqrt(v) - 1) x 32768.
TEST(FastSqrt, TableFollowsItsRule) {
    // Each half of the table covers a factor of two: entries 0 to 1023 stand for v from 2 up to 4,
    // entries 1024 to 2047 for v from 1 up to 2. Entry 0 has v = 2, and (2 / 1.41421 - 1) x 32768
    // = 13572.95 rounds to 13573, or 0x3505.
    for (int i = 0; i < kSqrtMantissaTableSize; ++i) {
        int m = i % 1024;
        double v = i < 1024 ? (1.0 + m / 1024.0) * 2.0 : 1.0 + m / 1024.0;
        auto expected =
            static_cast<std::uint16_t>(std::floor((2.0 / std::sqrt(v) - 1.0) * 32768.0 + 0.5));
        ASSERT_EQ(kSqrtMantissaTable[i], expected) << "entry " << i;
    }
    // Fixed values at the ends of both halves check the rule itself, without relying on the
    // formula above.
    EXPECT_EQ(kSqrtMantissaTable[0], 0x3505);
    EXPECT_EQ(kSqrtMantissaTable[1023], 0x0008);
    EXPECT_EQ(kSqrtMantissaTable[1024], 0x8000);
    EXPECT_EQ(kSqrtMantissaTable[1025], 0x7FE0);
    EXPECT_EQ(kSqrtMantissaTable[2047], 0x3510);
}

// Exact powers of four hit the table's 0x8000 entry, whose top bit carries into the exponent.
TEST(FastSqrt, PowersOfTwoComeOutExactOrNearly) {
    EXPECT_EQ(FastRecipSqrtEstimate(1.0f), 1.0f);
    EXPECT_EQ(FastRecipSqrtEstimate(4.0f), 0.5f);
    EXPECT_EQ(FastRecipSqrtEstimate(0.25f), 2.0f);
    EXPECT_EQ(FastSqrt(16.0f), 4.0f);
    // An odd power of two reads a rounded entry, so only closeness can be asked for.
    EXPECT_NEAR(FastSqrt(2.0f), std::sqrt(2.0f), 2e-7f * std::sqrt(2.0f));
}

// Accuracy over many magnitudes and every mantissa region, including the values whose
// index rounding carries into the exponent.
TEST(FastSqrt, EstimateAndNewtonStepAccuracy) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, 0x7FFFFF);
    // Exponent fields 61 to 194 stand for 2^-66 to 2^67, well away from denormals and infinity.
    std::uniform_int_distribution<std::uint32_t> exponent(1 + 60, 254 - 60);
    double worstEstimate = 0.0, worstLength = 0.0;
    for (int n = 0; n < 200000; ++n) {
        std::uint32_t bits = (exponent(random) << 23) | mantissa(random);
        // An entry spans 0x2000 mantissa steps (2^23 / 1024), so 0xFFF lies one step below the
        // midpoint where the index rounds up. Adding n x 0x800 puts every fourth value at such a
        // place.
        if (n < 4096) bits = (127u << 23) + (std::uint32_t(n) << 11) + 0xFFF; // near index edges
        float s = std::bit_cast<float>(bits);
        double exact = 1.0 / std::sqrt(double(s));
        worstEstimate = std::max(worstEstimate, std::fabs(FastRecipSqrtEstimate(s) / exact - 1.0));
        worstLength = std::max(worstLength, std::fabs(FastSqrt(s) / std::sqrt(double(s)) - 1.0));
        worstLength = std::max(worstLength, std::fabs(FastRecipSqrt(s) / exact - 1.0));
    }
    // Near 1 an input can be 1/2048 away from its entry, which changes the reciprocal root by
    // about 1/4096, or 2.44e-4. A Newton step turns a relative error e into about 1.5 e^2, here
    // 1e-7, and float rounding adds the rest.
    EXPECT_LT(worstEstimate, 2.6e-4);
    EXPECT_LT(worstLength, 2.5e-7) << worstLength;
}

TEST(FastSqrt, ZeroGivesZeroLength) {
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    EXPECT_EQ(FastSqrt(-0.0f), 0.0f);
    // The true result is infinite. It has to be finite here, as infinity times a zero sum would
    // give NaN.
    EXPECT_TRUE(std::isfinite(FastRecipSqrt(0.0f)));
}

TEST(FastSqrt, TinyAndZeroSums) {
    EXPECT_TRUE(IsZeroSum(0.0f));
    EXPECT_TRUE(IsZeroSum(-0.0f));
    // The literal becomes the smallest denormal, so nothing but the two zeros counts as a zero
    // sum.
    EXPECT_FALSE(IsZeroSum(1e-45f));
    EXPECT_TRUE(IsTinySum(1e-45f));
    // These two values lie on either side of the smallest normal float, about 1.1755e-38.
    EXPECT_TRUE(IsTinySum(1.1e-38f));
    EXPECT_FALSE(IsTinySum(1.2e-38f));
    // The factors must cancel exactly, so that scaling up and back adds no error.
    EXPECT_EQ(kTinyVectorScale * kTinyVectorUnscale, 1.0f);
    float length = 0.0f;
    // Returns the reciprocal of the root and stores the root itself in length. The input is just
    // above the tiny range.
    EXPECT_NEAR(FastUnitScale(1.2e-38f, length) * std::sqrt(1.2e-38), 1.0, 3e-7);
    EXPECT_NEAR(length / std::sqrt(1.2e-38), 1.0, 3e-7);
}
