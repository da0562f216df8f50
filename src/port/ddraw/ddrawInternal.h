// State shared inside the DirectDraw stand-in (surfaces, driver, presentation).
#pragma once

#include "port/ddraw/ddraw.h"

#include <set>
#include <vector>

namespace port::ddraw {

struct SurfaceState {
    DWORD caps = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    DDPIXELFORMAT format{};
    std::vector<std::uint8_t> pixels;
    bool lost = false;
    int lockCount = 0;
    bool hasSourceKey = false;
    DDCOLORKEY sourceKey{};
    bool hasDestKey = false;
    DDCOLORKEY destKey{};
    IDirectDrawPalette* palette = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirectDrawSurface* backBuffer = nullptr; // flip chain of a primary
    IDirectDrawSurface* front = nullptr;      // the primary of a back buffer
    bool implicit = false;                    // a back buffer made with its primary
    HDC dc = nullptr;
    int flips = 0;
};

struct Driver {
    DriverConfig config;
    bool configLoaded = false;
    DisplayModeSpec mode{};
    bool exclusiveMode = false;
    std::set<IDirectDrawSurface*> surfaces;
    int liveObjects = 0;
    IDirectDrawSurface* primary = nullptr;
    int failRestores = 0;
    int failFlips = 0;
    HRESULT flipFailure = DD_OK;
    bool primaryChanged = false;
    RECT lastCopyRect{0, 0, 0, 0};
    HWND window = nullptr;
    std::vector<DisplayModeSpec> attempts;
};

Driver& GetDriver();
DDPIXELFORMAT FormatForDepth(int bitsPerPixel);

// Shows the primary surface in the window (and saves a screenshot when asked).
void PresentPrimary();
// Makes the 3D library show camera images through the primary surface.
void InstallCameraImageHook();
// Drops the window's texture and renderer (the primary surface went away).
void ReleasePresenter();

} // namespace port::ddraw
