// Textures and rasters of the 3D view: wall themes, fences, banner, ground surfaces, painted
// lines, billboards, smoke, explosion frames, flames, sprayer, pylon markers and rider
// shadows. Each picture goes to "data/rasters" and "data/textures" as a bitmap and into the
// binary texture directories as a chunk file; fence and line masks are listed in
// "data/textures/mask.dat".
#include "art.h"
#include "viewData.h"

#include "port/rwl/modelFormat.h"
#include "port/rwl/rwl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {
namespace {

using port::rwl::Image;

// One finished picture on its way from the drawing functions to disk. AllTextures draws and names
// them all in memory, then WriteTextures turns each into bitmaps and chunk files. An animated
// picture is a single canvas with its frames stacked from top to bottom, so its height must be
// frames times the height of one frame.
struct TextureArt {
    std::string name; // lower case file name without extension
    Canvas picture;
    int frames = 1;
    bool hasMask = false;
    // Stays a 1 x 1 placeholder when hasMask is false, and WriteTextures then never reads it.
    // Otherwise it has the size of the picture, white where the picture shows and black where it
    // is cut away.
    Canvas mask{1, 1};
};

const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

// --- wall themes (64 x 64)

Canvas Bricks(Rgb brick, Rgb mortar, int seed) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Bricks are 16 x 8 pixels with the joint in their last column and last row. Odd rows
            // shift by half a brick, so at row 1 the vertical joints fall on x = 7, 23, 39 and 55.
            int row = y / 8, shift = (row % 2) * 8;
            bool joint = y % 8 == 7 || (x + shift) % 16 == 15;
            float n = FractalNoise(float(x), float(y), 8, 3, 64, 64, seed);
            // Gives all pixels of one brick the same tone. A shifted row reaches column (63 + 8) /
            // 16 = 4, which is below the factor 8, so ids of different rows can't collide.
            int brickId = row * 8 + ((x + shift) / 16);
            float tone = 0.8f + 0.25f * Hash01(brickId, 0, seed);
            c.Set(x, y,
                  joint ? Shade(mortar, 0.9f + 0.2f * n) : Shade(brick, tone * (0.85f + 0.3f * n)));
        }
    return c;
}

// Four 32 x 32 plates, each with a seam on its top and left edge. The plates' other edges are
// closed by the next plate, or by the next repeat of the texture.
Canvas Panels(Rgb base, Rgb seam, int seed) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float n = FractalNoise(float(x), float(y), 16, 4, 64, 64, seed);
            Rgb p = Shade(base, 0.8f + 0.35f * n);
            if (x % 32 == 0 || y % 32 == 0) p = seam;
            // Must follow the seam test: where a highlight crosses a seam, as at (0, 1), the
            // highlight wins.
            if (x % 32 == 1 || y % 32 == 1) p = Shade(base, 1.25f);
            c.Set(x, y, p);
        }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks left or right and bit 1 picks top or bottom, so k = 2 in the
                // first plate gives (4, 27). The rivets come after the pixel loop, which would
                // otherwise paint over them.
                int rx = i * 32 + (k % 2 ? 27 : 4), ry = j * 32 + (k / 2 ? 27 : 4);
                c.FillRect(rx, ry, 2, 2, Shade(seam, 0.6f));
            }
    return c;
}

Canvas Ribs(Rgb base, int seed) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // One cosine period per 16 rows: the factor is 1.10 at y % 16 = 0 and falls to 0.40 at
            // 8. Four whole periods fit into 64 rows, so the ribs continue across the repeat.
            float rib = 0.75f + 0.35f * std::cos(float(y % 16) / 16.0f * 6.2831853f);
            float n = FractalNoise(float(x), float(y), 16, 3, 64, 64, seed);
            c.Set(x, y, Shade(base, rib * (0.9f + 0.2f * n)));
        }
    return c;
}

// Starts from a full Panels canvas and covers its top 16 rows: 14 rows of slanted stripes, then a
// dark border of 2. The stripes repeat every 16 pixels of x + y, which divides 64, so they meet at
// the left and right edges.
Canvas Hazard(int seed) {
    Canvas c = Panels({120, 120, 125}, {60, 60, 64}, seed);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 64; ++x)
            c.Set(x, y, ((x + y) / 8) % 2 ? Rgb{20, 20, 20} : Rgb{240, 200, 0});
    c.FillRect(0, 14, 64, 2, {40, 40, 40});
    return c;
}

