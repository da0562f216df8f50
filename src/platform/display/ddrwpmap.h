// 2D rasters: the plain Pixmap (answers nothing; stands for the 3D card's frame buffer),
// DdrawPixmap over a DirectDraw surface (own or a part of a display surface), BMP loading
// (uncompressed and RLE8), and the display pixel format that packs colours.
#pragma once

#include "port/ddraw/ddraw.h"
#include "port/win32/gdi.h"

#include <cstdint>
#include <memory>

namespace port::rwl {
struct RwlRaster;
}

struct PixelChannel {
    uint32_t shift;
    uint32_t mask;
    float scale; // ((mask >> shift) + 1) / 256
};

// The pixel format in force: display format, or the texture format on the 3D card.
extern PixelChannel gRedPixelFormat;
extern PixelChannel gGreenPixelFormat;
extern PixelChannel gBluePixelFormat;
extern uint32_t gPixelExtraBits;

// A mask of 0 stores the mask and keeps shift and scale.
void SetPixelChannel(uint32_t mask, PixelChannel* channel);
uint32_t PackColor(int red, int green, int blue);
// 8-bit source through 4-byte colours (blue, green, red, unused) to 16, 24 or 32 bits.
int ConvertRow(void* destination, int destinationBits, const uint8_t* source, int sourceBits,
               const uint8_t* colors, int count);

// Image colour table: byte 0 holds the colour count minus 1, then red, green, blue each.
inline int ImageColorCount(const uint8_t* table) {
    return table ? table[0] + 1 : 0;
}

// The largest picture the game can show: 4096 pixels a side, 4M pixels in all. Readers
// refuse larger ones (only a damaged header declares them) through their not-loaded path.
inline constexpr int64_t kMaxPictureSide = 4096;
inline constexpr int64_t kMaxPicturePixels = 4 * 1024 * 1024;
inline bool PictureSizeFits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

class Pixmap {
public:
    Pixmap() = default;
    Pixmap(const Pixmap&) = delete;
    Pixmap& operator=(const Pixmap&) = delete;
    virtual ~Pixmap() = default;

    virtual uint32_t GetPixel(int, int) { return 0; }
    virtual void SetPixel(uint32_t, int, int) {}
    virtual uint8_t* Lock() { return nullptr; }
    virtual void Unlock() {}
    virtual void FillRect(uint32_t, int, int, int, int) {}
    virtual void DrawRect(uint32_t value, int x, int y, int width, int height);
    virtual void DrawLine(uint32_t value, int x1, int y1, int x2, int y2);
    virtual void CopyTo(Pixmap* target, int x, int y, int sourceX, int sourceY, int width,
                        int height);
    virtual void CopyToWrapped(Pixmap* target, int x, int y, int sourceX, int sourceY, int width,
                               int height);
    virtual void StretchTo(Pixmap*, int, int, int, int, int, int, int, int) {}
    virtual port::win32::HDC GetDC() { return nullptr; }
    virtual void ReleaseDC() {}
    virtual uint32_t GetColorKey() { return 0; }
    virtual void SetColorKey(uint32_t) {}
    virtual void Remap(const uint8_t*) {}
    virtual void ToSurfaceCoords(int*, int*) {}
    virtual int WritePixels(const uint8_t*, int, const uint8_t*) { return 0; }
    virtual void EncodeSprite() {}
    virtual void DrawSpriteTo(port::rwl::RwlRaster*, int, int) {}
    virtual int HasSprite() { return 0; }

    const uint8_t* GetColorTable() const { return colorTable.get(); }

    int32_t valid = 0;
    int32_t keyed = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t bitsPerPixel = 0;
    std::unique_ptr<uint8_t[]> colorTable;
};

class DdrawPixmap : public Pixmap {
public:
    DdrawPixmap() = default;
    DdrawPixmap(port::ddraw::IDirectDraw* directDraw, const char* fileName, int keyed,
                int keepColorTable);
    DdrawPixmap(port::ddraw::IDirectDraw* directDraw, int width, int height, int keyed,
                const uint8_t* pixels, int stride, const uint8_t* colorTable);
    ~DdrawPixmap() override;

    uint32_t GetPixel(int x, int y) override;
    void SetPixel(uint32_t value, int x, int y) override;
    uint8_t* Lock() override;
    void Unlock() override;
    void FillRect(uint32_t value, int x, int y, int width, int height) override;
    void StretchTo(Pixmap* target, int x, int y, int width, int height, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight) override;
    port::win32::HDC GetDC() override;
    void ReleaseDC() override;
    uint32_t GetColorKey() override { return colorKey; }
    void SetColorKey(uint32_t value) override;
    void Remap(const uint8_t* table) override;
    void ToSurfaceCoords(int* x, int* y) override;
    int WritePixels(const uint8_t* pixels, int stride, const uint8_t* colorTable) override;

    void AttachSurface(port::ddraw::IDirectDrawSurface* surface, int originX, int originY,
                       int width, int height, int colorFillCapable, int open);
    int CreateSurface(port::ddraw::IDirectDraw* directDraw, int width, int height,
                      int inSystemMemory, int keyed);

    // The blit of this class, for subclasses that route some blits elsewhere.
    void DdrawStretchTo(Pixmap* target, int x, int y, int width, int height, int sourceX,
                        int sourceY, int sourceWidth, int sourceHeight);

    uint8_t* lockPointer = nullptr;
    int32_t lockCount = 0;
    port::ddraw::IDirectDrawSurface* surface = nullptr;
    uint32_t colorKey = 0;
    int32_t destKeyMode = 0;
    int32_t ownsSurface = 0;
    port::win32::HDC dc = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t colorFillCapable = 1;

private:
    void LoadBmp(port::ddraw::IDirectDraw* directDraw, const char* fileName, int keepColorTable);
    bool InSurface(int x, int y) const;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
};
