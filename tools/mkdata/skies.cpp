// The skies of the 3D view and the HUD picture whose colours make the game's 8-bit palette.
// Sky n (1-19) is a full circle, 2560 x 240 ("sky<n>", the 640-pixel view shows 90 degrees)
// and 1280 x 120 at half resolution ("sky<n>_5"), in the at most 20 colours of its palette
// bitmap "sky<n>pal"; its horizon is the middle row. "hud12" (data/hud, 640 x 85) holds the
// 216 colours every texture maps to, with the heads-up display's areas framed.
#include "art.h"
#include "viewData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace mkdata {
namespace {

using port::rwl::Image;

constexpr int kSkyWidth = 2560;
constexpr int kSkyHeight = 240;
constexpr int kSkyColours = 20;

enum Skyline { kMountains, kCity, kHills, kDunes, kPeaks };

struct SkyLook {
    Rgb top, horizon, land;
    Skyline skyline;
    int seed;
    bool stars;
};

// Nineteen looks: day, dusk, night and weather over five kinds of skyline.
const SkyLook kSkies[19] = {
    {{40, 90, 200}, {170, 210, 240}, {60, 90, 70}, kMountains, 1, false},
    {{30, 30, 90}, {250, 140, 60}, {50, 30, 40}, kCity, 2, false},
    {{5, 5, 25}, {40, 40, 90}, {15, 15, 30}, kCity, 3, true},
    {{90, 100, 110}, {180, 185, 185}, {70, 75, 70}, kHills, 4, false},
    {{60, 130, 220}, {240, 220, 170}, {180, 130, 70}, kDunes, 5, false},
    {{20, 60, 150}, {200, 230, 250}, {90, 100, 120}, kPeaks, 6, false},
    {{70, 20, 80}, {250, 110, 90}, {40, 20, 40}, kMountains, 7, false},
    {{10, 20, 40}, {60, 110, 130}, {20, 40, 40}, kHills, 8, true},
    {{50, 110, 210}, {200, 225, 245}, {50, 110, 50}, kHills, 9, false},
    {{120, 60, 30}, {250, 200, 120}, {90, 50, 30}, kDunes, 10, false},
    {{15, 15, 40}, {120, 60, 120}, {25, 15, 35}, kPeaks, 11, true},
    {{80, 140, 200}, {230, 230, 220}, {100, 100, 110}, kCity, 12, false},
    {{30, 40, 60}, {110, 120, 130}, {40, 45, 55}, kMountains, 13, false},
    {{90, 170, 230}, {250, 250, 230}, {120, 160, 90}, kHills, 14, false},
    {{100, 30, 20}, {255, 170, 60}, {60, 20, 15}, kCity, 15, false},
    {{20, 80, 100}, {170, 230, 220}, {40, 90, 80}, kPeaks, 16, false},
    {{0, 0, 10}, {20, 30, 70}, {5, 5, 15}, kMountains, 17, true},
    {{140, 160, 190}, {220, 220, 225}, {140, 140, 150}, kDunes, 18, false},
    {{40, 50, 160}, {255, 120, 150}, {50, 30, 70}, kHills, 19, false},
};

// The 20 colours: 12 of the gradient from top to horizon, 4 of the land, 4 of lights.
std::vector<Rgb> SkyPalette(const SkyLook& look) {
    std::vector<Rgb> colours;
    for (int i = 0; i < 12; ++i) colours.push_back(Mix(look.top, look.horizon, float(i) / 11.0f));
    for (int i = 0; i < 4; ++i) colours.push_back(Shade(look.land, 0.55f + 0.2f * float(i)));
    colours.push_back({255, 255, 255});
    colours.push_back(Mix(look.horizon, {255, 255, 255}, 0.6f));
    colours.push_back({255, 230, 140});
    colours.push_back(Shade(look.land, 0.35f));
    return colours;
}

// Height of the skyline above the horizon at column x of a full circle.
float SkylineHeight(const SkyLook& look, int x) {
    float t = float(x) / float(kSkyWidth) * 6.2831853f;
    float n = FractalNoise(float(x), 0.0f, 256, 5, kSkyWidth, 1, look.seed);
    switch (look.skyline) {
    case kMountains:
        return 10.0f + 48.0f * n + 8.0f * std::sin(t * 3.0f);
    case kPeaks: {
        float saw = std::fabs(std::fmod(float(x) / 160.0f + 10.0f * n, 2.0f) - 1.0f);
        return 8.0f + 70.0f * (1.0f - saw) * n;
    }
    case kHills:
        return 6.0f + 24.0f * n + 6.0f * std::sin(t * 5.0f + 1.0f);
    case kDunes:
        return 4.0f + 14.0f * (0.5f + 0.5f * std::sin(t * 9.0f + 4.0f * n));
    case kCity: {
        int block = x / 40;
        float h = 8.0f + 55.0f * Hash01(block, 0, look.seed) * Hash01(block, 1, look.seed);
        return (x % 40) < 34 ? h : 6.0f;
    }
    }
    return 0.0f;
}

Canvas Sky(const SkyLook& look) {
    const std::vector<Rgb> p = SkyPalette(look);
    const int horizon = kSkyHeight / 2;
    Canvas c(kSkyWidth, kSkyHeight, p[0]);
    for (int x = 0; x < kSkyWidth; ++x) {
        float ridge = SkylineHeight(look, x);
        for (int y = 0; y < kSkyHeight; ++y) {
            Rgb colour;
            if (y < horizon) {
                int band = std::min(11, y * 12 / horizon);
                colour = p[std::size_t(band)];
                // Soft clouds in the upper half of the band range.
                float cloud = FractalNoise(float(x), float(y) * 3.0f, 128, 4, kSkyWidth, 1024,
                                           look.seed + 50);
                if (!look.stars && y > 20 && y < horizon - 25 && cloud > 0.68f) colour = p[17];
                if (look.stars && Hash01(x, y, look.seed) > 0.9975f) colour = p[16];
            } else {
                colour = p[19];
            }
            if (y >= horizon - int(ridge) && y < horizon + 6) {
                int shade = 12 + std::min(3, (horizon - y + 80) / 40);
                colour = p[std::size_t(std::clamp(shade, 12, 15))];
                if (look.skyline == kCity && y < horizon - 4 && (x % 6) < 2 && (y % 7) < 2 &&
                    Hash01(x / 6, y / 7, look.seed + 3) > 0.6f)
                    colour = p[18]; // lit windows
            }
            c.Set(x, y, colour);
        }
    }
    // A sun or moon at one bearing.
    float sx = float((look.seed * 997) % kSkyWidth), sy = float(horizon - 60);
    for (int y = 0; y < horizon; ++y)
        for (int dx = -14; dx <= 14; ++dx) {
            float ddy = float(y) - sy;
            if (float(dx * dx) + ddy * ddy <= 144.0f) {
                int x = (int(sx) + dx + kSkyWidth) % kSkyWidth;
                if (c.Get(x, y).r == p[16].r || y < horizon - int(SkylineHeight(look, x)))
                    c.Set(x, y, look.stars ? p[16] : p[18]);
            }
        }
    return c;
}

// Exactly the sky's palette order, so the game palette takes the sky's colours as they are.
Image WithPalette(const Canvas& c, const std::vector<Rgb>& palette, int step) {
    Image image;
    image.width = c.Width() / step;
    image.height = c.Height() / step;
    for (const Rgb& p : palette)
        image.palette.push_back({std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::unordered_map<int, int> known;
    auto key = [](const Rgb& c) { return (c.r << 16) | (c.g << 8) | c.b; };
    for (int i = int(palette.size()) - 1; i >= 0; --i) known[key(palette[std::size_t(i)])] = i;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb want = c.Get(x * step, y * step);
            auto it = known.find(key(want));
            int best = 0;
            if (it != known.end()) {
                best = it->second;
            } else {
                int bestDistance = 1 << 30;
                for (int i = 0; i < int(palette.size()); ++i) {
                    const Rgb& q = palette[std::size_t(i)];
                    int d = (q.r - want.r) * (q.r - want.r) + (q.g - want.g) * (q.g - want.g) +
                            (q.b - want.b) * (q.b - want.b);
                    if (d < bestDistance) bestDistance = d, best = i;
                }
                known[key(want)] = best;
            }
            image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                std::uint8_t(best);
        }
    return image;
}

// The 6 x 6 x 6 colour cube.
std::vector<Rgb> HudPalette() {
    std::vector<Rgb> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) colours.push_back({r * 51, g * 51, b * 51});
    return colours;
}

Canvas Hud() {
    Canvas c(640, 85);
    for (int y = 0; y < 85; ++y)
        for (int x = 0; x < 640; ++x) {
            float n = Hash01(x / 2, y / 2, 99);
            Rgb metal = Mix({51, 51, 51}, {102, 102, 102}, float(y) / 84.0f * 0.6f + n * 0.2f);
            c.Set(x, y, metal);
        }
    c.FillRect(0, 0, 640, 2, {153, 153, 153});
    c.FillRect(0, 2, 640, 1, {204, 204, 204});
    auto well = [&](int x, int y, int w, int h, Rgb inside = {0, 0, 0}) {
        c.FillRect(x - 2, y - 2, w + 4, h + 4, inside);
        c.FrameRect(x - 3, y - 3, w + 6, h + 6, {153, 153, 153});
        c.FrameRect(x - 4, y - 4, w + 8, h + 8, {51, 51, 51});
    };
    // Health and heat gauges, the radar, the clock and the portrait area.
    well(51, 13, 160, 14);
    well(51, 67, 160, 14);
    c.Text(6, 16, "HP", 2, {0, 255, 0});
    c.Text(6, 70, "HEAT", 1, {255, 153, 0});
    well(230, 10, 200, 66);
    c.FillRect(329, 10, 1, 66, {0, 51, 0});
    c.FillRect(230, 42, 200, 1, {0, 51, 0});
    // The clock's digits and the opponent's name are black: both stand on light wells. The
    // portrait area starts at (450, 0), where the portraits are drawn whole, in their key colour.
    well(513, 66, 86, 18, {204, 204, 153});
    well(452, 2, 176, 56, {204, 204, 204});
    c.Text(455, 48, "RIDER", 1, {102, 102, 102});
    return c;
}

Image HudImage() {
    Canvas c = Hud();
    std::vector<Rgb> palette = HudPalette();
    Image image;
    image.width = c.Width();
    image.height = c.Height();
    for (const Rgb& p : palette)
        image.palette.push_back({std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb v = c.Get(x, y);
            int r = (v.r + 25) / 51, g = (v.g + 25) / 51, b = (v.b + 25) / 51;
            image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                std::uint8_t(r * 36 + g * 6 + b);
        }
    return image;
}

} // namespace

bool WriteSky(const std::string& dataDir, int n, std::string* error) {
    if (n < 1 || n > 19) return true;
    const std::string rasters = dataDir + "/data/rasters/";
    const SkyLook& look = kSkies[n - 1];
    const std::vector<Rgb> palette = SkyPalette(look);
    Canvas sky = Sky(look);
    const std::string base = rasters + "sky" + std::to_string(n);
    Canvas swatch(kSkyColours, 1);
    for (int i = 0; i < kSkyColours; ++i) swatch.Set(i, 0, palette[std::size_t(i)]);
    return WritePicture(base + ".bmp", WithPalette(sky, palette, 1), error) &&
           WritePicture(base + "_5.bmp", WithPalette(sky, palette, 2), error) &&
           WritePicture(base + "pal.bmp", WithPalette(swatch, palette, 1), error);
}

bool WriteHud(const std::string& dataDir, std::string* error) {
    return WritePicture(dataDir + "/data/hud/hud12.bmp", HudImage(), error);
}

bool WriteSkies(const std::string& dataDir, std::string* error) {
    for (int n = 1; n <= 19; ++n)
        if (!WriteSky(dataDir, n, error)) return false;
    return WriteHud(dataDir, error);
}

} // namespace mkdata
