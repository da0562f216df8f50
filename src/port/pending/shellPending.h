// Stand-ins for window services of the shell that are not on main yet, with the shell's
// signatures: handles, the window class and window, styles, painting, metrics and cursor.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

// Declared only by name, so users of this header need not include SDL.
struct SDL_Window;

namespace port::win32 {

struct POINT {
    LONG x;
    LONG y;
};

// right and bottom lie just outside the area, so the width is right - left: 10 to 110 is 100 wide.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// This type and the handle types below are only named here, so users can pass the pointers on but
// not look inside.
struct DeviceContext;
using HDC = DeviceContext*;
using ATOM = WORD;
struct Menu;
using HMENU = Menu*;
struct Icon;
using HICON = Icon*;
struct Cursor;
using HCURSOR = Cursor*;
struct Brush;
using HBRUSH = Brush*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Zero, so no bit test can detect it; a window has this style when WS_POPUP is absent.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
// Two bits, one of which is WS_BORDER. Testing for a caption means comparing against the whole
// mask, as a plain border also gives a nonzero result.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Combines to 0x00CF0000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
// The lowest int, so it cannot be mistaken for an ordinary position, even a negative one on a
// screen to the left.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
inline constexpr int GWL_EXSTYLE = -20;
// The one index that GetWindowLong and SetWindowLong answer; GWL_EXSTYLE gives 0 from both.
inline constexpr int GWL_STYLE = -16;
inline constexpr int SW_SHOWNORMAL = 1;
// These flags switch a part of SetWindowPos off: with SWP_NOSIZE the width and height are ignored,
// and with SWP_NOMOVE x and y are. The two flags after them change nothing, as no stacking order
// or activation is kept.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// const rather than constexpr, because a cast from integer to pointer is not a constant
// expression.
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t{-2});
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr int BLACK_BRUSH = 4;

// RegisterClassEx reads only lpfnWndProc and lpszClassName, and both must be set. The other
// fields, including cbSize, are not checked.
struct WNDCLASSEX {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
};

// Filled by BeginPaint. Pass the same structure to EndPaint, which releases the hdc stored in it.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

SDL_Window* GetSdlWindow(HWND window);
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
// Only the class name, style, menu, position and size have an effect. The result is null for an
// unregistered class, and the window lives until DestroyWindow.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
// Converts the point in place by adding the window's left and top: (5, 5) in a window at (100, 50)
// becomes (105, 55).
BOOL ClientToScreen(HWND window, POINT* point);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle);
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// Icon and cursor sizes only; any other index returns 0.
int GetSystemMetrics(int index);
// For SPI_GETWORKAREA, out must point to a RECT.
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);
HBRUSH GetStockBrush(int id);
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The program's icon of a resource id (116, 119, 120); null when it has none.
HICON LoadIcon(HINSTANCE instance, int id);

} // namespace port::win32
