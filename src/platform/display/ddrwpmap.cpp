// Ddrwpmap, the game's unit of 2D rasters: Pixmap and DdrawPixmap (fills, lines, copies, pixels,
// DCs, remapping), BMP loading and the display pixel format that packs colours.
#include "platform/display/ddrwpmap.h"

#include "platform/core/devFile.h"
#include "platform/core/filePtr.h"
#include "platform/core/gameAssert.h"
#include "platform/display/bmpHeader.h"
#include "platform/display/directDrawErrorText.h"
#include "platform/display/displayDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace port::ddraw;

// The starting layout is 5-6-5: five bits of red at the top, six of green and five of blue. The
// scale takes a component of 0 to 255 down to the channel's range, so 0.125 gives 32 levels and
// 0.25 gives 64.
PixelChannel gRedPixelFormat = {11, 0xF800, 0.125f};
PixelChannel gGreenPixelFormat = {5, 0x7E0, 0.25f};
PixelChannel gBluePixelFormat = {0, 0x1F, 0.125f};
// Bits that PackColor sets in each packed colour, whatever its components.
uint32_t gPixelExtraBits = 0;

namespace {

constexpr const char* kSource = "Ddrwpmap";
constexpr uint32_t kMaxRleImageBytes = 614400;

// The colour table of an image colour table as 4-byte entries (blue, green, red, 0).
std::vector<uint8_t> QuadsFromImageColors(const uint8_t* table) {
    std::vector<uint8_t> quads(256 * 4, 0);
    const int count = ImageColorCount(table);
    for (int i = 0; i < count; ++i) {
        quads[i * 4 + 0] = table[1 + i * 3 + 2];
        quads[i * 4 + 1] = table[1 + i * 3 + 1];
        quads[i * 4 + 2] = table[1 + i * 3 + 0];
    }
    return quads;
}

} // namespace

// The mask has to be one unbroken run of bits. For 0x7E0 the shift is 5, the shifted mask is 63
// and the scale is 64 / 256 = 0.25.
void SetPixelChannel(uint32_t mask, PixelChannel* channel) {
    channel->mask = mask;
    // The search for the lowest set bit would find none in an empty mask, so shift and scale keep
    // their old values.
    if (mask == 0) return;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    channel->shift = shift;
    channel->scale = static_cast<float>((mask >> shift) + 1) / 256.0f;
}

// Components run from 0 to 255, and fractions are cut off. In the 5-6-5 layout (255, 128, 0) gives
// 31 << 11 = 0xF800 and 32 << 5 = 0x400, together 0xFC00. A larger component would spill into the
// neighbouring channel.
uint32_t PackColor(int red, int green, int blue) {
    auto part = [](int component, const PixelChannel& c) {
        return static_cast<uint32_t>(static_cast<float>(component) * c.scale) << c.shift;
    };
    return part(red, gRedPixelFormat) | part(green, gGreenPixelFormat) |
           part(blue, gBluePixelFormat) | gPixelExtraBits;
}

// Converts palette indices only: an 8-bit destination returns 0 and a source of another depth
// returns 1, in both cases with nothing written. The colour entries are four bytes each, blue
// first, which is why PackColor gets c[2] as red.
int ConvertRow(void* destination, int destinationBits, const uint8_t* source, int sourceBits,
               const uint8_t* colors, int count) {
    if (destinationBits == 8) return 0;
    if (sourceBits != 8) return 1;
    auto* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = colors + source[i] * 4;
        switch (destinationBits) {
        case 16: {
            auto v = static_cast<uint16_t>(PackColor(c[2], c[1], c[0]) & 0xFFFF);
            // Copying bytes avoids any demand on the alignment of the destination.
            std::memcpy(out + i * 2, &v, 2);
            break;
        }
        case 24:
            // A 24-bit destination takes the table bytes as blue, green, red and does not use the
            // pixel format.
            out[i * 3 + 0] = c[0];
            out[i * 3 + 1] = c[1];
            out[i * 3 + 2] = c[2];
            break;
        case 32: {
            uint32_t v = PackColor(c[2], c[1], c[0]);
            std::memcpy(out + i * 4, &v, 4);
            break;
        }
        default:
            break;
        }
    }
    return 1;
}

