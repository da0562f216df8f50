/*
 * Implements DirectDraw in software: surfaces are byte arrays, and blits, flips, colour keys and
 * palettes work on them directly. One Driver, reached through GetDriver, holds the configuration,
 * the current mode, the primary surface, the set of surfaces and the count of live objects, and
 * nearly everything here goes through it. Unlocking, blitting to or releasing a DC of the primary
 * just sets primaryChanged, which PresentIfChanged acts on later, while a flip of the primary
 * presents at once. A caller creates the IDirectDraw object, sets a cooperative level, may then
 * set a mode, and creates surfaces. Configured results and failure counters can make several of
 * these calls fail on demand.
 */
#include "port/ddraw/ddraw.h"

#include "port/ddraw/ddrawInternal.h"
#include "port/win32/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace port::ddraw {
namespace {

// Reads a comma-separated list such as "640x480x8,800x600x16". An entry that does not parse, has a
// size below 1 or a depth other than 8 or 16 is dropped without affecting its neighbours, so
// "640x480x32" adds nothing.
std::vector<DisplayModeSpec> ParseModes(const char* text) {
    std::vector<DisplayModeSpec> modes;
    std::string all = text;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(',', start);
        if (end == std::string::npos) end = all.size();
        DisplayModeSpec m{};
        if (std::sscanf(all.substr(start, end - start).c_str(), "%dx%dx%d", &m.width, &m.height,
                        &m.bitsPerPixel) == 3 &&
            m.width > 0 && m.height > 0 && (m.bitsPerPixel == 8 || m.bitsPerPixel == 16))
            modes.push_back(m);
        // For the last entry `end` is the text's length, so this steps one past it and ends the
        // loop.
        start = end + 1;
    }
    return modes;
}

DriverConfig ConfigFromEnvironment() {
    DriverConfig c;
    c.modes = {{640, 480, 8}, {640, 480, 16}, {800, 600, 8}, {800, 600, 16}, {1024, 768, 16}};
    if (const char* m = std::getenv("VESKER_DISPLAY_MODES")) {
        auto parsed = ParseModes(m);
        // A list without one usable entry keeps the built-in modes, so a mistyped variable cannot
        // leave the driver with no mode at all.
        if (!parsed.empty()) c.modes = parsed;
    }
    // The desktop is the window stand-in's screen unless a size is given.
    const int screenWidth = win32::GetSystemMetrics(win32::SM_CXSCREEN);
    const int screenHeight = win32::GetSystemMetrics(win32::SM_CYSCREEN);
    // A screen size outside 320 x 200 to 8192 x 8192 is ignored and the configuration's default
    // desktop stays. The same limits apply to the size from the environment, which is read
    // afterwards and therefore wins.
    if (screenWidth >= 320 && screenHeight >= 200 && screenWidth <= 8192 && screenHeight <= 8192) {
        c.desktopWidth = screenWidth;
        c.desktopHeight = screenHeight;
    }
    if (const char* s = std::getenv("VESKER_DESKTOP_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w >= 320 && h >= 200 && w <= 8192 &&
            h <= 8192) {
            c.desktopWidth = w;
            c.desktopHeight = h;
        }
    }
    // Once the variable is set, any value that does not read as 8 means 16.
    if (const char* d = std::getenv("VESKER_DESKTOP_DEPTH"))
        c.desktopDepth = std::atoi(d) == 8 ? 8 : 16;
    if (const char* f = std::getenv("VESKER_PIXEL_FORMAT")) c.rgb555 = std::strcmp(f, "555") == 0;
    if (const char* i = std::getenv("VESKER_INTEGER_SCALE")) c.integerScale = std::atoi(i) != 0;
    if (const char* f = std::getenv("VESKER_SCALE_FILTER"))
        c.linearFilter = std::strcmp(f, "linear") == 0;
    // Setting the variable to anything but "0" or "off" turns pacing on.
    if (const char* f = std::getenv("VESKER_FRAME_PACING"))
        c.framePacing = !(std::strcmp(f, "0") == 0 || std::strcmp(f, "off") == 0);
    return c;
}

// Takes the driver as an argument because GetDriver calls this while configLoaded is still false;
// calling GetDriver from here before the flag is set would recurse without end.
void LoadConfig(Driver& d) {
    d.config = ConfigFromEnvironment();
    d.configLoaded = true;
    d.mode = {d.config.desktopWidth, d.config.desktopHeight, d.config.desktopDepth};
    d.exclusiveMode = false;
}

