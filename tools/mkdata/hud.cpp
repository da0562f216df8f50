// The match's pictures: the eight rider portraits of the HUD ("data\hud", one per rider
// type, in the game palette: a helmeted head in the rider's colour on the transparent grey of
// pixel (0, 0)) and
// the loading picture "waiver" (640 x 480, the game's name and "Loading").
#include "writer.h"

#include "match/gameSystems.h"
#include "platform/display/bmpHeader.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mkdata {
namespace {

constexpr int kPortraitSize = 32;
constexpr int kWaiverWidth = 640;
constexpr int kWaiverHeight = 480;

// Palette indices of the portraits: 0 the key, 1 outline, 2 skin, 3 visor, 4 the rider's
// colour, 5 its shade.
struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kRiderColours[kPortraitCount] = {
    {220, 40, 40},  {40, 120, 230}, {240, 200, 30}, {40, 180, 70},
    {230, 120, 20}, {170, 60, 210}, {30, 200, 200}, {235, 235, 235},
};

bool MakeDirectory(const std::filesystem::path& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) *error = "cannot create " + dir.string() + ": " + ec.message();
    return !ec;
}

bool Inside(int x, int y, int cx, int cy, int rx, int ry) {
    const int dx = x - cx, dy = y - cy;
    return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

// A head in a helmet: the helmet dome in the rider's colour with a lighter stripe, a dark
// visor across it, the chin below, all outlined.
std::vector<uint8_t> PortraitPixels(int type) {
    std::vector<uint8_t> pixels(kPortraitSize * kPortraitSize, 0);
    for (int y = 0; y < kPortraitSize; ++y) {
        for (int x = 0; x < kPortraitSize; ++x) {
            uint8_t& p = pixels[y * kPortraitSize + x];
            if (Inside(x, y, 16, 25, 7, 6)) p = 2;                         // chin
            if (Inside(x, y, 16, 15, 12, 12) && y < 22) p = 4;             // helmet
            if (p == 4 && x >= 14 + type % 3 && x <= 17 + type % 3) p = 5; // stripe
            if (p == 4 && y >= 13 && y <= 17 && x >= 7 && x <= 25) p = 3;  // visor
            if (p == 5 && y >= 13 && y <= 17) p = 3;
        }
    }
    // Outline every drawn pixel that touches the background.
    std::vector<uint8_t> outlined = pixels;
    for (int y = 0; y < kPortraitSize; ++y) {
        for (int x = 0; x < kPortraitSize; ++x) {
            if (pixels[y * kPortraitSize + x] == 0) continue;
            for (int d = 0; d < 4; ++d) {
                const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                if (nx < 0 || ny < 0 || nx >= kPortraitSize || ny >= kPortraitSize ||
                    pixels[ny * kPortraitSize + nx] == 0)
                    outlined[y * kPortraitSize + x] = 1;
            }
        }
    }
    outlined[0] = 0; // the key colour at (0, 0)
    return outlined;
}

// The index of the nearest colour of the game palette, the 6 x 6 x 6 cube of "hud12": an 8-bit
// display shows a picture's indices through that palette.
uint8_t CubeIndex(const Rgb& c) {
    auto step = [](int v) { return (v + 25) / 51; };
    return uint8_t(step(c.r) * 36 + step(c.g) * 6 + step(c.b));
}

// The colour of the HUD's portrait area: the portraits' key, so that the HUD's opaque draw and
// the keyed draws of the text items and the results table look alike.
constexpr Rgb kPortraitKey = {204, 204, 204};

bool WritePortraits(const std::filesystem::path& dir, std::string* error) {
    std::vector<uint8_t> cube;
    for (int i = 0; i < 216; ++i) {
        cube.push_back(uint8_t(i / 36 * 51));
        cube.push_back(uint8_t(i / 6 % 6 * 51));
        cube.push_back(uint8_t(i % 6 * 51));
    }
    const uint8_t key = CubeIndex(kPortraitKey);
    for (int type = 0; type < kPortraitCount; ++type) {
        const Rgb c = kRiderColours[type];
        // Key, outline, skin, visor, the rider's colour and its shade.
        const Rgb colours[6] = {
            kPortraitKey,
            {0, 0, 0},
            {230, 180, 140},
            {0, 51, 102},
            c,
            {uint8_t(c.r / 2 + 100), uint8_t(c.g / 2 + 100), uint8_t(c.b / 2 + 100)}};
        uint8_t index[6];
        for (int i = 0; i < 6; ++i) {
            index[i] = CubeIndex(colours[i]);
            // Only the background is transparent.
            if (i > 0 && index[i] == key) index[i] = CubeIndex({255, 255, 255});
        }
        std::vector<uint8_t> pixels = PortraitPixels(type);
        for (uint8_t& p : pixels) p = index[p];
        const std::string path = (dir / (std::string(kPortraitNames[type]) + ".bmp")).string();
        if (!WriteBmp8(path.c_str(), kPortraitSize, kPortraitSize, pixels.data(), cube.data(),
                       216)) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

// 5 x 7 letters for the loading picture's two words.
struct Glyph {
    char letter;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'G', {0x0F, 0x10, 0x10, 0x17, 0x11, 0x11, 0x0F}},
};

const Glyph* FindGlyph(char letter) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == letter) return &glyph;
    }
    return nullptr;
}