namespace {

// The display values of a whole 256-entry colour table (blue, green, red, unused), so that
// the rows of a picture convert by lookup: the same values ConvertRow packs pixel by pixel.
void PackColorTable(const uint8_t* colors, uint32_t* packed) {
    // All 256 entries are read, so the table must be 1024 bytes long whatever its colour count.
    // The results hold the pixel format of this moment and do not follow a later change.
    for (int i = 0; i < 256; ++i)
        packed[i] = PackColor(colors[i * 4 + 2], colors[i * 4 + 1], colors[i * 4 + 0]);
}

// ConvertRow of 8-bit pixels through a table PackColorTable made of colors.
void ConvertPackedRow(void* destination, int destinationBits, const uint8_t* source,
                      const uint8_t* colors, const uint32_t* packed, int count) {
    auto* out = static_cast<uint8_t*>(destination);
    if (destinationBits == 16) {
        for (int i = 0; i < count; ++i) {
            const auto v = static_cast<uint16_t>(packed[source[i]] & 0xFFFF);
            std::memcpy(out + i * 2, &v, 2);
        }
    } else if (destinationBits == 32) {
        for (int i = 0; i < count; ++i) std::memcpy(out + i * 4, &packed[source[i]], 4);
    } else {
        // Depths other than 16 and 32 do not use the packed values, so colors must be valid as
        // well.
        ConvertRow(destination, destinationBits, source, 8, colors, count);
    }
}

} // namespace

// --- Pixmap: operations built on the others ---------------------------------------------

void Pixmap::DrawRect(uint32_t value, int x, int y, int w, int h) {
    // Zero is resolved here because the far edges are computed from the real size.
    if (w == 0) w = width;
    if (h == 0) h = height;
    FillRect(value, x, y, w, 2);
    FillRect(value, x, y + h - 2, w, 2);
    FillRect(value, x, y, 2, h);
    FillRect(value, x + w - 2, y, 2, h);
}

