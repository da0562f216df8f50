/*
 * Opens one titled window whose client area has the requested size, and keeps its handle, menu,
 * cursor metrics and screen depth in the display's fields. The constructor sets `open` to 1 only
 * as its last step, so after a failed class registration or window creation Invalidate and Clear
 * return at once. The destructor takes things down in dependency order: the window, then its
 * class, then the two icons.
 */
#include "platform/displayDevice.h"

#include "port/win32/window.h"
#include "port/win32/gdi.h"

#include <vector>

using namespace port::win32;

namespace {

constexpr const char* kWindowClass = "Normal Window Class";

// The program's icons: resource 120 is 48 x 48, 116 is 32 x 32 and 119 is 16 x 16; a rider's
// wheel in orange on a dark ground, drawn here.
HICON MakeProgramIcon(int id) {
    // Any id other than 116 and 119 falls back to 48 pixels.
    const int size = id == 116 ? 32 : id == 119 ? 16 : 48;
    std::vector<DWORD> pixels(static_cast<std::size_t>(size) * size);
    // Distances stay squared, so no root is needed. At size 32 the centre is 16 and the radii are
    // 15 and 8, so a pixel is orange when its squared distance lies between 64 and 225.
    const int c = size / 2, outer = size / 2 - 1, inner = size / 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int d = (x - c) * (x - c) + (y - c) * (y - c);
            const bool ring = d <= outer * outer && d >= inner * inner;
            pixels[static_cast<std::size_t>(y) * size + x] = ring ? 0xFFFF8000u : 0xFF202030u;
        }
    return CreateIconFromPixels(size, size, pixels.data());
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
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = instanceArg;
    icon_ = MakeProgramIcon(
        ChooseIconResource(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    smallIcon_ = MakeProgramIcon(
        ChooseIconResource(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)));
    windowClass.hIcon = icon_;
    windowClass.hIconSm = smallIcon_;
    windowClass.hbrBackground = GetStockObject(BLACK_BRUSH);
    windowClass.lpszMenuName = menuName;
    windowClass.lpszClassName = kWindowClass;
    POINT cursor{0, 0};
    port::win32::GetCursorPos(&cursor);
    cursorX = cursor.x;
    cursorY = cursor.y;
    cursorWidth = GetSystemMetrics(SM_CXCURSOR);
    cursorHeight = GetSystemMetrics(SM_CYCURSOR);
    // Both icons exist by now, so they are freed by the destructor even when this return is taken.
    if (!RegisterClassEx(&windowClass)) return;
    classRegistered_ = true;

    window = CreateWindowEx(0, kWindowClass, title ? title : "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, widthArg, heightArg, nullptr, nullptr, instanceArg,
                            nullptr);
    if (!window) return;
    RECT client{};
    GetClientRect(window, &client);
    // The first size included the frame, so the client area came out too small. Adding the
    // shortfall corrects it: asked 640 and got 632, the outer width becomes 2 * 640 - 632 = 648.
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
    // The window may already have been destroyed elsewhere, hence IsWindow. It must go before the
    // class, which cannot be unregistered while a window of it exists.
    if (window && IsWindow(window)) DestroyWindow(window);
    window = nullptr;
    // The class goes with the display that registered it, so a later display can register it.
    if (classRegistered_) UnregisterClass(kWindowClass, instance);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

void WindowedDisplay::Invalidate() {
    if (!open) return;
    // The 0 asks for no background erase; the empty paint below then marks the area as up to date.
    InvalidateRect(window, nullptr, 0);
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}

void WindowedDisplay::Clear() {
    if (!open) return;
    // The 1 makes BeginPaint have the background erased, which by default fills it with the
    // class's black brush.
    InvalidateRect(window, nullptr, 1);
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}

// Reports the outer window rectangle, frame included, in screen coordinates. Any of the four
// pointers may be null.
int WindowedDisplay::GetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    RECT r{};
    GetWindowRect(window, &r);
    if (left) *left = r.left;
    if (top) *top = r.top;
    if (right) *right = r.right;
    if (bottom) *bottom = r.bottom;
    return 1;
}
