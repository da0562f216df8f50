// The heads-up display's pictures and the match boxes' background, in the game palette (the
// colours of "hud12"): the gauge background "pillbk2" and its fills "health2" and "temp2",
// the keyed gauge frame "pillmk2" (black shows the fill through), the radar "radar12" and the
// box picture "infobg" (a dark title band at the top, the body from row 66).
#include "frontArt.h"
#include "platform/core/floatMath.h"
#include "writer.h"

#include <cmath>
#include <string>

namespace mkdata {
namespace {

using front::Canvas;
using front::Rgb;

constexpr int kGaugeWidth = 160; // the width of hud12's gauge wells
constexpr int kGaugeHeight = 14;
constexpr int kRadarWidth = 200;
constexpr int kRadarHeight = 70;
constexpr int kInfoWidth = 360;
constexpr int kInfoHeight = 230;

Canvas GaugeBackground() {
    Canvas c(kGaugeWidth, kGaugeHeight);
    c.VerticalGradient(0, 0, kGaugeWidth, kGaugeHeight, {40, 40, 60}, {10, 10, 20});
    for (int x = 10; x < kGaugeWidth; x += 15) c.FillRect(x, 2, 1, kGaugeHeight - 4, {60, 60, 90});
    return c;
}

// A fill running from the low colour on the left to the high one on the right, lit on top.
Canvas GaugeFill(const Rgb& low, const Rgb& high) {
    Canvas c(kGaugeWidth, kGaugeHeight);
    c.HorizontalGradient(0, 0, kGaugeWidth, kGaugeHeight, low, high);
    for (int x = 0; x < kGaugeWidth; ++x) {
        c.Blend(x, 2, {255, 255, 255}, 0.4f);
        c.Blend(x, 3, {255, 255, 255}, 0.25f);
        c.Blend(x, kGaugeHeight - 3, {0, 0, 0}, 0.3f);
    }
    return c;
}

// The frame over a gauge: a rounded bevel whose inside and corners are black (the key).
Canvas GaugeFrame() {
    Canvas c(kGaugeWidth, kGaugeHeight, {0, 0, 0});
    c.FrameRect(1, 0, kGaugeWidth - 2, kGaugeHeight, {204, 204, 204}, 1);
    c.FrameRect(0, 1, kGaugeWidth, kGaugeHeight - 2, {153, 153, 153}, 1);
    c.FrameRect(2, 1, kGaugeWidth - 4, kGaugeHeight - 2, {102, 102, 102}, 1);
    c.Set(0, 0, {0, 0, 0});
    return c;
}

Canvas Radar() {
    Canvas c(kRadarWidth, kRadarHeight);
    c.Fill({0, 51, 0}); // a colour of the game palette: no bands in 8 bits
    const float cx = kRadarWidth / 2.0f, cy = kRadarHeight / 2.0f;
    for (int ring = 1; ring <= 3; ++ring) {
        const float rx = (cx - 3) * ring / 3.0f, ry = (cy - 1) * ring / 3.0f;
        for (int step = 0; step < 360; ++step) {
            const float a = step * kPi / 180.0f;
            c.Set(int(cx + rx * std::cos(a)), int(cy + ry * std::sin(a)), {0, 153, 0});
        }
    }
    for (int x = 0; x < kRadarWidth; x += 20) c.FillRect(x, 0, 1, kRadarHeight, {0, 90, 0});
    for (int y = 5; y < kRadarHeight; y += 20) c.FillRect(0, y, kRadarWidth, 1, {0, 90, 0});
    c.Line(cx, 0, cx, float(kRadarHeight), {0, 204, 0});
    c.Line(0, cy, float(kRadarWidth), cy, {0, 204, 0});
    c.FrameRect(0, 0, kRadarWidth, kRadarHeight, {102, 153, 102}, 2);
    return c;
}

Canvas InfoBackground() {
    // Flat colours of the game palette, so that the 8-bit picture shows no bands.
    Canvas c(kInfoWidth, kInfoHeight, {102, 102, 153});
    c.FillRect(0, 0, kInfoWidth, 3, {153, 153, 204});
    c.FillRect(0, 0, 3, kInfoHeight, {153, 153, 204});
    c.FillRect(0, kInfoHeight - 3, kInfoWidth, 3, {51, 51, 102});
    c.FillRect(kInfoWidth - 3, 0, 3, kInfoHeight, {51, 51, 102});
    // The title band is dark, so that the yellow title on it reads, in a gold frame.
    c.FillRect(16, 10, kInfoWidth - 32, 40, {0, 0, 51});
    c.FrameRect(16, 10, kInfoWidth - 32, 40, {204, 153, 51}, 2);
    c.FillRect(20, 66, kInfoWidth - 40, kInfoHeight - 86, {51, 51, 102});
    c.FrameRect(20, 66, kInfoWidth - 40, kInfoHeight - 86, {204, 204, 255}, 1);
    // The corners stay black: the box's transparent colour is its top-left pixel.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j) {
            c.Set(i, j, {0, 0, 0});
            c.Set(kInfoWidth - 1 - i, j, {0, 0, 0});
            c.Set(i, kInfoHeight - 1 - j, {0, 0, 0});
            c.Set(kInfoWidth - 1 - i, kInfoHeight - 1 - j, {0, 0, 0});
        }
    return c;
}

bool WriteHudArt(const std::string& dataDir, std::string* error) {
    const std::string dir = dataDir + "/data/hud";
    if (!front::MakeDirectories(dir, error)) return false;
    const front::Palette palette = front::GamePalette();
    struct Picture {
        const char* name;
        Canvas canvas;
    };
    const Picture pictures[] = {
        {"pillbk2", GaugeBackground()},
        {"health2", GaugeFill({204, 0, 0}, {0, 204, 0})},
        {"temp2", GaugeFill({0, 102, 255}, {255, 51, 0})},
        {"pillmk2", GaugeFrame()},
        {"radar12", Radar()},
        {"infobg", InfoBackground()},
    };
    for (const Picture& p : pictures)
        if (!front::WritePicture(dir + "/" + p.name + ".bmp", p.canvas, palette, error))
            return false;
    return true;
}

const MkdataWriter kHudArtWriter("hudArt", WriteHudArt);

} // namespace
} // namespace mkdata