// Steps one pixel at a time along the longer axis and uses an integer error term to decide when to
// step along the shorter one. Both end points are drawn.
void Pixmap::DrawLine(uint32_t value, int x1, int y1, int x2, int y2) {
    // One lock around the whole line spares SetPixel a lock and unlock for every point.
    Lock();
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool alongY = dx < dy;
    // Walk the major axis from its smaller end.
    if ((alongY ? y1 > y2 : x1 > x2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int major = alongY ? dy : dx, minor = alongY ? dx : dy;
    // The direction is taken after the swap, so it belongs to the walk from the smaller end.
    const int minorStep = alongY ? (x2 >= x1 ? 1 : -1) : (y2 >= y1 ? 1 : -1);
    // For (0,0) to (4,2) the error starts at 0 and alternates between 4 and 0, which draws (0,0),
    // (1,0), (2,1), (3,1), (4,2).
    int error = 2 * minor - major;
    int x = x1, y = y1;
    for (int i = 0; i <= major; ++i) {
        SetPixel(value, x, y);
        if (error > 0) {
            if (alongY)
                x += minorStep;
            else
                y += minorStep;
            error += 2 * (minor - major);
        } else {
            error += 2 * minor;
        }
        if (alongY)
            ++y;
        else
            ++x;
    }
    Unlock();
}

void Pixmap::CopyTo(Pixmap* target, int x, int y, int sourceX, int sourceY, int w, int h) {
    // Equal source and target sizes mean no scaling; zeros are passed on for StretchTo to resolve.
    StretchTo(target, x, y, w, h, sourceX, sourceY, w, h);
}

// Treats the source as repeating vertically, so a scrolling picture can start at any row, even a
// negative one.
void Pixmap::CopyToWrapped(Pixmap* target, int x, int y, int sourceX, int sourceY, int w, int h) {
    if (!valid || height <= 0) return;
    if (w == 0) w = width;
    if (h == 0) h = height;
    int s = sourceY % height;
    // The remainder of a negative number is negative or zero in C++, so -10 with height 100
    // becomes row 90.
    if (s < 0) s += height;
    // Counts the rows that run past the bottom edge. With height 100, start row 80 and h = 50 it
    // is 30: rows 80 to 99 go to y, and rows 0 to 29 go to y + 20.
    const int over = h - height + s;
    if (over > 0) {
        const int first = h - over;
        CopyTo(target, x, y + first, sourceX, 0, w, over);
        CopyTo(target, x, y, sourceX, s, w, first);
    } else {
        CopyTo(target, x, y, sourceX, s, w, h);
    }
}

// --- DdrawPixmap ------------------------------------------------------------------------------

DdrawPixmap::DdrawPixmap(IDirectDraw* directDraw, const char* fileName, int keyedArg,
                         int keepColorTable) {
    ownsSurface = 1;
    // Set before LoadBmp, which hands it on to CreateSurface.
    keyed = keyedArg;
    LoadBmp(directDraw, fileName, keepColorTable);
}

DdrawPixmap::DdrawPixmap(IDirectDraw* directDraw, int w, int h, int keyedArg, const uint8_t* pixels,
                         int stride, const uint8_t* table) {
    ownsSurface = 1;
    keyed = keyedArg;
    // WritePixels takes the picture size from these members, so they are set before it runs.
    width = w;
    height = h;
    if (!CreateSurface(directDraw, w, h, 1, keyedArg)) return;
    // Without pixels or with a stride of 0 the surface is left unfilled, and the pixmap still
    // becomes valid.
    if (pixels && stride && !WritePixels(pixels, stride, table)) return;
    valid = 1;
}

DdrawPixmap::~DdrawPixmap() {
    // An outstanding DC belongs to the surface and has to go back before the surface is released.
    // A surface attached from outside is not released here.
    if (dc && surface) surface->ReleaseDC(dc);
    // A pixmap whose loading failed half way still gives its surface back.
    if (ownsSurface && surface) surface->Release();
}

// Creates an off-screen surface and reads back what DirectDraw really made. No pixel format is
// requested, so depth and pitch are known only afterwards, and other code must use these members
// for address arithmetic.
int DdrawPixmap::CreateSurface(IDirectDraw* directDraw, int w, int h, int inSystemMemory,
                               int keyedArg) {
    if (!directDraw) return 0;
    DDSURFACEDESC desc{};
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | (inSystemMemory == 1 ? DDSCAPS_SYSTEMMEMORY : 0);
    desc.width = static_cast<DWORD>(w > 0 ? w : 0);
    desc.height = static_cast<DWORD>(h > 0 ? h : 0);
    IDirectDrawSurface* made = nullptr;
    HRESULT result = directDraw->CreateSurface(&desc, &made, nullptr);
    if (result != DD_OK) {
        std::printf("CreateSurface FAILED, %s\n", DirectDrawErrorText(result));
        return 0;
    }
    surface = made;
    DDSURFACEDESC got{};
    surface->GetSurfaceDesc(&got);
    pitch = got.pitch;
    bitsPerPixel = static_cast<int32_t>(got.pixelFormat.rgbBitCount);
    surfaceWidth_ = static_cast<int>(got.width);
    surfaceHeight_ = static_cast<int>(got.height);
    DDCAPS caps{};
    directDraw->GetCaps(&caps, nullptr);
    const uint32_t bytes = static_cast<uint32_t>(bitsPerPixel) / 8;
    // Destination keying is chosen only when the driver offers it, lacks source keying and has
    // enough video memory: 2 MiB per byte of pixel depth, hence 4 MiB at 16 bits.
    destKeyMode = (caps.colorKeyCaps & DDCKEYCAPS_DESTBLT) &&
                          !(caps.colorKeyCaps & DDCKEYCAPS_SRCBLT) &&
                          caps.videoMemoryTotal >= bytes * (2u << 20)
                      ? 1
                      : 0;
    if (keyedArg == 1 && !destKeyMode) {
        // Low and high are equal, so exactly one colour is transparent.
        DDCOLORKEY key{colorKey, colorKey};
        surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return 1;
}

// Makes this raster a view of a surface that someone else owns. The origin is added by
// ToSurfaceCoords, while width and height describe the view and surfaceWidth_ and surfaceHeight_
// the whole surface.
void DdrawPixmap::AttachSurface(IDirectDrawSurface* newSurface, int ox, int oy, int w, int h,
                                int colorFill, int open) {
    if (!open) {
        valid = 0;
        // A display surface that goes away takes the raster's view of it along.
        if (!ownsSurface) {
            surface = nullptr;
            // The lock state is dropped along with the surface; otherwise the next Lock would
            // return the old pointer.
            lockPointer = nullptr;
            lockCount = 0;
            dc = nullptr;
        }
        return;
    }
    // A pixmap with its own surface is never redirected, since that would lose the surface it must
    // release.
    if (ownsSurface) return;
    surface = newSurface;
    originX = ox;
    originY = oy;
    keyed = 0;
    destKeyMode = 0;
    colorFillCapable = colorFill;
    // Stays 0 unless the description below can be read, so a failed attach leaves a raster on
    // which fills and copies do nothing.
    valid = 0;
    DDSURFACEDESC desc{};
    if (!surface || surface->GetSurfaceDesc(&desc) != DD_OK) return;
    pitch = desc.pitch;
    bitsPerPixel = static_cast<int32_t>(desc.pixelFormat.rgbBitCount);
    surfaceWidth_ = static_cast<int>(desc.width);
    surfaceHeight_ = static_cast<int>(desc.height);
    width = w;
    height = h;
    valid = 1;
}

// Every early return leaves valid at 0, which is how a failure is reported. The order follows the
// file: headers, colour table, then pixels, with the surface created in between because its depth
// decides whether the pixels need converting.
void DdrawPixmap::LoadBmp(IDirectDraw* directDraw, const char* fileName, int keepColorTable) {
    valid = 0;
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    // The comparison is case-sensitive, so only a lower-case extension is accepted.
    if (!dot || std::strcmp(dot + 1, "bmp") != 0) return;
    FilePtr file(OpenRequiredDataFile(nullptr, fileName, nullptr, "rb"));
    if (!file) return;
    BmpHeader bmp;
    if (!ReadBmpHeader(file.get(), &bmp)) return;
    GAME_ASSERT_AT(bmp.colorsUsed <= 256, kSource, 109);
    GAME_ASSERT_AT(bmp.bitCount == 8, kSource, 110);
    uint8_t fileColors[256 * 4] = {};
    int count = 0;
    if (!ReadBmpColorTable(file.get(), bmp, fileColors, &count)) return;
    // The most negative height has no top-down row count.
    if (bmp.width <= 0 || bmp.height == 0 || bmp.height == INT32_MIN) return;
    const bool topDown = bmp.height < 0;
    const int rows = topDown ? -bmp.height : bmp.height;
    if (!PictureSizeFits(bmp.width, rows)) return;
    width = bmp.width;
    height = rows;
    if (!CreateSurface(directDraw, width, height, 1, keyed)) return;
    // Only 8-bit pictures convert to a deeper surface, and only through a colour table.
    const int fileBits = bmp.bitCount;
    // With equal depths the rows are copied unchanged, and no colour table is needed.
    if (fileBits != bitsPerPixel && (fileBits != 8 || count == 0)) return;
    if (bitsPerPixel == 8 && keepColorTable && count >= 1 && count <= 256) {
        colorTable.reset(new uint8_t[1 + 3 * 256]());
        // The first byte holds the count less one, so that 256 colours fit into a byte as 255.
        colorTable[0] = static_cast<uint8_t>(count - 1);
        for (int i = 0; i < count; ++i) {
            colorTable[1 + i * 3 + 0] = fileColors[i * 4 + 2];
            colorTable[1 + i * 3 + 1] = fileColors[i * 4 + 1];
            colorTable[1 + i * 3 + 2] = fileColors[i * 4 + 0];
        }
    }
    if (!bmp.SeekToPixels(file.get())) return;
    // Rows in the file are padded to four bytes while the copy below takes only rowBytes: an 8-bit
    // row of width 5 occupies 8 bytes, of which 5 are used.
    const std::size_t fileRow =
        (static_cast<std::size_t>(fileBits / 8 ? fileBits / 8 : 1) * width + 3) & ~std::size_t{3};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bitsPerPixel / 8);
    if (!Lock()) return;
    auto surfaceRow = [&](int fileRowIndex) {
        // Bottom-up files store the last row first: with 480 rows, file row 0 goes to surface row
        // 479.
        int y = topDown ? fileRowIndex : rows - 1 - fileRowIndex;
        return lockPointer + static_cast<std::size_t>(y) * pitch;
    };
    uint32_t packed[256] = {};
    // Packing the 256 colours once replaces the colour arithmetic for every pixel by a lookup.
    if (fileBits != bitsPerPixel) PackColorTable(fileColors, packed);
    bool ok = true;
    if (bmp.compression == kBmpRgb) {
        std::vector<uint8_t> buffer(fileRow);
        for (int r = 0; r < rows && ok; ++r) {
            if (std::fread(buffer.data(), 1, fileRow, file.get()) != fileRow) {
                ok = false;
                break;
            }
            if (fileBits == bitsPerPixel)
                std::memcpy(surfaceRow(r), buffer.data(), rowBytes);
            else
                ConvertPackedRow(surfaceRow(r), bitsPerPixel, buffer.data(), fileColors, packed,
                                 width);
        }
    } else if (bmp.compression == kBmpRle8 && fileBits == 8) {
        std::vector<uint8_t> data;
        // The size limit is applied before the buffer is allocated.
        ok = ReadRle8Data(file.get(), bmp, kMaxRleImageBytes, &data);
        std::vector<uint8_t> row(static_cast<std::size_t>(width), 0);
        auto emitRow = [&](int r) {
            if (r >= rows) return;
            if (bitsPerPixel == 8)
                std::memcpy(surfaceRow(r), row.data(), rowBytes);
            else
                ConvertPackedRow(surfaceRow(r), bitsPerPixel, row.data(), fileColors, packed,
                                 width);
        };
        if (ok) DecodeRle8(data, width, rows, &row, emitRow);
    } else {
        ok = false;
    }
    // Reached on success and failure alike, so the lock is always given back; valid is set only
    // when all pixel data was usable.
    Unlock();
    if (ok) valid = 1;
}

// Expects coordinates that ToSurfaceCoords has already shifted, and tests them against the whole
// surface, not against the view.
bool DdrawPixmap::InSurface(int x, int y) const {
    return x >= 0 && y >= 0 && x < surfaceWidth_ && y < surfaceHeight_;
}

// Locks nest: only the first call locks the surface, and later ones raise the count and return the
// same pointer. It points to the top left of the surface, not to the view's origin. Null means
// that the lock failed.
uint8_t* DdrawPixmap::Lock() {
    if (lockPointer) {
        ++lockCount;
        return lockPointer;
    }
    if (!surface) return nullptr;
    DDSURFACEDESC desc{};
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK)
        return nullptr;
    lockPointer = static_cast<uint8_t*>(desc.surface);
    lockCount = 1;
    return lockPointer;
}

void DdrawPixmap::Unlock() {
    // Makes an Unlock after a failed Lock harmless, as can happen in DrawLine.
    if (!lockPointer) return;
    if (--lockCount > 0) return;
    surface->Unlock(nullptr);
    lockPointer = nullptr;
    lockCount = 0;
}

// Returns the raw surface value, a palette index at 8 bits and a packed colour above that. A point
// outside the surface or a failed lock gives 0, which can also be a real pixel value.
uint32_t DdrawPixmap::GetPixel(int x, int y) {
    ToSurfaceCoords(&x, &y);
    if (!InSurface(x, y)) return 0;
    // Takes a lock only when none is held and releases only that one, so a caller's lock survives.
    const bool own = lockPointer == nullptr;
    if (own && !Lock()) return 0;
    const uint8_t* p = lockPointer + static_cast<std::size_t>(y) * pitch;
    uint32_t v = 0;
    switch (bitsPerPixel) {
    case 8:
        v = p[x];
        break;
    case 16: {
        uint16_t w;
        std::memcpy(&w, p + x * 2, 2);
        v = w;
        break;
    }
    case 24:
        v = p[x * 3] | (p[x * 3 + 1] << 8) | (static_cast<uint32_t>(p[x * 3 + 2]) << 16);
        break;
    case 32:
        std::memcpy(&v, p + x * 4, 4);
        break;
    default:
        break;
    }
    if (own) Unlock();
    return v;
}

// Expects a value already in the surface's format, such as one from PackColor; bits beyond the
// pixel depth are cut off. Points outside the surface are ignored, so DrawLine needs no clipping.
void DdrawPixmap::SetPixel(uint32_t value, int x, int y) {
    ToSurfaceCoords(&x, &y);
    if (!InSurface(x, y)) return;
    const bool own = lockPointer == nullptr;
    if (own && !Lock()) return;
    uint8_t* p = lockPointer + static_cast<std::size_t>(y) * pitch;
    switch (bitsPerPixel) {
    case 8:
        p[x] = static_cast<uint8_t>(value);
        break;
    case 16: {
        auto w = static_cast<uint16_t>(value);
        std::memcpy(p + x * 2, &w, 2);
        break;
    }
    case 24:
        p[x * 3] = static_cast<uint8_t>(value);
        p[x * 3 + 1] = static_cast<uint8_t>(value >> 8);
        p[x * 3 + 2] = static_cast<uint8_t>(value >> 16);
        break;
    case 32:
        std::memcpy(p + x * 4, &value, 4);
        break;
    default:
        break;
    }
    if (own) Unlock();
}

void DdrawPixmap::FillRect(uint32_t value, int x, int y, int w, int h) {
    if (!valid) return;
    // A size of 0 means the full width or height and is resolved before the rectangle is built.
    if (w == 0) w = width;
    if (h == 0) h = height;
    ToSurfaceCoords(&x, &y);
    RECT rect{x, y, x + w, y + h};
    // Brackets the blit so that the display is told of the area before it changes; each Begin
    // needs its End, also when the blit fails.
    if (gDisplay) gDisplay->BeginRasterDraw(this, nullptr, x, y, w, h);
    DDBLTFX fx{value};
    // A lost surface is restored, but the fill is not repeated.
    if (surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) ==
        DDERR_SURFACELOST)
        surface->Restore();
    if (gDisplay) gDisplay->EndRasterDraw();
}

