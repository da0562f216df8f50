/*
 * Makes, styles and sizes the game window and keeps its state in plain fields, without drawing
 * anything. The WindowedDisplay constructor creates the window and sets open last; the
 * FullScreenDisplay constructor runs on top of it, applies the first mode through ApplyMode and
 * only then sets open again. Later mode changes all pass through ApplyMode, which rewrites the
 * size, depth and screenRect together. The card and output functions are weak, so an ordinary
 * definition elsewhere in the program replaces them at link time.
 */
#include "platform/pending/displayPending.h"

#include "port/win32/gdi.h"
#include "port/win32/messageBox.h"

#include <cstdarg>
#include <cstdio>

using namespace port::win32;

[[gnu::weak]] DisplayDevice* gDisplay = nullptr;
// -1 matches no card: ShutdownSteps makes its device call only for card 0.
[[gnu::weak]] int32_t gCardId = -1;
// Non-zero keeps the window procedure out of its 3D cursor and idle handling.
[[gnu::weak]] int32_t g2DOutput = 1;

[[gnu::weak]] int DetectCardId() { return -1; }
[[gnu::weak]] void SwitchTo3DOutput() {}
[[gnu::weak]] void SwitchTo2DOutput() {}

// Answers from the cached position, without asking the system; either pointer may be null.
void DisplayDevice::GetCursorPos(int32_t* x, int32_t* y) {
    if (x) *x = cursorX;
    if (y) *y = cursorY;
}

void DisplayDevice::SetCursorPos(int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
}

void DisplayDevice::ShowMessage(const char* format, ...) {
    if (!format) return;
    // Longer messages are cut to 199 characters and the terminator.
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MessageBox(window, text, "Message", MB_ICONSTOP);
}

WindowedDisplay::WindowedDisplay(HINSTANCE inst, DisplayWindowProc windowProc, const char* title,
                                 const char*, int w, int h) {
    width = w;
    height = h;
    instance = inst;
    WNDCLASSEX wc{};
    wc.cbSize = 48;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = windowProc;
    wc.cbWndExtra = 4;
    wc.hInstance = inst;
    wc.hIcon = LoadIcon(inst, 116);
    wc.hIconSm = LoadIcon(inst, 119);
    wc.lpszClassName = "Normal Window Class";
    RegisterClassEx(&wc); // a second display finds the class registered
    POINT p{};
    // The qualified name is needed, since the member GetCursorPos hides the system call of the
    // same name.
    port::win32::GetCursorPos(&p);
    cursorX = p.x;
    cursorY = p.y;
    window = CreateWindowEx(0, "Normal Window Class", title ? title : "", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, w, h, nullptr, nullptr, inst, nullptr);
    // open stays 0 here, which is how a caller learns that no window was made.
    if (!window) return;
    RECT client;
    GetClientRect(window, &client);
    // Grows the window until its client area is w by h. The frame takes w - client.right, so the
    // outer width must be w plus that: with w 640 and a client of 632, the new width is 648.
    SetWindowPos(window, nullptr, 0, 0, 2 * w - client.right, 2 * h - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    HDC screen = GetDC(nullptr);
    depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    open = 1;
}

WindowedDisplay::~WindowedDisplay() {
    // The window may have been destroyed already, so the handle is tested before use.
    if (window && IsWindow(window)) DestroyWindow(window);
}

int WindowedDisplay::GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    RECT r;
    // The outer window with its frame; FullScreenDisplay reports the client area instead. On
    // failure the outputs are left untouched.
    if (!GetWindowRect(window, &r)) return 0;
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
    return 1;
}

FullScreenDisplay::FullScreenDisplay(HINSTANCE inst, DisplayWindowProc windowProc,
                                     const char* title, const char* menuName, int w, int h,
                                     uint32_t requestedDepth, int full, int displayFlags)
    : WindowedDisplay(inst, windowProc, title, menuName, w, h) {
    kind = kDisplayDirectDraw;
    flags = displayFlags;
    // The base constructor has set open if the window exists. It is cleared until the mode is
    // applied, so a failure leaves the display closed.
    int wasOpen = open;
    open = 0;
    if (!wasOpen) return;
    // 0xFFFFFFFF keeps the desktop depth that the base constructor measured.
    if (requestedDepth != 0xFFFFFFFFu) depth = static_cast<int32_t>(requestedDepth);
    if (!ApplyMode(w, h, depth, full)) return;
    open = 1;
    // ShowCursor returns the new show count, so hiding and showing once reads the count and leaves
    // it unchanged.
    port::win32::ShowCursor(0);
    cursorShowCount = port::win32::ShowCursor(1);
}

// Closes the display while the mode changes and puts open back as it was, so the constructor,
// which enters with 0, must set it itself. Needs a window.
int FullScreenDisplay::ApplyMode(int w, int h, int d, int full) {
    int wasOpen = open;
    open = 0;
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    if (full) {
        // WS_CAPTION contains the WS_BORDER bit, so the clearing has to come before the border is
        // set again.
        style = (style & ~(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) |
                WS_POPUP | WS_BORDER | WS_SYSMENU;
        SetWindowLong(window, GWL_STYLE, static_cast<LONG>(style));
    } else {
        style = (style & ~(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX)) |
                WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        SetWindowLong(window, GWL_STYLE, static_cast<LONG>(style));
        RECT r{0, 0, w, h};
        // Turns the wanted client size into an outer size; the menu bar counts only if the window
        // has one.
        AdjustWindowRectEx(&r, style, GetMenu(window) != nullptr,
                           static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE)));
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE);
        RECT work;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        RECT outer;
        GetWindowRect(window, &outer);
        // Moves the window only if it starts left of or above the work area: an outer.left of -10
        // with a work.left of 0 gives 0. The right and bottom edges are not limited.
        int x = outer.left < work.left ? work.left : outer.left;
        int y = outer.top < work.top ? work.top : outer.top;
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    width = w;
    height = h;
    depth = d;
    // Held as exactly 0 or 1, because SetFullScreen compares against it.
    fullScreen = full ? 1 : 0;
    UpdateScreenRect();
    open = wasOpen;
    return 1;
}

int FullScreenDisplay::SetFullScreen(int on) {
    if (!open) return 0;
    // Already in the wanted state counts as success and leaves the window alone.
    if ((on ? 1 : 0) == fullScreen) return 1;
    return ApplyMode(width, height, depth, on);
}

int FullScreenDisplay::GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    if (!open) return 0;
    *left = screenRect.left;
    *top = screenRect.top;
    *right = screenRect.right;
    *bottom = screenRect.bottom;
    return 1;
}

void FullScreenDisplay::UpdateScreenRect() {
    // Needs the new width, height and fullScreen, so ApplyMode calls it after storing them.
    if (fullScreen) screenRect = RECT{0, 0, width, height};
    else GetClientScreenRect(window, &screenRect);
}

void FullScreenDisplay::RestoreMode() {
    if (open) ApplyMode(width, height, depth, fullScreen);
}

void FullScreenDisplay::SetMode(int w, int h) {
    if (open) ApplyMode(w, h, depth, fullScreen);
}

AcceleratedDisplay::AcceleratedDisplay(HINSTANCE inst, DisplayWindowProc windowProc,
                                       const char* title, const char* menuName, int w, int h,
                                       void*, int, int)
    : PalettedDisplay(inst, windowProc, title, menuName, w, h, 0xFFFFFFFFu, 1, 0) {
    // Set after the base constructor, which has put kDisplayDirectDraw here; IsAccelerated goes by
    // this value.
    kind = kDisplayAccelerated;
}
