// 2D and 3D vectors of 32-bit floats. Lengths and normalisation use the fast square root;
// angles are degrees. The world is Z-up and a heading of 0 degrees points along +Y.
//
// An output may be the same vector as an input. The 2D family also takes 3D vectors and then
// works on their ground part (x and y): any mix of Vec2 and Vec3 gives the same result, and a
// Vec3 output keeps its z.
#pragma once

#include "platform/core/fastSqrt.h"

#include <concepts>

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

// A vector read or written as a ground-plane vector.
template <class V>
concept PlaneVector = std::same_as<V, Vec2> || std::same_as<V, Vec3>;

// ---- 2D family

template <PlaneVector O, PlaneVector A, PlaneVector B>
inline void Vec2ScaleAdd(O& out, const A& a, float t, const B& b) {
    float x = a.x * t + b.x;
    float y = a.y * t + b.y;
    out.x = x;
    out.y = y;
}

// out = a s + b t
template <PlaneVector O, PlaneVector A, PlaneVector B>
inline void Vec2WeightedSum(O& out, float s, const A& a, float t, const B& b) {
    float x = a.x * s + b.x * t;
    float y = a.y * s + b.y * t;
    out.x = x;
    out.y = y;
}

template <PlaneVector O, PlaneVector A, PlaneVector B>
inline void Vec2Subtract(O& out, const A& a, const B& b) {
    float x = a.x - b.x;
    float y = a.y - b.y;
    out.x = x;
    out.y = y;
}

template <PlaneVector O, PlaneVector A> inline void Vec2Copy(O& out, const A& in) {
    float x = in.x;
    float y = in.y;
    out.x = x;
    out.y = y;
}

template <PlaneVector A, PlaneVector B> inline float Vec2Dot(const A& a, const B& b) {
    return a.x * b.x + a.y * b.y;
}

// (b - a) . c
template <PlaneVector A, PlaneVector B, PlaneVector C>
inline float Vec2DotOfDifference(const A& a, const B& b, const C& c) {
    return (b.x - a.x) * c.x + (b.y - a.y) * c.y;
}

// Positive when b lies counter-clockwise of a.
template <PlaneVector A, PlaneVector B> inline float Vec2Cross(const A& a, const B& b) {
    return a.x * b.y - a.y * b.x;
}

// The negated Vec2Cross: negative when b lies to the left of a.
template <PlaneVector A, PlaneVector B> inline float Vec2PerpDot(const A& a, const B& b) {
    return a.y * b.x - a.x * b.y;
}

template <PlaneVector V> inline float Vec2LengthSquared(const V& v) {
    return v.x * v.x + v.y * v.y;
}

template <PlaneVector V> inline float Vec2Length(const V& v) {
    return FastSqrt(Vec2LengthSquared(v));
}

