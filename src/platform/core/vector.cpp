// The vector operations that need angles.
#include "platform/core/vector.h"

#include "platform/core/floatMath.h"

float Vec2AngleBetween(const Vec2& a, const Vec2& b) {
    float cosine =
        Vec2Dot(a, b) * FastRecipSqrt(Vec2LengthSquared(a)) * FastRecipSqrt(Vec2LengthSquared(b));
    return FloatAcos(FloatClamp(cosine, -1.0f, 1.0f)) * kRadiansToDegrees;
}

void Vec2Rotate(Vec2& out, const Vec2& in, float degrees) {
    float s, c;
    SinCosDegrees(degrees, s, c);
    out = {in.x * c - in.y * s, in.x * s + in.y * c};
}

void Vec2FromHeading(Vec2& out, float heading) {
    float s, c;
    SinCosDegrees(heading + 90.0f, s, c);
    out = {c, s};
}

// Unit inputs can give a dot product just beyond 1 through rounding; it is limited to -1..1
// so that the angle is 0 or 180 rather than NaN.
float Vec3AngleBetweenUnit(const Vec3& a, const Vec3& b) {
    return AcosDegreesClamped(Vec3Dot(a, b));
}

void Vec3RotateAboutY(Vec3& out, const Vec3& in, float degrees) {
    float s, c;
    SinCosDegrees(degrees, s, c);
    out = {in.x * c + in.z * s, in.y, in.z * c - in.x * s};
}

void Vec3RotateAboutX(Vec3& out, const Vec3& in, float degrees) {
    float s, c;
    SinCosDegrees(degrees, s, c);
    out = {in.x, in.y * c - in.z * s, in.y * s + in.z * c};
}

void Vec3RotateAboutZ(Vec3& out, const Vec3& in, float degrees) {
    float s, c;
    SinCosDegrees(degrees, s, c);
    out = {in.x * c - in.y * s, in.x * s + in.y * c, in.z};
}

void Vec3FromHeading(Vec3& out, float heading) {
    float s, c;
    SinCosDegrees(heading + 90.0f, s, c);
    out = {c, s, 0.0f};
}