void DdrawPixmap::StretchTo(Pixmap* target, int x, int y, int w, int h, int sourceX, int sourceY,
                            int sourceWidth, int sourceHeight) {
    DdrawStretchTo(target, x, y, w, h, sourceX, sourceY, sourceWidth, sourceHeight);
}

void DdrawPixmap::DdrawStretchTo(Pixmap* target, int x, int y, int w, int h, int sourceX,
                                 int sourceY, int sourceWidth, int sourceHeight) {
    if (!valid || !target) return;
    // The blit needs a DirectDraw surface on both sides, so a target of another kind is ignored.
    auto* to = dynamic_cast<DdrawPixmap*>(target);
    if (!to || !to->valid || !to->surface) return;
    // Source sizes are settled first because a target size of 0 then takes them over, which gives
    // an unscaled copy.
    if (sourceWidth == 0) sourceWidth = width;
    if (sourceHeight == 0) sourceHeight = height;
    if (w == 0) w = sourceWidth;
    if (h == 0) h = sourceHeight;
    ToSurfaceCoords(&sourceX, &sourceY);
    // Each raster adds its own origin, so the rectangles below are in surface coordinates.
    target->ToSurfaceCoords(&x, &y);
    DWORD flags = DDBLT_WAIT;
    // The key type must match the choice made in CreateSurface, where the source key is set only
    // when destKeyMode is 0.
    if (keyed) flags |= destKeyMode ? DDBLT_KEYDEST : DDBLT_KEYSRC;
    RECT from{sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight};
    RECT onto{x, y, x + w, y + h};
    if (gDisplay) gDisplay->BeginRasterDraw(this, target, x, y, w, h);
    if (to->surface->Blt(&onto, surface, &from, flags, nullptr) == DDERR_SURFACELOST) {
        // Restore what was lost; this picture is dropped and the next frame draws again.
        if (to->surface->IsLost() != DD_OK) to->surface->Restore();
        if (surface->IsLost() != DD_OK) surface->Restore();
    }
    if (gDisplay) gDisplay->EndRasterDraw();
}