int BytesPerPixel(const SurfaceState& s) {
    return static_cast<int>(s.format.rgbBitCount / 8);
}

// Right and bottom are exclusive, so a rectangle may touch the surface's far edges, but an empty
// or inverted one fails.
bool ValidRect(const RECT& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height &&
           r.left < r.right && r.top < r.bottom;
}

RECT WholeRect(const SurfaceState& s) {
    return RECT{0, 0, s.width, s.height};
}

// The 16-bit value is copied out bytewise because the row pointer carries no alignment guarantee;
// WritePixel does the same in the other direction.
DWORD ReadPixel(const std::uint8_t* row, int x, int bytes) {
    if (bytes == 1) return row[x];
    std::uint16_t v;
    std::memcpy(&v, row + x * 2, 2);
    return v;
}

void WritePixel(std::uint8_t* row, int x, int bytes, DWORD value) {
    if (bytes == 1) {
        row[x] = static_cast<std::uint8_t>(value);
    } else {
        auto v = static_cast<std::uint16_t>(value);
        std::memcpy(row + x * 2, &v, 2);
    }
}

// Changes to off-screen surfaces need no presenting, so just the primary sets the flag.
void MarkChanged(IDirectDrawSurface* surface) {
    Driver& d = GetDriver();
    if (surface && surface == d.primary) d.primaryChanged = true;
}

void ScaledCopy(SurfaceState& dst, const SurfaceState& src, const std::uint8_t* srcPixels,
                const RECT& full, const RECT& clip, const RECT& from, DWORD flags);

// Every creation here must be matched by one decrement, made by OnLastRelease or, for an implicit
// back buffer, by its primary's destructor.
template <typename T> void CountNew(T* object) {
    (void)object;
    ++GetDriver().liveObjects;
}

} // namespace

// The environment is read on the first call. Later changes to the variables have no effect on the
// configuration until ResetDriverConfig loads it again.
Driver& GetDriver() {
    // Never destroyed: the exit routine may release surfaces after static destructors ran.
    static Driver* driver = new Driver();
    if (!driver->configLoaded) LoadConfig(*driver);
    return *driver;
}

// Depths other than 8 are all described as 16-bit. The masks give red, green and blue 5, 6 and 5
// bits, or 5 bits each when rgb555 is set.
DDPIXELFORMAT FormatForDepth(int bitsPerPixel) {
    DDPIXELFORMAT f{};
    if (bitsPerPixel == 8) {
        f.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        f.rgbBitCount = 8;
    } else {
        f.flags = DDPF_RGB;
        f.rgbBitCount = 16;
        if (GetDriver().config.rgb555) {
            f.rBitMask = 0x7C00;
            f.gBitMask = 0x3E0;
        } else {
            f.rBitMask = 0xF800;
            f.gBitMask = 0x7E0;
        }
        f.bBitMask = 0x1F;
    }
    return f;
}

DriverConfig& GetDriverConfig() {
    return GetDriver().config;
}

// Also cancels pending scripted failures. Existing surfaces and the recorded mode attempts are
// left alone.
void ResetDriverConfig() {
    Driver& d = GetDriver();
    LoadConfig(d);
    d.failRestores = 0;
    d.failFlips = 0;
}

// Makes the configured desktop the current mode, for use after the configuration has been edited
// through GetDriverConfig.
void ApplyDriverConfig() {
    Driver& d = GetDriver();
    d.mode = {d.config.desktopWidth, d.config.desktopHeight, d.config.desktopDepth};
}

void LoseAllSurfaces() {
    // System memory is never lost; screen and video-memory surfaces are.
    for (IDirectDrawSurface* s : GetDriver().surfaces)
        if (!(s->state->caps & DDSCAPS_SYSTEMMEMORY)) s->state->lost = true;
}

// The next `count` calls to Restore fail with DDERR_GENERIC; calls on an implicit back buffer are
// refused earlier and do not use up the count.
void FailRestores(int count) {
    GetDriver().failRestores = count;
}

// The next `count` flips return `code`. Flips refused because the surface is lost or has no back
// buffer are not counted.
void FailFlips(int count, HRESULT code) {
    GetDriver().failFlips = count;
    GetDriver().flipFailure = code;
}

