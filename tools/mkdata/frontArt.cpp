/*
 * Draws into a full-colour pixel grid and only at the end turns it into palette indexes for an
 * 8-bit picture or an animation. The shapes come down to clipped pixel writes, so callers may draw
 * partly or wholly off the canvas. Drawing takes no account of the palette: a colour it lacks
 * becomes its nearest entry when the file is written, so colours that must survive exactly have to
 * be entries. The last functions use the same tools to build the title picture and a still cut
 * from it.
 */
#include "frontArt.h"

#include "platform/display/bmpHeader.h"
#include "platform/display/rleAnimation.h"
#include "port/image/textImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace mkdata::front {

// Channels are rounded to the nearest whole number, so t = 0 gives exactly a and t = 1 exactly b;
// the clamp keeps other values between the two. From 90 to 20 at t = 0.5 gives 55.
Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Compares squared distances, with green weighted most and blue least. The comparison is strict,
// so the lowest index wins a tie; an empty palette gives 0.
int Palette::Nearest(const Rgb& c) const {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
        const Rgb& p = colours[i];
        const long d = 3L * (p.r - c.r) * (p.r - c.r) + 4L * (p.g - c.g) * (p.g - c.g) +
                       2L * (p.b - c.b) * (p.b - c.b);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

// The casts keep only the low eight bits, so channels must lie in 0 to 255. Colour i starts at
// byte 3 * i.
std::vector<uint8_t> Palette::Packed() const {
    std::vector<uint8_t> out;
    for (const Rgb& c : colours) {
        out.push_back(static_cast<uint8_t>(c.r));
        out.push_back(static_cast<uint8_t>(c.g));
        out.push_back(static_cast<uint8_t>(c.b));
    }
    return out;
}

Palette ScreenPalette(const std::vector<std::pair<Rgb, Rgb>>& ramps) {
    Palette p;
    p.colours = {{0, 0, 0},     {255, 0, 0},     {214, 0, 0},
                 {255, 255, 0}, {160, 160, 160}, {255, 255, 255}};
    // The limit of 250 leaves room for the six fixed colours within 256 entries. Four ramps get
    // 250 / 4 = 62 steps each, at most 254 colours in all; three get the full 64.
    const int per = ramps.empty() ? 0 : std::min(64, 250 / static_cast<int>(ramps.size()));
    for (const auto& [a, b] : ramps)
        for (int i = 0; i < per; ++i) {
            const Rgb c = Mix(a, b, per > 1 ? static_cast<float>(i) / (per - 1) : 0.0f);
            // A colour already present is not added again, which shifts the entries after it. Only
            // the first six can be relied on by number.
            if (std::find(p.colours.begin(), p.colours.end(), c) == p.colours.end())
                p.colours.push_back(c);
        }
    return p;
}

// The loop order puts a colour at index 36 * r + 6 * g + b: steps 1, 2, 3 give index 51 and the
// colour (51, 102, 153).
Palette GamePalette() {
    Palette p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.colours.push_back({r * 51, g * 51, b * 51});
    return p;
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

// Outside the canvas the answer is black, so Crop may reach past an edge and gets black there.
Rgb Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

// Pixels outside are dropped silently. FillEllipse, FillPolygon, Text and Paste rely on this
// instead of clipping fully themselves.
void Canvas::Set(int x, int y, const Rgb& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void Canvas::Blend(int x, int y, const Rgb& c, float alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0f) return;
    Rgb& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    p = Mix(p, c, alpha);
}

void Canvas::FillRect(int x, int y, int w, int h, const Rgb& c) {
    for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) Set(xx, yy, c);
}

// The frame grows inward from the rectangle. The bars overlap at the corners, which does not show
// because they share one colour.
void Canvas::FrameRect(int x, int y, int w, int h, const Rgb& c, int t) {
    FillRect(x, y, w, t, c);
    FillRect(x, y + h - t, w, t, c);
    FillRect(x, y, t, h, c);
    FillRect(x + w - t, y, t, h, c);
}

// Dividing by h - 1 makes the last row exactly b. A single row takes a, which also avoids dividing
// by zero.
void Canvas::VerticalGradient(int x, int y, int w, int h, const Rgb& a, const Rgb& b) {
    for (int yy = 0; yy < h; ++yy)
        FillRect(x, y + yy, w, 1, Mix(a, b, h > 1 ? static_cast<float>(yy) / (h - 1) : 0.0f));
}

void Canvas::HorizontalGradient(int x, int y, int w, int h, const Rgb& a, const Rgb& b) {
    for (int xx = 0; xx < w; ++xx)
        FillRect(x + xx, y, 1, h, Mix(a, b, w > 1 ? static_cast<float>(xx) / (w - 1) : 0.0f));
}

// The order matters: the face goes first and the dark edges last, so dark wins the top-right and
// bottom-left corners where the edges cross.
void Canvas::Bevel(int x, int y, int w, int h, const Rgb& top, const Rgb& bottom, int edge) {
    VerticalGradient(x, y, w, h, top, bottom);
    const Rgb light = Mix(top, {255, 255, 255}, 0.6f);
    const Rgb dark = Mix(bottom, {0, 0, 0}, 0.6f);
    FillRect(x, y, w, edge, light);
    FillRect(x, y, edge, h, light);
    FillRect(x, y + h - edge, w, edge, dark);
    FillRect(x + w - edge, y, edge, h, dark);
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, const Rgb& c) {
    if (rx <= 0 || ry <= 0) return;
    // The box is one pixel larger on each side because the casts cut off fractions; the test on
    // pixel centres below decides what is really filled.
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) Set(x, y, c);
        }
}

