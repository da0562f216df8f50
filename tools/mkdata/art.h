// Small drawing helpers for the generated pictures: an RGB canvas with shapes, periodic
// value noise, a 3x5 block font, and the reduction to an 8-bit paletted picture.
#pragma once

#include "port/rwl/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb Mix(const Rgb& a, const Rgb& b, float t);
Rgb Shade(const Rgb& c, float factor);

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb Get(int x, int y) const;
    void Set(int x, int y, const Rgb& c);
    void Blend(int x, int y, const Rgb& c, float alpha);
    void FillRect(int x, int y, int w, int h, const Rgb& c);
    void FrameRect(int x, int y, int w, int h, const Rgb& c);
    void FillCircle(float cx, float cy, float radius, const Rgb& c);
    void FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, const Rgb& c);
    // Text in the 3x5 block font, each font pixel scale x scale.
    void Text(int x, int y, const std::string& text, int scale, const Rgb& c);
    static int TextWidth(const std::string& text, int scale);
    // The picture reduced to at most maxColours colours.
    port::rwl::Image ToImage(int maxColours = 256) const;

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// Deterministic hash noise in 0..1.
float Hash01(int x, int y, int seed);
// Smooth value noise of the given cell size, periodic over periodX x periodY pixels.
float ValueNoise(float x, float y, int cell, int periodX, int periodY, int seed);
// Value noise summed over octaves (cells halving), 0..1.
float FractalNoise(float x, float y, int cell, int octaves, int periodX, int periodY, int seed);

// Creates the directory of a file path; false with a reason.
bool MakeParent(const std::string& path, std::string* error);
bool WritePicture(const std::string& path, const port::rwl::Image& image, std::string* error);

} // namespace mkdata
