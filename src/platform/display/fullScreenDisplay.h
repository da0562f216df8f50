// The DirectDraw display: full screen in an exclusive mode with a flipping chain, or in the
// window with an off-screen back buffer copied onto the window's part of the desktop.
#pragma once

#include "platform/display/displayDevice.h"
#include "port/ddraw/ddraw.h"

class DdrawPixmap;

// Flag bits of FullScreenDisplay.
inline constexpr uint32_t kDisplaySpriteFront = 0x1; // the front raster is a SpritePixmap
inline constexpr uint32_t kDisplayNoExclusive = 0x2; // never exclusive, never a flip chain

class FullScreenDisplay : public WindowedDisplay {
public:
    // depth 0xFFFFFFFF keeps the desktop depth.
    FullScreenDisplay(port::win32::HINSTANCE instance, DisplayWindowProc windowProc,
                      const char* title, const char* menuName, int width, int height,
                      uint32_t depth, int fullScreen, uint32_t flags);
    ~FullScreenDisplay() override;

    void RealizePalette() override;
    DisplayPalette* CreatePalette(int first, int count, const void* colors,
                                  const uint8_t* unused) override;
    DisplayPalette* LoadPalette(const char* fileName) override;
    void FreePalette(DisplayPalette* palette) override;
    void SetMode(int width, int height) override;
    void Clear() override;
    int GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
    int Present() override;
    int SetFullScreen(int on) override;
    int IsFullScreen() override { return fullScreen; }
    void UpdateScreenRect() override;
    void RestoreDesktopMode() override;
    void RestoreMode() override;
    Pixmap* GetDrawRaster() override;
    Pixmap* GetFrontRaster() override;
    uint32_t MakeColor(int red, int green, int blue) override;
    int AcquireScreen(int copy) override;
    void ReleaseScreen() override;
    int OwnsScreen() override { return ownsScreen; }
    int Flip() override;
    void ShowCursor() override;
    void HideCursor() override;
    void GetCursorPos(int32_t* x, int32_t* y) override;
    void SetCursorPos(int32_t x, int32_t y) override;
    int CursorOverlaps(int x, int y, int width, int height) override;
    void BeginRasterDraw(Pixmap* source, Pixmap* target, int x, int y, int width,
                         int height) override;
    void EndRasterDraw() override;
    void ShowMessage(const char* format, ...) override
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    int CopyBackToScreen() override;

    int ApplyMode(int width, int height, int depth, int fullScreen);
    int CreateSurfaces(int width, int height, int bufferCount, int fullScreen);
    int CopyScreenToBack();
    // Sets the palette on the primary surface and realizes it in the window (depth <= 8).
    void ApplyPaletteToScreen(port::ddraw::IDirectDrawPalette* palette);

    uint32_t flags = 0;
    port::ddraw::IDirectDraw* directDraw = nullptr;
    port::ddraw::IDirectDrawSurface* primarySurface = nullptr;
    DdrawPixmap* backRaster = nullptr;
    DdrawPixmap* frontRaster = nullptr;
    port::ddraw::IDirectDrawSurface* backSurface = nullptr;
    int32_t ownsScreen = 1;
    int32_t bufferCount = 0;
    int32_t colorFillCapable = 0;
    int32_t fullScreen = 0;
    port::ddraw::IDirectDrawClipper* clipper = nullptr;
    port::win32::RECT screenRect = {0, 0, 0, 0};
    uint32_t displayMasks[3] = {0, 0, 0};
    // Set when a mode switch of an open display failed; such a display can still be put
    // back into a window.
    int32_t switchFailed = 0;

private:
    int ApplyModeSteps(int width, int height, int depth, int fullScreen, int32_t reopen);
    int32_t exclusiveLevel_ = -1; // the cooperative level last set: 1 exclusive, 0 normal
    int CopyBetween(port::ddraw::IDirectDrawSurface* to, port::win32::RECT* toRect,
                    port::ddraw::IDirectDrawSurface* from, port::win32::RECT* fromRect);
    void ReleaseSurfaces();
    void AttachRasters();
    void DetachRasters();
};