Canvas Planks(Rgb wood, int seed) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int plank = x / 16;
            // The hash moves the phase of the sine for each 16-pixel plank, so the grain doesn't
            // line up across neighbours, and the noise bends it within a plank. The second hash
            // below, with a different y argument, sets the plank's overall tone.
            float grain = 0.85f + 0.2f * std::sin(float(y) * 0.35f + 3.0f * Hash01(plank, 1, seed) +
                                                  2.0f * FractalNoise(float(x), float(y), 8, 2, 64,
                                                                      64, seed));
            Rgb p = Shade(wood, grain * (0.85f + 0.3f * Hash01(plank, 2, seed)));
            if (x % 16 == 0) p = Shade(wood, 0.45f);
            c.Set(x, y, p);
        }
    return c;
}

// --- ground

Canvas Ground(Rgb base, Rgb fleck, float fleckShare, int seed) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float n = FractalNoise(float(x), float(y), 32, 5, 64, 64, seed);
            Rgb p = Shade(base, 0.75f + 0.5f * n);
            // The offset seed keeps the fleck choice apart from the seed of the noise. A larger
            // fleckShare accepts more hash values and so gives more flecks.
            if (Hash01(x, y, seed + 7) < fleckShare) p = Mix(p, fleck, 0.6f);
            c.Set(x, y, p);
        }
    return c;
}

// --- fences: chain-link wire on a transparent ground

void Fence(int size, int cell, Canvas* picture, Canvas* mask) {
    *picture = Canvas(size, size, {30, 30, 30});
    *mask = Canvas(size, size, kBlack);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Two sets of diagonals make the diamonds. For sizes 64 and 32 with cell 8, size * 4
            // is a multiple of the cell, so it keeps x - y positive without moving the wires. The
            // cell must divide the size, or the wires break at the repeat.
            bool wire = (x + y) % cell == 0 || (x - y + size * 4) % cell == 0;
            // The frame lies on the left and top edges only, since the repeat supplies the other
            // two. It takes precedence over wire in the colour choice below.
            bool post = x < 2 || y < 2;
            if (wire || post) {
                picture->Set(x, y,
                             post ? Rgb{90, 90, 95}
                                  : Shade({185, 190, 195}, 0.8f + 0.2f * Hash01(x, y, 5)));
                mask->Set(x, y, kWhite);
            }
        }
}

// --- lines

void Line(int size, bool dotted, Canvas* picture, Canvas* mask) {
    *picture = Canvas(size, size, kWhite);
    *mask = Canvas(size, size, kWhite);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            picture->Set(x, y, Shade({240, 240, 232}, 0.9f + 0.1f * Hash01(x, y, 11)));
            // Texture u runs along the line: dashes over half of each repeat.
            if (dotted && x >= size / 2) mask->Set(x, y, kBlack);
        }
}

// --- banner and billboards

Canvas Banner() {
    Canvas c(128, 32, {200, 20, 30});
    for (int x = 0; x < 128; ++x) {
        c.Set(x, 0, kWhite);
        c.Set(x, 31, kWhite);
        c.Set(x, 1, {120, 0, 10});
        c.Set(x, 30, {120, 0, 10});
    }
    // Checks of 4 pixels at both ends. The width holds 32 of them, an even number, so the pattern
    // keeps alternating where the banner repeats: x = 127 is black at y = 4 and x = 0 is white.
    for (int y = 4; y < 28; ++y)
        for (int x = 0; x < 20; ++x) c.Set(x, y, ((x / 4) + (y / 4)) % 2 ? kWhite : kBlack);
    for (int y = 4; y < 28; ++y)
        for (int x = 108; x < 128; ++x) c.Set(x, y, ((x / 4) + (y / 4)) % 2 ? kWhite : kBlack);
    const std::string text = "RACE ON";
    // Starting half the text width left of column 64 centres the text.
    c.Text(64 - Canvas::TextWidth(text, 3) / 2, 9, text, 3, {255, 230, 40});
    return c;
}

