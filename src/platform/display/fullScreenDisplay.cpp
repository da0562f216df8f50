/*
 * Drives a display over DirectDraw: it makes a primary and a back surface, keeps one raster
 * pointed at each and copies or flips between them. Every mode change goes through ApplyMode,
 * which drops the surfaces, sets the cooperative level, video mode and window style, and builds
 * the surfaces again. UpdateScreenRect then finds where the picture lies on the desktop and
 * attaches the rasters anew. The open flag gates presenting and palette changes, while ownsScreen
 * decides whether callers draw on the back raster or straight on the front one.
 */
#include "platform/display/fullScreenDisplay.h"

#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayPalette.h"
#include "platform/display/rsutils.h"
#include "platform/display/spritePixmap.h"
#include "platform/shell/main.h"
#include "port/win32/gdi.h"
#include "port/win32/messageBox.h"
#include "port/win32/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace port::ddraw;
using namespace port::win32;

namespace {

constexpr uint32_t kDesktopDepth = 0xFFFFFFFFu;

// Bits per plane times planes, so a planar mode of 1 bit in 4 planes counts as 4.
int ScreenDepth() {
    HDC screen = port::win32::GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    port::win32::ReleaseDC(nullptr, screen);
    return bits;
}

// The back buffer of a flip chain goes with its primary surface; any other back surface is
// released on its own.
bool OwnBackSurface(IDirectDrawSurface* back, IDirectDrawSurface* primary) {
    if (!back) return false;
    // With a single buffer CreateSurfaces stores the primary twice and takes a second reference,
    // which needs its own release.
    if (back == primary) return true;
    DDSURFACEDESC desc{};
    return back->GetSurfaceDesc(&desc) == DD_OK && !(desc.caps.caps & DDSCAPS_BACKBUFFER);
}

bool AnyByteSet(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (bytes[i]) return true;
    return false;
}

} // namespace

// Builds on the window that the base constructor made. When the window, the mode or the surfaces
// cannot be had, it returns early with open at 0, so open tells whether construction worked.
FullScreenDisplay::FullScreenDisplay(HINSTANCE instanceArg, DisplayWindowProc windowProc,
                                     const char* title, const char* menuName, int widthArg,
                                     int heightArg, uint32_t depthArg, int fullScreenArg,
                                     uint32_t flagsArg)
    : WindowedDisplay(instanceArg, windowProc, title, menuName, widthArg, heightArg) {
    ownsScreen = 1;
    fullScreen = fullScreenArg;
    flags = flagsArg;
    kind = kDisplayDirectDraw;
    const bool windowMade = open != 0;
    // Cleared so that ApplyMode sees a first opening: a failure then leaves switchFailed at 0.
    open = 0;
    if (!windowMade) return;
    if (depthArg != kDesktopDepth) depth = static_cast<int32_t>(depthArg);
    // Both rasters must exist before ApplyMode, which fills them without checking the pointers.
    backRaster = new DdrawPixmap();
    frontRaster = (flags & kDisplaySpriteFront) ? new SpritePixmap() : new DdrawPixmap();
    if (!ApplyMode(width, height, depth, fullScreen)) return;
    DDPIXELFORMAT format{};
    // The channel masks come from the back surface, so packed colours match its layout; a 5-6-5
    // surface gives F800, 07E0 and 001F.
    if (backSurface && backSurface->GetPixelFormat(&format) == DD_OK) {
        displayMasks[0] = format.rBitMask;
        displayMasks[1] = format.gBitMask;
        displayMasks[2] = format.bBitMask;
        SetPixelChannel(format.rBitMask, &gRedPixelFormat);
        SetPixelChannel(format.gBitMask, &gGreenPixelFormat);
        SetPixelChannel(format.bBitMask, &gBluePixelFormat);
        gPixelExtraBits = 0;
    }
    open = 1;
    // Hiding and showing once leaves the system's cursor counter as it was and yields its present
    // value, which BeginRasterDraw tests later.
    port::win32::ShowCursor(0);
    cursorShowCount = port::win32::ShowCursor(1);
    // Attaches the rasters a second time: inside ApplyMode they were handed open as 0, now they
    // get 1.
    UpdateScreenRect();
}

