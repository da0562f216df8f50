// The rasterizer's body, compiled twice: by draw.cpp for the processor's base instruction set
// and by drawWide.cpp for processors with 256-bit integer vectors (VESKER_RWL_WIDE defined
// there), which draws the same pixels with fewer instructions. Everything here is in an
// unnamed namespace, so that each of the two keeps its own copy. Include only from those two.
//
// Every operation on floating-point values is the same in both, in the same order and
// correctly rounded (no contraction into fused multiply-adds: the wide build does not enable
// them), so that both draw every picture to the same bit.
#pragma once

#include "port/rwl/draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VESKER_RWL_WIDE)
#include <immintrin.h>
#endif

namespace port::rwl {

namespace {

constexpr int kFractionBits = 12;
constexpr int kSegment = 16;

inline std::int32_t ToFixed(float f) {
    constexpr float kLimit = float(1 << 17);
#if defined(__SSE2__)
    // Without branches: max(f, -limit) is f > -limit ? f : -limit, min likewise.
    __m128 x = _mm_max_ss(_mm_set_ss(f), _mm_set_ss(-kLimit));
    x = _mm_min_ss(x, _mm_set_ss(kLimit));
    return _mm_cvttss_si32(_mm_mul_ss(x, _mm_set_ss(float(1 << kFractionBits))));
#else
    f = f > -kLimit ? f : -kLimit; // also catches NaN
    f = f < kLimit ? f : kLimit;
    return std::int32_t(f * float(1 << kFractionBits));
#endif
}

// ceil(v) kept to [lo, hi] (both integers), as max(min(ceil(v), hi), lo) would give it,
// without the software rounding a plain ceil costs on processors without SSE4.1. v is not NaN.
inline int CeilClamped(float v, int lo, int hi) {
    if (!(v > float(lo))) return lo;
    if (!(v < float(hi))) return hi;
    const int i = int(v); // truncation; v lies strictly between lo and hi
    return i + (float(i) < v ? 1 : 0);
}

// The rows of [clipY0, clipY1) a triangle with corners at these heights covers: from its
// lowest corner to its highest, sorted as the rasterizer sorts them (a height that is not a
// number between the two others leaves them as they are); none when an end is not a number.
inline void RowsOf(float ya, float yb, float yc, int clipY0, int clipY1, int* first, int* end) {
    if (yb < ya) std::swap(ya, yb);
    if (yc < yb) std::swap(yb, yc);
    if (yb < ya) std::swap(ya, yb);
    if (std::isnan(ya) || std::isnan(yc)) {
        *first = *end = clipY0;
        return;
    }
    *first = CeilClamped(ya - 0.5f, clipY0, clipY1);
    *end = CeilClamped(yc - 0.5f, clipY0, clipY1);
}

// n / d rounded toward zero, as the C++ division gives it, for 1 <= d <= kSegment and
// |n| < 2^31, by a multiplication in double precision with 1/d raised by a factor 1 + 2^-40:
// the product lies above n/d by less than 2^-9 (and above it at all when n/d is a whole
// number), while a quotient that is not whole lies at least 1/d below the next whole number.
constexpr std::array<double, kSegment + 1> MakeReciprocals() {
    std::array<double, kSegment + 1> table{};
    for (int d = 1; d <= kSegment; ++d)
        table[std::size_t(d)] = 1.0 / double(d) * (1.0 + 1.0 / double(1LL << 40));
    return table;
}
constexpr std::array<double, kSegment + 1> kReciprocals = MakeReciprocals();

inline std::int32_t DivideBySegment(std::int32_t n, int d) {
    return std::int32_t(double(n) * kReciprocals[std::size_t(d)]);
}

template <bool k555> inline std::uint32_t Spread(std::uint16_t p) {
    return (std::uint32_t(p) | (std::uint32_t(p) << 16)) & (k555 ? 0x03E07C1Fu : 0x07E0F81Fu);
}
template <bool k555> inline std::uint16_t Blend16(std::uint16_t src, std::uint16_t dst, int alpha) {
    std::uint32_t a = Spread<k555>(src), b = Spread<k555>(dst);
    std::uint32_t r = ((a * std::uint32_t(alpha) + b * std::uint32_t(32 - alpha)) >> 5) &
                      (k555 ? 0x03E07C1Fu : 0x07E0F81Fu);
    return std::uint16_t(r | (r >> 16));
}

template <typename P, bool kBlend, bool k555>
inline void Put(P* at, std::uint16_t pixel, const Paint& paint) {
    if constexpr (!kBlend) {
        *at = P(pixel);
    } else if constexpr (sizeof(P) == 1) {
        *at = paint.blend8[std::size_t(pixel & 0xFF) * 256 + *at];
    } else {
        *at = Blend16<k555>(pixel, *at, paint.alpha);
    }
}

// What a textured span needs of its paint, taken out of it once per triangle. Within a span,
// u and v (fixed point with kFractionBits) are kept modulo the texture's size, all that the
// texel index takes of them, and shifted up so that their texel bits end at bit 31: a 32-bit
// addition then steps each one and wraps as the texture does.
struct Texels {
    const std::uint8_t* texels;
    const std::uint8_t* mask;
    const std::uint16_t* shade;
    const std::uint16_t* shaded;
    int uUp, vUp;     // left shifts of u and v
    int uDown, vDown; // right shifts to the column, and to the row times the width
    std::uint32_t columnMask, rowMask;
#if defined(__SSE2__)
    __m128i upU, upV, downU, downV; // the shifts as the vector shifts take them
    __m128i columns, rows;          // the masks in every lane
#endif
#if defined(VESKER_RWL_WIDE)
    __m256i columns8, rows8;
#endif
};

inline Texels TexelsOf(const Paint& paint) {
    const int widthBits = int(std::bit_width(std::uint32_t(paint.widthMask)));
    const int heightBits = int(std::bit_width(std::uint32_t(paint.heightMask)));
    Texels t{};
    t.texels = paint.texels;
    t.mask = paint.mask;
    t.shade = paint.shade;
    t.shaded = paint.shaded;
    t.uUp = 32 - kFractionBits - widthBits;
    t.vUp = 32 - kFractionBits - heightBits;
    t.uDown = 32 - widthBits;
    t.vDown = 32 - heightBits - paint.log2Width;
    t.columnMask = std::uint32_t(paint.widthMask);
    t.rowMask = std::uint32_t(paint.heightMask) << paint.log2Width;
#if defined(__SSE2__)
    t.upU = _mm_cvtsi32_si128(t.uUp);
    t.upV = _mm_cvtsi32_si128(t.vUp);
    t.downU = _mm_cvtsi32_si128(t.uDown);
    t.downV = _mm_cvtsi32_si128(t.vDown);
    t.columns = _mm_set1_epi32(int(t.columnMask));
    t.rows = _mm_set1_epi32(int(t.rowMask));
#endif
#if defined(VESKER_RWL_WIDE)
    t.columns8 = _mm256_set1_epi32(int(t.columnMask));
    t.rows8 = _mm256_set1_epi32(int(t.rowMask));
#endif
    return t;
}

// The texel index of shifted coordinates (64-bit shifts: a texture one texel wide shifts by 32).
inline std::size_t TexelIndex(std::uint32_t u, std::uint32_t v, const Texels& t) {
    return std::size_t((std::uint32_t(std::uint64_t(u) >> t.uDown) & t.columnMask) |
                       (std::uint32_t(std::uint64_t(v) >> t.vDown) & t.rowMask));
}

template <typename P, bool kMasked, bool kBlend, bool k555, bool kShaded>
[[gnu::always_inline]] inline void Texel(P* at, std::size_t index, const Texels& t,
                                         const Paint& paint) {
    if constexpr (kMasked) {
        if (!t.mask[index]) return;
    }
    if constexpr (kShaded)
        Put<P, kBlend, k555>(at, t.shaded[index], paint);
    else
        Put<P, kBlend, k555>(at, t.shade[t.texels[index]], paint);
}

// The texel at fixed-point (u, v).
template <typename P, bool kMasked, bool kBlend, bool k555, bool kShaded>
[[gnu::always_inline]] inline void TexelAt(P* at, std::int32_t u, std::int32_t v, const Texels& t,
                                           const Paint& paint) {
    Texel<P, kMasked, kBlend, k555, kShaded>(
        at, TexelIndex(std::uint32_t(u) << t.uUp, std::uint32_t(v) << t.vUp, t), t, paint);
}

#if defined(VESKER_RWL_WIDE)
// The texel indexes of eight lanes of shifted coordinates, as TexelIndex finds them.
inline __m256i TexelIndex8(__m256i u, __m256i v, const Texels& t) {
    return _mm256_or_si256(_mm256_and_si256(_mm256_srl_epi32(u, t.downU), t.columns8),
                           _mm256_and_si256(_mm256_srl_epi32(v, t.downV), t.rows8));
}

// Eight 16-bit pixels blended as Blend16 blends each: in 32-bit lanes, as it does.
template <bool k555> inline __m128i Blend8(__m128i source, __m128i destination, int alpha) {
    const __m256i mask = _mm256_set1_epi32(int(k555 ? 0x03E07C1Fu : 0x07E0F81Fu));
    auto spread = [&](__m128i p) {
        const __m256i wide = _mm256_cvtepu16_epi32(p);
        return _mm256_and_si256(_mm256_or_si256(wide, _mm256_slli_epi32(wide, 16)), mask);
    };
    const __m256i sum =
        _mm256_add_epi32(_mm256_mullo_epi32(spread(source), _mm256_set1_epi32(alpha)),
                         _mm256_mullo_epi32(spread(destination), _mm256_set1_epi32(32 - alpha)));
    __m256i r = _mm256_and_si256(_mm256_srli_epi32(sum, 5), mask);
    r = _mm256_and_si256(_mm256_or_si256(r, _mm256_srli_epi32(r, 16)), _mm256_set1_epi32(0xFFFF));
    return _mm_packus_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
}

// Pixels [0, s) of a segment, 4 <= s <= kSegment, as Segment draws them: the lanes of u and v
// are u + i * du (modulo 2^32, as the additions give them), eight at a time. Blended 16-bit
// pixels of eight or more are blended eight at a time.
template <typename P, bool kMasked, bool kBlend, bool k555, bool kShaded>
[[gnu::always_inline]] inline void WideSegment(P* dst, int s, std::int32_t u, std::int32_t v,
                                               std::int32_t du, std::int32_t dv, const Texels& t,
                                               const Paint& paint) {
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i lu = _mm256_sll_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(_mm256_set1_epi32(du), ramp)),
        t.upU);
    __m256i lv = _mm256_sll_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(_mm256_set1_epi32(dv), ramp)),
        t.upV);
    alignas(32) std::uint32_t index[kSegment];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), TexelIndex8(lu, lv, t));
    if (s > 8) {
        lu = _mm256_add_epi32(
            lu, _mm256_sll_epi32(_mm256_set1_epi32(int(std::uint32_t(du) * 8u)), t.upU));
        lv = _mm256_add_epi32(
            lv, _mm256_sll_epi32(_mm256_set1_epi32(int(std::uint32_t(dv) * 8u)), t.upV));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), TexelIndex8(lu, lv, t));
    }
    if constexpr (sizeof(P) == 2 && kBlend && !kMasked) {
        if (s >= 8) {
            // The first eight and the last eight (overlapping where s < 16), both blended
            // over the pixels as they were before either is stored.
            alignas(32) std::uint16_t source[kSegment];
            for (int i = 0; i < s; ++i)
                source[i] = kShaded ? t.shaded[index[i]] : t.shade[t.texels[index[i]]];
            auto* first = reinterpret_cast<__m128i*>(dst);
            auto* last = reinterpret_cast<__m128i*>(dst + s - 8);
            const __m128i head =
                Blend8<k555>(_mm_load_si128(reinterpret_cast<const __m128i*>(source)),
                             _mm_loadu_si128(first), paint.alpha);
            const __m128i tail =
                Blend8<k555>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + s - 8)),
                             _mm_loadu_si128(last), paint.alpha);
            _mm_storeu_si128(first, head);
            _mm_storeu_si128(last, tail);
            return;
        }
    }
    for (int i = 0; i < s; ++i)
        Texel<P, kMasked, kBlend, k555, kShaded>(dst + i, index[i], t, paint);
}
#endif

