// The front end's RLE animations: the title intro, the turning cycles of the pits, the mode
// movies, flags and flyer of the stadium, and the victory show. Each uses the palette of the
// screen that plays it.
#include "frontArt.h"
#include "platform/core/floatMath.h"
#include "writer.h"

#include "front/screens/frontEndSession.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {
namespace {

using front::Canvas;
using front::Mix;
using front::Palette;
using front::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// Both ends of a ramp are exact entries, so drawing colours such as (255, 220, 80) and (220, 225,
// 235) pass through the reduction unchanged. Blends and the title's own gradients go to the
// nearest step.
Palette TitleMoviePalette() {
    return front::ScreenPalette({{{4, 6, 30}, {70, 100, 190}},
                                 {{90, 20, 0}, {255, 220, 80}},
                                 {{20, 22, 30}, {220, 225, 235}},
                                 {{0, 40, 60}, {90, 200, 255}}});
}
// The first ramp ends on (200, 230, 255), the background of the flyer and the flags. It has to
// remain an entry, or that background would change when the frames are reduced.
Palette ModeMoviePalette() {
    return front::ScreenPalette({{{20, 60, 140}, {200, 230, 255}},
                                 {{10, 60, 10}, {120, 220, 90}},
                                 {{30, 30, 36}, {210, 210, 220}},
                                 {{120, 40, 0}, {255, 200, 60}}});
}
// The first and third ramps start at the two ends of the backdrop gradient in CycleMovies.
Palette CycleMoviePalette() {
    return front::ScreenPalette({{{14, 14, 18}, {180, 185, 200}},
                                 {{80, 30, 0}, {255, 200, 90}},
                                 {{0, 30, 60}, {110, 190, 255}},
                                 {{50, 0, 0}, {255, 120, 120}}});
}
// The backdrop's dark ends and the text, figure and tone colours of VictoryMovies are all ends of
// these ramps.
Palette VictoryMoviePalette() {
    return front::ScreenPalette({{{40, 20, 0}, {255, 230, 120}},
                                 {{0, 0, 40}, {120, 140, 255}},
                                 {{20, 20, 20}, {240, 240, 240}},
                                 {{60, 0, 20}, {255, 110, 160}}});
}

// A rocket cycle side view turned by angle about the vertical axis.
void Cycle(Canvas& c, float cx, float cy, float scale, float angle, Rgb body, bool flame) {
    // A point turns to screen position x * ca - z * sa and depth x * sa + z * ca. At angle 0 the
    // cycle faces right, at kPi it faces left.
    const float ca = std::cos(angle), sa = std::sin(angle);
    // An ellipsoid given in units of scale: x runs along the cycle, z across it and y down the
    // screen, so a negative y lies higher.
    struct Part {
        float x, z, y, rx, ry;
    };
    std::vector<Part> parts = {{0.0f, 0.0f, 0.0f, 1.0f, 0.26f},
                               {-0.1f, 0.0f, -0.24f, 0.34f, 0.18f},
                               {0.2f, 0.45f, 0.18f, 0.5f, 0.13f},
                               {0.2f, -0.45f, 0.18f, 0.5f, 0.13f},
                               {-0.95f, 0.0f, 0.02f, 0.17f, 0.17f}};
    // Sorts by falling depth, so that nearer parts are painted over farther ones. At angle 0 the
    // part with z = 0.45 is painted first and the one with z = -0.45 last.
    std::sort(parts.begin(), parts.end(), [&](const Part& a, const Part& b) {
        return a.x * sa + a.z * ca > b.x * sa + b.z * ca;
    });
    // The flame is painted before the parts, which then cover the end where it meets them.
    if (flame) {
        const float nozzle = cx + scale * (-1.1f * ca);
        const float dir = ca >= 0 ? -1.0f : 1.0f;
        // The flame looks longest from the side and shortest end on. At angle 0 and scale 50 it is
        // 40 long, and its outer ellipse runs from 99 to 51 pixels left of cx.
        const float len = scale * (0.2f + 0.6f * std::fabs(ca));
        c.FillEllipse(nozzle + dir * len * 0.5f, cy, len * 0.6f, scale * 0.12f, {255, 140, 20});
        c.FillEllipse(nozzle + dir * len * 0.3f, cy, len * 0.3f, scale * 0.06f, {255, 240, 120});
    }
    for (const Part& p : parts) {
        // The width shrinks as the cycle turns, but the last two terms keep it from vanishing end
        // on. At scale 70 the main body goes from a half-width of 73.5 at angle 0 to about 8 at a
        // quarter turn.
        const float rx = scale * (std::fabs(p.rx * ca) + 0.25f * p.ry * std::fabs(sa) + 0.05f);
        const float ry = scale * p.ry;
        const float x = cx + scale * (p.x * ca - p.z * sa), y = cy + scale * p.y;
        // The light depends on the angle alone, so all parts brighten and dim together, between
        // 0.25 and 0.95 of the body colour.
        const float light = std::clamp(0.6f + 0.35f * std::cos(angle + 0.9f), 0.25f, 1.0f);
        const Rgb base = Mix(kBlack, body, light);
        // Three layers, in this order: a dark rim, the lit face moved slightly up and left, and a
        // small highlight. Reversed, the rim would hide the others.
        c.FillEllipse(x, y, rx, ry, Mix(base, kBlack, 0.35f));
        c.FillEllipse(x - rx * 0.08f, y - ry * 0.12f, rx * 0.86f, ry * 0.76f, base);
        c.FillEllipse(x - rx * 0.3f, y - ry * 0.45f, rx * 0.35f, ry * 0.2f,
                      Mix(base, kWhite, 0.6f));
    }
}

// Calls frame with 0 to count - 1 in order and keeps all the canvases in memory until the movie is
// written.
std::vector<Canvas> Frames(int count, const std::function<Canvas(int)>& frame) {
    std::vector<Canvas> out;
    for (int i = 0; i < count; ++i) out.push_back(frame(i));
    return out;
}

// Carries the result through all the movies: after the first failure ok stays false and later
// movies are not written, so the first reason remains in error. Their frames are still drawn,
// since the arguments are built before Movie is called.
struct Writer {
    std::string root;
    std::string* error;
    bool ok = true;
    void Movie(const std::string& name, const std::vector<Canvas>& frames, const Palette& p) {
        if (ok)
            ok = front::WriteAnimation(root + "/data/select/movies/" + name + ".rle", frames, p,
                                       error);
    }
};

void TitleMovies(Writer& w) {
    const Palette p = TitleMoviePalette();
    const Rgb sky{12, 16, 50};
    // Both pictures are drawn once and cropped for each frame. A movie shown at the origin of its
    // crop therefore continues the picture around it.
    const Canvas title = front::TitleBackground();
    const Canvas still = front::ExplosionStill();
    // Step 0: a cycle crosses the sky from left to right with its flame.
    w.Movie("rocket",
            Frames(14,
                   [&](int i) {
                       Canvas c = title.Crop(0, 41, 640, 160);
                       // x runs from -80 to 700, so the cycle's body is beyond the left edge in
                       // the first frame and beyond the right edge of the 640 pixels in the last.
                       const float x = -80.0f + i * 60.0f;
                       // A trail of five puffs, 26 pixels apart, shrinking from a half-width of 12
                       // to 4 and fading towards the sky colour.
                       for (int k = 1; k < 6; ++k)
                           c.FillEllipse(x - 60.0f - k * 26.0f, 82, 14.0f - k * 2, 5,
                                         Mix({255, 220, 80}, sky, k / 6.0f));
                       Cycle(c, x, 80, 50, 0.15f, {220, 225, 235}, true);
                       return c;
                   }),
            p);
    // Step 1: the game's name rising into place.
    w.Movie("vesker",
            Frames(12,
                   [&](int i) {
                       Canvas c = title.Crop(104, 360, 430, 110);
                       // The top of the text climbs from 101 to 15 by the tenth frame and holds
                       // there for the last two.
                       const int y = 110 - static_cast<int>(95 * std::min(1.0f, (i + 1) / 10.0f));
                       // The dark copy goes first, 2 pixels right and 4 down, and so becomes the
                       // shadow of the bright one.
                       c.TextCentred(217, y + 4, "VESKER", 56, {90, 20, 0});
                       c.TextCentred(215, y, "VESKER", 56, Mix({255, 220, 80}, kWhite, i / 11.0f));
                       return c;
                   }),
            p);
    // Step 2: an explosion growing and fading.
    w.Movie(
        "explosio",
        Frames(
            12,
            [&](int i) {
                Canvas c = title.Crop(113, 76, 414, 250);
                const float r = 20.0f + i * 10.0f;
                // Paints from the outside in, so the dark rim stays behind the bright middle.
                // Since the colour follows k / r, the blast keeps its shading as r grows from 20
                // to 130.
                for (float k = r; k > 4; k -= 8)
                    c.FillEllipse(207, 125, k * 1.6f, k, Mix({255, 240, 120}, {90, 20, 0}, k / r));
                // Sixteen sparks on a ring wider than the blast, turning 0.1 radian a frame.
                for (int s = 0; s < 16; ++s) {
                    const float a = s * kPi / 8 + i * 0.1f;
                    c.FillCircle(207 + std::cos(a) * r * 1.9f, 125 + std::sin(a) * r * 1.2f, 3,
                                 {255, 220, 80});
                }
                return c;
            }),
        p);
    // Steps 3 and 4: flames licking up.
    auto flame = [&](int i, float length) {
        // The flames burn over the still of the explosion.
        Canvas c = still.Crop(186 - 113, 124 - 76, 268, 150);
        for (int k = 0; k < 7; ++k) {
            const float x = 20.0f + k * 38.0f;
            // The height swings between 20 and 100 pixels at length 1, and k shifts the phase so
            // that neighbours do not move together. Both ellipses below keep their foot at y =
            // 150, the bottom edge.
            const float h = length * (60.0f + 40.0f * std::sin(i * 0.9f + k * 1.7f));
            c.FillEllipse(x, 150 - h / 2, 18, h / 2, {200, 60, 0});
            c.FillEllipse(x, 150 - h / 3, 10, h / 3, {255, 220, 80});
        }
        return c;
    };
    w.Movie("flame", Frames(8, [&](int i) { return flame(i, 1.0f); }), p);
    // The same motion at 0.6 of the height, so 12 to 60 pixels.
    w.Movie("flamelen", Frames(8, [&](int i) { return flame(i, 0.6f); }), p);
}

void CycleMovies(Writer& w) {
    const Palette p = CycleMoviePalette();
    // Indexed like kCycleAnimationNames, so kCycleCount must not exceed ten. The entry at 7 only
    // holds the place and keeps the later colours on their own index.
    const Rgb bodies[10] = {{200, 60, 60},   {60, 140, 230}, {230, 200, 60},  {90, 200, 120},
                            {200, 110, 40},  {170, 90, 210}, {220, 220, 230}, {0, 0, 0},
                            {240, 130, 170}, {120, 230, 230}};
    for (int i = 0; i < kCycleCount; ++i) {
        if (i == 7) continue; // no eighth cycle: index 7 plays "rocket7"
        w.Movie(kCycleAnimationNames[i],
                Frames(16,
                       [&](int f) {
                           // 228 wide: from (300, 23) it stops short of the sign.
                           Canvas c(228, 180);
                           c.VerticalGradient(0, 0, 228, 180, {0, 30, 60}, {14, 14, 18});
                           c.FillEllipse(114, 150, 100, 14, {30, 30, 38});
                           // Sixteen steps of 22.5 degrees: the last frame stands at 337.5, so
                           // going back to the first completes the turn without showing a view
                           // twice.
                           Cycle(c, 114, 100, 70, f * 2 * kPi / 16, bodies[i], false);
                           return c;
                       }),
                p);
    }
}

void ModeMovies(Writer& w) {
    const Palette p = ModeMoviePalette();
    // Each window plays its game in miniature: a ball dragged to a goal, cycles through a
    // gate, two cycles clashing.
    w.Movie("rballmov",
            Frames(16,
                   [&](int i) {
                       Canvas c(168, 128);
                       c.VerticalGradient(0, 0, 168, 128, {20, 60, 140}, {10, 60, 10});
                       c.FillRect(140, 40, 16, 40, {255, 200, 60});
                       // x goes from 20 to 125, taking the ball from 54 to 159, over the goal that
                       // starts at 140.
                       const float x = 20.0f + i * 7.0f;
                       // The line is drawn before the ball and the cycle, which cover its two
                       // ends, so it seems tied to both.
                       c.Line(x, 60, x + 30, 62, {210, 210, 220}, 1.5f);
                       c.FillCircle(x + 34, 62, 7, {255, 255, 255});
                       Cycle(c, x - 4, 60, 18, 0.0f, {200, 230, 255}, true);
                       return c;
                   }),
            p);
    w.Movie("racemov",
            Frames(16,
                   [&](int i) {
                       Canvas c(168, 128);
                       c.VerticalGradient(0, 0, 168, 128, {20, 60, 140}, {30, 30, 36});
                       c.FillRect(80, 20, 6, 80, {255, 200, 60});
                       c.FillRect(80 + 40, 20, 6, 80, {255, 200, 60});
                       // The leader goes from -20 to 160 and passes in front of both posts, which
                       // are already painted. The second follows 40 pixels behind, lower and
                       // smaller.
                       const float x = -20.0f + i * 12.0f;
                       Cycle(c, x, 60, 18, 0.0f, {120, 220, 90}, true);
                       Cycle(c, x - 40, 78, 14, 0.0f, {255, 200, 60}, true);
                       return c;
                   }),
            p);
    w.Movie("rwarmov",
            Frames(16,
                   [&](int i) {
                       Canvas c(168, 128);
                       c.VerticalGradient(0, 0, 168, 128, {120, 40, 0}, {30, 30, 36});
                       // The distance from the middle falls from 50 to 5, so the two cycles
                       // overlap in the last frame. The angle kPi turns the right-hand one to face
                       // its rival, with its flame on the outer side.
                       const float d = 50.0f - 3.0f * i;
                       Cycle(c, 84 - d, 60, 18, 0.0f, {255, 200, 60}, true);
                       Cycle(c, 84 + d, 60, 18, kPi, {200, 230, 255}, true);
                       c.Line(84 - d + 15, 58, 84 + d - 15, 58, {210, 210, 220}, 1.0f);
                       return c;
                   }),
            p);
    // The flyer crosses the stadium's sky; the stadium mask covers it behind the stands.
    w.Movie("flying",
            Frames(20,
                   [&](int i) {
                       Canvas c(640, 180, {200, 230, 255}); // clear: its own top-left colour
                       // The flyer starts wholly outside on the left, and its centre ends at 662,
                       // past the right edge.
                       const float x = -60.0f + i * 38.0f;
                       Cycle(c, x, 60 + 20 * std::sin(i * 0.3f), 30, 0.1f, {210, 210, 220}, true);
                       return c;
                   }),
            p);
    auto flag = [&](int i, Rgb colour) {
        Canvas c(60, 40, {200, 230, 255});
        for (int x = 0; x < 56; ++x) {
            // Each column is shifted by a sine that moves on with i, and the same sine darkens the
            // lower columns by up to half, like folds. The columns start at x = 2, so the top-left
            // pixel keeps the background colour.
            const int wave = static_cast<int>(4 * std::sin(x * 0.2f + i * 0.8f));
            c.FillRect(x + 2, 4 + wave, 1, 24,
                       Mix(colour, kBlack, 0.25f * (1 + std::sin(x * 0.2f + i * 0.8f))));
        }
        return c;
    };
    w.Movie("flag1", Frames(10, [&](int i) { return flag(i, {255, 200, 60}); }), p);
    w.Movie("flag2", Frames(10, [&](int i) { return flag(i, {120, 220, 90}); }), p);
}

void VictoryMovies(Writer& w) {
    const Palette p = VictoryMoviePalette();
    w.Movie(
        "vrider",
        Frames(
            16,
            [&](int i) {
                Canvas c(300, 227);
                c.VerticalGradient(0, 0, 300, 227, {0, 0, 40}, {40, 20, 0});
                // The lift is complete at frame 10 and holds to the end. The cup rises 40 pixels
                // while the arms rise 30.
                const float lift = std::min(1.0f, i / 10.0f);
                c.FillEllipse(150, 227, 90, 60, {120, 140, 255});
                c.FillEllipse(150, 130, 36, 44, {240, 240, 240});
                c.FillRect(110, 60 - static_cast<int>(40 * lift), 80, 18,
                           {255, 230, 120}); // the cup
                c.FillEllipse(150, 58 - 40 * lift, 30, 26, {255, 230, 120});
                c.FillRect(100, 110 - static_cast<int>(30 * lift), 12, 60, {240, 240, 240}); // arms
                c.FillRect(188, 110 - static_cast<int>(30 * lift), 12, 60, {240, 240, 240});
                return c;
            }),
        p);
    auto show = [&](const std::string& name, int width, Rgb tone, const char* text) {
        w.Movie(
            name,
            Frames(16,
                   [&](int i) {
                       Canvas c(width, 250);
                       c.VerticalGradient(0, 0, width, 250, {0, 0, 40}, Mix(tone, kBlack, 0.5f));
                       // Twelve spokes, 30 degrees apart, turn by 0.2 radian a frame. Their length
                       // of 240 reaches the side edges even at the greatest width used, 480; the
                       // rest is clipped.
                       for (int s = 0; s < 12; ++s) {
                           const float a = s * kPi / 6 + i * 0.2f;
                           c.Line(width / 2.0f, 120, width / 2.0f + std::cos(a) * 240,
                                  120 + std::sin(a) * 240, Mix(tone, kBlack, 0.6f), 6);
                       }
                       // The text grows from 30 to 45 points while its top moves up a pixel a
                       // frame, and it is centred afresh each time.
                       c.TextCentred(width / 2, 90 - i, text, 30 + i, {255, 230, 120});
                       return c;
                   }),
            p);
    };
    show("vball", 455, {255, 110, 160}, "BALL CHAMPION");
    show("vrace", 480, {120, 140, 255}, "RACE CHAMPION");
    show("vwar", 455, {255, 110, 160}, "WAR CHAMPION");
}

bool WriteFrontMovies(const std::string& dataDir, std::string* error) {
    // The writers need no checks between them, because ok carries a failure through to the return.
    Writer w{dataDir, error};
    TitleMovies(w);
    CycleMovies(w);
    ModeMovies(w);
    VictoryMovies(w);
    return w.ok;
}

// Nothing else here refers to WriteFrontMovies; it is reached through this object.
const MkdataWriter kFrontMoviesWriter("front movies", WriteFrontMovies);

} // namespace
} // namespace mkdata
