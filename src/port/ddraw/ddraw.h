// DirectDraw stand-in: display modes, cooperative levels, memory surfaces (8 and 16 bits),
// locks, blits with colour fill, colour keys and stretching, flips, palettes, clippers and
// surface device contexts. The primary surface reaches the game window through an SDL
// streaming texture (see present.cpp); headless runs keep everything in memory.
#pragma once

#include "port/win32/com.h"
#include "port/win32/gdi.h"
#include "port/win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace port::ddraw {

using win32::BOOL;
using win32::DWORD;
using win32::HDC;
using win32::HWND;
using win32::LONG;
using win32::PALETTEENTRY;
using win32::RECT;

using win32::Failed;
using win32::GUID;
using win32::HRESULT;

constexpr HRESULT MakeDdResult(unsigned code) {
    return static_cast<HRESULT>(0x88760000u | code);
}

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_ALREADYINITIALIZED = MakeDdResult(5);
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeDdResult(10);
inline constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MakeDdResult(20);
inline constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MakeDdResult(40);
inline constexpr HRESULT DDERR_EXCEPTION = MakeDdResult(55);
inline constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DDERR_HEIGHTALIGN = MakeDdResult(90);
inline constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MakeDdResult(95);
inline constexpr HRESULT DDERR_INVALIDCAPS = MakeDdResult(100);
inline constexpr HRESULT DDERR_INVALIDCLIPLIST = MakeDdResult(110);
inline constexpr HRESULT DDERR_INVALIDMODE = MakeDdResult(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MakeDdResult(130);
inline constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDdResult(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MakeDdResult(150);
inline constexpr HRESULT DDERR_LOCKEDSURFACES = MakeDdResult(160);
inline constexpr HRESULT DDERR_NO3D = MakeDdResult(170);
inline constexpr HRESULT DDERR_NOALPHAHW = MakeDdResult(180);
inline constexpr HRESULT DDERR_NOCLIPLIST = MakeDdResult(205);
inline constexpr HRESULT DDERR_NOCOLORCONVHW = MakeDdResult(210);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeDdResult(212);
inline constexpr HRESULT DDERR_NOCOLORKEY = MakeDdResult(215);
inline constexpr HRESULT DDERR_NOCOLORKEYHW = MakeDdResult(220);
inline constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = MakeDdResult(222);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDdResult(225);
inline constexpr HRESULT DDERR_NOFLIPHW = MakeDdResult(230);
inline constexpr HRESULT DDERR_NOGDI = MakeDdResult(240);
inline constexpr HRESULT DDERR_NOMIRRORHW = MakeDdResult(250);
inline constexpr HRESULT DDERR_NOTFOUND = MakeDdResult(255);
inline constexpr HRESULT DDERR_NOOVERLAYHW = MakeDdResult(260);
inline constexpr HRESULT DDERR_NORASTEROPHW = MakeDdResult(280);
inline constexpr HRESULT DDERR_NOROTATIONHW = MakeDdResult(290);
inline constexpr HRESULT DDERR_NOSTRETCHHW = MakeDdResult(310);
inline constexpr HRESULT DDERR_NOT4BITCOLOR = MakeDdResult(316);
inline constexpr HRESULT DDERR_NOT4BITCOLORINDEX = MakeDdResult(317);
inline constexpr HRESULT DDERR_NOT8BITCOLOR = MakeDdResult(320);
inline constexpr HRESULT DDERR_NOTEXTUREHW = MakeDdResult(330);
inline constexpr HRESULT DDERR_NOVSYNCHW = MakeDdResult(335);
inline constexpr HRESULT DDERR_NOZBUFFERHW = MakeDdResult(340);
inline constexpr HRESULT DDERR_NOZOVERLAYHW = MakeDdResult(350);
inline constexpr HRESULT DDERR_OUTOFCAPS = MakeDdResult(360);
inline constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDdResult(380);
inline constexpr HRESULT DDERR_OVERLAYCANTCLIP = MakeDdResult(382);
inline constexpr HRESULT DDERR_OVERLAYCOLORKEYONLYONEACTIVE = MakeDdResult(384);
inline constexpr HRESULT DDERR_PALETTEBUSY = MakeDdResult(387);
inline constexpr HRESULT DDERR_COLORKEYNOTSET = MakeDdResult(400);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDdResult(410);
inline constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MakeDdResult(420);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeDdResult(430);
inline constexpr HRESULT DDERR_SURFACEISOBSCURED = MakeDdResult(440);
inline constexpr HRESULT DDERR_SURFACELOST = MakeDdResult(450);
inline constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDdResult(460);
inline constexpr HRESULT DDERR_TOOBIGHEIGHT = MakeDdResult(470);
inline constexpr HRESULT DDERR_TOOBIGSIZE = MakeDdResult(480);
inline constexpr HRESULT DDERR_TOOBIGWIDTH = MakeDdResult(490);
inline constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MakeDdResult(510);
inline constexpr HRESULT DDERR_UNSUPPORTEDMASK = MakeDdResult(520);
inline constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MakeDdResult(537);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDdResult(540);
inline constexpr HRESULT DDERR_XALIGN = MakeDdResult(560);
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDdResult(561);
inline constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MakeDdResult(562);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = MakeDdResult(563);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDdResult(564);
inline constexpr HRESULT DDERR_NOEMULATION = MakeDdResult(565);
inline constexpr HRESULT DDERR_REGIONTOOSMALL = MakeDdResult(566);
inline constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MakeDdResult(567);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDdResult(568);
inline constexpr HRESULT DDERR_NOHWND = MakeDdResult(569);
inline constexpr HRESULT DDERR_HWNDSUBCLASSED = MakeDdResult(570);
inline constexpr HRESULT DDERR_HWNDALREADYSET = MakeDdResult(571);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MakeDdResult(572);
inline constexpr HRESULT DDERR_NOPALETTEHW = MakeDdResult(573);
inline constexpr HRESULT DDERR_BLTFASTCANTCLIP = MakeDdResult(574);
inline constexpr HRESULT DDERR_NOBLTHW = MakeDdResult(575);
inline constexpr HRESULT DDERR_NODDROPSHW = MakeDdResult(576);
inline constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = MakeDdResult(577);
inline constexpr HRESULT DDERR_NOOVERLAYDEST = MakeDdResult(578);
inline constexpr HRESULT DDERR_INVALIDPOSITION = MakeDdResult(579);
inline constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MakeDdResult(580);
inline constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeDdResult(581);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDdResult(582);
inline constexpr HRESULT DDERR_CANTDUPLICATE = MakeDdResult(583);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeDdResult(584);
inline constexpr HRESULT DDERR_CANTCREATEDC = MakeDdResult(585);
inline constexpr HRESULT DDERR_NODC = MakeDdResult(586);
inline constexpr HRESULT DDERR_WRONGMODE = MakeDdResult(587);
inline constexpr HRESULT DDERR_IMPLICITLYCREATED = MakeDdResult(588);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MakeDdResult(589);
inline constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeDdResult(590);

// Cooperative levels.
inline constexpr DWORD DDSCL_FULLSCREEN = 0x1;
inline constexpr DWORD DDSCL_NORMAL = 0x8;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
inline constexpr DWORD DDSCL_ALLOWMODEX = 0x40;

// Surface capabilities.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x8;
inline constexpr DWORD DDSCAPS_FLIP = 0x10;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;

// Surface description fields.
inline constexpr DWORD DDSD_CAPS = 0x1;
inline constexpr DWORD DDSD_HEIGHT = 0x2;
inline constexpr DWORD DDSD_WIDTH = 0x4;
inline constexpr DWORD DDSD_PITCH = 0x8;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
inline constexpr DWORD DDSD_LPSURFACE = 0x800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
inline constexpr DWORD DDSD_CKSRCBLT = 0x10000;

// Pixel format flags.
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr DWORD DDPF_RGB = 0x40;

// Driver capabilities.
inline constexpr DWORD DDCAPS_GDI = 0x400;
inline constexpr DWORD DDCAPS_COLORKEY = 0x400000;
inline constexpr DWORD DDCAPS_BLTCOLORFILL = 0x4000000;
inline constexpr DWORD DDCKEYCAPS_DESTBLT = 0x2;
inline constexpr DWORD DDCKEYCAPS_SRCBLT = 0x200;

// Locks, blits, flips, colour keys, palettes.
inline constexpr DWORD DDLOCK_WAIT = 0x1;
inline constexpr DWORD DDLOCK_READONLY = 0x10;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x20;
inline constexpr DWORD DDBLT_COLORFILL = 0x400;
inline constexpr DWORD DDBLT_KEYDEST = 0x2000;
inline constexpr DWORD DDBLT_KEYSRC = 0x8000;
inline constexpr DWORD DDBLT_WAIT = 0x1000000;
inline constexpr DWORD DDFLIP_WAIT = 0x1;
inline constexpr DWORD DDCKEY_DESTBLT = 0x2;
inline constexpr DWORD DDCKEY_SRCBLT = 0x8;
inline constexpr DWORD DDPCAPS_8BIT = 0x4;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x40;

struct DDCOLORKEY {
    DWORD colorSpaceLowValue;
    DWORD colorSpaceHighValue;
};

struct DDPIXELFORMAT {
    DWORD flags;
    DWORD rgbBitCount;
    DWORD rBitMask;
    DWORD gBitMask;
    DWORD bBitMask;
};

struct DDSCAPS {
    DWORD caps;
};

struct DDSURFACEDESC {
    DWORD flags;
    DWORD height;
    DWORD width;
    LONG pitch;
    DWORD backBufferCount;
    void* surface;
    DDCOLORKEY ckSrcBlt;
    DDPIXELFORMAT pixelFormat;
    DDSCAPS caps;
};

struct DDCAPS {
    DWORD caps;
    DWORD colorKeyCaps;
    DWORD videoMemoryTotal;
};

struct DDBLTFX {
    DWORD fillColor;
};

// The base of the DirectDraw objects: the driver counts them while they live.
class DrawObject : public win32::Unknown {
protected:
    // Frees the object unless another one frees it.
    void OnLastRelease() override;
    // An object that another one frees (the back buffer of a flip chain) is never freed
    // by its own last release.
    virtual bool FreedByOwner() const { return false; }
};

class IDirectDrawPalette : public DrawObject {
public:
    HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries);
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries);

    PALETTEENTRY entries[256] = {};
};

