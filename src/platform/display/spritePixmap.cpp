/*
 * Encodes 16-bit pixmaps as runs of visible pixels with skips over the transparent colour, and
 * copies pixels between pixmaps and 3D-library rasters. Once EncodeSprite has filled a pixmap's
 * run data, CopyPixmapToRaster draws that pixmap through DrawSpriteTo, which decodes it span by
 * span instead of copying a rectangle. StretchTo picks the route by its target: the output
 * camera's raster, a plain DirectDraw stretch, or the draw raster followed by a copy and a flip.
 * The channel formats are global state, switched between texture and display masks.
 */
#include "platform/display/spritePixmap.h"

#include "platform/core/gameAssert.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/displayDevice.h"
#include "platform/display/fullScreenDisplay.h"
#include "port/rwl/rwl.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace port::ddraw;
using namespace port::rwl;

uint32_t gTextureRedMask = 0x7C00;
uint32_t gTextureGreenMask = 0x3E0;
uint32_t gTextureBlueMask = 0x1F;
uint32_t gTextureExtraBits = 0x8000;

namespace {

constexpr const char* kRwDebug = "RwDebug";
// The largest number a two-byte count can hold; longer stretches are split.
constexpr int kMaxCount = 0xFFFF;

uint16_t Pixel16(const uint8_t* row, int x) {
    uint16_t v;
    std::memcpy(&v, row + x * 2, 2);
    return v;
}

void PutCount(std::vector<uint8_t>& out, std::size_t at, int count) {
    // A count of 300 is stored as 1 and 44, and ReadCount gives 1 * 256 + 44 back.
    out[at] = static_cast<uint8_t>(count >> 8);
    out[at + 1] = static_cast<uint8_t>(count & 0xFF);
}

int ReadCount(const uint8_t* p) {
    return (p[0] << 8) | p[1];
}

// Clips a copy at 0 on one side: a negative start moves up to 0, taking the other side's start
// along and shortening the copy by as much.
void ClipStart(int& start, int& otherStart, int& length) {
    // With start -5, otherStart 10 and length 20 the result is 0, 15 and 15. A start further out
    // than the length leaves length at zero or below, which the caller must treat as empty.
    if (start < 0) {
        length += start;
        otherStart -= start;
        start = 0;
    }
}

} // namespace

void UseTexturePixelFormat() {
    SetPixelChannel(gTextureRedMask, &gRedPixelFormat);
    SetPixelChannel(gTextureGreenMask, &gGreenPixelFormat);
    SetPixelChannel(gTextureBlueMask, &gBluePixelFormat);
    gPixelExtraBits = gTextureExtraBits;
}

void UseDisplayPixelFormat() {
    // A display that is not windowed is taken to be a FullScreenDisplay, which holds the masks.
    // With a windowed display, or none, the channels stay as they are and only the extra bits are
    // cleared.
    if (gDisplay && gDisplay->kind != kDisplayWindowed) {
        const auto* display = static_cast<const FullScreenDisplay*>(gDisplay);
        SetPixelChannel(display->displayMasks[0], &gRedPixelFormat);
        SetPixelChannel(display->displayMasks[1], &gGreenPixelFormat);
        SetPixelChannel(display->displayMasks[2], &gBluePixelFormat);
    }
    gPixelExtraBits = 0;
}

// Writes the spans of each row from left to right. With K as the transparent colour, the row K K A
// B K becomes a skip of 2, a run of 2 with the four bytes of A and B, and an end of row, 11 bytes
// in total. Null pixels give just the end code. The holder must be empty or hold earlier output,
// as its data is freed.
int EncodeSpriteRle(SpriteRle* holder, const uint8_t* pixels, int width, int height, int pitch,
                    uint32_t transparent) {
    std::vector<uint8_t> out;
    out.reserve(1024);
    const auto key = static_cast<uint16_t>(transparent);
    for (int y = 0; y < height && pixels; ++y) {
        const uint8_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        int x = 0;
        while (x < width) {
            if (Pixel16(row, x) == key) {
                int n = 0;
                while (x < width && Pixel16(row, x) == key && n < kMaxCount) ++x, ++n;
                // Transparent pixels up to the right edge need no skip, because the end of row
                // takes the decoder back to the start column anyway.
                if (x >= width) {
                    out.push_back(kSpriteEndRow);
                } else {
                    out.push_back(kSpriteSkip);
                    out.push_back(0);
                    out.push_back(0);
                    PutCount(out, out.size() - 2, n);
                }
            } else {
                out.push_back(kSpriteRun);
                // The place is kept as an index because push_back may move the buffer; the count
                // is known only once the pixels are copied.
                const std::size_t countAt = out.size();
                out.push_back(0);
                out.push_back(0);
                int n = 0;
                while (x < width && Pixel16(row, x) != key && n < kMaxCount) {
                    out.push_back(row[x * 2]);
                    out.push_back(row[x * 2 + 1]);
                    ++x;
                    ++n;
                }
                PutCount(out, countAt, n);
                if (x >= width) out.push_back(kSpriteEndRow);
            }
        }
        if (width <= 0) out.push_back(kSpriteEndRow);
    }
    out.push_back(kSpriteEnd);
    FreeSpriteRle(holder);
    holder->data = new uint8_t[out.size()];
    holder->size = static_cast<uint32_t>(out.size());
    std::memcpy(holder->data, out.data(), out.size());
    return 1;
}