// Steps along a span: the perspective-correct coordinates at every kSegment-th pixel and at
// the span's end, linear in between.
struct Steps {
    float dw, duw, dvw;                      // per pixel
    float dwSegment, duwSegment, dvwSegment; // times kSegment, as float(kSegment) gives it
};

// The spans of a batch of rows, found before any of them is drawn, so that the set-up of
// one row (edges, rounding, the perspective divisions) need not wait for the pixels of the
// one before; four rows are set up side by side where the processor has vector registers.
constexpr int kBatchRows = 16;

struct RowSpans {
    alignas(32) std::int32_t xs[kBatchRows];
    alignas(32) std::int32_t n[kBatchRows]; // 0: nothing on this row
    alignas(32) std::int32_t u[kBatchRows]; // fixed-point coordinates at the first pixel
    alignas(32) std::int32_t v[kBatchRows];
    alignas(32) std::int32_t u1[kBatchRows]; // and at the end of the first segment
    alignas(32) std::int32_t v1[kBatchRows];
    alignas(32) float w[kBatchRows]; // perspective attributes at the end of the first segment
    alignas(32) float uw[kBatchRows];
    alignas(32) float vw[kBatchRows];
};

// What the set-up of a triangle's rows needs.
struct Edges {
    float x0, y0, x1, y1;
    float slopeLong, slopeTop, slopeBottom;
    bool midRight; // the long edge v0-v2 is on the left
    int clipX0, clipX1;
    float w0, uw0, vw0; // at the top vertex
    float dwdx, dwdy, dudx, dudy, dvdx, dvdy;
};

