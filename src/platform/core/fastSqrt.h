// Fast square root of squared lengths: a 2048-entry reciprocal-square-root table indexed by
// the lowest exponent bit and the top ten mantissa bits, refined by one Newton step. Every
// length, distance and normalisation of the vector math goes through it; no square-root
// instruction is used.
#pragma once

#include <bit>
#include <cstdint>

inline constexpr int kSqrtMantissaTableSize = 2048;

// Mantissas of 1/sqrt, 16 bits each (entry 1024 is 0x8000, whose top bit carries into the
// exponent when the estimate is assembled).
extern const std::uint16_t kSqrtMantissaTable[kSqrtMantissaTableSize];

// Table estimate of 1/sqrt(s), within about 2.5e-4 (relative) for positive normal s.
inline float FastRecipSqrtEstimate(float s) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(s);
    bits += bits & 0x1000u; // round the index: bit 12 carries upward
    std::uint32_t index = (bits >> 13) & 0x7FFu;
    std::uint32_t exponent = (0xDF3FFFFFu - (bits >> 1)) & 0x7F800000u;
    return std::bit_cast<float>((std::uint32_t(kSqrtMantissaTable[index]) << 8) + exponent);
}

// The Newton correction factor of an estimate r of 1/sqrt(s), with y = s r.
inline float FastNewtonFactor(float r, float y) {
    return 1.5f - 0.5f * r * y;
}

// 1/sqrt(s) with one Newton step. Large but finite for s = 0.
inline float FastRecipSqrt(float s) {
    float r = FastRecipSqrtEstimate(s);
    float y = s * r;
    return r * FastNewtonFactor(r, y);
}

// sqrt(s) with one Newton step; 0 for s = 0.
inline float FastSqrt(float s) {
    float r = FastRecipSqrtEstimate(s);
    float y = s * r;
    return y * FastNewtonFactor(r, y);
}

// True for +0 and -0: the sums that the normalising forms leave alone.
inline bool IsZeroSum(float s) {
    return (std::bit_cast<std::uint32_t>(s) & 0x7FFFFFFFu) == 0;
}

// True for zero and subnormal sums, which the table cannot serve: the normalising forms
// rescale such vectors by kTinyVectorScale first.
inline bool IsTinySum(float s) {
    return (std::bit_cast<std::uint32_t>(s) & 0x7FFFFFFFu) < 0x00800000u;
}
inline constexpr float kTinyVectorScale = 18446744073709551616.0f;       // 2^64
inline constexpr float kTinyVectorUnscale = 5.42101086242752217004e-20f; // 2^-64

// The factor that scales a vector of squared length s (positive, normal) to unit length;
// its length goes to length. Both with one Newton step.
inline float FastUnitScale(float s, float& length) {
    float r = FastRecipSqrtEstimate(s);
    float y = s * r;
    float newton = FastNewtonFactor(r, y);
    length = y * newton;
    return r * newton;
}