int FreeSpriteRle(SpriteRle* holder) {
    delete[] holder->data;
    holder->data = nullptr;
    holder->size = 0;
    return 1;
}

void StartSpriteDecode(SpriteDecodeState* state, const SpriteRle* holder, int x, int y, int pitch,
                       uint8_t* base) {
    // The state borrows the holder's bytes, so they must not be freed or encoded anew during the
    // decode. NextSpriteSpan advances x and y, NextSpriteSpanAddress the addresses, but they share
    // the cursor, so one decode must keep to one of them. With pitch 1280, column 10 of row 2 lies
    // 2580 bytes past base. Without data the cursor is null and the first call returns 0.
    state->cursor = holder->data;
    state->end = holder->data ? holder->data + holder->size : nullptr;
    state->startX = state->x = x;
    state->y = y;
    state->pitch = pitch;
    state->rowStart = state->address =
        base ? base + static_cast<std::ptrdiff_t>(pitch) * y + 2 * x : nullptr;
}

int NextSpriteSpan(SpriteDecodeState* s, int* x, int* y, const uint8_t** pixels) {
    while (s->cursor && s->cursor < s->end) {
        const uint8_t code = *s->cursor++;
        if (code == kSpriteEnd) return 0;
        if (code == kSpriteEndRow) {
            s->x = s->startX;
            ++s->y;
            continue;
        }
        if (code != kSpriteRun && code != kSpriteSkip) continue;
        // A stream cut short within a count or its pixels ends like a finished one instead of
        // being read past its end.
        if (s->end - s->cursor < 2) return 0;
        const int count = ReadCount(s->cursor);
        s->cursor += 2;
        if (code == kSpriteSkip) {
            s->x += count;
            continue;
        }
        if (s->end - s->cursor < 2 * count) return 0;
        *x = s->x;
        *y = s->y;
        *pixels = s->cursor;
        s->cursor += 2 * count;
        // The position moves past the span before the return, so a caller can clip or drop the
        // span without losing its place.
        s->x += count;
        // Zero can stand for the end because the encoder writes a run only where it has found a
        // visible pixel.
        return count;
    }
    return 0;
}

int NextSpriteSpanAddress(SpriteDecodeState* s, uint8_t** address, const uint8_t** pixels) {
    while (s->cursor && s->cursor < s->end) {
        const uint8_t code = *s->cursor++;
        if (code == kSpriteEnd) return 0;
        if (code == kSpriteEndRow) {
            // The next row is found from rowStart, since address has moved along with the skips
            // and runs of this one.
            s->rowStart += s->pitch;
            s->address = s->rowStart;
            continue;
        }
        if (code != kSpriteRun && code != kSpriteSkip) continue;
        if (s->end - s->cursor < 2) return 0;
        const int count = ReadCount(s->cursor);
        s->cursor += 2;
        if (code == kSpriteSkip) {
            s->address += 2 * count;
            continue;
        }
        if (s->end - s->cursor < 2 * count) return 0;
        *address = s->address;
        *pixels = s->cursor;
        s->cursor += 2 * count;
        s->address += 2 * count;
        return count;
    }
    return 0;
}

SpritePixmap::~SpritePixmap() {
    FreeSpriteRle(&sprite);
}

void SpritePixmap::EncodeSprite() {
    // The old data goes first, so a pixmap that cannot be locked or is not 16-bit ends up without
    // a sprite, and HasSprite then sends it to the plain copy.
    FreeSpriteRle(&sprite);
    uint8_t* pixels = Lock();
    if (pixels && bitsPerPixel == 16) {
        const uint8_t* origin = pixels + static_cast<std::size_t>(originY) * pitch + originX * 2;
        EncodeSpriteRle(&sprite, origin, width, height, pitch, GetColorKey());
    }
    Unlock();
    if (!decoder) decoder = std::make_unique<SpriteDecodeState>();
}