// Draws a word centred on the line y, each font pixel a square of `scale`, with a shadow.
void DrawWord(std::vector<uint8_t>& pixels, const char* word, int y, int scale, uint8_t colour) {
    const int length = int(std::strlen(word));
    const int width = length * 6 * scale - scale;
    const int left = (kWaiverWidth - width) / 2;
    for (int shadow = 1; shadow >= 0; --shadow) {
        const int offset = shadow * scale / 2;
        for (int i = 0; i < length; ++i) {
            const Glyph* glyph = FindGlyph(word[i]);
            if (!glyph) continue;
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (!(glyph->rows[row] & (0x10 >> column))) continue;
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) {
                            const int px = left + (i * 6 + column) * scale + dx + offset;
                            const int py = y + row * scale + dy + offset;
                            if (px >= 0 && py >= 0 && px < kWaiverWidth && py < kWaiverHeight)
                                pixels[py * kWaiverWidth + px] = shadow ? 1 : colour;
                        }
                    }
                }
            }
        }
    }
}

// A dark blue gradient, the name large and "LOADING" below it.
bool WriteWaiver(const std::filesystem::path& dir, std::string* error) {
    constexpr int kBands = 32;
    std::vector<uint8_t> colors;
    colors.insert(colors.end(), {0, 0, 0});       // 0 unused
    colors.insert(colors.end(), {0, 0, 0});       // 1 shadow
    colors.insert(colors.end(), {250, 200, 40});  // 2 the name
    colors.insert(colors.end(), {230, 230, 230}); // 3 "LOADING"
    for (int band = 0; band < kBands; ++band)
        colors.insert(colors.end(),
                      {uint8_t(10 + band), uint8_t(20 + band * 2), uint8_t(60 + band * 5)});
    std::vector<uint8_t> pixels(kWaiverWidth * kWaiverHeight);
    for (int y = 0; y < kWaiverHeight; ++y) {
        const uint8_t band = uint8_t(4 + y * kBands / kWaiverHeight);
        std::memset(&pixels[y * kWaiverWidth], band, kWaiverWidth);
    }
    DrawWord(pixels, "VESKER", 150, 12, 2);
    DrawWord(pixels, "LOADING", 330, 5, 3);
    const std::string path = (dir / "waiver.bmp").string();
    if (!WriteBmp8(path.c_str(), kWaiverWidth, kWaiverHeight, pixels.data(), colors.data(),
                   int(colors.size() / 3))) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteHud(const std::string& dataDir, std::string* error) {
    const std::filesystem::path root(dataDir);
    const std::filesystem::path hud = root / "data" / "hud";
    const std::filesystem::path select = root / "data" / "select";
    return MakeDirectory(hud, error) && MakeDirectory(select, error) &&
           WritePortraits(hud, error) && WriteWaiver(select, error);
}

const MkdataWriter kHudWriter("hud", WriteHud);

} // namespace
} // namespace mkdata
