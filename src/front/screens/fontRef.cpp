/*
 * Gives a FontRef either a GDI font, when the name is a known log font, or a raster font from a
 * data file. Raster fonts can be shared through a small cache while gFontCacheOn is 1. A font has
 * one of two owners: the FontRef itself through the raw pointer, or share_, with font as a plain
 * alias.
 */
#include "front/screens/fontRef.h"

#include "platform/core/devFile.h"
#include "platform/display/font.h"

#include <cstdio>
#include <string>

int32_t gFontCacheOn = 0;

namespace {

struct CachedFont {
    std::string name;
    std::shared_ptr<Font> font;
};

CachedFont gFontCache[kFontCacheSize];
int gFontCacheCount = 0;

} // namespace

int FontCacheCount() {
    return gFontCacheCount;
}

void FlushFontCache() {
    // Drops only the cache's own hold; a FontRef with a share_ keeps its font alive.
    for (int i = 0; i < gFontCacheCount; ++i) gFontCache[i] = {};
    gFontCacheCount = 0;
}

void FontRef::DropFont() {
    if (share_)
        share_.reset();
    else
        delete font;
    font = nullptr;
}

void FontRef::Release() {
    DropFont();
    isRaster = 0;
    isShared = 0;
}

int FontRef::Load(const char* name, int32_t height, int32_t width) {
    if (!name) return 0;
    if (FindNamedLogFont(name)) {
        if (font && !isRaster && !share_) {
            font->SetFace(name, width, height);
        } else {
            DropFont();
            font = new GdiFont(name, width, height);
        }
        isRaster = 0;
        isShared = 0;
        return font ? 1 : 0;
    }
    if (gFontCacheOn == 1) {
        // The name alone decides a match, so a hit brings the size the font was first made with.
        for (int i = 0; i < gFontCacheCount; ++i) {
            if (gFontCache[i].name != name) continue;
            std::shared_ptr<Font> cached = gFontCache[i].font;
            DropFont();
            share_ = cached;
            font = share_.get();
            isRaster = 1;
            isShared = 1;
            return 1;
        }
    }
    // A missing font file is an installation error that ends the program.
    std::FILE* file = OpenRequiredDataFile("data\\fonts", name, "rsf", "rt");
    if (file) std::fclose(file);
    DropFont();
    font = new RasterFont(name, width, height);
    isRaster = 1;
    isShared = 0;
    // Once ten fonts are cached, a further one stays private to this FontRef, and DropFont deletes
    // it.
    if (gFontCacheOn == 1 && gFontCacheCount < kFontCacheSize) {
        share_.reset(font);
        gFontCache[gFontCacheCount++] = {name, share_};
        isShared = 1;
    }
    return 1;
}