// Background colours cycle with 7 and emblems with 4, so a combination returns only after 28
// numbers and the 25 boards in use all differ. The number must be at least 1, because 0 would
// index kBacks at -1.
Canvas Billboard(int number) {
    static const Rgb kBacks[] = {{30, 80, 180},  {200, 40, 40},  {20, 140, 60}, {230, 170, 20},
                                 {120, 40, 160}, {20, 150, 170}, {230, 100, 20}};
    Rgb back = kBacks[(number - 1) % 7];
    Canvas c(64, 64, back);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            c.Set(x, y, Mix(Shade(back, 1.25f), Shade(back, 0.6f), float(y) / 63.0f));
    c.FrameRect(0, 0, 64, 64, kWhite);
    c.FrameRect(2, 2, 60, 60, Shade(back, 0.4f));
    // Index number % 7 is the colour after the background's own. Board 7 has background 6 and
    // accent 0, so the two never share an entry.
    Rgb accent = Mix(kWhite, kBacks[number % 7], 0.35f);
    switch (number % 4) {
    case 0:
        c.FillCircle(32, 24, 14, accent);
        c.FillCircle(32, 24, 8, back);
        break;
    case 1:
        c.FillTriangle(32, 6, 50, 38, 14, 38, accent);
        break;
    case 2:
        c.FillRect(14, 10, 36, 26, accent);
        c.FillRect(20, 16, 24, 14, Shade(back, 0.7f));
        break;
    default:
        // Each bar is 5 rows taller and starts 5 rows higher than the last, so all of them end at
        // the same row: 34 + 4 = 38 for the first and 14 + 24 = 38 for the fifth.
        for (int i = 0; i < 5; ++i) c.FillRect(12 + i * 8, 34 - i * 5, 6, 4 + i * 5, accent);
        break;
    }
    const std::string text = std::to_string(number);
    c.Text(32 - Canvas::TextWidth(text, 3) / 2, 44, text, 3, kWhite);
    return c;
}

// --- effects (stacked frames are square)

Canvas Smoke(int slot) {
    Canvas c(32, 32, {70, 70, 74});
    // Slots 1 to 7 give radii from 7.3 to 15.1, so even the largest puff ends inside the 32-pixel
    // tile, whose edges lie 15.5 from the centre.
    float radius = 6.0f + float(slot) * 1.3f;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            float d = std::sqrt(dx * dx + dy * dy) / radius;
            float n = FractalNoise(float(x), float(y), 8, 3, 32, 32, 40 + slot);
            // Falls to exactly 0 at the radius, whatever the noise, so the puff runs into the
            // background colour without a rim. The noise factor can lift it above 1, hence the
            // limit when mixing.
            float v = std::max(0.0f, 1.0f - d) * (0.6f + 0.6f * n);
            c.Set(x, y, Mix({70, 70, 74}, {215, 212, 205}, std::min(1.0f, v)));
        }
    return c;
}

Canvas Explosion(int frame, bool blue) {
    Canvas c(32, 32, kBlack);
    // Frames count from 1 to 8. The radius grows from 5.6 to 17 while the fade factor drops from
    // 0.925 to 0.4, so the burst spreads as it darkens.
    float t = float(frame) / 8.0f;
    float radius = 4.0f + 13.0f * t;
    Rgb core = blue ? Rgb{200, 240, 255} : Rgb{255, 250, 180};
    Rgb mid = blue ? Rgb{40, 140, 255} : Rgb{255, 150, 20};
    Rgb edge = blue ? Rgb{20, 30, 120} : Rgb{150, 30, 0};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            float n = FractalNoise(float(x), float(y), 8, 3, 32, 32, frame * 13 + (blue ? 5 : 0));
            // Distance as a share of the radius, with noise added to make the outline ragged. The
            // colour bands below each rescale their part of d to 0..1, so neighbouring bands meet
            // in the same colour; from 1.0 outwards the pixel stays black.
            float d = std::sqrt(dx * dx + dy * dy) / radius + (n - 0.5f) * 0.5f;
            Rgb p = kBlack;
            float fade = 1.0f - t * 0.6f;
            if (d < 0.45f)
                p = Shade(core, fade);
            else if (d < 0.8f)
                p = Shade(Mix(core, mid, (d - 0.45f) / 0.35f), fade);
            else if (d < 1.0f)
                p = Shade(Mix(mid, edge, (d - 0.8f) / 0.2f), fade);
            c.Set(x, y, p);
        }
    return c;
}

Canvas Flame(Rgb hot, Rgb cool, int frames) {
    Canvas c(16, 16 * frames, kBlack);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Each frame reads the noise 4 rows further down, so the pattern seems to move 4
                // rows towards the top of the tile from frame to frame.
                float n = FractalNoise(float(x), float(y + f * 4), 4, 2, 16, 64, 21);
                float across = 1.0f - std::fabs(float(x) - 7.5f) / 8.0f;
                // Strongest in the middle columns and at row 0; the last factor has dropped to
                // 0.25 by row 15. The noise can push the product past 1, so it is clamped for the
                // mix.
                float v = across * (0.7f + 0.5f * n) * (1.0f - float(y) / 20.0f);
                c.Set(x, f * 16 + y, Mix(cool, hot, std::clamp(v, 0.0f, 1.0f)));
            }
    return c;
}