// The first segment's length of a span of n pixels.
inline int FirstSegment(int n) {
    return n < kSegment ? n : kSegment;
}

// Pixels [0, s) of a segment from (u, v) to (u2, v2), s <= kSegment: u + i * du for pixel i,
// du = (u2 - u) / s rounded toward zero, v likewise.
template <typename P, bool kMasked, bool kBlend, bool k555, bool kShaded>
[[gnu::always_inline]] inline void Segment(P* dst, int s, std::int32_t u, std::int32_t v,
                                           std::int32_t u2, std::int32_t v2, const Texels& t,
                                           const Paint& paint) {
    std::int32_t du, dv;
    if (s == kSegment) {
        du = (u2 - u) >> 4;
        dv = (v2 - v) >> 4;
    } else {
        du = DivideBySegment(u2 - u, s);
        dv = DivideBySegment(v2 - v, s);
    }
#if defined(VESKER_RWL_WIDE)
    if (s >= 4) {
        WideSegment<P, kMasked, kBlend, k555, kShaded>(dst, s, u, v, du, dv, t, paint);
        return;
    }
#endif
#if defined(__SSE2__)
    if (s < 4) {
        // Too few to set up the vector registers for.
        std::uint32_t su = std::uint32_t(u) << t.uUp, sv = std::uint32_t(v) << t.vUp;
        const std::uint32_t sdu = std::uint32_t(du) << t.uUp, sdv = std::uint32_t(dv) << t.vUp;
        for (int i = 0; i < s; ++i) {
            Texel<P, kMasked, kBlend, k555, kShaded>(dst + i, TexelIndex(su, sv, t), t, paint);
            su += sdu;
            sv += sdv;
        }
        return;
    }
    // The segment's texel indexes four at a time, then its pixels. A left shift is a
    // multiplication modulo 2^32, so the lanes are stepped unshifted and shifted once.
    alignas(16) std::uint32_t index[kSegment];
    const std::uint32_t du2 = std::uint32_t(du) * 2u, dv2 = std::uint32_t(dv) * 2u;
    const std::uint32_t uu = std::uint32_t(u), vv = std::uint32_t(v);
    const std::uint32_t udu = uu + std::uint32_t(du), vdv = vv + std::uint32_t(dv);
    __m128i lu =
        _mm_sll_epi32(_mm_setr_epi32(int(uu), int(udu), int(uu + du2), int(udu + du2)), t.upU);
    __m128i lv =
        _mm_sll_epi32(_mm_setr_epi32(int(vv), int(vdv), int(vv + dv2), int(vdv + dv2)), t.upV);
    const __m128i stepU = _mm_sll_epi32(_mm_set1_epi32(int(du2 * 2u)), t.upU);
    const __m128i stepV = _mm_sll_epi32(_mm_set1_epi32(int(dv2 * 2u)), t.upV);
    const __m128i downU = t.downU, downV = t.downV;
    const __m128i columns = t.columns, rows = t.rows;
    auto four = [&](int i) {
        _mm_store_si128(reinterpret_cast<__m128i*>(index + i),
                        _mm_or_si128(_mm_and_si128(_mm_srl_epi32(lu, downU), columns),
                                     _mm_and_si128(_mm_srl_epi32(lv, downV), rows)));
        lu = _mm_add_epi32(lu, stepU);
        lv = _mm_add_epi32(lv, stepV);
    };
    if (s == kSegment) {
        four(0);
        four(4);
        four(8);
        four(12);
        for (int i = 0; i < kSegment; ++i)
            Texel<P, kMasked, kBlend, k555, kShaded>(dst + i, index[i], t, paint);
    } else {
        for (int i = 0; i < s; i += 4) four(i);
        for (int i = 0; i < s; ++i)
            Texel<P, kMasked, kBlend, k555, kShaded>(dst + i, index[i], t, paint);
    }
#else
    std::uint32_t su = std::uint32_t(u) << t.uUp, sv = std::uint32_t(v) << t.vUp;
    const std::uint32_t sdu = std::uint32_t(du) << t.uUp, sdv = std::uint32_t(dv) << t.vUp;
    for (int i = 0; i < s; ++i) {
        Texel<P, kMasked, kBlend, k555, kShaded>(dst + i, TexelIndex(su, sv, t), t, paint);
        su += sdu;
        sv += sdv;
    }
#endif
}

