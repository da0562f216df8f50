// The intro movie "data\select\movies\splshdwn.avi": five seconds at 15 pictures a second.
// A night sky over a lit arena floor, a rocket cycle crossing with its flame, the game's
// name rising in and a rising engine tone under it.
#include "writer.h"

#include "port/image/textImage.h"
#include "port/winmm/movieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace mkdata {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRate = 15;
constexpr int kFrames = 75;
constexpr int kSampleRate = 22050;
// Rows 0 to 249 hold the sky and rows 250 to 479 the floor, so the two loops in DrawArena meet at
// this row without a gap.
constexpr int kHorizon = 250;

// Pixels outside the frame are dropped, which lets callers draw shapes that are partly or wholly
// off screen. Colours are clamped before they are narrowed to bytes, so a sum above 255 saturates
// instead of wrapping to a dark value.
void Put(std::uint8_t* rgb, int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * kWidth + x) * 3;
    p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
}

// Mixes a colour over what is already in the buffer, so drawing order matters. An alpha of zero or
// less leaves the pixel alone, but nothing is clamped upwards: colours and alpha must stay within
// 255. An old value of 100 under a new 200 at alpha 120 gives (100 * 135 + 200 * 120) / 255 = 147.
void Blend(std::uint8_t* rgb, int x, int y, int r, int g, int b, int alpha) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0) return;
    std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * kWidth + x) * 3;
    p[0] = static_cast<std::uint8_t>((p[0] * (255 - alpha) + r * alpha) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * (255 - alpha) + g * alpha) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * (255 - alpha) + b * alpha) / 255);
}

// Sky gradient, stars, and the floor in perspective with grid lines that stream towards
// the viewer.
void DrawArena(std::uint8_t* rgb, int frame) {
    for (int y = 0; y < kHorizon; ++y) {
        const int t = y * 255 / kHorizon;
        for (int x = 0; x < kWidth; ++x) Put(rgb, x, y, 10 + t / 6, 12 + t / 5, 40 + t / 2);
    }
    for (int i = 0; i < 90; ++i) {
        // Positions depend on the star's index alone, so the stars stand still while their
        // brightness changes with the frame. Rows stay below 210, clear of the wall band that
        // starts at row 220.
        const int x = (i * 7919) % kWidth, y = (i * 104729) % (kHorizon - 40);
        const int twinkle = 150 + ((i * 37 + frame * 11) % 100);
        Put(rgb, x, y, twinkle, twinkle, twinkle);
    }
    // A floor line keeps its z, so as scroll grows its depth must shrink, which moves it down the
    // picture towards the viewer.
    const float scroll = static_cast<float>(frame) / kFrames * 8.0f;
    for (int y = kHorizon; y < kHeight; ++y) {
        // The added 1 avoids a division by zero on the horizon row. Depth runs from 60 there to
        // about 0.26 on the bottom row.
        const float depth = 60.0f / static_cast<float>(y - kHorizon + 1);
        const float z = depth * 40.0f + scroll;
        const bool rowLine = std::fmod(z, 4.0f) < 0.25f;
        const int shade = 30 + (y - kHorizon) * 70 / (kHeight - kHorizon);
        for (int x = 0; x < kWidth; ++x) {
            const float lateral = (static_cast<float>(x) - kWidth / 2.0f) * depth / 8.0f;
            const bool colLine = std::fabs(std::fmod(lateral + 100.0f, 4.0f) - 2.0f) > 1.85f;
            if (rowLine || colLine)
                Put(rgb, x, y, 40 + shade, 200, 120 + shade / 2);
            else
                Put(rgb, x, y, 8, 30 + shade / 2, 16 + shade / 3);
        }
    }
    // Arena walls on both sides.
    for (int y = kHorizon - 30; y < kHorizon; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x / 40 + y / 10) % 2 == 0) Blend(rgb, x, y, 180, 60, 40, 120);
}

// A wedge-shaped cycle with a rider hump and a flickering exhaust flame.
void DrawCycle(std::uint8_t* rgb, int frame) {
    // Dividing by kFrames - 1 makes t exactly 1 on the last frame. The centre then travels from
    // -120 to 760, and with a half width of 70 the body starts and ends outside the picture.
    const float t = static_cast<float>(frame) / (kFrames - 1);
    const int cx = static_cast<int>(-120.0f + t * (kWidth + 240.0f));
    const int cy = 380;
    for (int dy = -28; dy <= 18; ++dy) {
        const int half = 70 - std::abs(dy) * 2;
        for (int dx = -half; dx <= half; ++dx) {
            // The top edge is lit most and can exceed 255, for example 180 + 84 + 7 = 271 at its
            // right end; Put clamps it.
            const int light = 180 - dy * 3 + dx / 2;
            Put(rgb, cx + dx, cy + dy, light, light / 3, light / 5);
        }
    }
    for (int dy = -50; dy < -26; ++dy)
        for (int dx = -14; dx <= 14; ++dx)
            if (dx * dx + (dy + 38) * (dy + 38) < 180) Put(rgb, cx + dx, cy + dy, 60, 70, 200);
    // The length jumps between 50 and 74 pixels in a repeatable pattern: 50, 63, 51, 64 for the
    // first four frames.
    const int flame = 50 + (frame * 13) % 25;
    for (int dx = 0; dx < flame; ++dx)
        for (int dy = -8; dy <= 8; ++dy) {
            // Strength falls off along the flame and away from its axis. It goes negative near the
            // rim, as in 255 - 153 - 120 = -18 at dx 30, dy 6 and length 50, and Blend skips those
            // pixels.
            const int a = 255 - dx * 255 / flame - std::abs(dy) * 20;
            Blend(rgb, cx - 72 - dx, cy + dy, 255, 200 - dx * 2, 60, a);
        }
}

