#include "port/pending/shellPending.h"

namespace port::win32 {

SDL_Window* GetSdlWindow(HWND) { return nullptr; }

bool GetClientScreenRect(HWND, RECT*) { return false; }

} // namespace port::win32