// A textured span: the first segment as set up, then one segment after another, the
// perspective-correct coordinates at every kSegment-th pixel and at the span's end, linear
// in between.
template <typename P, bool kMasked, bool kBlend, bool k555, bool kShaded>
[[gnu::always_inline]] inline void TexturedSpan(P* dst, const RowSpans& r, int i, const Steps& d,
                                                const Texels& t, const Paint& paint) {
    int n = r.n[i];
    if (n == 1) {
        TexelAt<P, kMasked, kBlend, k555, kShaded>(dst, r.u[i], r.v[i], t, paint);
        return;
    }
    int s = FirstSegment(n);
    std::int32_t u = r.u[i], v = r.v[i], u1 = r.u1[i], v1 = r.v1[i];
    float w = r.w[i], uw = r.uw[i], vw = r.vw[i];
    for (;;) {
        // The next segment's end is found before this segment is drawn, so that its division
        // runs beside the pixels. dw * float(kSegment) is the whole segment's step.
        const int left = n - s;
        int s2 = 0;
        std::int32_t u2 = 0, v2 = 0;
        if (left > 0) {
            if (left >= kSegment) {
                s2 = kSegment;
                w += d.dwSegment;
                uw += d.duwSegment;
                vw += d.dvwSegment;
            } else {
                s2 = left;
                w += d.dw * float(left);
                uw += d.duw * float(left);
                vw += d.dvw * float(left);
            }
            const float z = 1.0f / (w > 1e-20f ? w : 1e-20f);
            u2 = ToFixed(uw * z);
            v2 = ToFixed(vw * z);
        }
        Segment<P, kMasked, kBlend, k555, kShaded>(dst, s, u, v, u1, v1, t, paint);
        if (left <= 0) return;
        dst += s;
        n = left;
        s = s2;
        u = u1, v = v1;
        u1 = u2, v1 = v2;
    }
}