Canvas Swirl(Rgb a, Rgb b, int frames) {
    Canvas c(16, 16 * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
                // A quarter turn per frame, so four frames close the loop. The factor 3 below
                // makes three arms and must stay a whole number, or a seam shows where atan2 jumps
                // from pi to -pi. The r term bends the arms into a spiral.
                float angle = std::atan2(dy, dx) + float(f) * 1.5707964f;
                float r = std::sqrt(dx * dx + dy * dy);
                float v = 0.5f + 0.5f * std::sin(angle * 3.0f + r * 0.8f);
                c.Set(x, f * 16 + y, Mix(a, b, v));
            }
    return c;
}

// Two triangles per 16-row frame, their tips towards row 0, brighter in each later frame.
Canvas Marker(Rgb lit, int frames) {
    Canvas c(16, 16 * frames, {30, 30, 30});
    for (int f = 0; f < frames; ++f) {
        // With 4 frames the factors are 0.4, 0.6, 0.8 and 1.0. At least 2 frames are needed, as
        // the divisor is frames - 1.
        Rgb on = Shade(lit, 0.4f + 0.6f * float(f) / float(frames - 1));
        for (int band = 0; band < 2; ++band) {
            // The bands cover rows 2 to 7 and 9 to 14 of their frame, so no triangle reaches into
            // the next one.
            float y0 = float(f * 16 + 2 + band * 7);
            c.FillTriangle(2, y0 + 5, 8, y0, 14, y0 + 5, on);
        }
    }
    return c;
}

// Flat shadow blobs that wobble through their frames; the mask cuts the round outline.
void ShadowBlob(bool running, Canvas* picture, Canvas* mask) {
    // Must agree with the frame count that AllTextures passes along with these canvases.
    const int frames = 4;
    *picture = Canvas(32, 32 * frames, {18, 18, 22});
    *mask = Canvas(32, 32 * frames, kBlack);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                float phase = float(f) * 1.5707964f;
                // The sine is 0, 1, 0, -1 over the frames. The running blob goes through 9 x 14,
                // 11 x 12, 9 x 14 and 7 x 16 as radii, growing in one direction as it shrinks in
                // the other; the other blob keeps its width at 12 and varies only in height.
                float rx = running ? 9.0f + 2.0f * std::sin(phase) : 12.0f;
                float ry = running ? 14.0f - 2.0f * std::sin(phase) : 12.0f + std::sin(phase);
                float dx = (float(x) - 15.5f) / rx, dy = (float(y) - 15.5f) / ry;
                if (dx * dx + dy * dy <= 1.0f) {
                    mask->Set(x, f * 32 + y, kWhite);
                    picture->Set(x, f * 32 + y,
                                 Shade({18, 18, 22}, 1.0f + 0.4f * (dx * dx + dy * dy)));
                }
            }
}

// Cable textures: u runs along the cable.
Canvas Spikes() {
    Canvas c(32, 16, {140, 140, 145});
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            if (std::abs(y - 8) < 8 - (x % 8)) c.Set(x, y, {220, 220, 230});
    return c;
}

Canvas Stripes(Rgb a, Rgb b) {
    Canvas c(32, 16, a);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            if ((x / 4) % 2) c.Set(x, y, b);
    return c;
}

