/*
 * Keeps a record for each window (style, outer rectangle, window procedure, paint flags) beside
 * the SDL window that shows it, and answers the Win32-style calls from those records. Everything
 * shared sits in one State object: the window list, the registered classes, the icons, the cursor
 * and the foreground window. A class must be registered before CreateWindowEx can use it; creation
 * starts the video system, lists the window, sends WM_CREATE and only then shows it. Rectangles
 * are outer ones in screen coordinates, and SDL is given the client area left after the emulated
 * frame is taken off. Size and place reach SDL through ApplyGeometry while windowed, and full
 * screen goes through ApplyFullScreen, with HoldFullScreen stepping in when the display server
 * does not follow.
 */
#include "port/win32/window.h"

#include "port/win32/messageBox.h"
#include "port/win32/sdlWindowInternal.h"
#include "port/win32/systemWindow.h"
#include "port/win32/windowInternal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace port::win32 {

struct Cursor {
    int id;
};

namespace {

// Emulated frame sizes: the real window manager's frame is not ours to know, so the
// outer rectangle is the client area plus a frame of these sizes.
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 19;
constexpr int kThickFrame = 4;
constexpr int kThinFrame = 1;

// The name member holds the text that info.lpszClassName points to, so the class does not depend
// on the caller's string.
struct WindowClass {
    WNDCLASSEX info{};
    std::string name;
};

struct State {
    // In creation order; the front one is what DefaultWindow returns.
    std::vector<Window*> windows;
    std::map<std::string, WindowClass> classes; // by lower-case name
    Window* foreground = nullptr;
    // -1 means no override, which is why the constructor fills the array: 0 is a valid answer for
    // a metric.
    int metricOverride[128];
    int cursorCount = 0;
    // Screen coordinates, not client ones.
    POINT cursor{0, 0};
    std::map<int, HICON> icons; // by resource id
    WindowDcGetter getDc = nullptr;
    WindowDcReleaser releaseDc = nullptr;
    State() { std::fill(std::begin(metricOverride), std::end(metricOverride), -1); }
};

// Never destroyed: the exit routine runs after static destructors.
State& GetState() {
    static State* state = new State;
    return *state;
}

// Folds ASCII letters only, whatever the locale, so "MyWin" and "MYWIN" give the same class key.
// Null becomes the empty text.
std::string Lower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a popup with
// WS_BORDER alone still counts as full screen.
bool WantsFullScreen(DWORD style) {
    return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
}

// The outer rectangle less the frame, placed at 0,0, so right and bottom are the width and height.
// A 640x480 window with caption and thick frame but no menu loses 4+4 across and 23+4 down, which
// leaves 632x453. A window smaller than its frame gives 0, not a negative size.
RECT ClientSize(const Window& w) {
    RECT in = FrameInsets(w.style, w.menu != nullptr, w.exStyle);
    RECT c{0, 0, Width(w.rect) - in.left - in.right, Height(w.rect) - in.top - in.bottom};
    if (c.right < 0) c.right = 0;
    if (c.bottom < 0) c.bottom = 0;
    return c;
}

// Brings the SDL window in line with the rectangle (size and place only while windowed).
void ApplyGeometry(Window& w) {
    if (!w.sdl || w.fullScreen) return;
    RECT c = ClientSize(w);
    // SDL rejects a size below 1, while the client area may be 0.
    SDL_SetWindowSize(w.sdl, std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom));
    POINT o = ClientOrigin(w);
    SDL_SetWindowPosition(w.sdl, o.x, o.y);
}

