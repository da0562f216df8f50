// Stand-ins for the display devices until they are on main (same names and signatures as
// far as the shell uses them). The DirectDraw display here makes and styles the game window
// as the real one does, without surfaces; there is no 3D accelerator.
#pragma once

#include "port/win32/types.h"
#include "port/win32/window.h"

#include <cstdint>

using DisplayWindowProc = port::win32::LRESULT (*)(port::win32::HWND, port::win32::UINT,
                                                   port::win32::WPARAM, port::win32::LPARAM);

// Stored in DisplayDevice::kind; the shell tests it to decide whether a display is the accelerated
// one.
enum DisplayKind : int32_t { kDisplayWindowed = 0, kDisplayDirectDraw = 1, kDisplayAccelerated = 2 };

// Interface and shared state of the displays. The defaults do nothing or return 0, so a derived
// class overrides just what it supports.
class DisplayDevice {
public:
    DisplayDevice() = default;
    // A derived display destroys its window in the destructor, so a copy would destroy the same
    // window twice.
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;
    // Virtual because the shell deletes displays through a DisplayDevice pointer.
    virtual ~DisplayDevice() = default;
    virtual void RealizePalette() {}
    virtual void SetMode(int, int) {}
    virtual port::win32::HWND GetWindow() { return nullptr; }
    virtual int GetScreenRect(int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
    virtual int SetFullScreen(int) { return 0; }
    virtual int IsFullScreen() { return 0; }
    virtual void UpdateScreenRect() {}
    virtual void RestoreDesktopMode() {}
    virtual void RestoreMode() {}
    virtual void Invalidate() {}
    virtual int AcquireScreen(int) { return 0; }
    virtual void ShowCursor() {}
    virtual void HideCursor() {}
    virtual void GetCursorPos(int32_t* x, int32_t* y);
    virtual void SetCursorPos(int32_t x, int32_t y);
    virtual void ShowMessage(const char* format, ...);

    // 1 once construction has succeeded; 0 after a failure and during a mode change.
    int32_t open = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Bits per pixel, compared with the new desktop depth when that changes.
    int32_t depth = 0;
    // Last position stored, in whatever coordinates the caller of SetCursorPos used; the
    // constructor stores screen coordinates.
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    // The system's show count as last returned by ShowCursor; below zero the cursor is hidden.
    int32_t cursorShowCount = 0;
    int32_t kind = kDisplayWindowed;
    port::win32::HINSTANCE instance = nullptr;
    port::win32::HWND window = nullptr;
};

// Null before CreateDisplay and again once ShutdownSteps has deleted the display.
extern DisplayDevice* gDisplay;

// Owns its window from construction to destruction.
class WindowedDisplay : public DisplayDevice {
public:
    WindowedDisplay(port::win32::HINSTANCE instance, DisplayWindowProc windowProc,
                    const char* title, const char* menuName, int width, int height);
    ~WindowedDisplay() override;
    port::win32::HWND GetWindow() override { return window; }
    int GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
};

// Adds switching between a bordered popup and a captioned window, keeping one window handle
// throughout.
class FullScreenDisplay : public WindowedDisplay {
public:
    FullScreenDisplay(port::win32::HINSTANCE instance, DisplayWindowProc windowProc,
                      const char* title, const char* menuName, int width, int height,
                      uint32_t depth, int fullScreen, int flags);
    int SetFullScreen(int on) override;
    int IsFullScreen() override { return fullScreen; }
    int GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
    void UpdateScreenRect() override;
    // Leaves fullScreen at 0, so a later RestoreMode applies the windowed style again. Unlike
    // RestoreMode it does not test open.
    void RestoreDesktopMode() override { ApplyMode(width, height, depth, 0); }
    void RestoreMode() override;
    void SetMode(int w, int h) override;
    void ShowCursor() override { cursorShowCount = port::win32::ShowCursor(1); }
    void HideCursor() override { cursorShowCount = port::win32::ShowCursor(0); }
    int ApplyMode(int width, int height, int depth, int fullScreen);
    int CopyScreenToBack() { return 1; }

    int32_t fullScreen = 0;
    int32_t flags = 0;
    // Refreshed by UpdateScreenRect: the mode's size from the origin in full screen, otherwise the
    // client area on screen.
    port::win32::RECT screenRect{};
};

class PalettedDisplay : public FullScreenDisplay {
public:
    using FullScreenDisplay::FullScreenDisplay;
};

// Starts in full screen at the measured depth; the raster and both flags are ignored.
class AcceleratedDisplay : public PalettedDisplay {
public:
    AcceleratedDisplay(port::win32::HINSTANCE instance, DisplayWindowProc windowProc,
                       const char* title, const char* menuName, int width, int height,
                       void* cameraRaster, int flagA, int flagB);
};

// The accelerated display's card and output state.
extern int32_t gCardId;
extern int32_t g2DOutput;
int DetectCardId();
void SwitchTo3DOutput();
void SwitchTo2DOutput();
