// Window messages and the message queue. The queue is fed from SDL events (and from the
// test injection hooks of eventInjection.h) whenever the game peeks or waits.
#pragma once

#include "port/win32/gdi.h"
#include "port/win32/types.h"

namespace port::win32 {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE states (low word of the first parameter).
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND commands.
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_SCREENSAVE = 0xF140;
inline constexpr WPARAM SC_MONITORPOWER = 0xF170;

// Mouse key flags of the mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// WM_ENTERIDLE: the first parameter says what kind of modal loop is idle.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    // Characters that the key-down produced (from SDL text input), handed out by
    // TranslateMessage as WM_CHAR; not part of the Windows message.
    char typed[8];
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Takes (or with PM_NOREMOVE looks at) the next message of the window (null: any) whose
// id lies in min..max (0, 0: any); 0 when none is pending. WM_QUIT comes once the queue is
// otherwise empty; WM_PAINT for an invalidated window after the posted messages.
BOOL PeekMessage(MSG* msg, HWND window, UINT min, UINT max, UINT remove);
// Waits for a message; 0 for WM_QUIT, 1 otherwise.
BOOL GetMessage(MSG* msg, HWND window, UINT min, UINT max);
// Posts the characters of a key-down as WM_CHAR (WM_SYSCHAR for a system key).
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: Alt pressed and released alone, F10, and Alt+Space are the menu key
// (WM_SYSCOMMAND with SC_KEYMENU, with ' ' for Alt+Space); Alt+F4 is SC_CLOSE. SC_KEYMENU with
// ' ' and SC_MOUSEMENU open the system menu, which sends WM_INITMENU with the system menu's
// handle (the menu holds no commands of the game and closes again at once).
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window's system menu (null without a window).
HMENU GetSystemMenu(HWND window, BOOL revert);

// WM_DISPLAYCHANGE is posted to the oldest window whenever the desktop's size or depth has
// changed since the queue last looked (first parameter the bits per pixel, second the width
// and height); SDL's display events make the desktop be read again.

// Test hook: forgets every pending message, the quit request and the key states.
void ResetMessageQueue();

} // namespace port::win32