// Fills row by row with the even-odd rule, so the outline may be concave or cross itself. The
// points are x, y pairs and the last joins the first.
void Canvas::FillPolygon(const std::vector<float>& xy, const Rgb& c) {
    const int n = static_cast<int>(xy.size() / 2);
    if (n < 3) return;
    float minY = xy[1], maxY = xy[1];
    for (int i = 0; i < n; ++i) {
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    for (int y = std::max(0, static_cast<int>(minY));
         y <= std::min(height_ - 1, static_cast<int>(maxY)); ++y) {
        const float sy = y + 0.5f;
        std::vector<float> xs;
        for (int i = 0; i < n; ++i) {
            const float x0 = xy[2 * i], y0 = xy[2 * i + 1];
            const float x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
            // One end of the edge counts and the other does not, so a corner shared by two edges
            // is not counted twice and the crossings come in pairs. Level edges never pass, so y1
            // - y0 is not zero in the division.
            if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy))
                xs.push_back(x0 + (sy - y0) / (y1 - y0) * (x1 - x0));
        }
        std::sort(xs.begin(), xs.end());
        // Fills the pixels whose centres lie between a pair of crossings: 2.0 and 5.0 give pixels
        // 2, 3 and 4.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = static_cast<int>(std::ceil(xs[k] - 0.5f));
                 x <= static_cast<int>(xs[k + 1] - 0.5f); ++x)
                Set(x, y, c);
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, const Rgb& c, float width) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Too short to have a direction: a dot is drawn, and the division by length below is avoided.
    if (length < 0.01f) {
        FillCircle(x0, y0, width / 2, c);
        return;
    }
    // Half the width, at right angles to the line, makes the four corners of a thin polygon. A
    // level line of width 6 gets the offset (0, 3).
    const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
    FillPolygon({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, c);
}

int Canvas::Text(int x, int y, const std::string& text, int pointSize, const Rgb& c, bool bold,
                 bool crisp) {
    port::image::TextMask mask;
    if (!port::image::RenderTextMask(text.c_str(), pointSize, bold, &mask)) return 0;
    for (int yy = 0; yy < mask.height; ++yy)
        for (int xx = 0; xx < mask.width; ++xx) {
            const int v = mask.coverage[static_cast<std::size_t>(yy) * mask.width + xx];
            if (crisp) {
                // Crisp text has no in-between shades, so it needs just its own colour in the
                // palette; the other branch blends the edges with what lies beneath.
                if (v >= 128) Set(x + xx, y + yy, c);
            } else {
                Blend(x + xx, y + yy, c, v / 255.0f);
            }
        }
    return mask.width;
}

int Canvas::TextWidth(const std::string& text, int pointSize, bool bold) {
    // Measures by rendering the whole mask, so TextCentred renders its text twice. A failed render
    // counts as width 0.
    port::image::TextMask mask;
    return port::image::RenderTextMask(text.c_str(), pointSize, bold, &mask) ? mask.width : 0;
}

void Canvas::TextCentred(int cx, int y, const std::string& text, int pointSize, const Rgb& c,
                         bool bold) {
    Text(cx - TextWidth(text, pointSize, bold) / 2, y, text, pointSize, c, bold);
}

void Canvas::Paste(const Canvas& source, int x, int y, const Rgb* key) {
    for (int yy = 0; yy < source.height_; ++yy)
        for (int xx = 0; xx < source.width_; ++xx) {
            const Rgb c = source.Get(xx, yy);
            if (key && c == *key) continue;
            Set(x + xx, y + yy, c);
        }
}

Canvas Canvas::Crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) out.Set(xx, yy, Get(x + xx, y + yy));
    return out;
}

