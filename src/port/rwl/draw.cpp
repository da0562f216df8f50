#include "port/rwl/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace port::rwl {

namespace {

constexpr int kFractionBits = 12;
constexpr int kSegment = 16;

inline std::int32_t ToFixed(float f) {
    constexpr float kLimit = float(1 << 17);
    f = f > -kLimit ? f : -kLimit; // also catches NaN
    f = f < kLimit ? f : kLimit;
    return std::int32_t(f * float(1 << kFractionBits));
}

// ceil(v) kept to [lo, hi] (both integers), as max(min(ceil(v), hi), lo) would give it,
// without the software rounding a plain ceil costs on processors without SSE4.1. v is not NaN.
inline int CeilClamped(float v, int lo, int hi) {
    if (!(v > float(lo))) return lo;
    if (!(v < float(hi))) return hi;
    const int i = int(v); // truncation; v lies strictly between lo and hi
    return i + (float(i) < v ? 1 : 0);
}

// n / d rounded toward zero, as the C++ division gives it, for 1 <= d <= kSegment and
// |n| < 2^31, by a multiplication: m = ceil(2^(31 + l) / d) with l = ceil(log2 d) is exact for
// every n below 2^31.
struct Divisor {
    std::uint64_t multiplier;
    int shift;
};
constexpr std::array<Divisor, kSegment + 1> MakeDivisors() {
    std::array<Divisor, kSegment + 1> table{};
    for (int d = 1; d <= kSegment; ++d) {
        int l = 0;
        while ((1 << l) < d) ++l;
        const int shift = 31 + l;
        table[std::size_t(d)] = {
            ((std::uint64_t{1} << shift) + std::uint64_t(d) - 1) / std::uint64_t(d), shift};
    }
    return table;
}
constexpr std::array<Divisor, kSegment + 1> kDivisors = MakeDivisors();

inline std::int32_t DivideBySegment(std::int32_t n, int d) {
    const Divisor& k = kDivisors[std::size_t(d)];
    const std::uint64_t magnitude = n < 0 ? std::uint64_t(-std::int64_t(n)) : std::uint64_t(n);
    const auto q = std::int32_t((magnitude * k.multiplier) >> k.shift);
    return n < 0 ? -q : q;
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

// Texture coordinates of a span, u and v in fixed point with kFractionBits, packed in one
// word so that one addition steps both: v + kBias in the high half, u + kBias in the low
// half. The bias keeps both halves positive (|u|, |v| <= 2^29 after ToFixed, and every
// pixel of a segment lies between its ends), so no carry crosses between them; being a
// multiple of every texture size in texels, it changes no texel either.
constexpr std::uint32_t kBias = 1u << 30;

inline std::uint64_t PackUv(std::int32_t u, std::int32_t v) {
    return (std::uint64_t(std::uint32_t(v) + kBias) << 32) | (std::uint32_t(u) + kBias);
}
inline std::uint64_t PackStep(std::int32_t du, std::int32_t dv) {
    return (std::uint64_t(std::int64_t(dv)) << 32) + std::uint64_t(std::int64_t(du));
}

// What a textured span needs of its paint, taken out of it once per triangle.
struct Texels {
    const std::uint8_t* texels;
    const std::uint8_t* mask;
    const std::uint16_t* shade;
    std::uint64_t widthMask;  // of the packed word shifted right by kFractionBits
    std::uint64_t heightMask; // of the packed word shifted right by vShift
    int vShift;               // 32 + kFractionBits - log2 width: v's texel row lands on its place
};

inline Texels TexelsOf(const Paint& paint) {
    return {paint.texels,
            paint.mask,
            paint.shade,
            std::uint64_t(paint.widthMask),
            std::uint64_t(paint.heightMask) << paint.log2Width,
            32 + kFractionBits - paint.log2Width};
}

template <typename P, bool kMasked, bool kBlend, bool k555>
[[gnu::always_inline]] inline void Texel(P* at, std::uint64_t uv, const Texels& t,
                                         const Paint& paint) {
    const std::size_t index =
        std::size_t(((uv >> t.vShift) & t.heightMask) | ((uv >> kFractionBits) & t.widthMask));
    if constexpr (kMasked) {
        if (t.mask[index]) Put<P, kBlend, k555>(at, t.shade[t.texels[index]], paint);
    } else {
        Put<P, kBlend, k555>(at, t.shade[t.texels[index]], paint);
    }
}

// Steps along a span: the perspective-correct coordinates at every kSegment-th pixel and at
// the span's end, linear in between.
struct Steps {
    float dw, duw, dvw;       // per pixel
    float dw16, duw16, dvw16; // per whole segment
};

// A row's span, found before it is drawn: rows are set up a batch at a time so that the
// set-up of one (edges, rounding, the perspective divisions) need not wait for the pixels of
// the one before.
struct RowSpan {
    int y, xs, n;        // n = 0: nothing on this row
    std::int32_t u, v;   // fixed-point coordinates at the first pixel
    std::int32_t u1, v1; // and at the end of the first segment (n > 1)
    float w, uw, vw;     // perspective attributes at the end of the first segment
};

constexpr int kBatchRows = 16;

// The first segment's length of a span of n pixels.
inline int FirstSegment(int n) {
    return n < kSegment ? n : kSegment;
}

// Pixels [0, s) of a segment from (u, v) to (u2, v2), s <= kSegment.
template <typename P, bool kMasked, bool kBlend, bool k555>
[[gnu::always_inline]] inline void Segment(P* dst, int s, std::int32_t u, std::int32_t v,
                                           std::int32_t u2, std::int32_t v2, const Texels& t,
                                           const Paint& paint) {
    std::uint64_t uv = PackUv(u, v);
    if (s == kSegment) {
        const std::uint64_t step = PackStep((u2 - u) >> 4, (v2 - v) >> 4);
        for (int i = 0; i < kSegment; ++i) {
            Texel<P, kMasked, kBlend, k555>(dst + i, uv, t, paint);
            uv += step;
        }
    } else {
        const std::uint64_t step = PackStep(DivideBySegment(u2 - u, s), DivideBySegment(v2 - v, s));
        for (int i = 0; i < s; ++i) {
            Texel<P, kMasked, kBlend, k555>(dst + i, uv, t, paint);
            uv += step;
        }
    }
}

// A textured span: the first segment as set up, then one segment after another, the
// perspective-correct coordinates at every kSegment-th pixel and at the span's end, linear
// in between.
template <typename P, bool kMasked, bool kBlend, bool k555>
[[gnu::always_inline]] inline void TexturedSpan(P* dst, const RowSpan& r, const Steps& d,
                                                const Texels& t, const Paint& paint) {
    if (r.n == 1) {
        Texel<P, kMasked, kBlend, k555>(dst, PackUv(r.u, r.v), t, paint);
        return;
    }
    int n = r.n;
    int s = FirstSegment(n);
    Segment<P, kMasked, kBlend, k555>(dst, s, r.u, r.v, r.u1, r.v1, t, paint);
    dst += s;
    n -= s;
    float w = r.w, uw = r.uw, vw = r.vw;
    std::int32_t u = r.u1, v = r.v1;
    while (n > 0) {
        s = FirstSegment(n);
        if (s == kSegment) {
            w += d.dw16;
            uw += d.duw16;
            vw += d.dvw16;
        } else {
            w += d.dw * float(s);
            uw += d.duw * float(s);
            vw += d.dvw * float(s);
        }
        const float z = 1.0f / (w > 1e-20f ? w : 1e-20f);
        const std::int32_t u2 = ToFixed(uw * z), v2 = ToFixed(vw * z);
        Segment<P, kMasked, kBlend, k555>(dst, s, u, v, u2, v2, t, paint);
        dst += s;
        n -= s;
        u = u2;
        v = v2;
    }
}

template <typename P, bool kTextured, bool kMasked, bool kBlend, bool k555>
void Triangle(const Target& target, const Paint& paint, const ScreenVertex* v0,
              const ScreenVertex* v1, const ScreenVertex* v2) {
    if (v1->y < v0->y) std::swap(v0, v1);
    if (v2->y < v1->y) std::swap(v1, v2);
    if (v1->y < v0->y) std::swap(v0, v1);
    const float x0 = v0->x, y0 = v0->y, x1 = v1->x, y1 = v1->y, x2 = v2->x, y2 = v2->y;
    // Rows outside the target (another band's) are rejected before any set-up.
    if (std::isnan(y0) || std::isnan(y2)) return;
    const int yStart = CeilClamped(y0 - 0.5f, target.clipY0, target.clipY1);
    const int yEnd = CeilClamped(y2 - 0.5f, target.clipY0, target.clipY1);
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
    const bool midRight = area > 0; // the long edge v0-v2 is on the left
    const float slopeLong = (x2 - x0) / (y2 - y0);
    const float slopeTop = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
    const float slopeBottom = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f;
    RowSpan spans[kBatchRows];
    for (int batch = yStart; batch < yEnd; batch += kBatchRows) {
        const int rows = std::min(kBatchRows, yEnd - batch);
        // Set-up: every row of the batch on its own, without branches that depend on it.
        for (int i = 0; i < rows; ++i) {
            RowSpan& r = spans[i];
            const int y = batch + i;
            const float yc = float(y) + 0.5f;
            const float xLong = x0 + (yc - y0) * slopeLong;
            const float xShort = yc < y1 ? x0 + (yc - y0) * slopeTop : x1 + (yc - y1) * slopeBottom;
            const float xl = midRight ? xLong : xShort;
            const float xr = midRight ? xShort : xLong;
            const int xs = CeilClamped(xl - 0.5f, target.clipX0, target.clipX1);
            const int xe = CeilClamped(xr - 0.5f, target.clipX0, target.clipX1);
            r.y = y;
            r.xs = xs;
            r.n = std::isnan(xl) || std::isnan(xr) || xs >= xe ? 0 : xe - xs;
            if constexpr (kTextured) {
                const float px = float(xs) + 0.5f - x0, py = yc - y0;
                float w = v0->w + px * dwdx + py * dwdy;
                float uw = v0->uw + px * dudx + py * dudy;
                float vw = v0->vw + px * dvdx + py * dvdy;
                const float z = 1.0f / w;
                r.u = ToFixed(uw * z);
                r.v = ToFixed(vw * z);
                const int s = FirstSegment(r.n);
                if (s == kSegment) {
                    w += steps.dw16;
                    uw += steps.duw16;
                    vw += steps.dvw16;
                } else {
                    w += dwdx * float(s);
                    uw += dudx * float(s);
                    vw += dvdx * float(s);
                }
                const float z1 = 1.0f / (w > 1e-20f ? w : 1e-20f);
                r.u1 = ToFixed(uw * z1);
                r.v1 = ToFixed(vw * z1);
                r.w = w;
                r.uw = uw;
                r.vw = vw;
            }
        }
        for (int i = 0; i < rows; ++i) {
            const RowSpan& r = spans[i];
            if (r.n <= 0) continue;
            P* dst = reinterpret_cast<P*>(target.pixels +
                                          std::size_t(r.y) * std::size_t(target.stride)) +
                     r.xs;
            if constexpr (kTextured) {
                TexturedSpan<P, kMasked, kBlend, k555>(dst, r, steps, texels, paint);
            } else if constexpr (!kBlend && sizeof(P) == 1) {
                std::memset(dst, paint.flat & 0xFF, std::size_t(r.n));
            } else {
                for (int x = 0; x < r.n; ++x) Put<P, kBlend, k555>(dst + x, paint.flat, paint);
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
            Triangle<P, false, false, true, k555>(t, p, a, b, c);
        else
            Triangle<P, false, false, false, k555>(t, p, a, b, c);
    } else if (masked) {
        if (blend)
            Triangle<P, true, true, true, k555>(t, p, a, b, c);
        else
            Triangle<P, true, true, false, k555>(t, p, a, b, c);
    } else {
        if (blend)
            Triangle<P, true, false, true, k555>(t, p, a, b, c);
        else
            Triangle<P, true, false, false, k555>(t, p, a, b, c);
    }
}

} // namespace

void DrawTriangle(const Target& target, const Paint& paint, const ScreenVertex& a,
                  const ScreenVertex& b, const ScreenVertex& c) {
    if (!target.pixels || target.clipX0 >= target.clipX1 || target.clipY0 >= target.clipY1) return;
    if (target.depth == 8)
        Dispatch<std::uint8_t, false>(target, paint, &a, &b, &c);
    else if (target.format555)
        Dispatch<std::uint16_t, true>(target, paint, &a, &b, &c);
    else
        Dispatch<std::uint16_t, false>(target, paint, &a, &b, &c);
}

} // namespace port::rwl
