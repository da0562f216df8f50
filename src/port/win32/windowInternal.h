// Shared state of the window, message and key stand-ins (port-internal).
#pragma once

#include "port/win32/messages.h"
#include "port/win32/window.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace port::win32 {

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    SDL_Surface* surface = nullptr;
};

struct Window {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    std::string className;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{}; // outer rectangle in screen coordinates
    HMENU menu = nullptr;
    HCURSOR classCursor = nullptr;
    LONG userData = 0;
    bool visible = false;
    bool fullScreen = false;
    // Full screen as a borderless window over the display: the request was not carried out.
    bool borderlessFullScreen = false;
    RECT borderlessOver{};         // the display it was placed over
    std::uint64_t misfitSince = 0; // SDL ticks when the drawable was first seen not to fit
    bool invalid = false;
    bool erase = false;
    bool altAlone = false; // Alt went down and nothing else since: its release opens the menu
};

// Windows that exist, oldest first.
std::vector<Window*>& AllWindows();
// The window if it exists, else null (every entry point checks its handle this way).
Window* LookUpWindow(HWND window);
// The window that gets events without a window of their own: the oldest one.
Window* DefaultWindow();
// Frame of a style: how far the outer rectangle reaches beyond the client area.
RECT FrameInsets(DWORD style, bool hasMenu, DWORD exStyle);
// Client area origin in screen coordinates.
POINT ClientOrigin(const Window& w);
// An SDL window has moved (to a client origin): keeps the rectangle in step.
void NoteWindowMoved(Window& w, int clientX, int clientY);
// The cursor moved to a client position of a window.
void NoteCursorMoved(Window& w, int clientX, int clientY);
// Paint requests, taken by the message queue after the posted messages.
Window* TakeInvalidWindow(HWND filter);

// Turns an SDL key event into a key message (false for keys without a virtual key);
// keeps the key state table up to date.
bool TranslateSdlKey(const SDL_KeyboardEvent& key, UINT& message, WPARAM& virtualKey,
                     LPARAM& keyParam);
// A key message left the queue: GetKeyState follows the messages the game has taken.
void NoteKeyMessageTaken(UINT message, WPARAM virtualKey, LPARAM keyParam);
void ResetKeyStates();

} // namespace port::win32
