/*
 * Holds single-precision trigonometry, angle helpers and rounding to integers to three standards:
 * near agreement with the double-precision library, exact results at special values, and pinned
 * bit patterns. The random tests accept a neighbouring float and the pinned ones accept no
 * difference, so a harmless change of algorithm passes the first and fails the second. The
 * rounding tests call the floating-point initialisation first, because the results depend on the
 * rounding mode.
 */
#include "platform/core/floatMath.h"
#include "platform/core/vector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Distance in units of the last place between two finite floats of any sign.
std::int64_t UlpDistance(float a, float b) {
    // Maps a float's bits to an integer that grows with its value. Negative floats have bit
    // patterns that grow with their magnitude, so they are mirrored: -0.0 maps to 0 like +0.0, and
    // the smallest negative denormal to -1. The 64-bit type keeps the subtractions from
    // overflowing.
    auto ordered = [](float f) {
        auto bits = std::int64_t(std::bit_cast<std::int32_t>(f));
        return bits < 0 ? std::int64_t(INT32_MIN) - bits : bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

// The reference is computed in double and rounded once to float. One unit of tolerance therefore
// accepts the nearest float and its direct neighbours.
template <class Ours, class Reference>
void ExpectWithinOneUlp(const char* name, Ours ours, Reference reference, float low, float high) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> any(low, high);
    std::int64_t worst = 0;
    for (int n = 0; n < 100000; ++n) {
        float x = any(random);
        float expected = static_cast<float>(reference(double(x)));
        worst = std::max(worst, UlpDistance(ours(x), expected));
        // The worst distance never falls, so the test stops at the first x that breaks the limit
        // and prints that x.
        ASSERT_LE(worst, 1) << name << "(" << x << ")";
    }
}

} // namespace

TEST(FloatMath, TrigonometryWithinOneUlp) {
    ExpectWithinOneUlp(
        "sin", FloatSin, [](double x) { return std::sin(x); }, -40.0f, 40.0f);
    ExpectWithinOneUlp(
        "cos", FloatCos, [](double x) { return std::cos(x); }, -40.0f, 40.0f);
    // The wider range tests the reduction of large angles: 1e5 radians are about 15900 turns, and
    // an error in the period grows with each.
    ExpectWithinOneUlp(
        "sin", FloatSin, [](double x) { return std::sin(x); }, -1e5f, 1e5f);
    ExpectWithinOneUlp(
        "atan", FloatAtan, [](double x) { return std::atan(x); }, -30.0f, 30.0f);
    ExpectWithinOneUlp(
        "acos", FloatAcos, [](double x) { return std::acos(x); }, -1.0f, 1.0f);
    ExpectWithinOneUlp(
        "asin", FloatAsin, [](double x) { return std::asin(x); }, -1.0f, 1.0f);
    std::mt19937 random(77);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    for (int n = 0; n < 100000; ++n) {
        float y = any(random), x = any(random);
        // Every third y is made very small, which brings the angle close to 0 or to plus or minus
        // pi, depending on the sign of x.
        if (n % 3 == 0) y *= 1e-6f;
        ASSERT_LE(UlpDistance(FloatAtan2(y, x), float(std::atan2(double(y), double(x)))), 1)
            << y << "," << x;
        float s, c;
        FloatSinCos(x, s, c);
        // The combined function must agree exactly with the separate ones, so callers may exchange
        // them without changing results.
        ASSERT_EQ(s, FloatSin(x));
        ASSERT_EQ(c, FloatCos(x));
    }
}