DisplayModeSpec CurrentDisplayMode() {
    return GetDriver().mode;
}

DisplayModeSpec DesktopMode() {
    const DriverConfig& c = GetDriver().config;
    return {c.desktopWidth, c.desktopHeight, c.desktopDepth};
}

// Follows a change of the host's screen size, unless the environment fixes the size or the new one
// is out of range. In exclusive mode just the configuration changes: the current mode stays as
// set, and the new desktop size is picked up when the desktop mode is next restored.
void RereadDesktop() {
    Driver& d = GetDriver();
    if (std::getenv("VESKER_DESKTOP_SIZE")) return;
    const int w = win32::GetSystemMetrics(win32::SM_CXSCREEN);
    const int h = win32::GetSystemMetrics(win32::SM_CYSCREEN);
    if (w < 320 || h < 200 || w > 8192 || h > 8192) return;
    if (w == d.config.desktopWidth && h == d.config.desktopHeight) return;
    d.config.desktopWidth = w;
    d.config.desktopHeight = h;
    if (!d.exclusiveMode) ApplyDriverConfig();
}
const std::vector<DisplayModeSpec>& ModeAttempts() {
    return GetDriver().attempts;
}
void ClearModeAttempts() {
    GetDriver().attempts.clear();
}
int LiveObjectCount() {
    return GetDriver().liveObjects;
}

void PresentIfChanged() {
    Driver& d = GetDriver();
    if (d.primary && d.primaryChanged) PresentPrimary();
}

// An implicit back buffer outlives its last reference, because its primary still points to it and
// deletes it later. Everything else is counted out and freed here.
void DrawObject::OnLastRelease() {
    if (FreedByOwner()) return;
    --GetDriver().liveObjects;
    delete this;
}

// --- palettes and clippers --------------------------------------------------------------

