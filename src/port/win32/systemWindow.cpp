// Real window geometry from the X server (the only system this is asked of: elsewhere SDL's
// view of the window is taken as it stands).
#include "port/win32/systemWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace port::win32 {

FullScreenFit JudgeFullScreen(const SystemGeometry& display, const SystemGeometry& real,
                              bool windowManager, long long mismatchMs) {
    if (real.x == display.x && real.y == display.y && real.width == display.width &&
        real.height == display.height)
        return FullScreenFit::Holds;
    if (windowManager && mismatchMs < kFullScreenGraceMs) return FullScreenFit::Wait;
    return FullScreenFit::MakeBorderless;
}

#if defined(VESKER_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

namespace {

// A window manager that speaks the extended hints names its check window on the root, and
// that window names itself.
bool HasWindowManager(Display* display, ::Window root) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    auto checkWindow = [&](::Window of, ::Window* found) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const bool ok = XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type,
                                           &format, &count, &left, &data) == Success &&
                        type == XA_WINDOW && format == 32 && count == 1 && data;
        if (ok) *found = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return ok;
    };
    ::Window named = 0, self = 0;
    if (!checkWindow(root, &named) || !named) return false;
    // A stale property of a window manager that has gone names a window that no longer
    // exists: X reports the error through the handler, so it is caught here.
    static bool failed = false;
    failed = false;
    XSync(display, False);
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) -> int {
        failed = true;
        return 0;
    });
    const bool alive = checkWindow(named, &self);
    XSync(display, False);
    XSetErrorHandler(previous);
    return alive && !failed && self == named;
}

} // namespace

bool ReadSystemGeometry(SDL_Window* window, SystemGeometry* out) {
    if (!window || !out) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const ::Window xWindow = info.info.x11.window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, xWindow, &attributes)) return false;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, xWindow, attributes.root, 0, 0, &x, &y, &child))
        return false;
    out->x = x;
    out->y = y;
    out->width = attributes.width;
    out->height = attributes.height;
    return true;
}

bool SystemWindowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
    return HasWindowManager(display, attributes.root);
}

#else

bool ReadSystemGeometry(SDL_Window*, SystemGeometry*) {
    return false;
}

bool SystemWindowManagerRuns(SDL_Window*) {
    return false;
}

#endif

} // namespace port::win32