TEST(FloatMath, SpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The sign of a zero y picks the side of the cut: (-0, -1) gives -pi where (0, -1) gives pi.
    // In the last two rows the quotient y / x underflows or overflows a float, and the angle must
    // still be 0 or pi / 2.
    struct Case {
        float y, x, expected;
    } atan2Cases[] = {
        {0.0f, 1.0f, 0.0f},    {0.0f, -1.0f, kPi},       {-0.0f, -1.0f, -kPi},
        {1.0f, 0.0f, kPi / 2}, {-1.0f, 0.0f, -kPi / 2},  {0.0f, 0.0f, 0.0f},
        {0.0f, -0.0f, kPi},    {inf, inf, kPi / 4},      {-inf, -inf, -3 * kPi / 4},
        {1.0f, inf, 0.0f},     {1.0f, -inf, kPi},        {inf, 1.0f, kPi / 2},
        {1e-38f, 3e38f, 0.0f}, {3e38f, 1e-38f, kPi / 2},
    };
    for (const Case& c : atan2Cases)
        EXPECT_EQ(FloatAtan2(c.y, c.x), c.expected) << c.y << "," << c.x;
    // The table can't show this, because -0.0 compares equal to 0.0.
    EXPECT_TRUE(std::signbit(FloatAtan2(-0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(FloatAtan2(nan, 1.0f)));
    // The argument is the next float above 1. The plain functions give NaN outside their domain,
    // whereas AcosDegreesClamped below takes 1.5 as 1 and gives 0 degrees.
    EXPECT_TRUE(std::isnan(FloatAcos(1.0000001f)));
    EXPECT_TRUE(std::isnan(FloatAsin(-1.5f)));
    EXPECT_TRUE(std::isnan(FloatSin(inf)));
    EXPECT_TRUE(std::isnan(FloatCos(nan)));
    EXPECT_EQ(FloatAcos(1.0f), 0.0f);
    EXPECT_EQ(FloatAcos(-1.0f), kPi);
    EXPECT_EQ(FloatAtan(inf), kPi / 2);
    EXPECT_EQ(FloatSin(0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(FloatSin(-0.0f)));
    EXPECT_EQ(FloatCos(0.0f), 1.0f);

    EXPECT_EQ(Atan2Degrees(1.0f, 1.0f), 45.0f);
    EXPECT_EQ(Atan2Degrees(-1.0f, 0.0f), -90.0f);
    EXPECT_EQ(AcosDegreesClamped(1.5f), 0.0f);
    EXPECT_NEAR(AcosDegreesClamped(-1.0000001f), 180.0f, 1e-4f);
    EXPECT_NEAR(SinDegrees(30.0f), 0.5f, 1e-7f);
    EXPECT_NEAR(CosDegrees(60.0f), 0.5f, 1e-7f);
}

// Pinned bit patterns: a change of compiler flags (contraction into fused multiply-add,
// fast-math) or of the algorithms shows here before it desynchronises network play.
TEST(FloatMath, ResultsArePinned) {
    // Bits are compared so that a change in the last place, which the random tests accept, fails
    // here.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FloatSin(1.0f)), 0x3F576AA4u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FloatCos(1.0f)), 0x3F0A5140u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FloatSin(100.0f)), 0xBF01A12Eu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FloatAtan2(3.0f, -7.0f)), 0x402F261Bu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FloatAcos(0.3f)), 0x3FA20FAFu);
}

// x x - 1 for x = 1 + 2^-12 is 2^-11 when the product is rounded first, 2^-11 + 2^-24 when
// it is fused into a multiply-add: the build must not fuse.
TEST(FloatMath, ProductsAreRoundedBeforeTheyAreAdded) {
    // The volatile operands keep the compiler from working out the result in advance, so the
    // multiplication compiled into the program is the one tested.
    volatile float one = 1.0f;
    volatile float x = 1.0f + 1.0f / 4096.0f;
    EXPECT_EQ(Vec2Cross(Vec2{x, one}, Vec2{one, x}), 1.0f / 2048.0f);
    EXPECT_EQ(Vec3Dot(Vec3{x, -one, 0.0f}, Vec3{x, one, 0.0f}), 1.0f / 2048.0f);
}

TEST(FloatMath, NearestIntegerThroughTheMagicConstants) {
    InitFloatingPoint();
    // The constant is 1.5 x 2^23. For an x of magnitude up to 2^22 the sum stays between 2^23 and
    // 2^24, where floats are 1 apart, so the addition itself rounds x to an integer. The factor
    // 1.5 leaves room for negative x. The double constant is 1.5 x 2^52 for the same reason.
    EXPECT_EQ(gFloatRoundMagic, 12582912.0f);
    EXPECT_EQ(gDoubleRoundMagic, 6755399441055744.0);
    // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. 5000000.5 lies
    // beyond 2^22 and must still round correctly. Values outside the 32-bit range give the nearest
    // limit, and NaN gives 0.
    struct Case {
        float x;
        std::int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {0.4f, 0},
        {0.5f, 0},
        {1.5f, 2},
        {2.5f, 2},
        {-2.5f, -2},
        {-2.6f, -3},
        {-0.4f, 0},
        {123456.7f, 123457},
        {4194303.5f, 4194304},
        {-4194303.0f, -4194303},
        {5000000.5f, 5000000},
        {-3e9f, INT32_MIN},
        {3e9f, INT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToNearestInt(c.x), c.expected) << c.x;
        EXPECT_EQ(DoubleToNearestInt(double(c.x)), c.expected) << c.x;
    }
    // These need a double: floats of this size are 128 apart and can't hold the fraction.
    EXPECT_EQ(DoubleToNearestInt(-2147483000.4), -2147483000);
    EXPECT_EQ(DoubleToNearestInt(2147483646.6), 2147483647);
}

TEST(FloatMath, InitRestoresRoundToNearest) {
    // Another rounding mode is set first, so that the check below proves the call changed it.
    std::fesetround(FE_UPWARD);
    InitFloatingPoint();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // The volatile variable keeps the division at run time, under the mode just restored.
    volatile float third = 1.0f;
    third = third / 3.0f;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(float(third)), 0x3EAAAAABu);
    std::fesetround(FE_TONEAREST); // should the call have failed, later tests round as usual
}