template <PlaneVector A, PlaneVector B> inline float Vec2DistanceSquared(const A& a, const B& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

template <PlaneVector A, PlaneVector B> inline float Vec2Distance(const A& a, const B& b) {
    return FastSqrt(Vec2DistanceSquared(a, b));
}

// out = unit vector of in; returns the length. Zero vector: out untouched, returns 0.
template <PlaneVector O, PlaneVector I> inline float Vec2NormalizeInto(O& out, const I& in) {
    float s = Vec2LengthSquared(in);
    if (IsTinySum(s)) {
        if (IsZeroSum(s)) return 0.0f;
        Vec2 scaled{in.x * kTinyVectorScale, in.y * kTinyVectorScale};
        return Vec2NormalizeInto(out, scaled) * kTinyVectorUnscale;
    }
    float length;
    float scale = FastUnitScale(s, length);
    float x = in.x * scale;
    float y = in.y * scale;
    out.x = x;
    out.y = y;
    return length;
}

// Normalises in place; returns the former length (0, vector unchanged, for a zero vector).
template <PlaneVector V> inline float Vec2Normalize(V& v) {
    return Vec2NormalizeInto(v, v);
}

// The ground part of a vector.
template <PlaneVector V> inline Vec2 GroundOf(const V& v) {
    return Vec2{v.x, v.y};
}

// Angle in degrees, 0 to 180, between two vectors of any length.
float Vec2AngleBetween(const Vec2& a, const Vec2& b);
template <PlaneVector A, PlaneVector B> inline float Vec2AngleBetween(const A& a, const B& b) {
    return Vec2AngleBetween(GroundOf(a), GroundOf(b));
}

// Counter-clockwise rotation: x' = x c - y s, y' = x s + y c.
void Vec2Rotate(Vec2& out, const Vec2& in, float degrees);
template <PlaneVector O, PlaneVector I> inline void Vec2Rotate(O& out, const I& in, float degrees) {
    Vec2 turned;
    Vec2Rotate(turned, GroundOf(in), degrees);
    Vec2Copy(out, turned);
}

// (cos(h + 90), sin(h + 90)): the unit vector of heading h.
void Vec2FromHeading(Vec2& out, float heading);
template <PlaneVector O> inline void Vec2FromHeading(O& out, float heading) {
    Vec2 unit;
    Vec2FromHeading(unit, heading);
    Vec2Copy(out, unit);
}

// ---- 3D family

// out = a t + b; returns out.
inline Vec3& Vec3ScaleAdd(Vec3& out, const Vec3& a, float t, const Vec3& b) {
    out = {a.x * t + b.x, a.y * t + b.y, a.z * t + b.z};
    return out;
}

inline void Vec3AddInto(Vec3& out, const Vec3& a, const Vec3& b) {
    out = {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline void Vec3SubInto(Vec3& out, const Vec3& a, const Vec3& b) {
    out = {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline void Vec3Negate(Vec3& v) {
    v = {-v.x, -v.y, -v.z};
}

inline void Vec3Copy(Vec3& out, const Vec3& in) {
    out = in;
}

// 1 when c - r <= p <= c + r on all three axes (faces included), else 0.
inline int Vec3WithinCube(const Vec3& p, const Vec3& c, float r) {
    return p.x >= c.x - r && p.x <= c.x + r && p.y >= c.y - r && p.y <= c.y + r && p.z >= c.z - r &&
           p.z <= c.z + r;
}

inline float Vec3Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// out = a x b (the inputs are read before out is written).
inline void Vec3Cross(Vec3& out, const Vec3& a, const Vec3& b) {
    out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Vec3LengthSquared(const Vec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

inline float Vec3DistanceSquared(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline float Vec3Length(const Vec3& v) {
    return FastSqrt(Vec3LengthSquared(v));
}

inline float Vec3Distance(const Vec3& a, const Vec3& b) {
    return FastSqrt(Vec3DistanceSquared(a, b));
}

// out = unit vector of in; returns the length. Zero vector: out untouched, returns 0.
inline float Vec3NormalizeInto(Vec3& out, const Vec3& in) {
    float s = Vec3LengthSquared(in);
    if (IsTinySum(s)) {
        if (IsZeroSum(s)) return 0.0f;
        Vec3 scaled{in.x * kTinyVectorScale, in.y * kTinyVectorScale, in.z * kTinyVectorScale};
        return Vec3NormalizeInto(out, scaled) * kTinyVectorUnscale;
    }
    float length;
    float scale = FastUnitScale(s, length);
    out = {in.x * scale, in.y * scale, in.z * scale};
    return length;
}

// Normalises in place; returns the former length (0, vector unchanged, for a zero vector).
inline float Vec3Normalize(Vec3& v) {
    return Vec3NormalizeInto(v, v);
}

// a.y b.x - a.x b.y + a.z b.z: the dot product of b with a turned -90 degrees about Z.
inline float Vec3PerpDot(const Vec3& a, const Vec3& b) {
    return a.y * b.x - a.x * b.y + a.z * b.z;
}

// Angle in degrees between two unit vectors (arc cosine of their dot product).
float Vec3AngleBetweenUnit(const Vec3& a, const Vec3& b);

// x' = x c + z s, z' = z c - x s, y' = y.
void Vec3RotateAboutY(Vec3& out, const Vec3& in, float degrees);
// y' = y c - z s, z' = y s + z c, x' = x.
void Vec3RotateAboutX(Vec3& out, const Vec3& in, float degrees);
// x' = x c - y s, y' = x s + y c, z' = z.
void Vec3RotateAboutZ(Vec3& out, const Vec3& in, float degrees);

// (cos(h + 90), sin(h + 90), 0).
void Vec3FromHeading(Vec3& out, float heading);
