/*
 * Runs the display as an ordinary Win32 window: it registers a window class, creates the window
 * with the requested client size and reads the screen's colour depth. The open flag turns 1 only
 * after each of these steps has succeeded, and until then Invalidate and Clear do nothing. The
 * destructor undoes the steps in reverse, as far as they were reached.
 */
#include "platform/display/displayDevice.h"

#include "port/win32/gdi.h"
#include "port/win32/window.h"

using namespace port::win32;

namespace {

constexpr const char* kWindowClass = "Normal Window Class";

// Has the window painted at once; with erase its background is drawn first.
void PaintNow(HWND window, BOOL erase) {
    // With erase set, BeginPaint sends WM_ERASEBKGND, whose default handling fills the window with
    // the class's black brush. BeginPaint also validates the window, so this call leaves no
    // WM_PAINT waiting.
    InvalidateRect(window, nullptr, erase);
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}

} // namespace

WindowedDisplay::WindowedDisplay(HINSTANCE instanceArg, DisplayWindowProc windowProc,
                                 const char* title, const char* menuName, int widthArg,
                                 int heightArg) {
    open = 0;
    width = widthArg;
    height = heightArg;
    kind = kDisplayWindowed;
    instance = instanceArg;
    cursorShowCount = 0;

    WNDCLASSEX windowClass{};
    windowClass.cbSize = 48;
    windowClass.style =
        CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = instanceArg;
    windowClass.hIcon = LoadIcon(
        instanceArg, ChooseIconResource(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    windowClass.hIconSm = LoadIcon(instanceArg, ChooseIconResource(GetSystemMetrics(SM_CXSMICON),
                                                                   GetSystemMetrics(SM_CYSMICON)));
    windowClass.hbrBackground = GetStockBrush(BLACK_BRUSH);
    windowClass.lpszMenuName = menuName;
    windowClass.lpszClassName = kWindowClass;
    POINT cursor{0, 0};
    port::win32::GetCursorPos(&cursor);
    cursorX = cursor.x;
    cursorY = cursor.y;
    cursorWidth = GetSystemMetrics(SM_CXCURSOR);
    cursorHeight = GetSystemMetrics(SM_CYCURSOR);
    if (!RegisterClassEx(&windowClass)) return;
    classRegistered_ = true;

    window =
        CreateWindowEx(0, kWindowClass, title ? title : "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                       CW_USEDEFAULT, widthArg, heightArg, nullptr, nullptr, instanceArg, nullptr);
    if (!window) return;
    RECT client{};
    GetClientRect(window, &client);
    // The window was created at the requested outer size, so its frame is that size less the
    // client area, and adding it once more gives the client the full size. For 640 with a client
    // width of 624, 1280 - 624 = 656 leaves 640 inside.
    SetWindowPos(window, nullptr, 0, 0, 2 * widthArg - (client.right - client.left),
                 2 * heightArg - (client.bottom - client.top), SWP_NOMOVE | SWP_NOZORDER);
    menu = GetMenu(window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    HDC screen = port::win32::GetDC(nullptr);
    depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    port::win32::ReleaseDC(nullptr, screen);
    open = 1;
}

WindowedDisplay::~WindowedDisplay() {
    // The window may already be gone, hence IsWindow. It has to go before the class, because
    // UnregisterClass fails while a window of the class exists.
    if (window && IsWindow(window)) DestroyWindow(window);
    window = nullptr;
    // The class goes with the display that registered it, so a later display can register it.
    if (classRegistered_) UnregisterClass(kWindowClass, instance);
}

void WindowedDisplay::Invalidate() {
    if (!open) return;
    PaintNow(window, 0);
}

void WindowedDisplay::Clear() {
    if (!open) return;
    PaintNow(window, 1);
}

int WindowedDisplay::GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    RECT r{};
    // These are screen coordinates of the whole window, frame and title bar included, not of the
    // client area.
    GetWindowRect(window, &r);
    if (left) *left = r.left;
    if (top) *top = r.top;
    if (right) *right = r.right;
    if (bottom) *bottom = r.bottom;
    return 1;
}
