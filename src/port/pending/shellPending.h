// Stand-ins for window services of the shell that are not on main yet.
#pragma once

#include "port/win32/gdi.h"
#include "port/win32/types.h"

struct SDL_Window;

namespace port::win32 {

// The SDL window behind a window handle; null when there is none.
SDL_Window* GetSdlWindow(HWND window);
// The client area of a window in screen coordinates; false without a window.
bool GetClientScreenRect(HWND window, RECT* rect);

} // namespace port::win32