// Does nothing when the state is already right, so SetWindowLong can call it on each style change.
void ApplyFullScreen(Window& w, bool on) {
    if (w.fullScreen == on) return;
    w.fullScreen = on;
    // A misfit timed during an earlier full-screen spell must not count towards this one.
    w.misfitSince = 0;
    if (!w.sdl) return;
    // Undoes MakeBorderlessFullScreen, or the window would come back without its border.
    if (w.borderlessFullScreen) {
        w.borderlessFullScreen = false;
        SDL_SetWindowBordered(w.sdl, SDL_TRUE);
    }
    SDL_SetWindowFullscreen(w.sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Works because fullScreen is already false here; ApplyGeometry returns early otherwise. It
    // also brings in moves and sizes that were only recorded in w.rect during full screen.
    if (!on) ApplyGeometry(w);
}

// Full screen that no window manager carries out: SDL is told the truth (a windowed,
// borderless window), and the window is placed over the whole display, which the display
// server does at once when no window manager runs.
void MakeBorderlessFullScreen(Window& w, const SDL_Rect& display) {
    // The fullScreen flag stays true, so callers still see a full-screen window and ApplyGeometry
    // keeps its hands off. The area covered is remembered so that HoldFullScreen can tell when the
    // display has changed.
    w.borderlessFullScreen = true;
    w.borderlessOver = {display.x, display.y, display.x + display.w, display.y + display.h};
    SDL_SetWindowFullscreen(w.sdl, 0);
    SDL_SetWindowBordered(w.sdl, SDL_FALSE);
    SDL_SetWindowPosition(w.sdl, display.x, display.y);
    SDL_SetWindowSize(w.sdl, display.w, display.h);
}

// Asks the first display and falls back on 1024x768 when video will not start or gives no usable
// mode. SetSystemMetric overrides are not looked at here, but in GetSystemMetrics.
int DesktopMetric(bool height) {
    if (EnsureSdlVideo()) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
            return height ? mode.h : mode.w;
    }
    return height ? 768 : 1024;
}

} // namespace

// The live list itself, not a copy: creating or destroying a window changes it under a caller that
// is looping over it.
std::vector<Window*>& AllWindows() {
    return GetState().windows;
}

// Compares the handle with the listed pointers and does not read through it, so null, a destroyed
// window's handle or a special value such as HWND_TOPMOST can be passed in.
Window* LookUpWindow(HWND window) {
    if (!window) return nullptr;
    auto& all = GetState().windows;
    return std::find(all.begin(), all.end(), window) != all.end() ? window : nullptr;
}

Window* DefaultWindow() {
    auto& all = GetState().windows;
    return all.empty() ? nullptr : all.front();
}