// Builds the complete list in memory. The names become file names, so each must be unique, or a
// later picture would replace an earlier one on disk.
std::vector<TextureArt> AllTextures() {
    std::vector<TextureArt> all;
    auto add = [&](const std::string& name, Canvas picture, int frames = 1) {
        all.push_back({name, std::move(picture), frames, false, Canvas(1, 1)});
    };
    auto addMasked = [&](const std::string& name, Canvas picture, Canvas mask, int frames = 1) {
        all.push_back({name, std::move(picture), frames, true, std::move(mask)});
    };
    add("wall1", Bricks({170, 70, 45}, {190, 185, 175}, 1));
    add("wall2", Panels({150, 150, 145}, {80, 80, 78}, 2));
    add("wall3", Ribs({60, 95, 170}, 3));
    add("wall4", Hazard(4));
    add("wall5", Ribs({70, 140, 70}, 5));
    add("wall6", Planks({150, 100, 55}, 6));
    // Scratch canvases for the functions that return two pictures. Those functions assign both
    // afresh, and the lambdas take their canvases by value, so reuse doesn't touch entries already
    // stored.
    Canvas picture(1, 1), mask(1, 1);
    Fence(64, 8, &picture, &mask);
    addMasked("fenceh", picture, mask);
    Fence(32, 8, &picture, &mask);
    addMasked("fencem", picture, mask);
    add("banner", Banner());
    add("cement", Ground({150, 150, 148}, {100, 100, 100}, 0.08f, 31));
    add("dirt", Ground({125, 90, 58}, {80, 55, 35}, 0.12f, 32));
    add("grass", Ground({60, 130, 40}, {110, 170, 60}, 0.15f, 33));
    // A solid line has a mask that is white throughout, so it is dropped and the picture is added
    // without one.
    Line(32, false, &picture, &mask);
    add("genline", picture);
    Line(16, false, &picture, &mask);
    add("genlinem", picture);
    Line(32, true, &picture, &mask);
    addMasked("dotline", picture, mask);
    Line(16, true, &picture, &mask);
    addMasked("dotlinem", picture, mask);
    for (int i = 1; i <= 25; ++i) add("billbd" + std::to_string(i), Billboard(i));
    for (int i = 1; i <= 7; ++i) add("smoke" + std::to_string(i), Smoke(i));
    for (int i = 1; i <= 8; ++i) add("expla" + std::to_string(i), Explosion(i, false));
    for (int i = 1; i <= 8; ++i) add("explb" + std::to_string(i), Explosion(i, true));
    // The last 4 must equal the count given to the drawing function: it tells the chunk how the 16
    // x 64 canvas divides into frames.
    add("flame", Flame({255, 245, 170}, {230, 90, 10}, 4), 4);
    add("flamer", Flame({255, 200, 160}, {200, 20, 10}, 4), 4);
    add("flameb", Flame({210, 240, 255}, {30, 80, 230}, 4), 4);
    add("sprayer", Swirl({40, 200, 255}, {230, 255, 255}, 4), 4);
    add("pylmkra0", Marker({255, 60, 40}, 4), 4);
    add("pylmkrb0", Marker({60, 220, 60}, 4), 4);
    add("pylmkrc0", Marker({60, 120, 255}, 4), 4);
    add("cabspike", Spikes());
    add("cabbungee", Stripes({200, 60, 160}, {250, 200, 240}));
    ShadowBlob(true, &picture, &mask);
    addMasked("shrn-st", picture, mask, 4);
    ShadowBlob(false, &picture, &mask);
    addMasked("shdr-st", picture, mask, 4);
    return all;
}

// Used for both the mask's file name and its entry in mask.dat, which keeps the two in step:
// "fenceh" gives "fencehmk".
std::string MaskName(const std::string& texture) {
    return texture + "mk";
}

} // namespace

// Stops at the first failure and returns false; files written before that stay in place. The mask
// list is written last, so it isn't touched when a picture or chunk fails.
bool WriteTextures(const std::string& dataDir, std::string* error) {
    std::string maskList;
    for (const TextureArt& art : AllTextures()) {
        Image image = art.picture.ToImage();
        for (const char* dir : {"data/rasters/", "data/textures/"})
            if (!WritePicture(dataDir + "/" + dir + art.name + ".bmp", image, error)) return false;
        port::rwl::TextureDesc desc;
        desc.name = art.name + ".bmp";
        desc.frames = art.frames;
        desc.image = image;
        if (art.hasMask) {
            desc.mask = art.mask.ToImage(2);
            const std::string maskPath = dataDir + "/data/textures/" + MaskName(art.name) + ".bmp";
            if (!WritePicture(maskPath, desc.mask, error)) return false;
            // One line per masked texture, both names without extension, as in "fenceh fencehmk".
            maskList += art.name + " " + MaskName(art.name) + "\n";
        }
        std::vector<port::rwl::Chunk> chunks{
            {port::rwl::kRwlChunkTexture, port::rwl::EncodeTexture(desc)}};
        // Both directories get the same chunk, encoded once.
        for (const char* dir : {"data/textures/binary8/", "data/textures/binary16/"}) {
            const std::string path = dataDir + "/" + dir + art.name + ".rbt";
            // The parent directory has to exist before the chunk file is written, so the order of
            // the two calls matters.
            if (!MakeParent(path, error) || !port::rwl::WriteChunkFile(path, chunks, error))
                return false;
        }
    }
    const std::string listPath = dataDir + "/data/textures/mask.dat";
    return MakeParent(listPath, error) &&
           port::rwl::WriteFileAtomically(listPath, maskList.data(), maskList.size(), error);
}

} // namespace mkdata