FullScreenDisplay::~FullScreenDisplay() {
    // The rasters go first: they may still hold a device context of a surface.
    delete backRaster;
    delete frontRaster;
    backRaster = frontRaster = nullptr;
    if (directDraw) {
        if (clipper) clipper->Release();
        clipper = nullptr;
        // Tested before the primary is released, because an attached back buffer goes with the
        // primary and could no longer be queried.
        if (OwnBackSurface(backSurface, primarySurface)) backSurface->Release();
        if (primarySurface) primarySurface->Release();
        primarySurface = backSurface = nullptr;
        if (fullScreen) directDraw->RestoreDisplayMode();
        directDraw->Release();
        directDraw = nullptr;
    }
}

// Nulls each pointer after its release, so a second call does nothing. The DirectDraw object stays
// for the next mode.
void FullScreenDisplay::ReleaseSurfaces() {
    if (clipper) clipper->Release();
    clipper = nullptr;
    if (OwnBackSurface(backSurface, primarySurface)) backSurface->Release();
    if (primarySurface) primarySurface->Release();
    primarySurface = nullptr;
    backSurface = nullptr;
}

// The front raster gets the picture's place on the desktop as its origin, the back raster starts
// at 0, 0. Must run again whenever the surfaces, screenRect or open change, since the rasters are
// handed these values here.
void FullScreenDisplay::AttachRasters() {
    if (backRaster)
        backRaster->AttachSurface(backSurface, 0, 0, width, height, colorFillCapable, open);
    if (frontRaster)
        frontRaster->AttachSurface(primarySurface, screenRect.left, screenRect.top, width, height,
                                   colorFillCapable, open);
}

void FullScreenDisplay::DetachRasters() {
    if (backRaster) backRaster->AttachSurface(nullptr, 0, 0, 0, 0, 0, 0);
    if (frontRaster) frontRaster->AttachSurface(nullptr, 0, 0, 0, 0, 0, 0);
}

// Returns 1 on success. The size and depth are wishes, because a full-screen switch may settle on
// another mode; read width, height and depth afterwards.
int FullScreenDisplay::ApplyMode(int w, int h, int d, int full) {
    // A display left closed by a failed switch opens again when a later mode works.
    const int32_t wasOpen = open || switchFailed ? 1 : 0;
    const int ok = ApplyModeSteps(w, h, d, full, wasOpen);
    switchFailed = !ok && wasOpen ? 1 : 0;
    return ok;
}

