// Floating-point set-up and the scalar functions of the simulation. The simulation takes its
// sines, cosines, arc tangents and square roots from here only: they are computed by our own
// code in IEEE arithmetic, so every machine running the same build gets bit-identical results
// (lockstep play and replays depend on it).
#pragma once

#include <cstdint>

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;
inline constexpr float kPi = 3.14159265f;

// 1.5 x 2^23 and 1.5 x 2^52: adding one to a value and subtracting the constant's bit
// pattern from the sum's bit pattern gives the nearest integer (ties to even).
extern float gFloatRoundMagic;
extern double gDoubleRoundMagic;

// Start-up step of the game thread: round-to-nearest arithmetic and the rounding constants.
// (Float expressions are evaluated in single precision by the build itself.)
void InitFloatingPoint();

// Nearest integer, ties to even, through gFloatRoundMagic for |x| < 2^22; larger values
// saturate to the 32-bit range and NaN gives 0.
std::int32_t FloatToNearestInt(float x);
// The same through gDoubleRoundMagic.
std::int32_t DoubleToNearestInt(double x);

// Radians in; within one unit in the last place for |radians| up to about 10^6 (larger
// arguments lose accuracy but stay deterministic).
float FloatSin(float radians);
float FloatCos(float radians);
void FloatSinCos(float radians, float& sine, float& cosine);
// Degrees in (converted with kDegreesToRadians in single precision).
float SinDegrees(float degrees);
float CosDegrees(float degrees);
void SinCosDegrees(float degrees, float& sine, float& cosine);

// Results in radians with the usual conventions for signed zeros and infinities; NaN for
// arguments outside the domain.
float FloatAtan(float x);
float FloatAtan2(float y, float x);
float FloatAcos(float x);
float FloatAsin(float x);
// atan2 in degrees: the radian result times kRadiansToDegrees in single precision.
float Atan2Degrees(float y, float x);
// acos in degrees, the argument limited to -1..1 first.
float AcosDegreesClamped(float x);

// Exact IEEE operations, here so that simulation code needs no other math header.
float FloatSqrt(float x);
float FloatAbs(float x);
float FloatFloor(float x);
float FloatMin(float a, float b);
float FloatMax(float a, float b);
float FloatClamp(float x, float low, float high);
