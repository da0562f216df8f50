// Least behaviour: windows are records with a style, a menu and a rectangle (no frame), no
// SDL window; the cursor is a show count and a position.
#include "port/pending/shellPending.h"

#include "port/ddraw/ddraw.h"
#include "port/win32/gdi.h"

#include <set>
#include <string>

namespace port::win32 {

// HWND points straight at this record. The rectangle is in screen coordinates and serves as both
// the window and its client area.
struct Window {
    DWORD style;
    HMENU menu;
    RECT rect;
};

namespace {
// Holds every live window. Windows are added by CreateWindowEx and removed by DestroyWindow, and
// nothing here locks the set, so calls belong on one thread.
std::set<Window*> gWindows;
std::set<std::string> gClasses;
int gShowCount = 0;
POINT gCursor{0, 0};

// Looks the handle up by its address alone, so a null or destroyed handle is rejected without
// being read. Every function that uses a window's fields goes through here first.
Window* Find(HWND w) { return gWindows.count(w) ? w : nullptr; }
} // namespace

SDL_Window* GetSdlWindow(HWND) { return nullptr; }

// Only the name is kept; the window procedure must be present but is not stored or called.
// Registering a name twice also returns 1.
ATOM RegisterClassEx(const WNDCLASSEX* c) {
    if (!c || !c->lpszClassName || !c->lpfnWndProc) return 0;
    gClasses.insert(c->lpszClassName);
    return 1;
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
    return className && gClasses.erase(className) ? 1 : 0;
}

HWND CreateWindowEx(DWORD, const char* className, const char*, DWORD style, int x, int y, int width,
                    int height, HWND, HMENU menu, HINSTANCE, void*) {
    // The class must have been registered first, under exactly this name.
    if (!className || !gClasses.count(className)) return nullptr;
    // A default position becomes 0 for each coordinate separately; width and height are used as
    // given.
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    auto* w = new Window{style, menu, RECT{x, y, x + width, y + height}};
    gWindows.insert(w);
    return w;
}

BOOL DestroyWindow(HWND window) {
    if (!Find(window)) return 0;
    gWindows.erase(window);
    delete window;
    return 1;
}

BOOL IsWindow(HWND window) { return Find(window) ? 1 : 0; }
BOOL ShowWindow(HWND window, int) { return Find(window) ? 1 : 0; }
BOOL UpdateWindow(HWND window) { return Find(window) ? 1 : 0; }

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    Window* w = Find(window);
    if (!w) return 0;
    // Moving shifts the far edges by the same amount to keep the size: left 10 and right 110 moved
    // to x = 30 give right 130. It must come before the resize, which measures from the new
    // corner.
    if (!(flags & SWP_NOMOVE)) {
        w->rect.right += x - w->rect.left;
        w->rect.bottom += y - w->rect.top;
        w->rect.left = x;
        w->rect.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + width;
        w->rect.bottom = w->rect.top + height;
    }
    return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    Window* w = Find(window);
    if (!w || !rect) return 0;
    *rect = w->rect;
    return 1;
}

// The same size as the window rectangle, since there is no frame, but with its origin at 0, 0.
BOOL GetClientRect(HWND window, RECT* rect) {
    Window* w = Find(window);
    if (!w || !rect) return 0;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return 1;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    Window* w = Find(window);
    if (!w || !point) return 0;
    point->x += w->rect.left;
    point->y += w->rect.top;
    return 1;
}

// With no frame to add, the client rectangle is already the window rectangle and stays unchanged.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? 1 : 0; }

LONG GetWindowLong(HWND window, int index) {
    Window* w = Find(window);
    return w && index == GWL_STYLE ? static_cast<LONG>(w->style) : 0;
}

// Returns the previous style, so 0 can mean either failure or a window whose style was 0.
LONG SetWindowLong(HWND window, int index, LONG value) {
    Window* w = Find(window);
    if (!w || index != GWL_STYLE) return 0;
    LONG old = static_cast<LONG>(w->style);
    w->style = static_cast<DWORD>(value);
    return old;
}

HMENU GetMenu(HWND window) {
    Window* w = Find(window);
    return w ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
    Window* w = Find(window);
    if (!w) return 0;
    w->menu = menu;
    return 1;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) { return Find(window) ? 1 : 0; }

// Offers the whole client area for painting, since InvalidateRect keeps no region. The device
// context taken here is given back by EndPaint.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!Find(window) || !paint) return nullptr;
    paint->hdc = GetDC(window);
    paint->fErase = 0;
    GetClientRect(window, &paint->rcPaint);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint) return 0;
    ReleaseDC(window, paint->hdc);
    return 1;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// Answers only the work area, which is the whole configured desktop with nothing set aside.
BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
    if (action != SPI_GETWORKAREA || !out) return 0;
    const ddraw::DriverConfig& c = ddraw::GetDriverConfig();
    *static_cast<RECT*>(out) = RECT{0, 0, c.desktopWidth, c.desktopHeight};
    return 1;
}

HBRUSH GetStockBrush(int) { return nullptr; }

// Returns the new count. It starts at 0, so a first hide gives -1 and two hides need two shows to
// get back to 0.
int ShowCursor(BOOL show) { return show ? ++gShowCount : --gShowCount; }

BOOL GetCursorPos(POINT* point) {
    if (!point) return 0;
    *point = gCursor;
    return 1;
}

// Stores the position for GetCursorPos without limiting it to the desktop or moving a real
// pointer.
BOOL SetCursorPos(int x, int y) {
    gCursor = POINT{x, y};
    return 1;
}

HICON LoadIcon(HINSTANCE, int) { return nullptr; }

} // namespace port::win32
