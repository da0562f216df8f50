// The raster fonts of "data\fonts": a glyph sheet (one row of DejaVu glyphs on the sheet's
// transparent colour, its top-left pixel) and the metric file of column positions. The name
// gives the colour (ylw yellow, blk black, blw blue, rdw red, grn green, wht white) and the
// last letter the height (s 12, m 18, l 32 pixels).
#include "frontArt.h"
#include "writer.h"

#include "platform/display/font.h"
#include "port/image/textImage.h"

#include <string>
#include <vector>

namespace mkdata {
namespace {

using front::Rgb;

struct FontLook {
    const char* name;
    Rgb ink;
    int height;
};

constexpr FontLook kFonts[] = {
    {"sb001", {0, 0, 0}, 18},         {"ylws01s", {255, 255, 0}, 12},
    {"ylws01m", {255, 255, 0}, 18},   {"ylws02m", {255, 220, 0}, 18},
    {"blku01s", {0, 0, 0}, 12},       {"blku03l", {0, 0, 0}, 32},
    {"blws02m", {0, 0, 204}, 18},     {"rdws02m", {204, 0, 0}, 18},
    {"grn0u01s", {0, 153, 0}, 12},    {"grn1u01s", {0, 230, 0}, 12},
    {"whtu01s", {255, 255, 255}, 12},
};

// The largest point size whose line fits the height.
int PointSizeFor(int height) {
    for (int pt = height; pt > 4; --pt) {
        port::image::TextMask mask;
        if (port::image::RenderTextMask("Mg", pt, true, &mask) && mask.height <= height) return pt;
    }
    return 5;
}

bool WriteFont(const std::string& dir, const FontLook& look, std::string* error) {
    const int pt = PointSizeFor(look.height);
    const Rgb key = look.ink.r > 150 && look.ink.g < 100 ? Rgb{0, 255, 255} : Rgb{255, 0, 255};
    std::vector<port::image::TextMask> glyphs(128);
    int width = 0;
    for (int c = 32; c < 127; ++c) {
        const char text[2] = {static_cast<char>(c), 0};
        if (!port::image::RenderTextMask(text, pt, true, &glyphs[c]) || glyphs[c].width <= 0) {
            glyphs[c] = {};
            glyphs[c].width = pt / 3 + 1;
            glyphs[c].height = look.height;
            glyphs[c].coverage.assign(static_cast<std::size_t>(glyphs[c].width) * look.height, 0);
        }
        width += glyphs[c].width;
    }
    front::Canvas sheet(width, look.height, key);
    int32_t positions[257] = {};
    int x = 0;
    for (int c = 0; c < 257; ++c) {
        positions[c] = x;
        if (c >= 32 && c < 127) {
            const port::image::TextMask& g = glyphs[c];
            for (int yy = 0; yy < std::min(g.height, look.height); ++yy)
                for (int xx = 0; xx < g.width; ++xx)
                    if (g.coverage[static_cast<std::size_t>(yy) * g.width + xx] >= 110)
                        sheet.Set(x + xx, yy, look.ink);
            x += g.width;
        }
    }
    sheet.Set(0, 0, key); // the sheet's transparent colour
    front::Palette palette;
    palette.colours = {key, look.ink, {128, 128, 128}};
    const std::string sheetName = std::string(look.name) + ".bmp";
    if (!front::WritePicture(dir + "/" + sheetName, sheet, palette, error)) return false;
    const std::string metrics = dir + "/" + look.name + ".rsf";
    if (!WriteRasterFontMetrics(metrics.c_str(), sheetName.c_str(), positions)) {
        *error = "cannot write " + metrics;
        return false;
    }
    return true;
}

bool WriteFonts(const std::string& dataDir, std::string* error) {
    const std::string dir = dataDir + "/data/fonts";
    if (!front::MakeDirectories(dir, error)) return false;
    for (const FontLook& look : kFonts)
        if (!WriteFont(dir, look, error)) return false;
    return true;
}

const MkdataWriter kFontsWriter("fonts", WriteFonts);

} // namespace
} // namespace mkdata