void DrawTitle(std::uint8_t* rgb, int frame, const port::image::TextMask& title,
               const port::image::TextMask& tag) {
    // The title is invisible up to frame 10 and settled from frame 40. At frame 25, t is 0.5,
    // which gives alpha 127 and a top edge at row 120.
    const float t = std::clamp((frame - 10) / 30.0f, 0.0f, 1.0f);
    const int alpha = static_cast<int>(t * 255.0f);
    const int top = 150 - static_cast<int>(t * 60.0f);
    const int left = (kWidth - title.width) / 2;
    for (int y = 0; y < title.height; ++y)
        for (int x = 0; x < title.width; ++x) {
            const int c = title.coverage[static_cast<std::size_t>(y) * title.width + x];
            // The shadow goes 4 pixels down and right, onto pixels this scan reaches later, so
            // letters always cover it even though both are drawn in one pass. Dividing by 400
            // limits its alpha to 162.
            Blend(rgb, left + x + 4, top + y + 4, 0, 0, 0, c * alpha / 400);
            const int gold = 235 - y * 100 / std::max(1, title.height);
            Blend(rgb, left + x, top + y, 255, gold, 40, c * alpha / 255);
        }
    if (frame < 40) return;
    // The tag line starts only once the title has stopped moving, and reaches full strength at
    // frame 53.
    const int tagAlpha = std::min(255, (frame - 40) * 20);
    const int tagLeft = (kWidth - tag.width) / 2;
    for (int y = 0; y < tag.height; ++y)
        for (int x = 0; x < tag.width; ++x)
            Blend(rgb, tagLeft + x, top + title.height + 10 + y, 230, 230, 255,
                  tag.coverage[static_cast<std::size_t>(y) * tag.width + x] * tagAlpha / 255);
}

// An engine that winds up: a buzzing tone rising from 70 to 220 Hz with a soft rumble.
void EngineSound(std::int64_t first, int count, std::int16_t* stereo) {
    const double total = static_cast<double>(kFrames) / kRate;
    for (int i = 0; i < count; ++i) {
        const double s = static_cast<double>(first + i) / kSampleRate;
        const double progress = std::min(1.0, s / total);
        const double freq = 70.0 + 150.0 * progress * progress;
        // Phase of a tone whose frequency rises with the square of time.
        const double phase = 70.0 * s + 150.0 * s * s * s / (3.0 * total * total);
        const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        const double rumble = std::sin(2.0 * M_PI * freq * 0.5 * s);
        // Fades in over the first half second and out over the last third, so the sound starts and
        // ends without a click.
        const double fade = std::min(1.0, s * 2.0) * std::min(1.0, (total - s) * 3.0);
        const double v = (0.35 * saw + 0.25 * rumble) * fade * (0.4 + 0.6 * progress);
        // The two parts add up to at most 0.6, so peaks stay near 12000, well inside the 16-bit
        // range.
        const auto sample = static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 20000.0);
        stereo[i * 2] = sample;
        stereo[i * 2 + 1] = sample;
    }
}

bool WriteMovies(const std::string& dataDir, std::string* error) {
    const std::filesystem::path dir = std::filesystem::path(dataDir) / "data" / "select" / "movies";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir.string();
        return false;
    }
    // Both texts are rendered once, before the movie is written. The frame callback holds them by
    // reference, so they must live until WriteMovie returns.
    port::image::TextMask title, tag;
    if (!port::image::RenderTextMask("VESKER", 88, true, &title) ||
        !port::image::RenderTextMask("rocket cycles  \xC2\xB7  cables  \xC2\xB7  arenas", 22, false,
                                     &tag)) {
        *error = "cannot draw the title text (DejaVu fonts missing?)";
        return false;
    }
    port::winmm::MovieSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frameRate = kRate;
    spec.frames = kFrames;
    spec.sampleRate = kSampleRate;
    return port::winmm::WriteMovie((dir / "splshdwn.avi").string(), spec,
                                   [&](int frame, std::uint8_t* rgb) {
                                       // The arena goes first because it overwrites every pixel,
                                       // so nothing from an earlier frame shows through; the cycle
                                       // and title are then laid over it.
                                       DrawArena(rgb, frame);
                                       DrawCycle(rgb, frame);
                                       DrawTitle(rgb, frame, title, tag);
                                   },
                                   EngineSound, error);
}

const MkdataWriter kMovies("movies", WriteMovies);

} // namespace
} // namespace mkdata