class IDirectDrawClipper : public DrawObject {
public:
    HRESULT SetHWnd(DWORD flags, HWND window);
    HWND window = nullptr;
};

struct SurfaceState;

class IDirectDrawSurface : public DrawObject {
public:
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event);
    HRESULT Unlock(void* pointer);
    // Blit with fill (DDBLT_COLORFILL and fx), source or destination key, and stretching.
    // Without a clipper a rectangle outside either surface is DDERR_INVALIDRECT; with one
    // the destination is clipped to the surface.
    HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* fx);
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags);
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface);
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
    HRESULT GetPixelFormat(DDPIXELFORMAT* format);
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT SetPalette(IDirectDrawPalette* palette);
    HRESULT GetPalette(IDirectDrawPalette** palette);
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);
    HRESULT IsLost();
    HRESULT Restore();

    SurfaceState* state = nullptr;

protected:
    ~IDirectDrawSurface() override;
    bool FreedByOwner() const override;
    friend class IDirectDraw;
};

class IDirectDraw : public DrawObject {
public:
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
    HRESULT RestoreDisplayMode();
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer);
    HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          void* outer);
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer);
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps);
    HRESULT FlipToGDISurface();
    HRESULT GetDisplayMode(DDSURFACEDESC* desc);

    DWORD cooperativeFlags = 0;
    HWND window = nullptr;
    bool modeChanged = false;