// Rows [y, y + count) of a triangle into spans, row by row.
template <bool kTextured>
inline void SetUpRowsOneByOne(const Edges& e, int y, int count, RowSpans* r) {
    for (int i = 0; i < count; ++i) {
        const float yc = float(y + i) + 0.5f;
        const float xLong = e.x0 + (yc - e.y0) * e.slopeLong;
        const float xShort =
            yc < e.y1 ? e.x0 + (yc - e.y0) * e.slopeTop : e.x1 + (yc - e.y1) * e.slopeBottom;
        const float xl = e.midRight ? xLong : xShort;
        const float xr = e.midRight ? xShort : xLong;
        const int xs = CeilClamped(xl - 0.5f, e.clipX0, e.clipX1);
        const int xe = CeilClamped(xr - 0.5f, e.clipX0, e.clipX1);
        r->xs[i] = xs;
        r->n[i] = std::isnan(xl) || std::isnan(xr) || xs >= xe ? 0 : xe - xs;
        if constexpr (kTextured) {
            const float px = float(xs) + 0.5f - e.x0, py = yc - e.y0;
            float w = e.w0 + px * e.dwdx + py * e.dwdy;
            float uw = e.uw0 + px * e.dudx + py * e.dudy;
            float vw = e.vw0 + px * e.dvdx + py * e.dvdy;
            const float z = 1.0f / w;
            r->u[i] = ToFixed(uw * z);
            r->v[i] = ToFixed(vw * z);
            // dw * float(kSegment) is the whole segment's step the spans use too.
            const float s = float(FirstSegment(r->n[i]));
            w += e.dwdx * s;
            uw += e.dudx * s;
            vw += e.dvdx * s;
            const float z1 = 1.0f / (w > 1e-20f ? w : 1e-20f);
            r->u1[i] = ToFixed(uw * z1);
            r->v1[i] = ToFixed(vw * z1);
            r->w[i] = w;
            r->uw[i] = uw;
            r->vw[i] = vw;
        }
    }
}

#if defined(__SSE2__) && !defined(VESKER_RWL_SCALAR)

// ToFixed of four lanes: max(f, low) is f > low ? f : low (also for NaN) and min(f, high) is
// f < high ? f : high, as in the scalar form.
inline __m128i ToFixed4(__m128 f) {
    f = _mm_max_ps(f, _mm_set1_ps(-float(1 << 17)));
    f = _mm_min_ps(f, _mm_set1_ps(float(1 << 17)));
    return _mm_cvttps_epi32(_mm_mul_ps(f, _mm_set1_ps(float(1 << kFractionBits))));
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// CeilClamped of four lanes; a lane that is not a number gives lo, as there.
inline __m128i CeilClamped4(__m128 v, int lo, int hi) {
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(v, _mm_set1_ps(float(lo))));
    const __m128i below = _mm_castps_si128(_mm_cmplt_ps(v, _mm_set1_ps(float(hi))));
    const __m128i i = _mm_cvttps_epi32(v);
    // i - (-1) where the truncation lies below v.
    const __m128i up = _mm_sub_epi32(i, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(i), v)));
    return Select(above, Select(below, up, _mm_set1_epi32(hi)), _mm_set1_epi32(lo));
}

// Rows [y, y + count) four at a time, each lane as SetUpRowsOneByOne finds it (the same
// operations in the same order, all correctly rounded). Lanes past count are set up too and
// left unused.
#if defined(VESKER_RWL_WIDE)

// The eight-lane forms of ToFixed4, Select and CeilClamped4: the same operations lane by lane
// (the ordered, quiet comparisons give what the four-lane ones give, also for NaN).
inline __m256i ToFixed8(__m256 f) {
    f = _mm256_max_ps(f, _mm256_set1_ps(-float(1 << 17)));
    f = _mm256_min_ps(f, _mm256_set1_ps(float(1 << 17)));
    return _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(float(1 << kFractionBits))));
}

