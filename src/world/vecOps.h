// Small value forms of vector arithmetic used throughout the world code. Each is written
// out in one fixed order of operations so that results are the same on every machine.
#pragma once

#include "platform/core/matrix.h"

inline Vec3 MakeVec3(float x, float y, float z) {
    Vec3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
inline Vec3 Add(const Vec3& a, const Vec3& b) {
    return MakeVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vec3 Sub(const Vec3& a, const Vec3& b) {
    return MakeVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vec3 Scale(const Vec3& a, float s) {
    return MakeVec3(a.x * s, a.y * s, a.z * s);
}
inline float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return MakeVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Dot product of the ground-plane parts.
inline float Dot2(float ax, float ay, float bx, float by) {
    return ax * bx + ay * by;
}
// All three components +0 or -0.
inline bool IsZeroVector(const Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