port::win32::HDC DdrawPixmap::GetDC() {
    if (!valid || !surface) return nullptr;
    // The DC is kept until ReleaseDC, so repeated calls return the same one and a single ReleaseDC
    // ends them all.
    if (dc) return dc;
    if (surface->GetDC(&dc) != DD_OK) dc = nullptr;
    return dc;
}

void DdrawPixmap::ReleaseDC() {
    if (!dc || !surface) return;
    surface->ReleaseDC(dc);
    dc = nullptr;
}

// Works only for a keyed pixmap that uses source keying; in the other cases colorKey also keeps
// its old value.
void DdrawPixmap::SetColorKey(uint32_t value) {
    if (!valid || !keyed || destKeyMode) return;
    colorKey = value;
    DDCOLORKEY key{value, value};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

// Replaces each 8-bit pixel by its table entry, so the table needs 256 entries. Deeper surfaces
// are left unchanged.
void DdrawPixmap::Remap(const uint8_t* table) {
    if (!table || !surface) return;
    DDSURFACEDESC desc{};
    // Locked without the write-only flag because the old pixels are read.
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;
    if (desc.pixelFormat.rgbBitCount == 8) {
        auto* p = static_cast<uint8_t*>(desc.surface);
        // Runs over pitch times height, which includes the padding at the end of rows and the area
        // outside an attached view.
        const std::size_t n = static_cast<std::size_t>(desc.pitch) * desc.height;
        for (std::size_t i = 0; i < n; ++i) p[i] = table[p[i]];
    }
    surface->Unlock(nullptr);
}

void DdrawPixmap::ToSurfaceCoords(int* x, int* y) {
    *x += originX;
    *y += originY;
}

int DdrawPixmap::WritePixels(const uint8_t* pixels, int stride, const uint8_t* table) {
    if (!pixels || !surface) return 0;
    // A deeper surface needs the colours the 8-bit pixels stand for.
    if (bitsPerPixel != 8 && !table) return 0;
    DDSURFACEDESC desc{};
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) return 0;
    auto* base = static_cast<uint8_t*>(desc.surface);
    // Limits the copy to the columns that fit between the origin and the right edge of the
    // surface.
    const int columns = std::min(width, surfaceWidth_ - originX);
    std::vector<uint8_t> quads;
    uint32_t packed[256] = {};
    if (bitsPerPixel != 8) {
        quads = QuadsFromImageColors(table);
        PackColorTable(quads.data(), packed);
    }
    const uint8_t* src = pixels;
    // The first source row is the bottom row of the picture.
    for (int r = 0; r < height && columns > 0; ++r, src += stride) {
        const int y = originY + height - 1 - r;
        // Rows outside the surface are skipped, yet src still advances in the loop header, so the
        // remaining rows keep their places.
        if (y < 0 || y >= surfaceHeight_) continue;
        uint8_t* row =
            base + static_cast<std::size_t>(y) * desc.pitch + originX * (bitsPerPixel / 8);
        if (bitsPerPixel == 8)
            std::memcpy(row, src, static_cast<std::size_t>(columns));
        else
            ConvertPackedRow(row, bitsPerPixel, src, quads.data(), packed, columns);
    }
    return surface->Unlock(nullptr) == DD_OK ? 1 : 0;
}
