// References to the fonts of screens, panels and the HUD: a named GDI font owned by its
// reference, or a raster font that is owned by its reference or shared from the font cache.
#pragma once

#include <cstdint>
#include <memory>

class Font;

class FontRef {
public:
    FontRef() = default;
    FontRef(const FontRef&) = delete;
    FontRef& operator=(const FontRef&) = delete;
    ~FontRef() { Release(); }

    // Holds the named font: a GDI font when the font table knows the name, else the raster
    // font of that file in "data\fonts". height and width 0 keep the font's own.
    void Load(const char* name, int height, int width);
    // Gives the held font back (deletes it unless it is shared); the reference is then empty.
    void Release();

    Font* font = nullptr;
    int32_t isRaster = 0;
    int32_t isShared = 0;

private:
    void DropFont();
    // A shared font stays alive while a reference holds it, also after the cache is flushed.
    std::shared_ptr<Font> share_;
};

inline constexpr int kFontCacheSize = 10;
// 1 while raster fonts are looked up in and added to the cache (during a match).
extern int32_t gFontCacheOn;
// Number of fonts in the cache.
int FontCacheCount();
// Empties the cache; fonts still held by references live until those are released.
void FlushFontCache();
