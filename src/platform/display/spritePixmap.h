// Sprite pixmaps for the accelerated display: a DdrawPixmap that keeps a run-length encoding
// of its 16-bit pixels with the transparent colour skipped and draws it, clipped, into a
// 3D-library raster; the codec, the switch between texture and display pixel formats, and
// pixel copies between pixmaps and rasters.
#pragma once

#include "platform/display/ddrwpmap.h"

#include <cstdint>
#include <memory>

// Encoding: 0 count(2, high byte first) pixels... : visible run; 1 count : skip;
// 2 : end of row; 3 : end.
inline constexpr uint8_t kSpriteRun = 0;
inline constexpr uint8_t kSpriteSkip = 1;
inline constexpr uint8_t kSpriteEndRow = 2;
inline constexpr uint8_t kSpriteEnd = 3;

struct SpriteRle {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct SpriteDecodeState {
    const uint8_t* cursor = nullptr;
    const uint8_t* end = nullptr;
    uint8_t* address = nullptr;
    uint8_t* rowStart = nullptr;
    int32_t pitch = 0;
    int32_t startX = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Texture format of the 3D card (defaults 1-5-5-5 with the top bit set).
extern uint32_t gTextureRedMask;
extern uint32_t gTextureGreenMask;
extern uint32_t gTextureBlueMask;
extern uint32_t gTextureExtraBits;

void UseTexturePixelFormat();
// Back to the masks the DirectDraw display read from its back surface.
void UseDisplayPixelFormat();

int EncodeSpriteRle(SpriteRle* holder, const uint8_t* pixels, int width, int height, int pitch,
                    uint32_t transparent);
int FreeSpriteRle(SpriteRle* holder);
void StartSpriteDecode(SpriteDecodeState* state, const SpriteRle* holder, int x, int y, int pitch,
                       uint8_t* base);
// Next visible span: its position, its pixels; the count, or 0 at the end.
int NextSpriteSpan(SpriteDecodeState* state, int* x, int* y, const uint8_t** pixels);
int NextSpriteSpanAddress(SpriteDecodeState* state, uint8_t** address, const uint8_t** pixels);

void CopyPixmapToRaster(port::rwl::RwlRaster* raster, int x, int y, Pixmap* pixmap, int sourceX,
                        int sourceY, int width, int height);
void ConvertPixmapPixels(Pixmap* target, int x, int y, Pixmap* source, int sourceX, int sourceY,
                         int width, int height);

class SpritePixmap : public DdrawPixmap {
public:
    SpritePixmap() = default;
    SpritePixmap(port::ddraw::IDirectDraw* directDraw, const char* fileName, int keyed,
                 int keepColorTable)
        : DdrawPixmap(directDraw, fileName, keyed, keepColorTable) {}
    SpritePixmap(port::ddraw::IDirectDraw* directDraw, int width, int height, int keyed,
                 const uint8_t* pixels, int stride, const uint8_t* colorTable)
        : DdrawPixmap(directDraw, width, height, keyed, pixels, stride, colorTable) {}
    ~SpritePixmap() override;

    void StretchTo(Pixmap* target, int x, int y, int width, int height, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight) override;
    void EncodeSprite() override;
    void DrawSpriteTo(port::rwl::RwlRaster* raster, int x, int y) override;
    int HasSprite() override { return sprite.data ? 1 : 0; }

    SpriteRle sprite;
    std::unique_ptr<SpriteDecodeState> decoder;
};