// The thick frame wins over the thin one. WS_CAPTION contains WS_BORDER, so a caption alone gives
// 1 at the sides and 1+19=20 on top; a thick frame with caption and menu gives 4+19+19=42 on top.
RECT FrameInsets(DWORD style, bool hasMenu, DWORD) {
    int frame = (style & WS_THICKFRAME) ? kThickFrame : (style & WS_BORDER) ? kThinFrame : 0;
    int top = frame + ((style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0) +
              (hasMenu ? kMenuHeight : 0);
    return RECT{frame, top, frame, frame};
}

POINT ClientOrigin(const Window& w) {
    RECT in = FrameInsets(w.style, w.menu != nullptr, w.exStyle);
    return POINT{w.rect.left + in.left, w.rect.top + in.top};
}

// Takes a client position reported from outside and shifts the outer rectangle by the difference,
// keeping its size. With left at 100 and a frame of 4 the client is expected at 104; a report of
// 154 moves left to 150. A report of the place already recorded changes nothing.
void NoteWindowMoved(Window& w, int clientX, int clientY) {
    // The full-screen position must not overwrite the windowed one, which is needed on the way
    // back.
    if (w.fullScreen) return;
    POINT o = ClientOrigin(w);
    int dx = clientX - o.x, dy = clientY - o.y;
    w.rect.left += dx;
    w.rect.right += dx;
    w.rect.top += dy;
    w.rect.bottom += dy;
}

// Turns a client position into a screen one, which GetCursorPos then returns in headless mode.
void NoteCursorMoved(Window& w, int clientX, int clientY) {
    POINT o = ClientOrigin(w);
    GetState().cursor = POINT{o.x + clientX, o.y + clientY};
}

// A null filter takes the first invalid window in creation order. The erase flag is left alone,
// for BeginPaint to report.
Window* TakeInvalidWindow(HWND filter) {
    for (Window* w : GetState().windows) {
        if (w->invalid && (!filter || filter == w)) {
            // Handed out once per invalidation, so a window procedure that never validates
            // cannot make the pump spin.
            w->invalid = false;
            return w;
        }
    }
    return nullptr;
}

namespace {

// Why the video system did not start; empty while it has not been refused.
std::string& VideoRefusal() {
    // Doubles as the memory that video was refused: once it holds text, EnsureSdlVideo stops
    // trying outside headless mode.
    static std::string why;
    return why;
}

bool ShowsNothing(const char* driver) {
    return driver &&
           (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

} // namespace

bool EnsureSdlVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (IsHeadless()) {
        // The hint has to be set before the subsystem starts, since the driver is chosen then.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    // Outside headless mode a window nobody can see is refused: SDL falls back on such a
    // driver when it finds no display, and would leave the game waiting for a key forever.
    // Refused once, it is not tried again.
    if (!VideoRefusal().empty()) return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* current = started ? SDL_GetCurrentVideoDriver() : nullptr;
    // Copied while video still runs, so the message below does not rest on SDL's own text after
    // the shutdown.
    const std::string driver = current ? current : "";
    if (started && !ShowsNothing(driver.c_str())) return true;
    // Without this, SDL_WasInit at the top would make the next call report success with the
    // refused driver.
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string why;
    // The environment asked for a driver that shows nothing. The real driver is named only if it
    // differs: asked "x11,dummy" with driver "dummy" gives "SDL_VIDEODRIVER=x11,dummy chooses a
    // video driver (dummy) that shows nothing".
    if (started && asked && *asked) {
        why = std::string("SDL_VIDEODRIVER=") + asked + " chooses a video driver";
        if (SDL_strcasecmp(asked, driver.c_str()) != 0) why += " (" + driver + ")";
        why += " that shows nothing; unset it to play in a window.";
    } else {
        // A variable that is set but empty counts as not set.
        const char* x = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        why = (x && *x) || (wayland && *wayland)
                  ? "Found no display that answers (DISPLAY or WAYLAND_DISPLAY names one that "
                    "cannot be opened)."
                  : "Found no display (neither DISPLAY nor WAYLAND_DISPLAY is set).";
        if (asked && *asked) why += std::string(" SDL_VIDEODRIVER is ") + asked + ".";
    }
    VideoRefusal() = why + " To run without a display, set VESKER_HEADLESS=1 (see README).";
    return false;
}

bool StartVideo(std::string* why) {
    if (EnsureSdlVideo()) return true;
    // Written on failure only; after success the caller's text is unchanged.
    if (why) *why = VideoRefusal();
    return false;
}

SDL_Window* GetSdlWindow(HWND window) {
    Window* w = LookUpWindow(window);
    return w ? w->sdl : nullptr;
}

// Meant to be called again and again: a misfit has to last across calls before it is acted on, and
// the time it began is kept in the window.
void HoldFullScreen(SDL_Window* window) {
    Window* w = window ? FindWindowOfSdlId(SDL_GetWindowID(window)) : nullptr;
    if (!w || !w->fullScreen) return;
    // A negative index means SDL could not tell the display, so the first one is used.
    const int index = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0) return;
    if (w->borderlessFullScreen) {
        // Placed once; again only when the display itself changed (its mode, or another
        // display took its place), not to fight a window manager that moves it.
        const RECT& over = w->borderlessOver;
        if (over.left != bounds.x || over.top != bounds.y || over.right != bounds.x + bounds.w ||
            over.bottom != bounds.y + bounds.h)
            MakeBorderlessFullScreen(*w, bounds);
        return;
    }
    SystemGeometry real;
    if (!ReadSystemGeometry(window, &real)) return;
    const SystemGeometry display{bounds.x, bounds.y, bounds.w, bounds.h};
    const std::uint64_t now = SDL_GetTicks64();
    // This first judgement asks only whether the window fits, with a fixed answer for the window
    // manager and no time passed. The window manager is looked for only when it does not fit.
    const bool fits = JudgeFullScreen(display, real, true, 0) == FullScreenFit::Holds;
    if (fits) {
        // Starts the count afresh, so only an unbroken misfit adds up.
        w->misfitSince = 0;
        return;
    }
    // 0 stands for no misfit, so the time is noted at the first bad reading and kept through later
    // ones.
    if (!w->misfitSince) w->misfitSince = now;
    const auto since = static_cast<long long>(now - w->misfitSince);
    if (JudgeFullScreen(display, real, SystemWindowManagerRuns(window), since) ==
        FullScreenFit::MakeBorderless)
        MakeBorderlessFullScreen(*w, bounds);
}

HWND FindWindowOfSdlId(std::uint32_t windowId) {
    for (Window* w : GetState().windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == windowId) return w;
    return nullptr;
}

// Until this is called, BeginPaint hands out a null device context.
void SetWindowDcProvider(WindowDcGetter get, WindowDcReleaser release) {
    GetState().getDc = get;
    GetState().releaseDc = release;
}

// Returns 0 for a missing name or procedure and for a name already taken, whatever its case.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    State& s = GetState();
    std::string key = Lower(windowClass->lpszClassName);
    if (s.classes.count(key)) return 0; // already registered, as the system answers
    WindowClass& c = s.classes[key];
    c.info = *windowClass;
    c.name = windowClass->lpszClassName;
    // Points at the stored copy. Map entries do not move when others are added or erased, so the
    // pointer holds as long as the class is registered.
    c.info.lpszClassName = c.name.c_str();
    c.info.lpszMenuName = nullptr;
    return static_cast<ATOM>(s.classes.size());
}

// Refused while a window of the class exists; an unknown or null name also gives 0.
BOOL UnregisterClass(const char* className, HINSTANCE) {
    State& s = GetState();
    std::string key = Lower(className);
    for (Window* w : s.windows)
        if (Lower(w->className.c_str()) == key) return 0;
    return s.classes.erase(key) ? 1 : 0;
}

// The parent is ignored. Each failure gives null, and nothing stays in the window list.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND, HMENU menu, HINSTANCE instance,
                    void* param) {
    State& s = GetState();
    auto cls = s.classes.find(Lower(className));
    if (cls == s.classes.end()) return nullptr;
    if (!EnsureSdlVideo()) return nullptr;
    // CW_USEDEFAULT is a negative number, so it needs replacing before any arithmetic is done with
    // it.
    if (width == CW_USEDEFAULT || width <= 0) width = 640;
    if (height == CW_USEDEFAULT || height <= 0) height = 480;
    auto* w = new Window;
    w->proc = cls->second.info.lpfnWndProc;
    w->className = cls->second.name;
    w->instance = instance;
    w->style = style;
    w->exStyle = exStyle;
    w->menu = menu;
    w->classCursor = cls->second.info.hCursor;
    // One default coordinate is enough to centre both. A 640x480 window on a 1024x768 desktop goes
    // to 192,144; one larger than the desktop starts at 0.
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        x = std::max(0, (DesktopMetric(false) - width) / 2);
        y = std::max(0, (DesktopMetric(true) - height) / 2);
    }
    w->rect = RECT{x, y, x + width, y + height};
    RECT c = ClientSize(*w);
    POINT o = ClientOrigin(*w);
    // Created hidden, so nothing appears before the procedure has handled WM_CREATE.
    w->sdl = SDL_CreateWindow(title ? title : "", o.x, o.y, std::max<LONG>(1, c.right),
                              std::max<LONG>(1, c.bottom), SDL_WINDOW_HIDDEN);
    if (!w->sdl) {
        delete w;
        return nullptr;
    }
    if (HICON icon = cls->second.info.hIcon; icon && icon->surface)
        SDL_SetWindowIcon(w->sdl, icon->surface);
    // Must come before WM_CREATE: the functions here find a window through this list, so the
    // procedure could not use its own handle otherwise, nor could DestroyWindow clean up below.
    s.windows.push_back(w);
    if (WantsFullScreen(style)) ApplyFullScreen(*w, true);
    // The structure has height before width and y before x. It lives on the stack, so the
    // procedure may use it only during WM_CREATE.
    CREATESTRUCT cs{
        param, instance,  menu,   nullptr, height, width, y, x, static_cast<LONG>(style),
        title, className, exStyle};
    // An answer of -1 cancels the creation; the procedure then still gets WM_DESTROY.
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return w;
}

