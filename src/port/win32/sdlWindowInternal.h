// The window stand-in's own view of its SDL windows, for the win32 files (messages, GDI,
// message boxes): never included by another stand-in or by game code.
#pragma once

#include "port/win32/types.h"
#include "port/win32/window.h"

namespace port::win32 {

// The window handle of an SDL window id; null when none.
HWND FindWindowOfSdlId(std::uint32_t windowId);
// Makes sure SDL's video subsystem runs (dummy driver in headless mode); false when it
// cannot start.
bool EnsureSdlVideo();

// The GDI stand-in supplies the device context that BeginPaint hands out.
using WindowDcGetter = HDC (*)(HWND);
using WindowDcReleaser = void (*)(HWND, HDC);
void SetWindowDcProvider(WindowDcGetter get, WindowDcReleaser release);

} // namespace port::win32
