// Quaternion products and interpolation.
#include "platform/core/quaternion.h"

#include "platform/core/floatMath.h"

void Quat::SetAxisAngle(float axisX, float axisY, float axisZ, float degrees) {
    float s, c;
    // The half angle goes into the quaternion: 90 degrees about Z gives w = z = 0.7071.
    FloatSinCos(degrees * kDegreesToRadians * 0.5f, s, c);
    w = c;
    x = axisX * s;
    y = axisY * s;
    z = axisZ * s;
}

void Quat::SetAxisAngle(const Vec3& axis, float degrees) {
    SetAxisAngle(axis.x, axis.y, axis.z, degrees);
}

void QuatMultiply(Quat& out, const Quat& a, const Quat& b) {
    // The partial sums are shared by the four components to save multiplications. With two
    // identity quaternions sumA = 0, sumE = 2 and half = 1, which leaves w = 1 and x = y = z = 0.
    float sumA = (a.x + a.z) * (b.x + b.y);
    float sumE = (b.w + b.z) * (a.w - a.y) + (b.w - b.z) * (a.w + a.y) + sumA;
    float half = ((b.x - b.y) * (a.z - a.x) + sumE) / 2.0f;
    // The result is built apart from out, since each component still reads a and b.
    Quat product;
    product.w = (b.y - b.z) * (a.z - a.y) - sumA + half;
    product.x = (b.w + b.x) * (a.w + a.x) - sumE + half;
    product.y = (a.w - a.x) * (b.y + b.z) - (b.w + b.z) * (a.w - a.y) + half;
    product.z = (b.w - b.x) * (a.z + a.y) - (b.w - b.z) * (a.w + a.y) + half;
    out = product;
}

void QuatSlerp(Quat& out, const Quat& a, const Quat& b, float t) {
    Quat to = b;
    float cosine = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation, so flipping the target when the dot product is negative
    // selects the shorter arc.
    if (cosine < 0.0f) {
        to = {-b.w, -b.x, -b.y, -b.z};
        cosine = -cosine;
    }
    // Rounding can put the dot product of unit quaternions just above 1.
    float angle = FloatAcos(FloatMin(cosine, 1.0f));
    float sine = FloatSin(angle);
    // After the flip the angle is at most 90 degrees, so a tiny sine can only mean nearly equal
    // inputs. Dividing by it would be unstable, hence the linear blend.
    if (sine >= 0.0001f) {
        float weightA = FloatSin((1.0f - t) * angle);
        float weightB = FloatSin(t * angle);
        out = {(a.w * weightA + to.w * weightB) / sine, (a.x * weightA + to.x * weightB) / sine,
               (a.y * weightA + to.y * weightB) / sine, (a.z * weightA + to.z * weightB) / sine};
    } else {
        float weightA = 1.0f - t;
        out = {a.w * weightA + to.w * t, a.x * weightA + to.x * t, a.y * weightA + to.y * t,
               a.z * weightA + to.z * t};
    }
}
