// 3x3 rotation matrices in row order (m0 m1 m2 / m3 m4 m5 / m6 m7 m8), used with row
// vectors: v x M. The rows of a rotation are the images of the X, Y and Z axes.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector.h"

struct Mat3 {
    float m[9];

    void SetIdentity();
    // The rotation of a unit quaternion.
    void SetFromQuat(const Quat& q);
    // Row 0, 1 or 2 (for a rotation: the image of the X, Y or Z axis).
    Vec3 Row(int row) const { return Vec3{m[row * 3], m[row * 3 + 1], m[row * 3 + 2]}; }
};

// out = the transpose of in. out may be in.
void Mat3Transpose(Mat3& out, const Mat3& in);

// out = v x M (out.x = v.x m0 + v.y m3 + v.z m6, ...); returns out. out may be v.
Vec3& Vec3MultiplyMat3(Vec3& out, const Vec3& v, const Mat3& matrix);
void Vec3MultiplyMat3InPlace(Vec3& v, const Mat3& matrix);

// out = A x B; returns out. out may be A or B.
Mat3& Mat3Multiply(Mat3& out, const Mat3& a, const Mat3& b);
