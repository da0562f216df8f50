// The game window over SDL2: window class, creation with a window procedure, styles
// (a caption style is a normal window, a popup style without caption is desktop full
// screen, never a video-mode change), position and size with an emulated frame, painting
// requests, icons given as pixels by the caller, system metrics and the cursor.
#pragma once

#include "port/win32/gdi.h"
#include "port/win32/messages.h"
#include "port/win32/types.h"

#include <string>

struct SDL_Window;

namespace port::win32 {

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Window words.
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GCL_HCURSOR = -12;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags and z-order handles.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t{-1});
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t{-2});

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// Stock cursor id.
inline constexpr int IDC_ARROW = 32512;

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

struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
// Sends WM_CREATE before it returns; null when the class is unknown or no window can be
// made. The size is the outer size (frame included).
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowText(HWND window, const char* title);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
// The client area in screen coordinates; false without a window.
bool GetClientScreenRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// The outer rectangle for a client rectangle with this style (the emulated frame).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle);
LONG GetWindowLong(HWND window, int index);
// GWL_STYLE with WS_POPUP and without a caption puts the window in desktop full screen;
// a caption style takes it back to a normal window.
LONG SetWindowLong(HWND window, int index, LONG value);
std::uintptr_t SetClassLong(HWND window, int index, std::uintptr_t value);
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

int GetSystemMetrics(int index);
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);

// Icons from 32-bit pixels (0xAARRGGBB), rows top-down.
HICON CreateIconFromPixels(int width, int height, const DWORD* pixels);
BOOL DestroyIcon(HICON icon);
// The program's icon resources: the program registers its icons by resource id at
// start-up; LoadIcon hands them out (null for an id without an icon).
void RegisterIconResource(int id, HICON icon);
HICON LoadIcon(HINSTANCE instance, int id);
// The stock brushes of the GDI stand-in.
inline HBRUSH GetStockBrush(int id) {
    return GetStockObject(id);
}

// The cursor: show count (visible while 0 or more), position in screen coordinates.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
HCURSOR LoadCursor(HINSTANCE instance, int id);
HCURSOR SetCursor(HCURSOR cursor);

// Menu items (the game window has no menu bar; the system menu keeps no game commands).
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
// The item's previous state, or -1 when the menu does not have it.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);

// Starts the video system the game window needs. Outside headless mode a driver that shows
// nothing (the one SDL falls back on without a display, or one asked for through
// SDL_VIDEODRIVER) is refused: false, with what went wrong and what to do in *why.
bool StartVideo(std::string* why);

// Test hooks: a system metric answers this value from now on (-1 forgets the override);
// the window's state as the stand-in keeps it.
void SetSystemMetric(int index, int value);
bool IsWindowFullScreen(HWND window);
bool IsWindowVisible(HWND window);
int GetCursorShowCount();
int WindowCount();
// The system window takes this drawable size as a window manager might, behind the
// stand-in's back (its own idea of the window's size stays).
void ResizeSystemWindow(HWND window, int width, int height);

// For the DirectDraw stand-in, which shows its pictures in the window.
// The SDL window behind a window handle; null for an unknown handle.
SDL_Window* GetSdlWindow(HWND window);
// Before a picture is laid out in a full-screen window: when the display server shows the
// window smaller than the display (no window manager carried out the request, or one
// refused it), the window is made a borderless one over the display, so that SDL's size of
// the window, from which the picture is laid out, is the real one.
void HoldFullScreen(SDL_Window* window);

} // namespace port::win32