void SpritePixmap::DrawSpriteTo(RwlRaster* raster, int x, int y) {
    if (!sprite.data) return;
    if (!decoder) decoder = std::make_unique<SpriteDecodeState>();
    const int rasterWidth = RwlGetRasterWidth(raster);
    const int rasterHeight = RwlGetRasterHeight(raster);
    auto* base = static_cast<uint8_t*>(RwlGetRasterPixels(raster));
    GAME_ASSERT_AT(raster && base, kRwDebug, 95);
    if (!raster || !base) {
        if (raster) RwlReleaseRasterPixels(raster);
        return;
    }
    const int stride = RwlGetRasterStride(raster);
    const uint8_t* pixels = nullptr;
    // The fast path moves 16-bit pixels as they are; other rasters take the clipped copy.
    if (x >= 0 && y >= 0 && x + width < rasterWidth && y + height < rasterHeight &&
        RwlGetRasterDepth(raster) == 16) {
        // Used when a column and a row are left over beyond the sprite: at width 100 in a raster
        // 640 wide, x 539 can come here while x 540 takes the clipped copy.
        StartSpriteDecode(decoder.get(), &sprite, x, y, stride, base);
        uint8_t* address = nullptr;
        while (int count = NextSpriteSpanAddress(decoder.get(), &address, &pixels))
            std::memcpy(address, pixels, static_cast<std::size_t>(count) * 2);
    } else {
        const int bytes = RwlGetRasterDepth(raster) / 8;
        StartSpriteDecode(decoder.get(), &sprite, x, y, 0, nullptr);
        int sx = 0, sy = 0;
        while (int count = NextSpriteSpan(decoder.get(), &sx, &sy, &pixels)) {
            if (sy < 0 || sy >= rasterHeight) continue;
            if (sx < 0) {
                // A span of 10 pixels at column -3 loses 3: the source moves on by 6 bytes and 7
                // pixels are drawn from column 0.
                const int cut = -sx;
                if (cut >= count) continue;
                pixels += cut * 2;
                count -= cut;
                sx = 0;
            }
            if (sx >= rasterWidth) continue;
            count = std::min(count, rasterWidth - sx);
            // Never more than the span holds, whatever the raster's pixel size.
            std::memcpy(base + static_cast<std::size_t>(sy) * stride + sx * bytes, pixels,
                        static_cast<std::size_t>(count) * std::min(bytes, 2));
        }
    }
    RwlReleaseRasterPixels(raster);
}

void CopyPixmapToRaster(RwlRaster* raster, int x, int y, Pixmap* pixmap, int sourceX, int sourceY,
                        int width, int height) {
    if (!pixmap) return;
    // A sprite is drawn whole; the source position and size passed in are not used for it.
    if (pixmap->HasSprite()) {
        pixmap->DrawSpriteTo(raster, x, y);
        return;
    }
    // Zero asks for the full size, less the source offset: with sourceX 20 in a pixmap 100 wide,
    // 80 columns remain after the clipping.
    if (width == 0) width = pixmap->width;
    if (height == 0) height = pixmap->height;
    // Clip to the pixmap and to the raster, so that no copy leaves either.
    ClipStart(sourceX, x, width);
    ClipStart(sourceY, y, height);
    width = std::min(width, pixmap->width - sourceX);
    height = std::min(height, pixmap->height - sourceY);
    int sx = sourceX, sy = sourceY;
    pixmap->ToSurfaceCoords(&sx, &sy);
    uint8_t* source = pixmap->Lock();
    auto* base = static_cast<uint8_t*>(RwlGetRasterPixels(raster));
    GAME_ASSERT_AT(raster && base, kRwDebug, 95);
    if (source && base) {
        const int rasterBytes = RwlGetRasterDepth(raster) / 8;
        const int pixmapBytes = pixmap->bitsPerPixel / 8;
        const int stride = RwlGetRasterStride(raster);
        const int rasterWidth = RwlGetRasterWidth(raster),
                  rasterHeight = RwlGetRasterHeight(raster);
        // A copy 32 wide to column -8 starts at column 0 instead, reads from 8 pixels further on
        // and keeps 24.
        ClipStart(x, sx, width);
        ClipStart(y, sy, height);
        width = std::min(width, rasterWidth - x);
        height = std::min(height, rasterHeight - y);
        // A row never runs past the raster's row, even when its pixels are smaller.
        const std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 0)) *
                                     static_cast<std::size_t>(std::min(pixmapBytes, rasterBytes));
        // Clipping can leave width or height at zero or below, and then no row is copied. The max
        // above keeps a negative width from turning into a huge unsigned size.
        for (int row = 0; row < height && width > 0; ++row)
            std::memcpy(base + static_cast<std::size_t>(y + row) * stride + x * rasterBytes,
                        source + static_cast<std::size_t>(sy + row) * pixmap->pitch +
                            sx * pixmapBytes,
                        rowBytes);
    }
    pixmap->Unlock();
    if (raster) RwlReleaseRasterPixels(raster);
}

