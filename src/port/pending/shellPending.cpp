#include "port/pending/shellPending.h"

namespace port::win32 {

SDL_Window* GetSdlWindow(HWND) { return nullptr; }

BOOL GetClientRect(HWND, RECT*) { return 0; }

BOOL ClientToScreen(HWND, POINT*) { return 0; }

} // namespace port::win32
