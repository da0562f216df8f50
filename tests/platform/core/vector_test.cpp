/*
 * Tests the 2D and 3D vector functions, mostly with small numbers whose results can be worked out
 * by hand. Many 2D calls also take 3D vectors, using x and y and leaving z alone. Angles are in
 * degrees and positive turns are counter-clockwise, with heading 0 along +y. Several tests pass
 * the output as an input too, which works only while a function reads its inputs before writing.
 * Normalising returns the old length, and for a zero vector it gives 0 and leaves the output as it
 * was.
 */
#include "platform/core/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr float kTight = 1e-6f;

void ExpectVec2(const Vec2& v, float x, float y, float tolerance = kTight) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
}

void ExpectVec3(const Vec3& v, float x, float y, float z, float tolerance = kTight) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(Vec2, LengthsAndDistances) {
    // The allowed error is 2e-7 of the length, about two float steps at 5, which leaves a little
    // room in the square root. Squared lengths of small whole numbers are exact.
    EXPECT_NEAR(Vec2Length(Vec2{3, 4}), 5.0f, 5.0f * 2e-7f);
    EXPECT_EQ(Vec2Length(Vec2{0, 0}), 0.0f);
    EXPECT_EQ(Vec2LengthSquared(Vec2{3, 4}), 25.0f);
    EXPECT_NEAR(Vec2Distance(Vec2{1, 1}, Vec2{4, 5}), 5.0f, 5.0f * 2e-7f);
    // The ground part of a 3D vector: z takes no part.
    EXPECT_NEAR(Vec2Length(Vec3{3, 4, 100}), 5.0f, 5.0f * 2e-7f);
    EXPECT_EQ(Vec2DistanceSquared(Vec3{1, 1, 7}, Vec2{4, 5}), 25.0f);
    EXPECT_EQ(Vec2DistanceSquared(Vec2{4, 5}, Vec3{1, 1, -7}), 25.0f);
}

TEST(Vec2, ProductsAndTheirSigns) {
    Vec2 a{1, 0}, left{0, 1};
    EXPECT_EQ(Vec2Dot(Vec2{2, 3}, Vec2{4, 5}), 23.0f);
    EXPECT_EQ(Vec2Dot(Vec3{2, 3, 9}, Vec2{4, 5}), 23.0f);
    EXPECT_EQ(Vec2Dot(Vec2{2, 3}, Vec3{4, 5, 9}), 23.0f);
    EXPECT_EQ(Vec2Dot(Vec3{2, 3, 9}, Vec3{4, 5, 9}), 23.0f);
    // The difference is the second vector minus the first: (2, 3) dot (2, -1) is 4 - 3 = 1.
    EXPECT_EQ(Vec2DotOfDifference(Vec2{1, 1}, Vec2{3, 4}, Vec2{2, -1}), 1.0f);
    // Counter-clockwise is positive for the cross product, negative for the perp dot.
    EXPECT_EQ(Vec2Cross(a, left), 1.0f);
    EXPECT_EQ(Vec2PerpDot(a, left), -1.0f);
    EXPECT_EQ(Vec2PerpDot(Vec2{2, 3}, Vec2{5, 7}), -Vec2Cross(Vec2{2, 3}, Vec2{5, 7}));
}

TEST(Vec2, ScaleAddWeightedSumSubtractAllowAliasing) {
    Vec2 v{1, 2};
    // The factor applies to the first vector: 1 * 3 + 10 = 13 and 2 * 3 + 20 = 26.
    Vec2ScaleAdd(v, v, 3.0f, Vec2{10, 20});
    ExpectVec2(v, 13, 26);
    Vec2WeightedSum(v, 2.0f, v, -1.0f, Vec2{6, 2});
    ExpectVec2(v, 20, 50);
    Vec2Subtract(v, Vec2{1, 1}, v);
    ExpectVec2(v, -19, -49);
    Vec3 ground{0, 0, 5};
    Vec2Copy(ground, Vec2{7, 8});
    ExpectVec3(ground, 7, 8, 5);
}

TEST(Vec2, NormalizeReturnsLengthAndLeavesZeroAlone) {
    Vec2 v{3, 4};
    EXPECT_NEAR(Vec2Normalize(v), 5.0f, 5.0f * 2e-7f);
    ExpectVec2(v, 0.6f, 0.8f);
    Vec2 zero{0, 0};
    EXPECT_EQ(Vec2Normalize(zero), 0.0f);
    ExpectVec2(zero, 0, 0, 0);
    Vec2 out{9, 9};
    EXPECT_EQ(Vec2NormalizeInto(out, Vec2{0, -0.0f}), 0.0f);
    ExpectVec2(out, 9, 9, 0);
    EXPECT_NEAR(Vec2NormalizeInto(out, Vec3{0, -2, 50}), 2.0f, 1e-6f);
    ExpectVec2(out, 0, -1);
}

