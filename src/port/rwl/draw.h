// Triangle rasterizer: perspective-correct texturing, masks, opacity, 8- and 16-bit output.
#pragma once

#include <cstdint>

namespace port::rwl {

// A projected vertex: screen position (pixel centres at +0.5), w = 1/z, u*w and v*w
// (u and v in texels).
struct ScreenVertex {
    float x, y, w, uw, vw;
};

struct Target {
    std::uint8_t* pixels = nullptr;
    int stride = 0;
    int depth = 16;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0; // [x0, x1) x [y0, y1)
    bool format555 = false;
};

struct Paint {
    const std::uint8_t* texels = nullptr; // null: flat colour
    const std::uint8_t* mask = nullptr;   // 0 = transparent texel
    int log2Width = 0;                    // at most 20
    int widthMask = 0;
    int heightMask = 0;
    const std::uint16_t* shade = nullptr; // texel index -> device pixel
    // Optional (16-bit targets): texel position -> device pixel, shade[texels[position]] made
    // once, so that a pixel takes one look-up instead of two.
    const std::uint16_t* shaded = nullptr;
    std::uint16_t flat = 0;
    int alpha = 32;                       // 16-bit: 1..32 (32 opaque)
    const std::uint8_t* blend8 = nullptr; // 8-bit: [source * 256 + destination], null opaque
};

void DrawTriangle(const Target& target, const Paint& paint, const ScreenVertex& a,
                  const ScreenVertex& b, const ScreenVertex& c);

// The rows [*first, *end) of [clipY0, clipY1) in which DrawTriangle draws the triangle (none
// when *first >= *end), by the rasterizer's own rule: drawing only the triangles that meet a
// band of rows, with the band as the clip rows, draws that band's pixels as drawing all does.
void TriangleRows(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int clipY0,
                  int clipY1, int* first, int* end);

// The same drawing with 256-bit integer vectors (drawWide.cpp), which DrawTriangle takes where
// WideRasterAvailable() and VESKER_RWL_WIDE is not 0. The target must have pixels and a
// non-empty clip rectangle.
void DrawTriangleWide(const Target& target, const Paint& paint, const ScreenVertex& a,
                      const ScreenVertex& b, const ScreenVertex& c);
bool WideRasterAvailable();

} // namespace port::rwl