protected:
    ~IDirectDraw() override;
};

HRESULT DirectDrawCreate(const GUID* device, IDirectDraw** object, void* outer);

// --- Configuration of the stand-in driver (environment defaults, changed by tests) -----

struct DisplayModeSpec {
    int width;
    int height;
    int bitsPerPixel;
};

struct DriverConfig {
    // Exclusive modes the driver offers (VESKER_DISPLAY_MODES="640x480x8,640x480x16,...").
    std::vector<DisplayModeSpec> modes;
    int desktopWidth = 1024; // the screen's size, or VESKER_DESKTOP_SIZE=WxH
    int desktopHeight = 768;
    int desktopDepth = 16; // VESKER_DESKTOP_DEPTH=8 or 16
    bool rgb555 = false;   // VESKER_PIXEL_FORMAT=555 (else 565)
    DWORD caps = DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY;
    DWORD colorKeyCaps = DDCKEYCAPS_SRCBLT;
    DWORD videoMemory = 4u << 20;
    HRESULT createResult = DD_OK;      // DirectDrawCreate fails with this
    HRESULT cooperativeResult = DD_OK; // SetCooperativeLevel fails with this
    HRESULT primaryResult = DD_OK;     // creating a primary surface fails with this
    bool integerScale = false;         // VESKER_INTEGER_SCALE=1
    bool linearFilter = false;         // VESKER_SCALE_FILTER=linear
    // Presentations follow the display's refresh (vertical sync, or a wait for the next
    // refresh slot); VESKER_FRAME_PACING=0 shows every picture at once (benchmarks). A
    // stepped or test clock is never paced.
    bool framePacing = true;
};

