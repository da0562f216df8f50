// Stand-ins for window services of the shell that are not on main yet (same signatures).
#pragma once

#include "port/win32/types.h"

#include <cstdint>

struct SDL_Window;

namespace port::win32 {

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct DeviceContext;
using HDC = DeviceContext*;

// The SDL window behind a window handle; null when there is none.
SDL_Window* GetSdlWindow(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);

} // namespace port::win32
