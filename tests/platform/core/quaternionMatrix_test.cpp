/*
 * Checks quaternion and 3x3 matrix arithmetic against results worked by hand, a double-precision
 * reference and identities that must hold between the functions. The tests fix the conventions
 * that callers depend on: angles in degrees, w first, vectors as rows multiplied from the left,
 * and outputs that may also be inputs. Random inputs come from fixed seeds, so that a failure can
 * be repeated.
 */
#include "platform/core/matrix.h"
#include "platform/core/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// A tolerance of 0 asks for exact equality. The signs count too: q and -q fail to match although
// they are the same rotation.
void ExpectQuat(const Quat& q, float w, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(q.w, w, tolerance);
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
}

void ExpectVec3(const Vec3& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The textbook Hamilton product, in double.
Quat Hamilton(const Quat& a, const Quat& b) {
    // Double precision makes the reference's own rounding negligible next to that of the float
    // product it judges.
    double w = double(a.w) * b.w - double(a.x) * b.x - double(a.y) * b.y - double(a.z) * b.z;
    double x = double(a.w) * b.x + double(a.x) * b.w + double(a.y) * b.z - double(a.z) * b.y;
    double y = double(a.w) * b.y - double(a.x) * b.z + double(a.y) * b.w + double(a.z) * b.x;
    double z = double(a.w) * b.z + double(a.x) * b.y - double(a.y) * b.x + double(a.z) * b.w;
    return {float(w), float(x), float(y), float(z)};
}

Quat RandomQuat(std::mt19937& random) {
    std::uniform_real_distribution<float> any(-2.0f, 2.0f);
    return {any(random), any(random), any(random), any(random)};
}

Quat RandomUnitQuat(std::mt19937& random) {
    Quat q = RandomQuat(random);
    float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

} // namespace

TEST(Quat, AxisAngleUsesHalfAngleAndUnnormalisedAxis) {
    Quat q;
    q.SetAxisAngle(0.0f, 0.0f, 2.0f, 90.0f);
    float h = std::sqrt(0.5f);
    // The half angle is 45 degrees, so w is 0.7071, and z is the axis length 2 times 0.7071. The
    // axis isn't normalised, so a caller who wants a pure rotation must pass a unit axis.
    ExpectQuat(q, h, 0, 0, 2.0f * h);
    q.SetAxisAngle(Vec3{1, 0, 0}, 180.0f);
    ExpectQuat(q, 0, 1, 0, 0);
    q.SetAxisAngle(Vec3{0, 1, 0}, 0.0f);
    ExpectQuat(q, 1, 0, 0, 0, 0);
}

TEST(Quat, MultiplyIsTheHamiltonProduct) {
    Quat out;
    QuatMultiply(out, Quat{0, 1, 0, 0}, Quat{0, 0, 1, 0}); // i j = k
    ExpectQuat(out, 0, 0, 0, 1, 0);
    QuatMultiply(out, Quat{0, 0, 1, 0}, Quat{0, 1, 0, 0}); // j i = -k
    ExpectQuat(out, 0, 0, 0, -1, 0);
    QuatMultiply(out, Quat{0, 0, 0, 1}, Quat{0, 0, 0, 1}); // k k = -1
    ExpectQuat(out, -1, 0, 0, 0, 0);

    std::mt19937 random(3);
    for (int n = 0; n < 1000; ++n) {
        Quat a = RandomQuat(random), b = RandomQuat(random);
        Quat expected = Hamilton(a, b);
        Quat product = a;
        // Every component of the result needs all four of the first factor, so writing one before
        // the others are computed would spoil them. Components can reach 16 here, hence the wider
        // tolerance.
        QuatMultiply(product, product, b); // the output may be an input
        ExpectQuat(product, expected.w, expected.x, expected.y, expected.z, 1e-5f);
    }
}

TEST(Quat, SlerpEndsMidpointAndShortArc) {
    Quat a, b, out;
    // A zero angle makes a the identity, so the blend at 0.5 is simply half of b's 90 degrees.
    a.SetAxisAngle(Vec3{0, 0, 1}, 0.0f);
    b.SetAxisAngle(Vec3{0, 0, 1}, 90.0f);
    QuatSlerp(out, a, b, 0.0f);
    ExpectQuat(out, a.w, a.x, a.y, a.z);
    QuatSlerp(out, a, b, 1.0f);
    ExpectQuat(out, b.w, b.x, b.y, b.z);
    Quat half;
    half.SetAxisAngle(Vec3{0, 0, 1}, 45.0f);
    QuatSlerp(out, a, b, 0.5f);
    ExpectQuat(out, half.w, half.x, half.y, half.z);
    // -b is the same rotation: the shorter arc is taken.
    QuatSlerp(out, a, Quat{-b.w, -b.x, -b.y, -b.z}, 0.5f);
    // The dot product of a and -b is about -0.707. A negative value means the long way round, so
    // one side is negated and the result is the same midpoint, sign included.
    ExpectQuat(out, half.w, half.x, half.y, half.z);
    // Nearly equal (and exactly equal) quaternions blend linearly, without NaN.
    Quat near{a.w, a.x, a.y + 1e-5f, a.z};
    // The angle between the two is almost zero, and dividing by its sine would be inaccurate or
    // give 0 / 0. A quarter of the 1e-5 difference is expected in y.
    QuatSlerp(out, a, near, 0.25f);
    ExpectQuat(out, 1.0f, 0, 0.25e-5f, 0, 1e-7f);
    std::mt19937 random(11);
    for (int n = 0; n < 200; ++n) {
        // The dot product of a unit quaternion with itself can round to just above 1, where an arc
        // cosine is NaN. Many random ones make that case likely to occur.
        Quat q = RandomUnitQuat(random);
        QuatSlerp(out, q, q, 0.3f);
        ASSERT_FALSE(std::isnan(out.w) || std::isnan(out.x) || std::isnan(out.y) ||
                     std::isnan(out.z));
        ExpectQuat(out, q.w, q.x, q.y, q.z, 1e-6f);
    }
}

TEST(Mat3, FromQuatRowsAreTheImagesOfTheAxes) {
    Quat q;
    q.SetAxisAngle(Vec3{0, 0, 1}, 90.0f); // quarter turn about Z: X -> Y, Y -> -X
    Mat3 m;
    m.SetFromQuat(q);
    // The first three elements are the first row, the image of X, which a quarter turn about Z
    // takes to Y.
    ExpectVec3({m.m[0], m.m[1], m.m[2]}, 0, 1, 0);
    ExpectVec3({m.m[3], m.m[4], m.m[5]}, -1, 0, 0);
    ExpectVec3({m.m[6], m.m[7], m.m[8]}, 0, 0, 1);

    // The matrix turns vectors as the axis rotation does.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(-180.0f, 180.0f);
    for (int n = 0; n < 100; ++n) {
        float degrees = any(random);
        Vec3 v{any(random), any(random), any(random)};
        Vec3 expected;
        Vec3RotateAboutX(expected, v, degrees);
        q.SetAxisAngle(1.0f, 0.0f, 0.0f, degrees);
        m.SetFromQuat(q);
        Vec3 turned;
        Vec3MultiplyMat3(turned, v, m);
        // Components go up to 180, where neighbouring floats are about 1.5e-5 apart, so the
        // tolerance is larger than the default.
        ExpectVec3(turned, expected.x, expected.y, expected.z, 1e-4f);
    }
}

TEST(Mat3, IdentityTransposeAndProducts) {
    Mat3 identity;
    identity.SetIdentity();
    Mat3 a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    Mat3 out;
    // The function returns its output by reference, so calls can be chained.
    EXPECT_EQ(&Mat3Multiply(out, a, identity), &out);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out.m[i], a.m[i]);

    Mat3 t;
    Mat3Transpose(t, a);
    const float transposed[9] = {1, 4, 7, 2, 5, 8, 3, 6, 10};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.m[i], transposed[i]);
    // In place, each pair across the diagonal has to be swapped. Plain copying would overwrite
    // element 1 before it reached element 3.
    Mat3Transpose(t, t); // the same matrix twice gives the original
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.m[i], a.m[i]);

    // Row-vector convention: (v A) B = v (A B), also with the product written over A.
    Mat3 b{{0, 1, 0, -1, 0, 0, 0, 0, 2}};
    Vec3 v{1, 2, 3};
    Vec3 viaSteps;
    Vec3MultiplyMat3(viaSteps, v, a);
    Vec3MultiplyMat3InPlace(viaSteps, b);
    // From here on a holds the product A B, so the step-by-step result had to be computed before
    // this line.
    Mat3Multiply(a, a, b);
    Vec3 viaProduct;
    EXPECT_EQ(&Vec3MultiplyMat3(viaProduct, v, a), &viaProduct);
    ExpectVec3(viaProduct, viaSteps.x, viaSteps.y, viaSteps.z, 0);
    // By hand, v A is (30, 36, 45). B then turns (x, y, z) into (-y, x, 2z), which gives (-36, 30,
    // 90). These are small integers that floats hold exactly, so no tolerance is needed.
    ExpectVec3(viaSteps, -(2 + 10 + 24), 1 + 8 + 21, 2 * (3 + 12 + 30), 0);

    // Inverse world inertia pattern: R D R^T of a rotation is symmetric.
    Quat q;
    q.SetAxisAngle(Vec3{0.3f, -0.4f, 0.866f}, 37.0f);
    // The axis is only roughly of unit length, and SetAxisAngle keeps that error. Without this
    // step r would not be a pure rotation, and the diagonal sum below would be off.
    float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    q = {q.w / n, q.x / n, q.y / n, q.z / n};
    Mat3 r, rt, d{{2, 0, 0, 0, 3, 0, 0, 0, 5}}, world;
    r.SetFromQuat(q);
    Mat3Transpose(rt, r);
    Mat3Multiply(world, r, d);
    // The second product reads and writes the same matrix, so it also relies on the output being
    // allowed as an input.
    Mat3Multiply(world, world, rt);
    EXPECT_NEAR(world.m[1], world.m[3], 1e-5f);
    EXPECT_NEAR(world.m[2], world.m[6], 1e-5f);
    EXPECT_NEAR(world.m[5], world.m[7], 1e-5f);
    // A rotation keeps the sum of the diagonal, here 2 + 3 + 5 = 10.
    EXPECT_NEAR(world.m[0] + world.m[4] + world.m[8], 10.0f, 1e-5f);
}
