// Matrices (row vectors, position in row 3) and vectors.
#include "port/rwl/objects.h"

#include <cmath>

namespace port::rwl {

// Builds, combines and applies 4x4 matrices for row vectors, so a point multiplies from the left
// and its translation sits in row 3. The rotate, scale and translate calls each fill a local
// matrix and hand it to Apply, which decides whether it goes before, after or in place of the
// stored value. Bad arguments are answered with a null or zero result, without setting the
// session's error text.
Mat4 Mat4::Identity() {
    Mat4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// Sums into a local result, so Apply can store the product over one of the operands.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Takes the point's fourth coordinate as 1, which adds row 3 in full; column 3 is not read and
// nothing is divided.
RwlV3d TransformPoint(const Mat4& m, const RwlV3d& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

namespace {

// With a stored translation of 5 along x, scaling by 2 takes x = 1 to 1 * 2 + 5 = 7 when
// pre-concatenated and to (1 + 5) * 2 = 12 when post-concatenated. Other modes replace the stored
// value.
RwlMatrix* Apply(RwlMatrix* matrix, const Mat4& x, int mode) {
    if (!matrix) return nullptr;
    if (mode == kRwlPreConcat)
        matrix->value = Multiply(x, matrix->value);
    else if (mode == kRwlPostConcat)
        matrix->value = Multiply(matrix->value, x);
    else
        matrix->value = x;
    return matrix;
}

} // namespace

RwlMatrix* RwlCreateMatrix() {
    return new RwlMatrix;
}
void RwlDestroyMatrix(RwlMatrix* matrix) {
    delete matrix;
}
// The session owns this one matrix and hands it to all callers, so it must not go to
// RwlDestroyMatrix.
RwlMatrix* RwlGetScratchMatrix() {
    return &TheSession().scratch;
}

RwlMatrix* RwlCopyMatrix(const RwlMatrix* source, RwlMatrix* destination) {
    if (!source || !destination) return nullptr;
    destination->value = source->value;
    return destination;
}

RwlMatrix* RwlSetMatrixIdentity(RwlMatrix* matrix) {
    if (matrix) matrix->value = Mat4::Identity();
    return matrix;
}

RwlMatrix* RwlSetMatrixElements(RwlMatrix* matrix, const float elements[16]) {
    if (!matrix || !elements) return nullptr;
    // Row by row: element 13 lands in row 3, column 1, the y translation.
    for (int i = 0; i < 16; ++i) matrix->value.m[i / 4][i % 4] = elements[i];
    return matrix;
}

float RwlGetMatrixElement(const RwlMatrix* matrix, int row, int column) {
    if (!matrix || row < 0 || row > 3 || column < 0 || column > 3) return 0.0f;
    return matrix->value.m[row][column];
}

RwlMatrix* RwlRotateMatrix(RwlMatrix* matrix, float axisX, float axisY, float axisZ, float degrees,
                           int mode) {
    float length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    Mat4 r = Mat4::Identity();
    // An axis of length zero leaves the identity: concatenating changes nothing, replacing resets
    // the matrix.
    if (length > 0.0f) {
        float x = axisX / length, y = axisY / length, z = axisZ / length;
        float a = degrees * 0.017453292f;
        float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
        // Counter-clockwise about the axis for row vectors (the transpose of the column form).
        r.m[0][0] = t * x * x + c;
        r.m[0][1] = t * x * y + s * z;
        r.m[0][2] = t * x * z - s * y;
        r.m[1][0] = t * x * y - s * z;
        r.m[1][1] = t * y * y + c;
        r.m[1][2] = t * y * z + s * x;
        r.m[2][0] = t * x * z + s * y;
        r.m[2][1] = t * y * z - s * x;
        r.m[2][2] = t * z * z + c;
    }
    return Apply(matrix, r, mode);
}

RwlMatrix* RwlScaleMatrix(RwlMatrix* matrix, float x, float y, float z, int mode) {
    Mat4 s = Mat4::Identity();
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    return Apply(matrix, s, mode);
}

RwlMatrix* RwlTranslateMatrix(RwlMatrix* matrix, float x, float y, float z, int mode) {
    Mat4 t = Mat4::Identity();
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return Apply(matrix, t, mode);
}

float RwlNormalizeVector(RwlV3d* vector) {
    if (!vector) return 0.0f;
    float length = std::sqrt(vector->x * vector->x + vector->y * vector->y + vector->z * vector->z);
    // A zero vector stays as it is and returns 0; (3, 0, 4) becomes (0.6, 0, 0.8) and returns 5.
    if (length > 0.0f) {
        vector->x /= length;
        vector->y /= length;
        vector->z /= length;
    }
    return length;
}

} // namespace port::rwl
