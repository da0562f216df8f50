// Drawing for the generated front-end pictures: an RGB canvas with gradients, shapes and
// DejaVu text, reduced to a fixed palette when written, so that every picture of a screen
// uses exactly the colours of that screen's palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata::front {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb Mix(const Rgb& a, const Rgb& b, float t);

// The colours a group of pictures is reduced to (at most 256).
struct Palette {
    std::vector<Rgb> colours;
    // Nearest entry (exact matches first).
    int Nearest(const Rgb& c) const;
    // The colour table as packed red, green, blue bytes.
    std::vector<uint8_t> Packed() const;
};

// A screen palette: index 0 black, 1 red, 2 (214, 0, 0), 3 yellow, 4 grey 160, 5 white,
// then ramps between the given colour pairs (up to 250 colours).
Palette ScreenPalette(const std::vector<std::pair<Rgb, Rgb>>& ramps);
// The game's 8-bit palette: the 6 x 6 x 6 colour cube of "hud12".
Palette GamePalette();

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb Get(int x, int y) const;
    void Set(int x, int y, const Rgb& c);
    void Blend(int x, int y, const Rgb& c, float alpha);
    void Fill(const Rgb& c) { FillRect(0, 0, width_, height_, c); }
    void FillRect(int x, int y, int w, int h, const Rgb& c);
    void FrameRect(int x, int y, int w, int h, const Rgb& c, int thickness = 1);
    // Top to bottom from a to b.
    void VerticalGradient(int x, int y, int w, int h, const Rgb& a, const Rgb& b);
    void HorizontalGradient(int x, int y, int w, int h, const Rgb& a, const Rgb& b);
    // A raised panel: gradient face, light top-left edge, dark bottom-right edge.
    void Bevel(int x, int y, int w, int h, const Rgb& top, const Rgb& bottom, int edge = 2);
    void FillEllipse(float cx, float cy, float rx, float ry, const Rgb& c);
    void FillCircle(float cx, float cy, float r, const Rgb& c) { FillEllipse(cx, cy, r, r, c); }
    void FillPolygon(const std::vector<float>& xy, const Rgb& c);
    void Line(float x0, float y0, float x1, float y1, const Rgb& c, float width = 1.0f);
    // DejaVu text with its top-left at (x, y); returns the width drawn.
    int Text(int x, int y, const std::string& text, int pointSize, const Rgb& c, bool bold = true,
             bool crisp = true);
    // Text centred on x.
    void TextCentred(int cx, int y, const std::string& text, int pointSize, const Rgb& c,
                     bool bold = true);
    static int TextWidth(const std::string& text, int pointSize, bool bold = true);
    // Copies another canvas, skipping pixels equal to key when given.
    void Paste(const Canvas& source, int x, int y, const Rgb* key = nullptr);
    Canvas Crop(int x, int y, int w, int h) const;
    // Indexes of the palette, rows top first.
    std::vector<uint8_t> Reduce(const Palette& palette) const;

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// Writes the canvas as an 8-bit picture with the palette's colour table; false with a
// reason.
bool WritePicture(const std::string& path, const Canvas& canvas, const Palette& palette,
                  std::string* error);
// Writes an RLE animation of equal-sized frames reduced to the palette.
bool WriteAnimation(const std::string& path, const std::vector<Canvas>& frames,
                    const Palette& palette, std::string* error);
bool MakeDirectories(const std::string& dir, std::string* error);

// The title screen's picture: a starry sky over a lit arena bowl (the intro movies are drawn
// over parts of it).
Canvas TitleBackground();
// The still after the title's explosion (414 x 250 at (113, 76)): a cloud of embers.
Canvas ExplosionStill();

} // namespace mkdata::front
