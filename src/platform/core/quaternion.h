// Rotation quaternions {w, x, y, z}, w first; angles in degrees.
#pragma once

#include "platform/core/vector.h"

struct Quat {
    float w, x, y, z;

    // w = cos(a/2), (x, y, z) = axis sin(a/2); the axis is used as given (not normalised).
    void SetAxisAngle(float axisX, float axisY, float axisZ, float degrees);
    void SetAxisAngle(const Vec3& axis, float degrees);
};

// out = a b, the Hamilton product (rotation b, then a), in the eight-multiplication form.
// out may be a or b.
void QuatMultiply(Quat& out, const Quat& a, const Quat& b);

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; nearly equal
// quaternions are blended linearly (not normalised). out may be a or b.
void QuatSlerp(Quat& out, const Quat& a, const Quat& b, float t);
