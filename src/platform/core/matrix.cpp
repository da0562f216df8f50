// Rotation matrices.
#include "platform/core/matrix.h"

void Mat3::SetIdentity() {
    // Indices 0, 4 and 8 are the multiples of 4 below 9, and they are the diagonal.
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void Mat3::SetFromQuat(const Quat& q) {
    // The formulas hold only for length 1; another length gives a matrix that is no rotation.
    // Example: 90 degrees about Z has w = z = 0.7071, so m[0] = 0 and m[1] = 1, and row 0 becomes
    // (0, 1, 0): X turns to Y.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    m[0] = 1.0f - 2.0f * (yy + zz);
    m[1] = 2.0f * (xy + wz);
    m[2] = 2.0f * (xz - wy);
    m[3] = 2.0f * (xy - wz);
    m[4] = 1.0f - 2.0f * (xx + zz);
    m[5] = 2.0f * (yz + wx);
    m[6] = 2.0f * (xz + wy);
    m[7] = 2.0f * (yz - wx);
    m[8] = 1.0f - 2.0f * (xx + yy);
}

void Mat3Transpose(Mat3& out, const Mat3& in) {
    // Filled apart from out, because when out is in, direct writes would destroy elements still to
    // be read.
    Mat3 t;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) t.m[col * 3 + row] = in.m[row * 3 + col];
    out = t;
}

Vec3& Vec3MultiplyMat3(Vec3& out, const Vec3& v, const Mat3& matrix) {
    const float* m = matrix.m;
    // All three components are computed before the assignment, so v may be out, as the in-place
    // form needs.
    out = {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
           v.x * m[2] + v.y * m[5] + v.z * m[8]};
    return out;
}

void Vec3MultiplyMat3InPlace(Vec3& v, const Mat3& matrix) {
    Vec3MultiplyMat3(v, v, matrix);
}

Mat3& Mat3Multiply(Mat3& out, const Mat3& a, const Mat3& b) {
    Mat3 product;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            product.m[row * 3 + col] = a.m[row * 3] * b.m[col] + a.m[row * 3 + 1] * b.m[3 + col] +
                                       a.m[row * 3 + 2] * b.m[6 + col];
    out = product;
    return out;
}
