// The display interface every drawing part uses, the windowed base display that owns the
// game window, and the program's one dirty-rectangle list.
#pragma once

#include "port/win32/gdi.h"
#include "port/win32/types.h"
#include "port/win32/window.h"

#include <cstdint>

class Pixmap;
struct DisplayPalette;

// A window procedure as the shell hands it to the display.
using DisplayWindowProc = port::win32::WNDPROC;

struct ScreenRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

enum DisplayKind : int32_t {
    kDisplayWindowed = 0,
    kDisplayDirectDraw = 1,
    kDisplayAccelerated = 2
};

class DisplayDevice {
public:
    DisplayDevice() = default;
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;
    virtual ~DisplayDevice() = default;

    virtual void SetPalette(DisplayPalette* palette);
    virtual void RealizePalette() {}
    // entries: 4-byte palette entries (3-byte colours for FullScreenDisplay's own palettes).
    virtual DisplayPalette* CreatePalette(int first, int count, const void* entries,
                                          const uint8_t* imageColors);
    virtual DisplayPalette* LoadPalette(const char* fileName);
    virtual void FreePalette(DisplayPalette*) {}
    virtual void SetMode(int, int) {}
    virtual void Clear() {}
    virtual port::win32::HWND GetWindow() { return nullptr; }
    virtual int GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
    virtual int Present() { return 0; }
    virtual int SetFullScreen(int) { return 0; }
    virtual int IsFullScreen() { return 0; }
    virtual void UpdateScreenRect() {}
    virtual void RestoreDesktopMode() {}
    virtual void RestoreMode() {}
    virtual Pixmap* GetDrawRaster() { return nullptr; }
    virtual Pixmap* GetFrontRaster() { return nullptr; }
    virtual Pixmap* LoadPixmap(const char* fileName, int keyed, int keepColorTable);
    virtual Pixmap* CreatePixmap(int width, int height, int keyed, const uint8_t* pixels,
                                 int stride, const uint8_t* colorTable);
    virtual uint32_t MakeColor(int red, int green, int blue);
    virtual void Invalidate() {}
    virtual int NearestPaletteIndex(int red, int green, int blue);
    virtual int Reserved() { return 0; }
    virtual void RemapPixmap(DisplayPalette*, Pixmap*) {}
    virtual int AcquireScreen(int) { return 0; }
    virtual void ReleaseScreen() {}
    virtual int OwnsScreen() { return 0; }
    virtual int Flip() { return 0; }
    virtual void ShowCursor() {}
    virtual void HideCursor() {}
    virtual void DrawCursor() {}
    virtual void GetCursorPos(int32_t* x, int32_t* y);
    virtual void SetCursorPos(int32_t x, int32_t y);
    virtual int CursorOverlaps(int x, int y, int width, int height);
    virtual void BeginRasterDraw(Pixmap*, Pixmap*, int, int, int, int) {}
    virtual void EndRasterDraw() {}
    virtual void ShowMessage(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    virtual int CopyBackToScreen() {
        return 0;
    }

    int32_t open = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    DisplayPalette* currentPalette = nullptr;
    uint32_t keyColor = 0; // red in the low byte; always black
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    int32_t cursorWidth = 0;
    int32_t cursorHeight = 0;
    int32_t cursorHotX = 0;
    int32_t cursorHotY = 0;
    int32_t cursorShowCount = 0;
    int32_t cursorHiddenForDrawing = 0;
    int32_t kind = kDisplayWindowed;
    port::win32::HINSTANCE instance = nullptr;
    port::win32::HWND window = nullptr;
    port::win32::HMENU menu = nullptr;
};

// The one display of the program: made at start-up, deleted by the exit routine.
extern DisplayDevice* gDisplay;

// The display's size; 640 x 480, the pictures' own, while there is none.
inline int32_t DisplayWidth() {
    return gDisplay ? gDisplay->width : 640;
}
inline int32_t DisplayHeight() {
    return gDisplay ? gDisplay->height : 480;
}

class WindowedDisplay : public DisplayDevice {
public:
    WindowedDisplay(port::win32::HINSTANCE instance, DisplayWindowProc windowProc,
                    const char* title, const char* menuName, int width, int height);
    ~WindowedDisplay() override;

    port::win32::HWND GetWindow() override { return window; }
    void Invalidate() override;
    void Clear() override;
    int GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;

private:
    bool classRegistered_ = false;
};

// Icon resource for an icon size: 48 -> 120, 32 -> 116, 16 -> 119, others 120.
int ChooseIconResource(int width, int height);

// --- dirty rectangles ----------------------------------------------------------------------

inline constexpr int kMaxDirtyRects = 5;

void AddDirtyRect(int32_t x, int32_t y, int32_t width, int32_t height);
void RemoveDirtyRect(int32_t x, int32_t y, int32_t width, int32_t height);
void RecomputeDirtyUnion();
void ClearDirtyRects();
ScreenRect GetDirtyUnion();
int DirtyRectCount();
// The pending erase rectangle, handed out once; null when none is pending.
const ScreenRect* TakeDirtyEraseRect();