BOOL DestroyWindow(HWND window) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    // Sent while the handle is still listed, so the procedure can use the window one last time.
    w->proc(w, WM_DESTROY, 0, 0);
    State& s = GetState();
    s.windows.erase(std::find(s.windows.begin(), s.windows.end(), w));
    // Keeps GetForegroundWindow from handing out a freed window; no other window is chosen in its
    // place.
    if (s.foreground == w) s.foreground = nullptr;
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    delete w;
    return 1;
}

BOOL IsWindow(HWND window) {
    return LookUpWindow(window) ? 1 : 0;
}

// Returns whether the window was visible before, not whether the call worked. A minimized window
// counts as visible.
BOOL ShowWindow(HWND window, int command) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    BOOL was = w->visible ? 1 : 0;
    switch (command) {
    case SW_HIDE:
        w->visible = false;
        SDL_HideWindow(w->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w->visible = true;
        SDL_ShowWindow(w->sdl);
        SDL_MinimizeWindow(w->sdl);
        break;
    default:
        w->visible = true;
        SDL_ShowWindow(w->sdl);
        if (command == SW_RESTORE) SDL_RestoreWindow(w->sdl);
        // What was drawn before may be gone, so a full repaint with background is asked for.
        w->invalid = true;
        w->erase = true;
        // The first window shown becomes the foreground one; later ones do not take that from it.
        if (!GetState().foreground) GetState().foreground = w;
        break;
    }
    return was;
}