inline __m256i Select8(__m256i mask, __m256i a, __m256i b) {
    return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, b));
}

inline __m256i CeilClamped8(__m256 v, int lo, int hi) {
    const __m256i above =
        _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(float(lo)), _CMP_GT_OQ));
    const __m256i below =
        _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(float(hi)), _CMP_LT_OQ));
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m256i up = _mm256_sub_epi32(
        i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), v, _CMP_LT_OQ)));
    return Select8(above, Select8(below, up, _mm256_set1_epi32(hi)), _mm256_set1_epi32(lo));
}

// Rows [y, y + count) eight at a time, each lane as SetUpRowsOneByOne finds it.
template <bool kTextured> inline void SetUpRows(const Edges& e, int y, int count, RowSpans* r) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 x0 = _mm256_set1_ps(e.x0), y0 = _mm256_set1_ps(e.y0);
    const __m256 x1 = _mm256_set1_ps(e.x1), y1 = _mm256_set1_ps(e.y1);
    for (int i = 0; i < count; i += 8) {
        const __m256i rowIndex =
            _mm256_add_epi32(_mm256_set1_epi32(y + i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 yc = _mm256_add_ps(_mm256_cvtepi32_ps(rowIndex), half);
        const __m256 fromTop = _mm256_sub_ps(yc, y0);
        const __m256 xLong = _mm256_add_ps(x0, _mm256_mul_ps(fromTop, _mm256_set1_ps(e.slopeLong)));
        const __m256 upper = _mm256_add_ps(x0, _mm256_mul_ps(fromTop, _mm256_set1_ps(e.slopeTop)));
        const __m256 lower =
            _mm256_add_ps(x1, _mm256_mul_ps(_mm256_sub_ps(yc, y1), _mm256_set1_ps(e.slopeBottom)));
        const __m256 isUpper = _mm256_cmp_ps(yc, y1, _CMP_LT_OQ);
        const __m256 xShort =
            _mm256_or_ps(_mm256_and_ps(isUpper, upper), _mm256_andnot_ps(isUpper, lower));
        const __m256 xl = e.midRight ? xLong : xShort;
        const __m256 xr = e.midRight ? xShort : xLong;
        const __m256i xs = CeilClamped8(_mm256_sub_ps(xl, half), e.clipX0, e.clipX1);
        const __m256i xe = CeilClamped8(_mm256_sub_ps(xr, half), e.clipX0, e.clipX1);
        const __m256i numbers = _mm256_castps_si256(_mm256_cmp_ps(xl, xr, _CMP_ORD_Q));
        const __m256i n = _mm256_and_si256(_mm256_and_si256(numbers, _mm256_cmpgt_epi32(xe, xs)),
                                           _mm256_sub_epi32(xe, xs));
        _mm256_store_si256(reinterpret_cast<__m256i*>(r->xs + i), xs);
        _mm256_store_si256(reinterpret_cast<__m256i*>(r->n + i), n);
        if constexpr (kTextured) {
            const __m256 px = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(xs), half), x0);
            auto at = [&](float a0, float dx, float dy) {
                return _mm256_add_ps(
                    _mm256_add_ps(_mm256_set1_ps(a0), _mm256_mul_ps(px, _mm256_set1_ps(dx))),
                    _mm256_mul_ps(fromTop, _mm256_set1_ps(dy)));
            };
            __m256 w = at(e.w0, e.dwdx, e.dwdy);
            __m256 uw = at(e.uw0, e.dudx, e.dudy);
            __m256 vw = at(e.vw0, e.dvdx, e.dvdy);
            const __m256 z = _mm256_div_ps(_mm256_set1_ps(1.0f), w);
            _mm256_store_si256(reinterpret_cast<__m256i*>(r->u + i),
                               ToFixed8(_mm256_mul_ps(uw, z)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(r->v + i),
                               ToFixed8(_mm256_mul_ps(vw, z)));
            const __m256i segment = _mm256_set1_epi32(kSegment);
            const __m256i longer = _mm256_cmpgt_epi32(n, segment);
            const __m256 s = _mm256_cvtepi32_ps(Select8(longer, segment, n));
            w = _mm256_add_ps(w, _mm256_mul_ps(_mm256_set1_ps(e.dwdx), s));
            uw = _mm256_add_ps(uw, _mm256_mul_ps(_mm256_set1_ps(e.dudx), s));
            vw = _mm256_add_ps(vw, _mm256_mul_ps(_mm256_set1_ps(e.dvdx), s));
            const __m256 z1 =
                _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(w, _mm256_set1_ps(1e-20f)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(r->u1 + i),
                               ToFixed8(_mm256_mul_ps(uw, z1)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(r->v1 + i),
                               ToFixed8(_mm256_mul_ps(vw, z1)));
            _mm256_store_ps(r->w + i, w);
            _mm256_store_ps(r->uw + i, uw);
            _mm256_store_ps(r->vw + i, vw);
        }
    }
}

#else

template <bool kTextured> inline void SetUpRows(const Edges& e, int y, int count, RowSpans* r) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 x0 = _mm_set1_ps(e.x0), y0 = _mm_set1_ps(e.y0);
    const __m128 x1 = _mm_set1_ps(e.x1), y1 = _mm_set1_ps(e.y1);
    for (int i = 0; i < count; i += 4) {
        const __m128i rowIndex = _mm_add_epi32(_mm_set1_epi32(y + i), _mm_set_epi32(3, 2, 1, 0));
        const __m128 yc = _mm_add_ps(_mm_cvtepi32_ps(rowIndex), half);
        const __m128 fromTop = _mm_sub_ps(yc, y0);
        const __m128 xLong = _mm_add_ps(x0, _mm_mul_ps(fromTop, _mm_set1_ps(e.slopeLong)));
        const __m128 upper = _mm_add_ps(x0, _mm_mul_ps(fromTop, _mm_set1_ps(e.slopeTop)));
        const __m128 lower =
            _mm_add_ps(x1, _mm_mul_ps(_mm_sub_ps(yc, y1), _mm_set1_ps(e.slopeBottom)));
        const __m128 isUpper = _mm_cmplt_ps(yc, y1);
        const __m128 xShort = _mm_or_ps(_mm_and_ps(isUpper, upper), _mm_andnot_ps(isUpper, lower));
        const __m128 xl = e.midRight ? xLong : xShort;
        const __m128 xr = e.midRight ? xShort : xLong;
        const __m128i xs = CeilClamped4(_mm_sub_ps(xl, half), e.clipX0, e.clipX1);
        const __m128i xe = CeilClamped4(_mm_sub_ps(xr, half), e.clipX0, e.clipX1);
        const __m128i numbers = _mm_castps_si128(_mm_cmpord_ps(xl, xr));
        const __m128i n =
            _mm_and_si128(_mm_and_si128(numbers, _mm_cmpgt_epi32(xe, xs)), _mm_sub_epi32(xe, xs));
        _mm_store_si128(reinterpret_cast<__m128i*>(r->xs + i), xs);
        _mm_store_si128(reinterpret_cast<__m128i*>(r->n + i), n);
        if constexpr (kTextured) {
            const __m128 px = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(xs), half), x0);
            auto at = [&](float a0, float dx, float dy) {
                return _mm_add_ps(_mm_add_ps(_mm_set1_ps(a0), _mm_mul_ps(px, _mm_set1_ps(dx))),
                                  _mm_mul_ps(fromTop, _mm_set1_ps(dy)));
            };
            __m128 w = at(e.w0, e.dwdx, e.dwdy);
            __m128 uw = at(e.uw0, e.dudx, e.dudy);
            __m128 vw = at(e.vw0, e.dvdx, e.dvdy);
            const __m128 z = _mm_div_ps(_mm_set1_ps(1.0f), w);
            _mm_store_si128(reinterpret_cast<__m128i*>(r->u + i), ToFixed4(_mm_mul_ps(uw, z)));
            _mm_store_si128(reinterpret_cast<__m128i*>(r->v + i), ToFixed4(_mm_mul_ps(vw, z)));
            const __m128i segment = _mm_set1_epi32(kSegment);
            const __m128i longer = _mm_cmpgt_epi32(n, segment);
            const __m128 s = _mm_cvtepi32_ps(Select(longer, segment, n));
            w = _mm_add_ps(w, _mm_mul_ps(_mm_set1_ps(e.dwdx), s));
            uw = _mm_add_ps(uw, _mm_mul_ps(_mm_set1_ps(e.dudx), s));
            vw = _mm_add_ps(vw, _mm_mul_ps(_mm_set1_ps(e.dvdx), s));
            const __m128 z1 = _mm_div_ps(_mm_set1_ps(1.0f), _mm_max_ps(w, _mm_set1_ps(1e-20f)));
            _mm_store_si128(reinterpret_cast<__m128i*>(r->u1 + i), ToFixed4(_mm_mul_ps(uw, z1)));
            _mm_store_si128(reinterpret_cast<__m128i*>(r->v1 + i), ToFixed4(_mm_mul_ps(vw, z1)));
            _mm_store_ps(r->w + i, w);
            _mm_store_ps(r->uw + i, uw);
            _mm_store_ps(r->vw + i, vw);
        }
    }
}

