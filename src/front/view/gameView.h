// The game view: one frame of play on the screen (not built yet: it draws nothing).
#pragma once

#include "port/win32/gdi.h"

#include <cstdint>

// The size the 3D view is rendered at.
extern int32_t gViewWidth;
extern int32_t gViewHeight;

// Draws one frame of play; the result is not used.
int RenderGameFrame(port::win32::HWND window, const port::win32::RECT* rect);
