// Port-internal view of the game window for the other stand-ins (display surfaces,
// GDI device contexts, joysticks): never included by game code.
#pragma once

#include "port/win32/types.h"
#include "port/win32/window.h"

struct SDL_Window;

namespace port::win32 {

// The SDL window behind a window handle; null for an unknown handle.
SDL_Window* GetSdlWindow(HWND window);
// The window handle of an SDL window id; null when none.
HWND FindWindowOfSdlId(std::uint32_t windowId);
// Before a picture is laid out in a full-screen window: when the display server shows the
// window smaller than the display (no window manager carried out the request, or one
// refused it), the window is made a borderless one over the display, so that SDL's size of
// the window, from which the picture is laid out, is the real one.
void HoldFullScreen(SDL_Window* window);
// Makes sure SDL's video subsystem runs (dummy driver in headless mode); false when it
// cannot start.
bool EnsureSdlVideo();

// The GDI stand-in supplies the device context that BeginPaint hands out.
using WindowDcGetter = HDC (*)(HWND);
using WindowDcReleaser = void (*)(HWND, HDC);
void SetWindowDcProvider(WindowDcGetter get, WindowDcReleaser release);

} // namespace port::win32