HRESULT IDirectDrawPalette::GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* out) {
    // With `start` known to be at most 256, the subtraction cannot wrap, whereas start + count
    // could. From 250, a count of 6 passes and 7 fails; start 256 with count 0 is allowed.
    if (!out || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
    std::memcpy(out, entries + start, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

HRESULT IDirectDrawPalette::SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* in) {
    if (!in || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
    std::memcpy(entries + start, in, count * sizeof(PALETTEENTRY));
    Driver& d = GetDriver();
    // New colours alter the picture without any pixel being written, so the primary has to be
    // shown again.
    if (d.primary && d.primary->state->palette == this) d.primaryChanged = true;
    return DD_OK;
}

// The window is just stored: Blt clips to the surface's edges and does not consult it.
HRESULT IDirectDrawClipper::SetHWnd(DWORD, HWND w) {
    window = w;
    return DD_OK;
}

// --- surfaces ------------------------------------------------------------------------------

bool IDirectDrawSurface::FreedByOwner() const {
    return state && state->implicit;
}

// Gives back the references SetPalette and SetClipper took, and destroys a DC that was never
// released. The surface also leaves the driver's set, so LoseAllSurfaces cannot reach a dead
// pointer.
IDirectDrawSurface::~IDirectDrawSurface() {
    Driver& d = GetDriver();
    if (state) {
        if (state->dc) win32::DestroyMemoryDC(state->dc);
        if (state->palette) state->palette->Release();
        if (state->clipper) state->clipper->Release();
        if (state->backBuffer) {
            // The chain goes with its primary, whatever references remain on it.
            IDirectDrawSurface* back = state->backBuffer;
            d.surfaces.erase(back);
            // OnLastRelease skips implicit surfaces, so their share of the count is taken off
            // here.
            --d.liveObjects;
            delete back;
        }
    }
    // Clearing the pointer keeps the driver from presenting a dead surface and lets CreateSurface
    // make a new primary.
    if (d.primary == this) {
        d.primary = nullptr;
        ReleasePresenter();
    }
    d.surfaces.erase(this);
    delete state;
}

// Hands out a pointer straight into the pixel array. Locks are counted, and each needs its own
// Unlock: while the count is above zero, Blt, Flip and GetDC answer DDERR_SURFACEBUSY.
HRESULT IDirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, void*) {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (state->lost) return DDERR_SURFACELOST;
    RECT r = rect ? *rect : WholeRect(*state);
    if (!ValidRect(r, state->width, state->height)) return DDERR_INVALIDRECT;
    // This call overwrites the whole description, so the pixel pointer and its flag can be set
    // only after it.
    GetSurfaceDesc(desc);
    // The pointer addresses the rectangle's top left corner, while the pitch remains that of the
    // full surface. With 16-bit pixels and a pitch of 1280, left 10 and top 2 give byte offset 2 *
    // 1280 + 20 = 2580.
    desc->surface = state->pixels.data() + r.top * state->pitch + r.left * BytesPerPixel(*state);
    desc->flags |= DDSD_LPSURFACE;
    ++state->lockCount;
    return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(void*) {
    if (state->lockCount == 0) return DDERR_NOTLOCKED;
    --state->lockCount;
    MarkChanged(this);
    return DD_OK;
}

// Fills or copies a rectangle, with scaling and colour keys where asked. All checks come before
// the first pixel is written, so a failing call leaves the destination untouched. `full` keeps the
// requested rectangle and `clip` the part that is drawn.
HRESULT IDirectDrawSurface::Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect,
                                DWORD flags, DDBLTFX* fx) {
    SurfaceState& dst = *state;
    if (dst.lost || (source && source->state->lost)) return DDERR_SURFACELOST;
    if (dst.lockCount > 0 || (source && source->state->lockCount > 0)) return DDERR_SURFACEBUSY;
    RECT full = destRect ? *destRect : WholeRect(dst);
    if (full.left >= full.right || full.top >= full.bottom) return DDERR_INVALIDRECT;
    // Only a surface with a clipper clips; otherwise the rectangle must lie inside.
    RECT clip = full;
    if (dst.clipper) {
        clip.left = std::max<LONG>(clip.left, 0);
        clip.top = std::max<LONG>(clip.top, 0);
        clip.right = std::min<LONG>(clip.right, dst.width);
        clip.bottom = std::min<LONG>(clip.bottom, dst.height);
        // A rectangle wholly outside a clipped surface counts as success with nothing to draw.
        if (clip.left >= clip.right || clip.top >= clip.bottom) return DD_OK;
    } else if (!ValidRect(full, dst.width, dst.height)) {
        return DDERR_INVALIDRECT;
    }
    const int bytes = BytesPerPixel(dst);

    // A fill ignores the source, its rectangle and the colour keys.
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        for (LONG y = clip.top; y < clip.bottom; ++y) {
            std::uint8_t* row = dst.pixels.data() + y * dst.pitch;
            for (LONG x = clip.left; x < clip.right; ++x) WritePixel(row, x, bytes, fx->fillColor);
        }
        MarkChanged(this);
        return DD_OK;
    }
    if (!source) return DDERR_INVALIDPARAMS;
    SurfaceState& src = *source->state;
    // Pixels are never converted between depths, so both surfaces must have the same one.
    if (src.format.rgbBitCount != dst.format.rgbBitCount) return DDERR_INVALIDPIXELFORMAT;
    RECT from = sourceRect ? *sourceRect : WholeRect(src);
    if (!ValidRect(from, src.width, src.height)) return DDERR_INVALIDRECT;
    if ((flags & DDBLT_KEYSRC) && !src.hasSourceKey) return DDERR_COLORKEYNOTSET;
    if ((flags & DDBLT_KEYDEST) && !dst.hasDestKey) return DDERR_COLORKEYNOTSET;

    // A blit within one surface reads from a copy, so overlapping rectangles work.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* srcPixels = src.pixels.data();
    if (source == this) {
        copy = src.pixels;
        srcPixels = copy.data();
    }
    // The scale comes from the unclipped rectangle, so cutting off an edge hides pixels without
    // stretching the rest.
    const LONG fullW = full.right - full.left, fullH = full.bottom - full.top;
    const LONG fromW = from.right - from.left, fromH = from.bottom - from.top;
    const bool keyed = (flags & (DDBLT_KEYSRC | DDBLT_KEYDEST)) != 0;
    if (!keyed && fullW == fromW && fullH == fromH) {
        // An unscaled, unkeyed copy moves whole rows.
        const std::size_t rowBytes = static_cast<std::size_t>(clip.right - clip.left) * bytes;
        for (LONG y = clip.top; y < clip.bottom; ++y) {
            // Skips the source pixels that fall in the clipped part: with full.left at -5,
            // clip.left at 0 and from.left at 0, each row starts at source column 5.
            const std::uint8_t* srow = srcPixels + (from.top + y - full.top) * src.pitch +
                                       (from.left + clip.left - full.left) * bytes;
            std::memmove(dst.pixels.data() + y * dst.pitch + clip.left * bytes, srow, rowBytes);
        }
    } else {
        ScaledCopy(dst, src, srcPixels, full, clip, from, flags);
    }
    Driver& d = GetDriver();
    if (this == d.primary) {
        // Shown at the end of the frame's pass, with whatever else the frame draws on it.
        d.primaryChanged = true;
        // Recorded just for an unscaled copy of a whole source; a partial or stretched blit leaves
        // the previous rectangle in place. The unclipped rectangle is stored, so it can reach
        // beyond the screen.
        if (fromW == src.width && fromH == src.height && fullW == src.width && fullH == src.height)
            d.lastCopyRect = full;
    }
    return DD_OK;
}

namespace {

// Picks the nearest source pixel by integer division. Stretching 2 columns to 4 maps x = 0, 1, 2,
// 3 to 0, 0, 1, 1. The offset is always below the full size, so the result stays inside `from`,
// and the 64-bit product keeps large sizes from overflowing.
void ScaledCopy(SurfaceState& dst, const SurfaceState& src, const std::uint8_t* srcPixels,
                const RECT& full, const RECT& clip, const RECT& from, DWORD flags) {
    const int bytes = BytesPerPixel(dst);
    const LONG fullW = full.right - full.left, fullH = full.bottom - full.top;
    const LONG fromW = from.right - from.left, fromH = from.bottom - from.top;
    for (LONG y = clip.top; y < clip.bottom; ++y) {
        LONG sy =
            from.top + static_cast<LONG>(static_cast<long long>(y - full.top) * fromH / fullH);
        const std::uint8_t* srow = srcPixels + sy * src.pitch;
        std::uint8_t* drow = dst.pixels.data() + y * dst.pitch;
        for (LONG x = clip.left; x < clip.right; ++x) {
            LONG sx = from.left +
                      static_cast<LONG>(static_cast<long long>(x - full.left) * fromW / fullW);
            DWORD v = ReadPixel(srow, sx, bytes);
            // The source key is an inclusive range of transparent values: a match leaves the
            // destination pixel as it was.
            if ((flags & DDBLT_KEYSRC) && v >= src.sourceKey.colorSpaceLowValue &&
                v <= src.sourceKey.colorSpaceHighValue)
                continue;
            if (flags & DDBLT_KEYDEST) {
                DWORD under = ReadPixel(drow, x, bytes);
                // The destination key works the other way round: only pixels whose present value
                // lies inside the range may be overwritten.
                if (under < dst.destKey.colorSpaceLowValue ||
                    under > dst.destKey.colorSpaceHighValue)
                    continue;
            }
            WritePixel(drow, x, bytes, v);
        }
    }
}

} // namespace

// Exchanges the two pixel arrays instead of copying them, which works because the back buffer was
// created with the same size and format. Both surface objects keep their roles, so the caller goes
// on drawing to the same back buffer object, now holding the former front picture.
HRESULT IDirectDrawSurface::Flip(IDirectDrawSurface*, DWORD) {
    if (!state->backBuffer) return DDERR_NOTFLIPPABLE;
    if (state->lost) return DDERR_SURFACELOST;
    Driver& d = GetDriver();
    if (d.failFlips > 0) {
        --d.failFlips;
        return d.flipFailure;
    }
    SurfaceState& back = *state->backBuffer->state;
    if (state->lockCount > 0 || back.lockCount > 0) return DDERR_SURFACEBUSY;
    std::swap(state->pixels, back.pixels);
    // FlipToGDISurface uses the parity of this count to tell which array is in front.
    ++state->flips;
    if (this == d.primary) {
        d.lastCopyRect = WholeRect(*state);
        PresentPrimary();
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(caps->caps & DDSCAPS_BACKBUFFER) || !state->backBuffer) return DDERR_NOTFOUND;
    *out = state->backBuffer;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC{};
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->width = static_cast<DWORD>(state->width);
    desc->height = static_cast<DWORD>(state->height);
    desc->pitch = state->pitch;
    desc->pixelFormat = state->format;
    desc->caps.caps = state->caps;
    if (state->hasSourceKey) {
        desc->flags |= DDSD_CKSRCBLT;
        desc->ckSrcBlt = state->sourceKey;
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = state->format;
    return DD_OK;
}

// A null key removes the key. When both flags are given, the source key alone is changed.
HRESULT IDirectDrawSurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (flags & DDCKEY_SRCBLT) {
        state->hasSourceKey = key != nullptr;
        if (key) state->sourceKey = *key;
    } else if (flags & DDCKEY_DESTBLT) {
        state->hasDestKey = key != nullptr;
        if (key) state->destKey = *key;
    } else {
        return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (!key) return DDERR_INVALIDPARAMS;
    if ((flags & DDCKEY_SRCBLT) && state->hasSourceKey) {
        *key = state->sourceKey;
        return DD_OK;
    }
    if ((flags & DDCKEY_DESTBLT) && state->hasDestKey) {
        *key = state->destKey;
        return DD_OK;
    }
    return DDERR_NOCOLORKEY;
}

// The surface holds a reference to its palette; null detaches it. The new one is referenced before
// the old one is released, so setting the palette already in place cannot free it.
HRESULT IDirectDrawSurface::SetPalette(IDirectDrawPalette* palette) {
    if (state->format.rgbBitCount != 8) return DDERR_NOTPALETTIZED;
    if (state->lost) return DDERR_SURFACELOST;
    if (palette) palette->AddRef();
    if (state->palette) state->palette->Release();
    state->palette = palette;
    MarkChanged(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetPalette(IDirectDrawPalette** palette) {
    if (!palette) return DDERR_INVALIDPARAMS;
    *palette = state->palette;
    if (!state->palette) return DDERR_NOPALETTEATTACHED;
    // The caller receives a reference of its own and must release it.
    state->palette->AddRef();
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetClipper(IDirectDrawClipper* clipper) {
    // Referencing before releasing matters here too, for a clipper that is set twice.
    if (clipper) clipper->AddRef();
    if (state->clipper) state->clipper->Release();
    state->clipper = clipper;
    return DD_OK;
}

// The DC draws directly into the surface's pixels, with no copy to write back. A surface has one
// DC at a time, and none while it is locked.
HRESULT IDirectDrawSurface::GetDC(HDC* dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (state->lost) return DDERR_SURFACELOST;
    if (state->dc || state->lockCount > 0) return DDERR_SURFACEBUSY;
    win32::DcTarget t;
    t.pixels = state->pixels.data();
    t.width = state->width;
    t.height = state->height;
    t.pitch = state->pitch;
    t.bitsPerPixel = static_cast<int>(state->format.rgbBitCount);
    t.redMask = state->format.rBitMask;
    t.greenMask = state->format.gBitMask;
    t.blueMask = state->format.bBitMask;
    // An 8-bit off-screen surface draws in the colours of the screen's palette.
    const IDirectDrawPalette* pal = state->palette;
    Driver& d = GetDriver();
    if (!pal && d.primary) pal = d.primary->state->palette;
    t.palette = pal ? pal->entries : win32::SystemPalette();
    state->dc = win32::CreateMemoryDC(t);
    if (!state->dc) return DDERR_CANTCREATEDC;
    *dc = state->dc;
    return DD_OK;
}

// Accepts just the DC that GetDC handed out. Drawing through a DC is not tracked, so the primary
// is marked as changed here whether or not anything was drawn.
HRESULT IDirectDrawSurface::ReleaseDC(HDC dc) {
    if (!state->dc || dc != state->dc) return DDERR_NODC;
    win32::DestroyMemoryDC(state->dc);
    state->dc = nullptr;
    MarkChanged(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost() {
    return state->lost ? DDERR_SURFACELOST : DD_OK;
}

// Clears the lost flag and leaves the pixels as they are. A back buffer cannot be restored by
// itself; it comes back together with its front surface.
HRESULT IDirectDrawSurface::Restore() {
    if (state->implicit) return DDERR_IMPLICITLYCREATED;
    Driver& d = GetDriver();
    if (d.failRestores > 0) {
        --d.failRestores;
        return DDERR_GENERIC;
    }
    // A primary keeps the size and depth it was created with, so it can return only while the
    // current mode matches all three.
    if ((state->caps & DDSCAPS_PRIMARYSURFACE) &&
        (state->width != d.mode.width || state->height != d.mode.height ||
         static_cast<int>(state->format.rgbBitCount) != d.mode.bitsPerPixel))
        return DDERR_WRONGMODE;
    state->lost = false;
    if (state->backBuffer) state->backBuffer->state->lost = false;
    return DD_OK;
}

// --- the DirectDraw object -------------------------------------------------------------------

IDirectDraw::~IDirectDraw() {
    Driver& d = GetDriver();
    // The desktop mode comes back only if this object changed the mode and has not restored it
    // already.
    if (modeChanged) {
        d.mode = {d.config.desktopWidth, d.config.desktopHeight, d.config.desktopDepth};
    }
    if (cooperativeFlags & DDSCL_EXCLUSIVE) d.exclusiveMode = false;
}

HRESULT DirectDrawCreate(const GUID*, IDirectDraw** object, void*) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    Driver& d = GetDriver();
    if (d.config.createResult != DD_OK) return d.config.createResult;
    *object = new IDirectDraw();
    CountNew(*object);
    // Camera images of the 3D library reach the screen through this driver from now on.
    InstallCameraImageHook();
    return DD_OK;
}

// Exclusive and fullscreen must be given together or not at all, and exclusive also needs a
// window.
HRESULT IDirectDraw::SetCooperativeLevel(HWND w, DWORD flags) {
    Driver& d = GetDriver();
    if (d.config.cooperativeResult != DD_OK) return d.config.cooperativeResult;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_INVALIDPARAMS;
    if (exclusive && !w) return DDERR_NOHWND;
    // Refuses when a different object holds exclusive mode; the holder itself may call again.
    if (exclusive && d.exclusiveMode && !(cooperativeFlags & DDSCL_EXCLUSIVE))
        return DDERR_EXCLUSIVEMODEALREADYSET;
    // The object's old claim is dropped first, so going from exclusive to normal frees the mode
    // for others.
    if (cooperativeFlags & DDSCL_EXCLUSIVE) d.exclusiveMode = false;
    cooperativeFlags = flags;
    window = w;
    d.window = w;
    if (exclusive) d.exclusiveMode = true;
    return DD_OK;
}

// The mode must match a configured entry exactly; no nearest one is chosen. Attempts are recorded
// before the search, so ModeAttempts lists refused modes as well.
HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    Driver& d = GetDriver();
    if (!cooperativeFlags) return DDERR_NOCOOPERATIVELEVELSET;
    d.attempts.push_back(
        {static_cast<int>(width), static_cast<int>(height), static_cast<int>(bitsPerPixel)});
    for (const DisplayModeSpec& m : d.config.modes) {
        if (m.width == static_cast<int>(width) && m.height == static_cast<int>(height) &&
            m.bitsPerPixel == static_cast<int>(bitsPerPixel)) {
            d.mode = m;
            modeChanged = true;
            return DD_OK;
        }
    }
    return DDERR_INVALIDMODE;
}

HRESULT IDirectDraw::RestoreDisplayMode() {
    Driver& d = GetDriver();
    d.mode = {d.config.desktopWidth, d.config.desktopHeight, d.config.desktopDepth};
    modeChanged = false;
    return DD_OK;
}

// Validates everything before registering anything, so a failing path has just the fresh state to
// delete. A primary takes its size from the current mode, whatever the description says; other
// surfaces must give a width and height from 1 to 8192.
HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) {
    if (!desc || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Driver& d = GetDriver();
    const DWORD caps = (desc->flags & DDSD_CAPS) ? desc->caps.caps : 0;
    auto* state = new SurfaceState();
    state->caps = caps;
    int depth = d.mode.bitsPerPixel;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (d.primary) {
            delete state;
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        }
        if (d.config.primaryResult != DD_OK) {
            delete state;
            return d.config.primaryResult;
        }
        state->width = d.mode.width;
        state->height = d.mode.height;
    } else {
        if (!(desc->flags & DDSD_WIDTH) || !(desc->flags & DDSD_HEIGHT) || desc->width == 0 ||
            desc->height == 0) {
            delete state;
            return DDERR_INVALIDPARAMS;
        }
        if (desc->width > 8192 || desc->height > 8192) {
            delete state;
            return desc->width > 8192 ? DDERR_TOOBIGWIDTH : DDERR_TOOBIGHEIGHT;
        }
        state->width = static_cast<int>(desc->width);
        state->height = static_cast<int>(desc->height);
        // An unsupported or unstated depth falls back to that of the current mode.
        if ((desc->flags & DDSD_PIXELFORMAT) &&
            (desc->pixelFormat.rgbBitCount == 8 || desc->pixelFormat.rgbBitCount == 16))
            depth = static_cast<int>(desc->pixelFormat.rgbBitCount);
    }
    const bool chain = (caps & DDSCAPS_FLIP) != 0;
    if (chain) {
        if (!(cooperativeFlags & DDSCL_EXCLUSIVE)) {
            delete state;
            return DDERR_NOEXCLUSIVEMODE;
        }
        // The one supported chain is a complex primary with exactly one back buffer.
        if (!(caps & DDSCAPS_PRIMARYSURFACE) || !(caps & DDSCAPS_COMPLEX) ||
            !(desc->flags & DDSD_BACKBUFFERCOUNT) || desc->backBufferCount != 1) {
            delete state;
            return DDERR_INVALIDCAPS;
        }
    }
    state->format = FormatForDepth(depth);
    // Rows are padded up to a multiple of 4 bytes: 801 pixels of 16 bits take 1602 bytes and get a
    // pitch of 1604.
    state->pitch = (state->width * depth / 8 + 3) & ~3;
    state->pixels.assign(static_cast<std::size_t>(state->pitch) * state->height, 0);
    if ((desc->flags & DDSD_CKSRCBLT)) {
        state->hasSourceKey = true;
        state->sourceKey = desc->ckSrcBlt;
    }
    auto* surface = new IDirectDrawSurface();
    surface->state = state;
    CountNew(surface);
    d.surfaces.insert(surface);
    if (chain) {
        // The copy must be taken before the back buffer is linked below. Its own backBuffer thus
        // stays null, and deleting the chain ends after one step.
        auto* backState = new SurfaceState(*state);
        backState->caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        backState->implicit = true;
        backState->front = surface;
        auto* back = new IDirectDrawSurface();
        back->state = backState;
        CountNew(back);
        d.surfaces.insert(back);
        state->backBuffer = back;
    }
    if (caps & DDSCAPS_PRIMARYSURFACE) d.primary = surface;
    *out = surface;
    return DD_OK;
}

HRESULT IDirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries,
                                   IDirectDrawPalette** out, void*) {
    if (!out || !entries) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
    auto* p = new IDirectDrawPalette();
    // Copies the full table, so the caller must supply every entry.
    std::memcpy(p->entries, entries, sizeof p->entries);
    CountNew(p);
    *out = p;
    return DD_OK;
}

HRESULT IDirectDraw::CreateClipper(DWORD, IDirectDrawClipper** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new IDirectDrawClipper();
    CountNew(*out);
    return DD_OK;
}

// Both descriptions receive the same values, and either pointer may be null.
HRESULT IDirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    Driver& d = GetDriver();
    DDCAPS caps{d.config.caps, d.config.colorKeyCaps, d.config.videoMemory};
    if (driverCaps) *driverCaps = caps;
    if (emulationCaps) *emulationCaps = caps;
    return DD_OK;
}

HRESULT IDirectDraw::FlipToGDISurface() {
    Driver& d = GetDriver();
    if (!d.primary || !d.primary->state->backBuffer) return DDERR_NOTFOUND;
    SurfaceState& p = *d.primary->state;
    // After an odd number of flips the array the primary started with is in the back buffer. One
    // more swap brings it to the front, and counting it makes the parity even: 3 flips become 4,
    // and a second call does nothing.
    if (p.flips % 2 != 0) {
        std::swap(p.pixels, p.backBuffer->state->pixels);
        ++p.flips;
        d.primaryChanged = true;
    }
    return DD_OK;
}

HRESULT IDirectDraw::GetDisplayMode(DDSURFACEDESC* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    Driver& d = GetDriver();
    *desc = DDSURFACEDESC{};
    desc->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc->width = static_cast<DWORD>(d.mode.width);
    desc->height = static_cast<DWORD>(d.mode.height);
    desc->pixelFormat = FormatForDepth(d.mode.bitsPerPixel);
    return DD_OK;
}

} // namespace port::ddraw