std::vector<uint8_t> Canvas::Reduce(const Palette& palette) const {
    // Pictures hold few distinct colours: a small open-addressed table of those seen.
    constexpr std::size_t kSlots = 1u << 14;
    // -1 marks a free slot; a packed colour of channels 0 to 255 is never negative.
    std::vector<int> keys(kSlots, -1);
    std::vector<uint8_t> values(kSlots, 0);
    std::vector<uint8_t> out(pixels_.size());
    int lastKey = -1;
    uint8_t lastValue = 0;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Rgb& c = pixels_[i];
        const int key = (c.r << 16) | (c.g << 8) | c.b;
        // Runs of one colour skip the table altogether.
        if (key != lastKey) {
            std::size_t slot = (static_cast<std::size_t>(key) * 2654435761u) & (kSlots - 1);
            std::size_t probes = 0;
            // Steps to the next slot on a clash, wrapping round by the mask because kSlots is a
            // power of two. The probe count ends the search when the table is full; such a colour
            // is then looked up in the palette without being stored.
            while (keys[slot] != -1 && keys[slot] != key && probes < kSlots) {
                slot = (slot + 1) & (kSlots - 1);
                ++probes;
            }
            if (keys[slot] == key) {
                lastValue = values[slot];
            } else {
                lastValue = static_cast<uint8_t>(palette.Nearest(c));
                if (probes < kSlots) {
                    keys[slot] = key;
                    values[slot] = lastValue;
                }
            }
            lastKey = key;
        }
        out[i] = lastValue;
    }
    return out;
}

bool MakeDirectories(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing directory is no error: ec stays clear, whereas the call's own return value would
    // be false.
    if (ec) {
        *error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

bool WritePicture(const std::string& path, const Canvas& canvas, const Palette& palette,
                  std::string* error) {
    if (!MakeDirectories(std::filesystem::path(path).parent_path().string(), error)) return false;
    const std::vector<uint8_t> pixels = canvas.Reduce(palette);
    const std::vector<uint8_t> colours = palette.Packed();
    if (!WriteBmp8(path.c_str(), canvas.Width(), canvas.Height(), pixels.data(), colours.data(),
                   static_cast<int>(palette.colours.size()))) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteAnimation(const std::string& path, const std::vector<Canvas>& frames,
                    const Palette& palette, std::string* error) {
    if (frames.empty()) {
        *error = "no frames for " + path;
        return false;
    }
    if (!MakeDirectories(std::filesystem::path(path).parent_path().string(), error)) return false;
    std::vector<std::vector<uint8_t>> reduced;
    for (const Canvas& f : frames) reduced.push_back(f.Reduce(palette));
    // The pointers borrow the buffers in reduced, which must live until the write returns. They
    // carry no sizes, so the frames must all match the first.
    std::vector<const uint8_t*> pointers;
    for (const auto& r : reduced) pointers.push_back(r.data());
    const std::vector<uint8_t> colours = palette.Packed();
    if (!WriteRleAnimation(path.c_str(), frames[0].Width(), frames[0].Height(), colours.data(),
                           static_cast<int>(palette.colours.size()), pointers)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

Canvas TitleBackground() {
    Canvas c(640, 480);
    const int horizon = 300;
    c.VerticalGradient(0, 0, 640, horizon, {4, 6, 30}, {50, 80, 160});
    c.VerticalGradient(0, horizon, 640, 480 - horizon, {10, 12, 20}, {40, 44, 60});
    // Fixed multipliers scatter the stars the same way on each run: the first two land at (61, 13)
    // and (198, 84). The remainder keeps y below 260, clear of the horizon.
    for (int i = 0; i < 90; ++i) {
        const int x = (i * 137 + 61) % 640;
        const int y = (i * 71 + 13) % (horizon - 40);
        c.Set(x, y, {220, 225, 235});
    }
    // Floor lines fan out from the horizon; the outermost run to x = -800 and 1440 and are
    // clipped. The bowl and the bottom band come later and cover their ends.
    for (int k = -8; k <= 8; ++k)
        c.Line(320.0f + k * 20.0f, static_cast<float>(horizon), 320.0f + k * 140.0f, 480.0f,
               {90, 96, 120}, 1.5f);
    c.FillEllipse(320, 300, 300, 40, {20, 22, 30});
    c.FillEllipse(320, 296, 280, 30, {60, 64, 80});
    c.VerticalGradient(0, 440, 640, 40, {20, 22, 30}, {0, 0, 0});
    c.TextCentred(320, 8, "VESKER", 30, {220, 225, 235});
    return c;
}

Canvas ExplosionStill() {
    Canvas still = TitleBackground().Crop(113, 76, 414, 250);
    // The largest ellipse goes first so that the smaller, brighter ones stay visible: radius 110
    // is the darkest, 20 the last and lightest.
    for (int r = 110; r > 10; r -= 10)
        still.FillEllipse(207, 125, r * 1.6f, static_cast<float>(r),
                          Mix({255, 220, 80}, {90, 20, 0}, r / 110.0f));
    return still;
}

} // namespace mkdata::front