TEST(Vec2, HeadingRotationAndAngle) {
    Vec2 h;
    Vec2FromHeading(h, 0.0f);
    ExpectVec2(h, 0, 1);
    // Heading h gives (-sin h, cos h), so 90 degrees points along -x.
    Vec2FromHeading(h, 90.0f);
    ExpectVec2(h, -1, 0);
    Vec2FromHeading(h, -90.0f);
    ExpectVec2(h, 1, 0);
    Vec3 h3{0, 0, 4};
    Vec2FromHeading(h3, 180.0f);
    ExpectVec3(h3, 0, -1, 4);

    Vec2 r;
    Vec2Rotate(r, Vec2{1, 0}, 90.0f);
    ExpectVec2(r, 0, 1);
    Vec2 v{2, 1};
    // With one vector as input and output, y must still be computed from the old x.
    Vec2Rotate(v, v, 180.0f);
    ExpectVec2(v, -2, -1, 1e-6f);
    Vec2Rotate(r, Vec3{0, 3, 1}, -90.0f);
    ExpectVec2(r, 3, 0, 1e-6f);

    // The last row has a zero vector, which has no direction. Its dot product is 0 and the answer
    // is 90.
    struct Case {
        Vec2 a, b;
        float degrees;
    } cases[] = {
        {{1, 0}, {-2, 0}, 180.0f}, {{1, 0}, {0, 5}, 90.0f},   {{3, 3}, {7, 7}, 0.0f},
        {{1, 0}, {1, 1}, 45.0f},   {{0, -4}, {0, 1}, 180.0f}, {{1, 0}, {0, 0}, 90.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Vec2AngleBetween(c.a, c.b), c.degrees, 2e-3f)
            << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
    // Parallel vectors whose scaled dot product rounds beyond 1 still give an angle.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-500.0f, 500.0f);
    for (int n = 0; n < 2000; ++n) {
        Vec2 a{any(random), any(random)};
        Vec2 b{a.x * 3.0f, a.y * 3.0f};
        float angle = Vec2AngleBetween(a, b);
        ASSERT_FALSE(std::isnan(angle));
        // The arc cosine is steep near 1: a dot product short by 1.2e-7 already gives about 0.028
        // degrees, hence the wide bound.
        EXPECT_LT(angle, 0.1f);
    }
}

TEST(Vec3, ProductsLengthsAndCube) {
    EXPECT_EQ(Vec3Dot(Vec3{1, 2, 3}, Vec3{4, 5, 6}), 32.0f);
    Vec3 a{1, 2, 3};
    Vec3Cross(a, a, Vec3{4, 5, 6}); // inputs read before the output is written
    ExpectVec3(a, -3, 6, -3, 0);
    Vec3 z;
    Vec3Cross(z, Vec3{1, 0, 0}, Vec3{0, 1, 0});
    ExpectVec3(z, 0, 0, 1, 0);

    EXPECT_NEAR(Vec3Length(Vec3{2, 3, 6}), 7.0f, 7.0f * 2.5e-7f);
    EXPECT_EQ(Vec3Length(Vec3{0, 0, 0}), 0.0f);
    EXPECT_EQ(Vec3LengthSquared(Vec3{2, 3, 6}), 49.0f);
    EXPECT_EQ(Vec3DistanceSquared(Vec3{1, 1, 1}, Vec3{3, 4, 7}), 49.0f);
    EXPECT_NEAR(Vec3Distance(Vec3{1, 1, 1}, Vec3{3, 4, 7}), 7.0f, 7.0f * 2.5e-7f);

    // In these calls x and y give the 2D perp dot and the z parts are multiplied and added, so (0,
    // 0, 1) with itself gives 1.
    EXPECT_EQ(Vec3PerpDot(Vec3{1, 0, 0}, Vec3{0, 1, 0}), -1.0f);
    EXPECT_EQ(Vec3PerpDot(Vec3{0, 0, 1}, Vec3{0, 0, 1}), 1.0f);

    Vec3 c{10, 20, 30};
    // The cube reaches 2 to either side on each axis, faces included. The corner (12, 22, 32) is
    // about 3.46 from the centre, so a distance test would refuse it.
    struct Case {
        Vec3 p;
        int inside;
    } cases[] = {
        {{10, 20, 30}, 1},      {{12, 20, 30}, 1},     {{8, 18, 28}, 1},      {{12, 22, 32}, 1},
        {{12.001f, 20, 30}, 0}, {{10, 17.99f, 30}, 0}, {{10, 20, 32.01f}, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Vec3WithinCube(k.p, c, 2.0f), k.inside) << k.p.x << "," << k.p.y << "," << k.p.z;
}

TEST(Vec3, SmallOperations) {
    Vec3 v{1, 2, 3};
    Vec3 w;
    EXPECT_EQ(&Vec3ScaleAdd(w, v, 2.0f, Vec3{1, 1, 1}), &w);
    ExpectVec3(w, 3, 5, 7, 0);
    Vec3AddInto(v, v, w);
    ExpectVec3(v, 4, 7, 10, 0);
    Vec3SubInto(v, w, v);
    ExpectVec3(v, -1, -2, -3, 0);
    Vec3Negate(v);
    ExpectVec3(v, 1, 2, 3, 0);
    Vec3Copy(w, v);
    ExpectVec3(w, 1, 2, 3, 0);
}

TEST(Vec3, NormalizeReturnsLengthAndLeavesZeroAlone) {
    Vec3 zero{0, 0, 0};
    EXPECT_EQ(Vec3Normalize(zero), 0.0f);
    ExpectVec3(zero, 0, 0, 0, 0);
    Vec3 out{5, 5, 5};
    EXPECT_EQ(Vec3NormalizeInto(out, zero), 0.0f);
    ExpectVec3(out, 5, 5, 5, 0);
    // Tiny vectors whose squared length is subnormal still come out unit.
    Vec3 tiny{3e-21f, -4e-21f, 0};
    EXPECT_NEAR(Vec3Normalize(tiny), 5e-21f, 1e-26f);
    ExpectVec3(tiny, 0.6f, -0.8f, 0);
    Vec2 tiny2{0, 1e-22f};
    EXPECT_NEAR(Vec2Normalize(tiny2), 1e-22f, 1e-27f);
    ExpectVec2(tiny2, 0, 1);
    Vec3 v{0, 0, -3};
    EXPECT_NEAR(Vec3Normalize(v), 3.0f, 3e-6f);
    ExpectVec3(v, 0, 0, -1);

    std::mt19937 random(99);
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    for (int n = 0; n < 2000; ++n) {
        Vec3 in{any(random), any(random), any(random)};
        // The reference length is worked out in double, whose rounding is far below the bound of
        // 4e-7 of the length.
        double exact = std::sqrt(double(in.x) * in.x + double(in.y) * in.y + double(in.z) * in.z);
        Vec3 unit;
        float length = Vec3NormalizeInto(unit, in);
        ASSERT_NEAR(length, exact, exact * 4e-7);
        ASSERT_NEAR(Vec3Length(unit), 1.0f, 5e-7f);
    }
}

TEST(Vec3, RotationsAndHeading) {
    Vec3 r;
    // A turn of 90 degrees takes x to y about Z, y to z about X, and z to x about Y.
    Vec3RotateAboutZ(r, Vec3{1, 0, 5}, 90.0f);
    ExpectVec3(r, 0, 1, 5);
    Vec3RotateAboutX(r, Vec3{7, 1, 0}, 90.0f);
    ExpectVec3(r, 7, 0, 1);
    Vec3RotateAboutY(r, Vec3{0, 7, 1}, 90.0f);
    ExpectVec3(r, 1, 7, 0);
    Vec3RotateAboutY(r, Vec3{1, 7, 0}, 90.0f);
    ExpectVec3(r, 0, 7, -1);
    Vec3 v{1, 2, 3};
    Vec3RotateAboutZ(v, v, 30.0f);
    Vec3RotateAboutZ(v, v, -30.0f);
    ExpectVec3(v, 1, 2, 3, 1e-6f);

    // Unlike Vec2FromHeading on a 3D vector, this one sets z to 0, which the starting nines bring
    // out.
    Vec3 h{9, 9, 9};
    Vec3FromHeading(h, 0.0f);
    ExpectVec3(h, 0, 1, 0);
    Vec3FromHeading(h, 90.0f);
    ExpectVec3(h, -1, 0, 0);
    EXPECT_EQ(h.z, 0.0f);
}

TEST(Vec3, AngleBetweenUnitVectors) {
    EXPECT_NEAR(Vec3AngleBetweenUnit(Vec3{1, 0, 0}, Vec3{0, 0, 1}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec3AngleBetweenUnit(Vec3{1, 0, 0}, Vec3{-1, 0, 0}), 180.0f, 1e-4f);
    // Normalised vectors can have a dot product just beyond 1: the angle is 0, not NaN.
    Vec3 a{0.6f, 0.8f, 0.0f};
    Vec3 b{0.6000001f, 0.8000001f, 0.0f};
    // Makes sure the pair still has a dot product above 1 after rounding; otherwise the next check
    // would pass without touching that case.
    ASSERT_GT(Vec3Dot(a, b), 1.0f);
    EXPECT_EQ(Vec3AngleBetweenUnit(a, b), 0.0f);
    // Negating one vector moves the dot product just below -1, the other end of the range.
    Vec3 minusB{-b.x, -b.y, -b.z};
    EXPECT_NEAR(Vec3AngleBetweenUnit(a, minusB), 180.0f, 1e-4f);
}