BOOL UpdateWindow(HWND window) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    if (w->invalid) {
        // Cleared before the call, so a repaint asked for during painting is not wiped out
        // afterwards.
        w->invalid = false;
        w->proc(w, WM_PAINT, 0, 0);
    }
    return 1;
}

BOOL SetWindowText(HWND window, const char* title) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    SDL_SetWindowTitle(w->sdl, title ? title : "");
    return 1;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    w->rect = RECT{x, y, x + width, y + height};
    // In full screen this changes nothing on the display; the new rectangle is used on the return
    // to a window.
    ApplyGeometry(*w);
    if (repaint) w->invalid = true;
    return 1;
}

// Moves first with the old size, then sizes from the new corner. From {100,100,740,580}, a move to
// 0,0 gives {0,0,640,480}, and a size of 800x600 then gives {0,0,800,600}.
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    if (!(flags & SWP_NOMOVE)) {
        int wd = Width(w->rect), ht = Height(w->rect);
        w->rect = RECT{x, y, x + wd, y + ht};
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + width;
        w->rect.bottom = w->rect.top + height;
    }
    if (!(flags & SWP_NOZORDER)) {
        // These two handles are markers to compare with, not windows. Any other value leaves the
        // topmost bit as it was.
        if (after == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (after == HWND_NOTOPMOST)
            w->exStyle &= ~WS_EX_TOPMOST;
        SDL_SetWindowAlwaysOnTop(w->sdl, (w->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    }
    ApplyGeometry(*w);
    if (flags & SWP_SHOWWINDOW) ShowWindow(w, SW_SHOW);
    return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    Window* w = LookUpWindow(window);
    if (!w || !rect) return 0;
    *rect = w->rect;
    return 1;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    Window* w = LookUpWindow(window);
    if (!w || !rect) return 0;
    *rect = ClientSize(*w);
    return 1;
}

// With an outer rectangle of {100,50,740,530}, caption and thick frame, the origin is 104,73 and
// the size 632x453, giving {104,73,736,526}.
bool GetClientScreenRect(HWND window, RECT* rect) {
    Window* w = LookUpWindow(window);
    if (!w || !rect) return false;
    RECT c = ClientSize(*w);
    POINT o = ClientOrigin(*w);
    *rect = RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
    return true;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    Window* w = LookUpWindow(window);
    if (!w || !point) return 0;
    POINT o = ClientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return 1;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    Window* w = LookUpWindow(window);
    if (!w || !point) return 0;
    POINT o = ClientOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return 1;
}

// The reverse of ClientSize: {0,0,632,453} with caption and thick frame becomes {-4,-23,636,457},
// which is 640x480.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle) {
    if (!rect) return 0;
    RECT in = FrameInsets(style, hasMenu != 0, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return 1;
}

LONG GetWindowLong(HWND window, int index) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    // Index 0 and GWL_USERDATA share one value.
    case GWL_USERDATA:
    case 0:
        return w->userData;
    default:
        return 0;
    }
}