#endif

#else

template <bool kTextured> inline void SetUpRows(const Edges& e, int y, int count, RowSpans* r) {
    SetUpRowsOneByOne<kTextured>(e, y, count, r);
}

#endif

template <typename P, bool kTextured, bool kMasked, bool kBlend, bool k555, bool kShaded>
void Triangle(const Target& target, const Paint& paint, const ScreenVertex* v0,
              const ScreenVertex* v1, const ScreenVertex* v2) {
    if (v1->y < v0->y) std::swap(v0, v1);
    if (v2->y < v1->y) std::swap(v1, v2);
    if (v1->y < v0->y) std::swap(v0, v1);
    const float x0 = v0->x, y0 = v0->y, x1 = v1->x, y1 = v1->y, x2 = v2->x, y2 = v2->y;
    // Rows outside the target (another band's) are rejected before any set-up.
    int yStart, yEnd;
    RowsOf(y0, y1, y2, target.clipY0, target.clipY1, &yStart, &yEnd);
    if (yStart >= yEnd) return;
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (!(std::fabs(area) > 1e-12f)) return;
    const float inv = 1.0f / area;
    auto gradients = [&](float a0, float a1, float a2, float* dx, float* dy) {
        *dx = ((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) * inv;
        *dy = ((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) * inv;
    };
    float dwdx = 0, dwdy = 0, dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
    if constexpr (kTextured) {
        gradients(v0->w, v1->w, v2->w, &dwdx, &dwdy);
        gradients(v0->uw, v1->uw, v2->uw, &dudx, &dudy);
        gradients(v0->vw, v1->vw, v2->vw, &dvdx, &dvdy);
    }
    const Steps steps{
        dwdx, dudx, dvdx, dwdx * float(kSegment), dudx * float(kSegment), dvdx * float(kSegment)};
    const Texels texels = kTextured ? TexelsOf(paint) : Texels{};
    const Edges edges{x0,
                      y0,
                      x1,
                      y1,
                      (x2 - x0) / (y2 - y0),
                      y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f,
                      y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f,
                      area > 0,
                      target.clipX0,
                      target.clipX1,
                      v0->w,
                      v0->uw,
                      v0->vw,
                      dwdx,
                      dwdy,
                      dudx,
                      dudy,
                      dvdx,
                      dvdy};
    RowSpans spans;
    for (int batch = yStart; batch < yEnd; batch += kBatchRows) {
        const int rows = std::min(kBatchRows, yEnd - batch);
        SetUpRows<kTextured>(edges, batch, rows, &spans);
        std::uint8_t* line = target.pixels + std::size_t(batch) * std::size_t(target.stride);
        for (int i = 0; i < rows; ++i, line += target.stride) {
            const int n = spans.n[i];
            if (n <= 0) continue;
            P* dst = reinterpret_cast<P*>(line) + spans.xs[i];
            if constexpr (kTextured) {
                TexturedSpan<P, kMasked, kBlend, k555, kShaded>(dst, spans, i, steps, texels,
                                                                paint);
            } else if constexpr (!kBlend && sizeof(P) == 1) {
                std::memset(dst, paint.flat & 0xFF, std::size_t(n));
            } else {
                for (int x = 0; x < n; ++x) Put<P, kBlend, k555>(dst + x, paint.flat, paint);
            }
        }
    }
}

template <typename P, bool k555>
void Dispatch(const Target& t, const Paint& p, const ScreenVertex* a, const ScreenVertex* b,
              const ScreenVertex* c) {
    const bool textured = p.texels != nullptr;
    const bool masked = textured && p.mask != nullptr;
    const bool blend = sizeof(P) == 1 ? p.blend8 != nullptr : p.alpha < 32;
    if (!textured) {
        if (blend)
            Triangle<P, false, false, true, k555, false>(t, p, a, b, c);
        else
            Triangle<P, false, false, false, k555, false>(t, p, a, b, c);
    } else if (sizeof(P) == 2 && p.shaded) {
        if (masked && blend)
            Triangle<P, true, true, true, k555, true>(t, p, a, b, c);
        else if (masked)
            Triangle<P, true, true, false, k555, true>(t, p, a, b, c);
        else if (blend)
            Triangle<P, true, false, true, k555, true>(t, p, a, b, c);
        else
            Triangle<P, true, false, false, k555, true>(t, p, a, b, c);
    } else if (masked) {
        if (blend)
            Triangle<P, true, true, true, k555, false>(t, p, a, b, c);
        else
            Triangle<P, true, true, false, k555, false>(t, p, a, b, c);
    } else {
        if (blend)
            Triangle<P, true, false, true, k555, false>(t, p, a, b, c);
        else
            Triangle<P, true, false, false, k555, false>(t, p, a, b, c);
    }
}

void Draw(const Target& target, const Paint& paint, const ScreenVertex& a, const ScreenVertex& b,
          const ScreenVertex& c) {
    if (target.depth == 8)
        Dispatch<std::uint8_t, false>(target, paint, &a, &b, &c);
    else if (target.format555)
        Dispatch<std::uint16_t, true>(target, paint, &a, &b, &c);
    else
        Dispatch<std::uint16_t, false>(target, paint, &a, &b, &c);
}

} // namespace

} // namespace port::rwl