void ConvertPixmapPixels(Pixmap* target, int x, int y, Pixmap* source, int sourceX, int sourceY,
                         int width, int height) {
    // The source must be a DirectDraw pixmap, because the channel masks are read from its surface.
    // If that fails, or either side is not 16-bit, the target stays as it is.
    auto* from = dynamic_cast<DdrawPixmap*>(source);
    if (!from || !from->surface || !target) return;
    DDPIXELFORMAT format{};
    if (from->surface->GetPixelFormat(&format) != DD_OK) return;
    if (from->bitsPerPixel != 16 || target->bitsPerPixel != 16) return;
    PixelChannel red{}, green{}, blue{};
    SetPixelChannel(format.rBitMask, &red);
    SetPixelChannel(format.gBitMask, &green);
    SetPixelChannel(format.bBitMask, &blue);
    width = std::min({width, source->width - sourceX, target->width - x});
    height = std::min({height, source->height - sourceY, target->height - y});
    // Negative starts are refused here, not clipped as in CopyPixmapToRaster.
    if (x < 0 || y < 0 || sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0) return;
    uint8_t* in = source->Lock();
    uint8_t* out = target->Lock();
    if (in && out) {
        int sx = sourceX, sy = sourceY, tx = x, ty = y;
        source->ToSurfaceCoords(&sx, &sy);
        target->ToSurfaceCoords(&tx, &ty);
        auto component = [](uint32_t pixel, const PixelChannel& c) {
            return c.mask
                       ? static_cast<int>(static_cast<float>((pixel & c.mask) >> c.shift) / c.scale)
                       : 0;
        };
        uint32_t previous = 0, converted = 0;
        // A repeat of the last pixel reuses its result. The flag is needed because a first pixel
        // of 0 would match the initial value of previous without having been converted.
        bool first = true;
        for (int row = 0; row < height; ++row) {
            const uint8_t* s = in + static_cast<std::size_t>(sy + row) * source->pitch + sx * 2;
            uint8_t* d = out + static_cast<std::size_t>(ty + row) * target->pitch + tx * 2;
            for (int col = 0; col < width; ++col) {
                uint32_t pixel = Pixel16(s, col);
                if (first || pixel != previous) {
                    // PackColor is given the components alone, so the target's own masks are not
                    // consulted here.
                    converted = PackColor(component(pixel, red), component(pixel, green),
                                          component(pixel, blue));
                    previous = pixel;
                    first = false;
                }
                auto v = static_cast<uint16_t>(converted);
                std::memcpy(d + col * 2, &v, 2);
            }
        }
    }
    if (out) target->Unlock();
    if (in) source->Unlock();
}

void SpritePixmap::StretchTo(Pixmap* target, int x, int y, int w, int h, int sourceX, int sourceY,
                             int sourceWidth, int sourceHeight) {
    if (!valid) return;
    if (target && target == gFrameRaster) {
        // This route does not scale: w and h are not passed on.
        CopyPixmapToRaster(GetOutputCameraRaster(), x, y, this, sourceX, sourceY, sourceWidth,
                           sourceHeight);
        return;
    }
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    if (g2DOutput == 1 || target != front) {
        DdrawStretchTo(target, x, y, w, h, sourceX, sourceY, sourceWidth, sourceHeight);
        return;
    }
    // The picture is stretched into the draw raster and copied on from there. When this pixmap is
    // itself the front raster, the stretch is left out and the draw raster is shown with what it
    // already holds.
    Pixmap* back = gDisplay->GetDrawRaster();
    if (this != front)
        DdrawStretchTo(back, x, y, w, h, sourceX, sourceY, sourceWidth, sourceHeight);
    // Zero must be resolved here, since CopyPixmapToRaster would take it as the size of the back
    // raster and not of this pixmap.
    if (sourceWidth == 0) sourceWidth = width;
    if (sourceHeight == 0) sourceHeight = height;
    RwlRaster* camera = GetOutputCameraRaster();
    // Two rounds with one Flip between them, so the picture and the cursor are drawn both before
    // and after it. The cursor follows the copy, which would otherwise cover it.
    for (int pass = 0; pass < 2; ++pass) {
        CopyPixmapToRaster(camera, x, y, back, x, y, sourceWidth, sourceHeight);
        InvalidateOutputCamera(x, y, sourceWidth, sourceHeight);
        if (gDisplay->cursorShowCount >= 0) gDisplay->DrawCursor();
        if (pass == 0) gDisplay->Flip();
    }
}
