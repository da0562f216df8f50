// The rasterizer for processors with 256-bit vectors: drawBody.h compiled for them. Rows are
// set up eight at a time instead of four, a segment's texel indexes found eight at a time and
// blended 16-bit pixels blended eight at a time; every floating-point operation is the same
// as in the base build, lane by lane (fused multiply-adds are not enabled), so both draw the
// same pixels.
#include "port/rwl/draw.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// Everything the body includes, included before the instruction set is widened, so that
// no function of a shared header is compiled for it here.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define VESKER_RWL_WIDE 1
#include "port/rwl/drawBody.h"

namespace port::rwl {

void DrawTriangleWide(const Target& target, const Paint& paint, const ScreenVertex& a,
                      const ScreenVertex& b, const ScreenVertex& c) {
    Draw(target, paint, a, b, c);
}

} // namespace port::rwl

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace port::rwl {

bool WideRasterAvailable() {
    return __builtin_cpu_supports("avx2");
}

} // namespace port::rwl

#else

namespace port::rwl {

// No wide build here: DrawTriangle never takes this, and it draws as the base build does.
void DrawTriangleWide(const Target& target, const Paint& paint, const ScreenVertex& a,
                      const ScreenVertex& b, const ScreenVertex& c) {
    DrawTriangle(target, paint, a, b, c);
}

bool WideRasterAvailable() {
    return false;
}

} // namespace port::rwl

#endif
