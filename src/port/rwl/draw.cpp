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

// One span of pixels [x, x + n) on a row: attributes given at the first pixel centre.
template <typename P, bool kTextured, bool kMasked, bool kBlend, bool k555>
[[gnu::always_inline]] inline void Span(P* dst, int n, float w, float uw, float vw, float dw,
                                        float duw, float dvw, const Paint& paint) {
    if constexpr (!kTextured) {
        (void)w, (void)uw, (void)vw, (void)dw, (void)duw, (void)dvw;
        if constexpr (!kBlend && sizeof(P) == 1) {
            std::memset(dst, paint.flat & 0xFF, std::size_t(n));
        } else {
            for (int i = 0; i < n; ++i) Put<P, kBlend, k555>(dst + i, paint.flat, paint);
        }
        return;
    } else {
        const std::uint8_t* texels = paint.texels;
        const std::uint16_t* shade = paint.shade;
        const int log2w = paint.log2Width, wm = paint.widthMask, hm = paint.heightMask;
        float z = 1.0f / w;
        std::int32_t u = ToFixed(uw * z), v = ToFixed(vw * z);
        if (n == 1) {
            // A single pixel needs no step to the span's end.
            const int index = (((v >> kFractionBits) & hm) << log2w) | ((u >> kFractionBits) & wm);
            if constexpr (kMasked) {
                if (paint.mask[index]) Put<P, kBlend, k555>(dst, shade[texels[index]], paint);
            } else {
                Put<P, kBlend, k555>(dst, shade[texels[index]], paint);
            }
            return;
        }
        while (n > 0) {
            int seg = n < kSegment ? n : kSegment;
            w += dw * float(seg);
            uw += duw * float(seg);
            vw += dvw * float(seg);
            float z2 = 1.0f / (w > 1e-20f ? w : 1e-20f);
            std::int32_t u2 = ToFixed(uw * z2), v2 = ToFixed(vw * z2);
            std::int32_t du, dv;
            if (seg == kSegment) {
                du = (u2 - u) >> 4;
                dv = (v2 - v) >> 4;
            } else {
                du = DivideBySegment(u2 - u, seg);
                dv = DivideBySegment(v2 - v, seg);
            }
            for (int i = 0; i < seg; ++i) {
                int index = (((v >> kFractionBits) & hm) << log2w) | ((u >> kFractionBits) & wm);
                if constexpr (kMasked) {
                    if (paint.mask[index]) Put<P, kBlend, k555>(dst, shade[texels[index]], paint);
                } else {
                    Put<P, kBlend, k555>(dst, shade[texels[index]], paint);
                }
                ++dst;
                u += du;
                v += dv;
            }
            u = u2;
            v = v2;
            n -= seg;
        }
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
    const bool midRight = area > 0; // the long edge v0-v2 is on the left
    const float slopeLong = (x2 - x0) / (y2 - y0);
    const float slopeTop = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
    const float slopeBottom = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f;
    const int bytes = int(sizeof(P));
    for (int y = yStart; y < yEnd; ++y) {
        const float yc = float(y) + 0.5f;
        const float xLong = x0 + (yc - y0) * slopeLong;
        const float xShort = yc < y1 ? x0 + (yc - y0) * slopeTop : x1 + (yc - y1) * slopeBottom;
        const float xl = midRight ? xLong : xShort;
        const float xr = midRight ? xShort : xLong;
        if (std::isnan(xl) || std::isnan(xr)) continue;
        const int xs = CeilClamped(xl - 0.5f, target.clipX0, target.clipX1);
        const int xe = CeilClamped(xr - 0.5f, target.clipX0, target.clipX1);
        if (xs >= xe) continue;
        P* row =
            reinterpret_cast<P*>(target.pixels + std::size_t(y) * std::size_t(target.stride)) + xs;
        (void)bytes;
        if constexpr (kTextured) {
            const float px = float(xs) + 0.5f - x0, py = yc - y0;
            Span<P, kTextured, kMasked, kBlend, k555>(
                row, xe - xs, v0->w + px * dwdx + py * dwdy, v0->uw + px * dudx + py * dudy,
                v0->vw + px * dvdx + py * dvdy, dwdx, dudx, dvdx, paint);
        } else {
            Span<P, kTextured, kMasked, kBlend, k555>(row, xe - xs, 0, 0, 0, 0, 0, 0, paint);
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