LONG SetWindowLong(HWND window, int index, LONG value) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    // Read before the switch changes it, as the old value is the result. An old value of 0 looks
    // the same as a failure.
    LONG old = GetWindowLong(window, index);
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        // Leaves the SDL window alone unless the new style crosses between windowed and full
        // screen.
        ApplyFullScreen(*w, WantsFullScreen(w->style));
        break;
    case GWL_EXSTYLE:
        // Only recorded here; SetWindowPos is what passes the topmost bit on to SDL.
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_USERDATA:
    case 0:
        w->userData = value;
        break;
    default:
        return 0;
    }
    return old;
}

std::uintptr_t SetClassLong(HWND window, int index, std::uintptr_t value) {
    Window* w = LookUpWindow(window);
    if (!w || index != GCL_HCURSOR) return 0;
    auto old = reinterpret_cast<std::uintptr_t>(w->classCursor);
    HCURSOR cursor = reinterpret_cast<HCURSOR>(value);
    // The cursor belongs to the class, so each window of that class gets it, and the class entry
    // below passes it on to windows made later.
    for (Window* other : GetState().windows)
        if (other->className == w->className) other->classCursor = cursor;
    auto cls = GetState().classes.find(Lower(w->className.c_str()));
    if (cls != GetState().classes.end()) cls->second.info.hCursor = cursor;
    if (cursor) SetCursor(cursor);
    return old;
}

HMENU GetMenu(HWND window) {
    Window* w = LookUpWindow(window);
    return w ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    w->menu = menu;
    return 1;
}

BOOL SetForegroundWindow(HWND window) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    GetState().foreground = w;
    SDL_RaiseWindow(w->sdl);
    return 1;
}

HWND GetForegroundWindow() {
    return GetState().foreground;
}

// The rectangle is ignored: the whole window is marked. A request to erase stays until BeginPaint,
// even if later calls do not ask for it.
BOOL InvalidateRect(HWND window, const RECT*, BOOL erase) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    w->invalid = true;
    if (erase) w->erase = true;
    return 1;
}

// Drops the paint request but not a pending erase.
BOOL ValidateRect(HWND window, const RECT*) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    w->invalid = false;
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* w = LookUpWindow(window);
    if (!w || !paint) return nullptr;
    // Must be read before the flag is cleared below. The area reported is the whole client area.
    paint->fErase = w->erase ? 1 : 0;
    paint->rcPaint = ClientSize(*w);
    w->invalid = false;
    w->erase = false;
    State& s = GetState();
    paint->hdc = s.getDc ? s.getDc(w) : nullptr;
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    Window* w = LookUpWindow(window);
    if (!w || !paint) return 0;
    State& s = GetState();
    // Goes back through the provider that BeginPaint got it from; a null one needs no release.
    if (paint->hdc && s.releaseDc) s.releaseDc(w, paint->hdc);
    return 1;
}

int GetSystemMetrics(int index) {
    State& s = GetState();
    // Overrides come first, so they also hold for metrics the switch does not know.
    if (index >= 0 && index < 128 && s.metricOverride[index] >= 0) return s.metricOverride[index];
    switch (index) {
    case SM_CXSCREEN:
        return DesktopMetric(false);
    case SM_CYSCREEN:
        return DesktopMetric(true);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CYMENU:
        return kMenuHeight;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kThickFrame;
    case SM_CMOUSEBUTTONS:
        return 3;
    default:
        return 0;
    }
}

// Without a real display the work area is the whole screen as GetSystemMetrics gives it, overrides
// included.
BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
    if (action != SPI_GETWORKAREA || !out) return 0;
    RECT* r = static_cast<RECT*>(out);
    SDL_Rect usable{};
    if (!IsHeadless() && EnsureSdlVideo() && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        *r = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    } else {
        *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    return 1;
}