// The size, depth and fullScreen members are written once the surfaces exist, so an early return
// leaves them as they were, with open at 0.
int FullScreenDisplay::ApplyModeSteps(int w, int h, int d, int full, int32_t wasOpen) {
    open = 0;
    ReleaseSurfaces();
    // Until the new surfaces exist the rasters point at nothing, so a failed switch leaves
    // no raster over a released surface.
    DetachRasters();

    bool newObject = false;
    if (directDraw) {
        // A failed full-screen attempt may have changed the video mode already.
        if (!full && (fullScreen || switchFailed)) directDraw->RestoreDisplayMode();
    } else {
        GUID guid{};
        std::memcpy(guid.bytes, gDisplayDeviceGuid, sizeof guid.bytes);
        // A chosen device counts only when no flag bit is set; otherwise the null pointer asks
        // DirectDraw for the active display driver.
        const bool useGuid = flags == 0 && AnyByteSet(gDisplayDeviceGuid, 16);
        if (DirectDrawCreate(useGuid ? &guid : nullptr, &directDraw, nullptr) != DD_OK) {
            directDraw = nullptr;
            return 0;
        }
        newObject = true;
    }
    const bool exclusive = full && !(flags & kDisplayNoExclusive);
    // Also when a failed switch left the other level in force.
    if (newObject || full != fullScreen || exclusiveLevel_ != (exclusive ? 1 : 0)) {
        DWORD level =
            exclusive ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX) : DDSCL_NORMAL;
        // DirectDraw wants a cooperative level before it creates surfaces, so this comes ahead of
        // them.
        if (directDraw->SetCooperativeLevel(window, level) != DD_OK) return 0;
        exclusiveLevel_ = exclusive ? 1 : 0;
    }
    if (full) {
        LONG style = GetWindowLong(window, GWL_STYLE);
        style &= ~static_cast<LONG>(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX |
                                    WS_MAXIMIZEBOX);
        style |= static_cast<LONG>(WS_POPUP | WS_BORDER | WS_SYSMENU);
        SetWindowLong(window, GWL_STYLE, style);
        SetMenu(window, nullptr);
        // Tries the wish, then 640 by 480 at the same depth, then 8 and 16 bits. A wish for 800 by
        // 600 at 32 bits goes through 800x600x32, 640x480x32, 640x480x8 and 640x480x16. A wish
        // that is already 640 by 480 skips the second step.
        bool set = directDraw->SetDisplayMode(w, h, d) == DD_OK;
        if (!set && !(w == 640 && h == 480)) {
            w = 640;
            h = 480;
            set = directDraw->SetDisplayMode(w, h, d) == DD_OK;
        }
        if (!set && d != 8) {
            d = 8;
            set = directDraw->SetDisplayMode(w, h, d) == DD_OK;
        }
        if (!set && d != 16) {
            d = 16;
            set = directDraw->SetDisplayMode(w, h, d) == DD_OK;
        }
        if (!set) return 0;
    } else {
        LONG style = GetWindowLong(window, GWL_STYLE);
        // Without a thick frame or a maximize box the user cannot resize the window, so its client
        // area keeps the size of the back surface.
        style &=
            ~static_cast<LONG>(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX);
        style |= static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        SetWindowLong(window, GWL_STYLE, style);
        SetMenu(window, menu);
        // The rectangle grows outwards from the client area and its left and top turn negative, so
        // the window's size is the difference of the edges.
        RECT outer{0, 0, w, h};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(style), menu != nullptr,
                           static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE)));
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        // Takes the window out of the topmost band, where a full-screen period can have left it.
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // Brings the window back when its left or top edge lies outside the work area, so that the
        // caption can be reached. The right and bottom edges are not tested.
        RECT placed{}, work{};
        if (GetWindowRect(window, &placed) && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) &&
            (placed.left < work.left || placed.top < work.top)) {
            SetWindowPos(window, nullptr, placed.left < work.left ? work.left : placed.left,
                         placed.top < work.top ? work.top : placed.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    DDCAPS caps{};
    if (directDraw->GetCaps(&caps, nullptr) != DD_OK) return 0;
    colorFillCapable = (caps.caps & DDCAPS_BLTCOLORFILL) ? 1 : 0;
    if (CreateSurfaces(w, h, 2, full) != 1) {
        // CreateSurfaces may fail with some objects already made; they are dropped here.
        ReleaseSurfaces();
        return 0;
    }
    if (full) {
        // Where the hardware is shared with GDI, this brings up the surface GDI draws on, so that
        // window output is visible.
        DDCAPS again{};
        if (directDraw->GetCaps(&again, nullptr) == DD_OK && (again.caps & DDCAPS_GDI))
            directDraw->FlipToGDISurface();
    }
    // In a window the surfaces have the desktop's depth whatever was asked for.
    DDPIXELFORMAT format{};
    if (backSurface->GetPixelFormat(&format) == DD_OK) d = static_cast<int>(format.rgbBitCount);
    width = w;
    height = h;
    depth = d;
    fullScreen = full;
    bufferCount = 2;
    // Restored before the next two calls: UpdateScreenRect hands open to the rasters, and
    // ApplyPaletteToScreen does nothing while it is 0.
    open = wasOpen;
    UpdateScreenRect();

    RealizePalette();
    // Asked for after depth is settled, because MakeColor uses it to choose between a palette
    // index and packed channels.
    const uint32_t black = MakeColor(0, 0, 0);
    // The front raster lies on the visible screen, so the cursor stays out of the way during the
    // fill. The matching show keeps the cursor counter balanced.
    if (fullScreen) HideCursor();
    frontRaster->FillRect(black, 0, 0, 0, 0);
    backRaster->FillRect(black, 0, 0, 0, 0);
    if (fullScreen) ShowCursor();
    return 1;
}

// Makes one of three layouts: a primary with attached back buffers, a primary that doubles as the
// back surface when count is 1, or, without exclusive mode, a primary plus a separate off-screen
// surface. It does not undo a partial result, so the caller must call ReleaseSurfaces on 0.
int FullScreenDisplay::CreateSurfaces(int w, int h, int count, int full) {
    DDCAPS caps{};
    if (directDraw->GetCaps(&caps, nullptr) != DD_OK) return 0;
    const bool chainAllowed = full && !(flags & kDisplayNoExclusive);
    DDSURFACEDESC desc{};
    if (chainAllowed && count > 1) {
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        // Counts the back buffers alone: 2 buffers in all give 1.
        desc.backBufferCount = static_cast<DWORD>(count - 1);
        if (directDraw->CreateSurface(&desc, &primarySurface, nullptr) != DD_OK) return 0;
        DDSCAPS back{DDSCAPS_BACKBUFFER};
        if (primarySurface->GetAttachedSurface(&back, &backSurface) != DD_OK) return 0;
    } else if (chainAllowed) {
        desc.flags = DDSD_CAPS;
        desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
        if (directDraw->CreateSurface(&desc, &primarySurface, nullptr) != DD_OK) return 0;
        backSurface = primarySurface;
        // Pays for the separate release of backSurface in ReleaseSurfaces.
        backSurface->AddRef();
        return 1;
    } else {
        desc.flags = DDSD_CAPS;
        desc.caps.caps = DDSCAPS_PRIMARYSURFACE;
        HRESULT result = directDraw->CreateSurface(&desc, &primarySurface, nullptr);
        if (result != DD_OK) {
            primarySurface = nullptr;
            if (result == DDERR_UNSUPPORTEDMODE)
                MessageBox(nullptr, "Your DirectDraw Driver Does Not Support This Display Mode",
                           "Error", MB_ICONSTOP);
            return 0;
        }
        DDSURFACEDESC back{};
        back.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        // A surface in system memory is not lost when the video mode changes, unlike one in video
        // memory.
        back.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        back.width = static_cast<DWORD>(w);
        back.height = static_cast<DWORD>(h);
        if (directDraw->CreateSurface(&back, &backSurface, nullptr) != DD_OK) {
            backSurface = nullptr;
            return 0;
        }
    }
    if (directDraw->CreateClipper(0, &clipper, nullptr) != DD_OK) {
        clipper = nullptr;
        return 0;
    }
    clipper->SetHWnd(0, window);
    // From here on copies to the primary are clipped to the visible part of the window and do not
    // paint over windows in front of it.
    primarySurface->SetClipper(clipper);
    return 1;
}

// Must run after the window moves or changes size, because screenRect is a stored copy. A client
// area of 640 by 480 whose corner lies at 100, 120 on the desktop gives 100, 120, 740, 600; right
// and bottom are exclusive.
void FullScreenDisplay::UpdateScreenRect() {
    if (fullScreen) {
        screenRect = RECT{0, 0, width, height};
    } else {
        RECT client{};
        GetClientRect(window, &client);
        POINT topLeft{client.left, client.top};
        ClientToScreen(window, &topLeft);
        screenRect = RECT{topLeft.x, topLeft.y, topLeft.x + (client.right - client.left),
                          topLeft.y + (client.bottom - client.top)};
    }
    AttachRasters();
}

// A null rectangle stands for the whole surface, and Blt stretches when the two sizes differ. In
// full screen the cursor is hidden meanwhile, so that it is neither copied nor drawn over. Returns
// 1 when the pixels were copied.
int FullScreenDisplay::CopyBetween(IDirectDrawSurface* to, RECT* toRect, IDirectDrawSurface* from,
                                   RECT* fromRect) {
    if (!primarySurface || !backSurface) return 0;
    if (fullScreen) HideCursor();
    HRESULT result = to->Blt(toRect, from, fromRect, DDBLT_WAIT, nullptr);
    int answer = 1;
    // A lost screen is restored once and the copy tried once more.
    if (result == DDERR_SURFACELOST)
        answer = primarySurface->Restore() == DD_OK &&
                         to->Blt(toRect, from, fromRect, DDBLT_WAIT, nullptr) == DD_OK
                     ? 1
                     : 0;
    if (fullScreen) ShowCursor();
    return answer;
}

int FullScreenDisplay::CopyBackToScreen() {
    return CopyBetween(primarySurface, &screenRect, backSurface, nullptr);
}

int FullScreenDisplay::CopyScreenToBack() {
    return CopyBetween(backSurface, nullptr, primarySurface, &screenRect);
}

// Needs a flip chain, so it answers 0 in a window, where DirectDraw refuses the call.
int FullScreenDisplay::Flip() {
    if (!primarySurface) return 0;
    HRESULT result = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    if (result == DDERR_SURFACELOST) {
        if (primarySurface->Restore() != DD_OK) return 0;
        result = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    }
    // A flip that did not happen is reported as such.
    return result == DD_OK ? 1 : 0;
}

void FullScreenDisplay::SetMode(int w, int h) {
    if (open) ApplyMode(w, h, depth, fullScreen);
}

void FullScreenDisplay::Clear() {
    if (!open) return;
    // Lets a pending paint run before the fill instead of on top of it.
    UpdateWindow(window);
    // The fill writes the raw pixel value 0; in an 8-bit mode that shows the colour of palette
    // entry 0.
    DDBLTFX fx{0};
    if (backSurface) backSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

int FullScreenDisplay::GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    if (!open) return 0;
    if (left) *left = screenRect.left;
    if (top) *top = screenRect.top;
    if (right) *right = screenRect.right;
    if (bottom) *bottom = screenRect.bottom;
    return 1;
}

// Shows the back surface by copying it, so its contents stay in place for the next frame.
int FullScreenDisplay::Present() {
    if (!open || !ownsScreen) return 0;
    if (!fullScreen || bufferCount > 1) return CopyBackToScreen();
    return 1;
}

int FullScreenDisplay::SetFullScreen(int on) {
    // After a failed switch the caller falls back to a window: that still works.
    if (!open) return switchFailed && !on ? ApplyMode(width, height, depth, 0) : 0;
    if ((on != 0) == (fullScreen != 0)) return 1;
    return ApplyMode(width, height, depth, on);
}

// Unlike RestoreMode this does not ask for an open display.
void FullScreenDisplay::RestoreDesktopMode() {
    ApplyMode(width, height, ScreenDepth(), 0);
}

// Goes through the whole switch with the present values, which replaces lost surfaces with new,
// black ones.
void FullScreenDisplay::RestoreMode() {
    if (open) ApplyMode(width, height, depth, fullScreen);
}

Pixmap* FullScreenDisplay::GetDrawRaster() {
    return ownsScreen ? backRaster : GetFrontRaster();
}

Pixmap* FullScreenDisplay::GetFrontRaster() {
    return frontRaster;
}

// Gives a pixel value for the current depth, so a stored result is stale after a mode change, or
// at 8 bits after a palette change. Other depths give 0.
uint32_t FullScreenDisplay::MakeColor(int red, int green, int blue) {
    switch (depth) {
    case 8:
        return static_cast<uint32_t>(NearestPaletteIndex(red, green, blue));
    case 16:
    case 24:
    case 32:
        return PackColor(red, green, blue);
    default:
        return 0;
    }
}

// Makes callers draw on the back raster again. With copy set, the back surface first takes over
// what the screen shows. The answer reports the copy, so without one it is 0 although the screen
// is now owned.
int FullScreenDisplay::AcquireScreen(int copy) {
    if (ownsScreen) return ownsScreen;
    int result = copy ? CopyScreenToBack() : 0;
    ownsScreen = 1;
    return result;
}

// Sends later drawing to the front raster and, in full screen, brings up the surface GDI uses, so
// that message boxes can be seen.
void FullScreenDisplay::ReleaseScreen() {
    if (!ownsScreen) return;
    if (fullScreen && directDraw) {
        DDCAPS caps{};
        if (directDraw->GetCaps(&caps, nullptr) == DD_OK && (caps.caps & DDCAPS_GDI))
            directDraw->FlipToGDISurface();
    }
    ownsScreen = 0;
}

void FullScreenDisplay::ShowCursor() {
    cursorShowCount = port::win32::ShowCursor(1);
}

// The system keeps a counter, not a switch: the cursor shows while it is 0 or more, so each hide
// needs one show.
void FullScreenDisplay::HideCursor() {
    cursorShowCount = port::win32::ShowCursor(0);
}

void FullScreenDisplay::GetCursorPos(int32_t* x, int32_t* y) {
    POINT p{0, 0};
    port::win32::GetCursorPos(&p);
    if (x) *x = p.x;
    if (y) *y = p.y;
}

void FullScreenDisplay::SetCursorPos(int32_t x, int32_t y) {
    port::win32::SetCursorPos(x, y);
}

// Compares inclusive edges, so touching is not overlapping: an area at x 100 of width 50 covers
// 100 to 149, and a cursor at 149 meets it while one at 150 does not. Also refreshes cursorX and
// cursorY.
int FullScreenDisplay::CursorOverlaps(int x, int y, int w, int h) {
    POINT p{0, 0};
    port::win32::GetCursorPos(&p);
    cursorX = p.x;
    cursorY = p.y;
    return x + w - 1 >= cursorX && cursorX + cursorWidth - 1 >= x && y + h - 1 >= cursorY &&
                   cursorY + cursorHeight - 1 >= y
               ? 1
               : 0;
}

// Hides the cursor when a draw reads or writes the front raster beneath it in full screen. Pair it
// with EndRasterDraw and do not nest: a second begin finds the cursor hidden and clears the flag
// that the end relies on.
void FullScreenDisplay::BeginRasterDraw(Pixmap* source, Pixmap* target, int x, int y, int w,
                                        int h) {
    Pixmap* front = frontRaster;
    if (cursorShowCount >= 0 && fullScreen && (source == front || target == front) &&
        CursorOverlaps(x, y, w, h)) {
        HideCursor();
        cursorHiddenForDrawing = 1;
        return;
    }
    cursorHiddenForDrawing = 0;
}

void FullScreenDisplay::EndRasterDraw() {
    if (!cursorHiddenForDrawing) return;
    cursorHiddenForDrawing = 0;
    ShowCursor();
}

// Text beyond 199 characters is cut off. The screen is given up while the box is open and, if it
// was owned before, taken back with a copy of what is then visible.
void FullScreenDisplay::ShowMessage(const char* format, ...) {
    const int owned = OwnsScreen();
    if (!format) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ReleaseScreen();
    MessageBox(window, text, "Message", MB_ICONSTOP);
    if (owned) AcquireScreen(1);
}

// --- palettes of the plain DirectDraw display (bare DirectDraw palettes) ------------------

void FullScreenDisplay::ApplyPaletteToScreen(IDirectDrawPalette* palette) {
    if (!open || !palette || depth > 8 || !primarySurface) return;
    HRESULT result = primarySurface->SetPalette(palette);
    if (result == DDERR_SURFACELOST) {
        // Restored once and tried again; a surface that is still lost ends the attempt.
        primarySurface->Restore();
        result = primarySurface->SetPalette(palette);
        if (result == DDERR_SURFACELOST) return;
    }
    LOGPALETTE logPalette{};
    logPalette.palVersion = 0x300;
    logPalette.palNumEntries = 256;
    palette->GetEntries(0, 0, 256, logPalette.palPalEntry);
    HPALETTE gdiPalette = port::win32::CreatePalette(&logPalette);
    if (!gdiPalette) return;
    HDC dc = port::win32::GetDC(window);
    // The palette is realized through a temporary GDI copy. The previous one goes back in before
    // DeleteObject, since a palette must not be deleted while it is selected.
    HPALETTE previous = SelectPalette(dc, gdiPalette, 0);
    port::win32::RealizePalette(dc);
    SelectPalette(dc, previous, 0);
    port::win32::ReleaseDC(window, dc);
    DeleteObject(gdiPalette);
}

void FullScreenDisplay::RealizePalette() {
    if (currentPalette && depth <= 8) ApplyPaletteToScreen(currentPalette->palette);
}

DisplayPalette* FullScreenDisplay::CreatePalette(int first, int count, const void* colors,
                                                 const uint8_t*) {
    if (!directDraw) return nullptr;
    PALETTEENTRY entries[256] = {};
    // Starting from the system palette keeps its colours in the entries the caller does not
    // supply.
    HDC screen = port::win32::GetDC(nullptr);
    GetSystemPaletteEntries(screen, 0, 256, entries);
    port::win32::ReleaseDC(nullptr, screen);
    const auto* rgb = static_cast<const uint8_t*>(colors);
    for (int i = 0; rgb && i < count; ++i) {
        // Colours that fall outside the table are skipped, not wrapped: first 250 with count 10
        // fills 250 to 255 and drops the last four.
        if (first + i < 0 || first + i > 255) continue;
        entries[first + i] = PALETTEENTRY{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 0};
    }
    return NewDisplayPalette(directDraw, entries);
}

DisplayPalette* FullScreenDisplay::LoadPalette(const char* fileName) {
    if (!directDraw) return nullptr;
    PALETTEENTRY entries[256] = {};
    ReadPaletteFile(fileName, entries);
    return NewDisplayPalette(directDraw, entries);
}

DisplayPalette* NewDisplayPalette(IDirectDraw* directDraw, const PALETTEENTRY* entries) {
    auto* made = new DisplayPalette();
    // ALLOW256 lets the caller define entries 0 and 255 too, which DirectDraw otherwise keeps for
    // black and white.
    if (!directDraw || directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries,
                                                 &made->palette, nullptr) != DD_OK) {
        delete made;
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) made->remap[i] = static_cast<uint8_t>(i);
    return made;
}

void FullScreenDisplay::FreePalette(DisplayPalette* palette) {
    if (!palette) return;
    // Forgets the palette first, so that a later RealizePalette cannot reach the deleted object.
    if (currentPalette == palette) currentPalette = nullptr;
    if (palette->palette) palette->palette->Release();
    delete palette;
}