// The live configuration; ResetDriverConfig reloads it from the environment.
DriverConfig& GetDriverConfig();
void ResetDriverConfig();
// Puts a changed desktop size or depth in force (the video mode becomes the desktop's).
void ApplyDriverConfig();

// Fault injection: every existing surface outside system memory becomes lost (as after a mode
// switch by another program); Restore brings each back. FailRestores makes the next n restores
// fail, and FailFlips makes the next n flips fail with the given code.
void LoseAllSurfaces();
void FailRestores(int count);
void FailFlips(int count, HRESULT code);

// Every SetDisplayMode request since the last ClearModeAttempts, in order.
const std::vector<DisplayModeSpec>& ModeAttempts();
void ClearModeAttempts();

// Video mode currently in force (the desktop mode unless an exclusive mode was set).
DisplayModeSpec CurrentDisplayMode();
// The desktop's mode (what the screen shows outside an exclusive mode).
DisplayModeSpec DesktopMode();
// Reads the screen's size again after the system reported a display change (a size given by
// VESKER_DESKTOP_SIZE stays); the desktop's depth is the stand-in's own (16, or 8 by setting).
void RereadDesktop();
// Number of live DirectDraw objects, surfaces, palettes and clippers (leak checks).
int LiveObjectCount();

// Pictures shown so far and the last one as RGB (what the window shows, before scaling).
int PresentCount();
bool GetLastPresented(std::vector<std::uint8_t>* rgb, int* width, int* height);

// Shows an RGB picture (3 bytes a pixel, rows packed) in the window as it is, over whatever
// the display holds: the movie device draws this way. It counts as a presented picture.
void PresentRgbPicture(const std::uint8_t* rgb, int width, int height, win32::HWND window);

// Presents the primary surface when something drew into it since the last presentation.
// Drawing into the primary is seen only here and at a flip of its chain, so a picture is
// shown only when the frame that draws it is done.
void PresentIfChanged();
// The part of the primary surface that shows a window's client area, for drawing through the
// window's device context (the primary then counts as drawn into); false without a primary.
bool WindowDrawTarget(HWND window, win32::DcTarget* target);
// The end of a pass of the frame loop (the message pump calls it once per pass): presents
// what changed; a pass that presented nothing still waits for its refresh slot.
void EndFramePass();

// Where the last picture shown in the window lay in its drawable (whose size comes back
// through the pointers); all zero before the first.
struct PictureLayout {
    int x, y, width, height;
};
PictureLayout LastWindowLayout(int* drawableWidth, int* drawableHeight);
// True when the window's renderer waits for the vertical blank itself.
bool PresentsWithVsync();

} // namespace port::ddraw