HICON CreateIconFromPixels(int width, int height, const DWORD* pixels) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !pixels) return nullptr;
    auto* icon = new Icon;
    icon->width = width;
    icon->height = height;
    icon->pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    // The surface uses the icon's pixel memory without copying it, so that vector must not be
    // resized and must outlive the surface. A row is width * 4 bytes. The surface may be null, so
    // its users check it.
    icon->surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels.data(), width, height, 32,
                                                       width * 4, SDL_PIXELFORMAT_ARGB8888);
    return icon;
}

// A null icon removes the entry. Replacing an entry does not free the old icon.
void RegisterIconResource(int id, HICON icon) {
    if (icon)
        GetState().icons[id] = icon;
    else
        GetState().icons.erase(id);
}

HICON LoadIcon(HINSTANCE, int id) {
    auto& icons = GetState().icons;
    auto it = icons.find(id);
    return it == icons.end() ? nullptr : it->second;
}

BOOL DestroyIcon(HICON icon) {
    if (!icon) return 0;
    // One icon may be registered under several ids, so the whole table is searched before it is
    // freed; LoadIcon could hand out a dead pointer otherwise.
    for (auto it = GetState().icons.begin(); it != GetState().icons.end();)
        it = it->second == icon ? GetState().icons.erase(it) : std::next(it);
    if (icon->surface) SDL_FreeSurface(icon->surface);
    delete icon;
    return 1;
}

// Calls add up: two hides bring the count from 0 to -2, and two shows are needed before the cursor
// is visible again. Before video starts only the count changes.
int ShowCursor(BOOL show) {
    State& s = GetState();
    s.cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(s.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return s.cursorCount;
}

// Asks SDL for the real position when there is a display; otherwise returns the last one set by
// SetCursorPos or NoteCursorMoved.
BOOL GetCursorPos(POINT* point) {
    if (!point) return 0;
    State& s = GetState();
    if (!IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO)) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        s.cursor = POINT{x, y};
    }
    *point = s.cursor;
    return 1;
}

BOOL SetCursorPos(int x, int y) {
    State& s = GetState();
    s.cursor = POINT{x, y};
    if (!IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
    return 1;
}

// There is one arrow object for the whole program, so its handles compare equal; other ids give
// null.
HCURSOR LoadCursor(HINSTANCE, int id) {
    static Cursor arrow{IDC_ARROW};
    return id == IDC_ARROW ? &arrow : nullptr;
}

// Returns the cursor set before, null at first. A null cursor is recorded but hides nothing;
// ShowCursor does that.
HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    HCURSOR old = current;
    current = cursor;
    if (cursor && !IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO)) {
        // Made once, at the first call that gets here, and used for whichever cursor is passed.
        static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (arrow) SDL_SetCursor(arrow);
    }
    return old;
}

void SetSystemMetric(int index, int value) {
    if (index >= 0 && index < 128) GetState().metricOverride[index] = value;
}

// Also true for the borderless form, since the flag records what was asked for, not how it is
// shown.
bool IsWindowFullScreen(HWND window) {
    Window* w = LookUpWindow(window);
    return w && w->fullScreen;
}

bool IsWindowVisible(HWND window) {
    Window* w = LookUpWindow(window);
    return w && w->visible;
}

int GetCursorShowCount() {
    return GetState().cursorCount;
}

int WindowCount() {
    return static_cast<int>(GetState().windows.size());
}

// -1 says the menu does not have the item, which holds for each menu here.
int EnableMenuItem(HMENU, UINT, UINT) {
    return -1;
}

void ResizeSystemWindow(HWND window, int width, int height) {
    Window* w = LookUpWindow(window);
    // w->rect is left alone, so GetClientRect goes on giving the old size.
    if (w && w->sdl && width > 0 && height > 0) SDL_SetWindowSize(w->sdl, width, height);
}

HMENU GetSystemMenu(HWND window, BOOL) {
    // One handle a window: the system menu holds no item that EnableMenuItem could change.
    Window* w = LookUpWindow(window);
    // The address only serves as a distinct, non-null handle; there is no Menu object behind it.
    // It lasts as long as the window.
    return w ? reinterpret_cast<HMENU>(&w->altAlone) : nullptr;
}

} // namespace port::win32
