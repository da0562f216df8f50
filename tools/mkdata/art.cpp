/*
 * Draws small pictures in memory and turns them into 8-bit paletted images for writing to disk.
 * Shapes, blends and text all end in Canvas::Set, which drops pixels outside the canvas and clamps
 * channels, so callers may draw across the edges. ToImage then builds the palette from the
 * finished pixels, and WritePicture creates the directory before it writes the bitmap. The noise
 * functions keep no state: the same coordinates and seed give the same value.
 */
#include "art.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace mkdata {

namespace {

int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// 3x5 glyphs, rows top to bottom, 3 bits each (bit 2 = left column).
struct Glyph {
    char c;
    uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'!', {2, 2, 2, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}},
    {' ', {0, 0, 0, 0, 0}},
};

// Lower case is folded to capitals because the table has no small letters; null means the
// character has no glyph.
const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// The slope is zero at t = 0 and t = 1, so neighbouring noise cells join without a visible crease.
float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

// Nothing is clamped here: t outside 0..1 extrapolates, so 10 towards 20 at t = 1.5 gives 25.
Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
            int(std::lround(a.b + (b.b - a.b) * t))};
}

Rgb Shade(const Rgb& c, float f) {
    return {Clamp255(int(std::lround(c.r * f))), Clamp255(int(std::lround(c.g * f))),
            Clamp255(int(std::lround(c.b * f)))};
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

Rgb Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

void Canvas::Set(int x, int y, const Rgb& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = {Clamp255(c.r), Clamp255(c.g),
                                                                      Clamp255(c.b)};
}

// Outside the canvas Get yields black, but Set then discards the result.
void Canvas::Blend(int x, int y, const Rgb& c, float alpha) {
    Set(x, y, Mix(Get(x, y), c, alpha));
}

void Canvas::FillRect(int x, int y, int w, int h, const Rgb& c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, c);
}

void Canvas::FrameRect(int x, int y, int w, int h, const Rgb& c) {
    FillRect(x, y, w, 1, c);
    FillRect(x, y + h - 1, w, 1, c);
    FillRect(x, y, 1, h, c);
    FillRect(x + w - 1, y, 1, h, c);
}

// int() cuts towards zero, so the box is widened by a pixel on each side and the distance test
// decides. Pixels count by their centres: a circle at (2, 2) with radius 1 fills the 2x2 block
// from (1, 1).
void Canvas::FillCircle(float cx, float cy, float radius, const Rgb& c) {
    for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
        for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
            float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) Set(x, y, c);
        }
}

void Canvas::FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                          const Rgb& c) {
    int minX = int(std::floor(std::min({x0, x1, x2}))),
        maxX = int(std::ceil(std::max({x0, x1, x2})));
    int minY = int(std::floor(std::min({y0, y1, y2}))),
        maxY = int(std::ceil(std::max({y0, y1, y2})));
    auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // Twice the signed area. Dividing the edge values by it makes all three weights positive
    // inside for either winding order, and a zero area must leave before that division.
    float area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0.0f) return;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float w0 = edge(x1, y1, x2, y2, px, py) / area;
            float w1 = edge(x2, y2, x0, y0, px, py) / area;
            float w2 = edge(x0, y0, x1, y1, px, py) / area;
            if (w0 >= 0 && w1 >= 0 && w2 >= 0) Set(x, y, c);
        }
}

// Each character takes three columns and a gap, less the last gap: "AB" at scale 2 is 2 * 4 * 2 -
// 2 = 14.
int Canvas::TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : int(text.size()) * 4 * scale - scale;
}

void Canvas::Text(int x, int y, const std::string& text, int scale, const Rgb& c) {
    for (char ch : text) {
        if (const Glyph* g = FindGlyph(ch))
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g->rows[row] & (4 >> col))
                        FillRect(x + col * scale, y + row * scale, scale, scale, c);
        // Characters without a glyph advance too, which keeps the drawn text in step with
        // TextWidth.
        x += 4 * scale;
    }
}

port::rwl::Image Canvas::ToImage(int maxColours) const {
    port::rwl::Image image;
    image.width = width_;
    image.height = height_;
    image.paletted = true;
    std::map<int, int> index;
    // Packing gives distinct colours distinct keys only while each channel is 0..255.
    auto key = [](const Rgb& c) { return (c.r << 16) | (c.g << 8) | c.b; };
    for (const Rgb& c : pixels_) index.emplace(key(c), 0);
    // Too many colours: keep 6 x 7 x 6 levels (252).
    const bool reduce = int(index.size()) > maxColours;
    auto reduced = [&](const Rgb& c) {
        if (!reduce) return c;
        // Rounds to the nearest of n levels, then scales back; the integer divisions must run in
        // this order. For v = 100, n = 6: 627 / 255 = 2, then 2 * 255 / 5 = 102.
        auto level = [](int v, int n) { return (v * (n - 1) + 127) / 255 * 255 / (n - 1); };
        return Rgb{level(c.r, 6), level(c.g, 7), level(c.b, 6)};
    };
    // The counting pass left every colour mapped to 0; kept, those entries would stop emplace from
    // adding palette colours.
    index.clear();
    image.pixels.resize(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        Rgb c = reduced(pixels_[i]);
        // The palette size before the push is the new colour's index, so entries stand in order of
        // first appearance.
        auto [it, added] = index.emplace(key(c), int(image.palette.size()));
        if (added)
            image.palette.push_back({std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        image.pixels[i] = std::uint8_t(it->second);
    }
    return image;
}

float Hash01(int x, int y, int seed) {
    // Unsigned arithmetic lets the products wrap with a defined result, also for negative
    // coordinates.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // A float holds 24 bits exactly, so the result stays within 0..1, both ends included.
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float ValueNoise(float x, float y, int cell, int periodX, int periodY, int seed) {
    // The pattern repeats after whole cells, so a period should be a multiple of the cell: period
    // 100 with cell 32 gives 3 cells and repeats at 96.
    int cellsX = std::max(1, periodX / cell), cellsY = std::max(1, periodY / cell);
    float fx = x / float(cell), fy = y / float(cell);
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    float tx = Smooth(fx - float(ix)), ty = Smooth(fy - float(iy));
    auto at = [&](int i, int j) {
        // % keeps the sign of a negative index, hence the second step: with 4 cells, -1 becomes 3,
        // and 4 becomes 0.
        i = ((i % cellsX) + cellsX) % cellsX;
        j = ((j % cellsY) + cellsY) % cellsY;
        return Hash01(i, j, seed);
    };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float FractalNoise(float x, float y, int cell, int octaves, int periodX, int periodY, int seed) {
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    // Stops early once halving brings the cell to 0: cell 4 with 5 octaves runs cells 4, 2 and 1,
    // for a total weight of 1.75.
    for (int o = 0; o < octaves && cell >= 1; ++o) {
        sum += ValueNoise(x, y, cell, periodX, periodY, seed + o * 101) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        cell /= 2;
    }
    return weight > 0 ? sum / weight : 0.0f;
}

bool MakeParent(const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The error code is tested, not the return value, which is also false when the directory
    // already exists.
    if (ec) {
        *error = "cannot create the directory of " + path + ": " + ec.message();
        return false;
    }
    return true;
}

bool WritePicture(const std::string& path, const port::rwl::Image& image, std::string* error) {
    return MakeParent(path, error) && port::rwl::WriteBmp(path, image, error);
}

} // namespace mkdata
