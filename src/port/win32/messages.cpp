/*
 * Turns SDL events, injected events and an optional input script into Win32-style messages, and
 * hands them to the game through the usual peek, translate and dispatch calls. PeekMessage first
 * runs Feed, which converts waiting events into one process-wide queue, then looks for a queued
 * message, a pending quit and last a window that needs painting. TranslateMessage puts the
 * characters of a key back at the front of that queue, and DispatchMessage calls the window's
 * procedure. The queue's mutex is not recursive, so window procedures run without it, while the
 * conversion helpers run with it held. Injection and posting only add to the queue under the lock,
 * and conversion is left to the thread that peeks.
 */
#include "port/win32/messages.h"

#include "port/ddraw/ddraw.h"
#include "port/win32/eventInjection.h"
#include "port/win32/inputScript.h"
#include "port/win32/keys.h"
#include "port/win32/sdlWindowInternal.h"
#include "port/win32/windowInternal.h"
#include "port/winmm/time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace port::win32 {
namespace {

// The lock guards every other field. New messages join at the back, and only TranslateMessage adds
// at the front.
struct Queue {
    std::mutex lock;
    std::deque<MSG> messages;
    // Raw events wait here until the next Feed, so that their conversion happens on the thread
    // that pumps and in one batch with SDL's own.
    std::deque<SDL_Event> injected;
    // A flag instead of a queued message, so that WM_QUIT comes out only when no queued message
    // matches the caller's filter.
    bool quitPending = false;
    int quitCode = 0;
    // MK_ bits of the buttons held according to the converted events, not according to the device.
    WPARAM mouseButtons = 0;
    // The last key-down of the current batch of events, for the text it produces.
    bool lastWasKeyDown = false;
    // The desktop mode last looked at (width 0: not yet).
    port::ddraw::DisplayModeSpec desktop{0, 0, 0};
};

// Never destroyed: the exit routine still pumps messages.
Queue& GetQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

DWORD NowMs() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// x goes to the low word and y to the high word, each as 16-bit two's complement so that negative
// positions survive: (-1, 5) gives 0x0005FFFF.
LPARAM PackPoint(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(static_cast<std::int16_t>(x)),
                                        static_cast<WORD>(static_cast<std::int16_t>(y))));
}

// Injected events carry window id 0 and go to the default window, as does an id with no window.
// The result can be null, which the converters check.
Window* TargetOf(std::uint32_t windowId) {
    if (windowId) {
        if (HWND w = FindWindowOfSdlId(windowId)) return w;
    }
    return DefaultWindow();
}

// Caller holds the queue lock.
void PushLocked(Queue& q, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = NowMs();
    q.messages.push_back(m);
    // True only while the message at the back is a key-down. ConvertText relies on this to know
    // that the back message may take the typed text.
    q.lastWasKeyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

// Latin-1 characters of a UTF-8 text (others are dropped).
void AppendLatin1(const char* text, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned c = *p;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
        } else if ((c & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            // Five bits of the lead byte and six of the next: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            // The check of p[1] above also stops a cut-off sequence from stepping over the
            // terminator.
            unsigned cp = ((c & 0x1F) << 6) | (p[1] & 0x3F);
            if (cp < 0x100) out += static_cast<char>(cp);
            p += 2;
        } else {
            // Longer sequences and malformed bytes: the lead is skipped with its continuation
            // bytes, so E2 82 AC adds nothing.
            ++p;
            while ((*p & 0xC0) == 0x80) ++p;
        }
    }
}

WPARAM KeyFlags(Queue& q) {
    WPARAM flags = q.mouseButtons;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
    return flags;
}

// A key press or release: its message with the key parameter, to the window of the event.
void ConvertKey(Queue& q, const SDL_KeyboardEvent& e) {
    Window* w = TargetOf(e.windowID);
    UINT message;
    WPARAM vk;
    LPARAM param;
    // A key that yields no message also clears the flag, or the text after it would be attached to
    // an older key-down.
    if (w && TranslateSdlKey(e, message, vk, param))
        PushLocked(q, w, message, vk, param);
    else
        q.lastWasKeyDown = false;
}

// Typed text: its Latin-1 characters, each as WM_CHAR unless a key-down was just queued.
void ConvertText(Queue& q, const SDL_TextInputEvent& e) {
    Window* w = TargetOf(e.windowID);
    if (!w) return;
    std::string chars;
    AppendLatin1(e.text, chars);
    if (q.lastWasKeyDown && !q.messages.empty()) {
        // Attach to the key-down so that TranslateMessage hands the characters out.
        MSG& key = q.messages.back();
        std::size_t used = std::strlen(key.typed);
        for (char c : chars) {
            // One byte is kept for the terminator; characters that do not fit are dropped.
            if (used + 1 >= sizeof key.typed) break;
            key.typed[used++] = c;
        }
        key.typed[used] = '\0';
    } else {
        // The cast through unsigned char keeps 0xE9 as 233 instead of a sign-extended value. The
        // final 1 is the repeat count.
        for (char c : chars) PushLocked(q, w, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    // One text event per key-down: a second one in a row is queued as WM_CHAR messages.
    q.lastWasKeyDown = false;
}

// A mouse button of the three the game knows: its message, and the held buttons.
void ConvertMouseButton(Queue& q, const SDL_MouseButtonEvent& e) {
    Window* w = TargetOf(e.windowID);
    if (!w) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    WPARAM flag;
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        flag = MK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        flag = MK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        flag = MK_MBUTTON;
        break;
    default:
        return;
    }
    // The held buttons change before KeyFlags reads them, so a press includes its own bit and a
    // release does not. With left held, pressing right sends MK_LBUTTON | MK_RBUTTON and releasing
    // it sends MK_LBUTTON.
    if (down)
        q.mouseButtons |= flag;
    else
        q.mouseButtons &= ~flag;
    NoteCursorMoved(*w, e.x, e.y);
    PushLocked(q, w, message, KeyFlags(q), PackPoint(e.x, e.y));
}

// Focus, minimizing, restoring, moves, exposure, the close box and display changes.
void ConvertWindowEvent(Queue& q, const SDL_WindowEvent& e) {
    Window* w = TargetOf(e.windowID);
    if (!w) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // On gaining focus the application is told before the window; on losing it the order is
        // reversed.
        PushLocked(q, w, WM_ACTIVATEAPP, 1, 0);
        PushLocked(q, w, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        PushLocked(q, w, WM_ACTIVATE, WA_INACTIVE, 0);
        PushLocked(q, w, WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The high word of the parameter is nonzero to tell that the window is minimized.
        PushLocked(q, w, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1), 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        PushLocked(q, w, WM_ACTIVATE, WA_ACTIVE, 0);
        // Painting is not queued. The flag makes PeekMessage produce WM_PAINT once nothing else
        // matches, so several exposures in a row collapse into one paint.
        w->invalid = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        NoteWindowMoved(*w, e.data1, e.data2);
        PushLocked(q, w, WM_MOVE, 0, PackPoint(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        w->invalid = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        PushLocked(q, w, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        ddraw::RereadDesktop();
        break;
    default:
        break;
    }
    q.lastWasKeyDown = false;
}

// The desktop asks the program to end (the close box is also a window event).
void ConvertQuit(Queue& q) {
    // Closing the last window makes SDL send both a close event and SDL_QUIT. A WM_CLOSE still
    // waiting, for whichever window, therefore suppresses a second one.
    bool closing = false;
    for (const MSG& m : q.messages) closing = closing || m.message == WM_CLOSE;
    if (Window* w = DefaultWindow(); w && !closing) PushLocked(q, w, WM_CLOSE, 0, 0);
}

void ConvertEvent(Queue& q, const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        ConvertKey(q, e.key);
        break;
    case SDL_TEXTINPUT:
        ConvertText(q, e.text);
        break;
    case SDL_MOUSEMOTION: {
        Window* w = TargetOf(e.motion.windowID);
        if (!w) break;
        NoteCursorMoved(*w, e.motion.x, e.motion.y);
        PushLocked(q, w, WM_MOUSEMOVE, KeyFlags(q), PackPoint(e.motion.x, e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        ConvertMouseButton(q, e.button);
        break;
    case SDL_WINDOWEVENT:
        ConvertWindowEvent(q, e.window);
        break;
    case SDL_DISPLAYEVENT:
        // A display came, went or turned: the desktop is read again (and compared below).
        ddraw::RereadDesktop();
        q.lastWasKeyDown = false;
        break;
    case SDL_QUIT:
        ConvertQuit(q);
        break;
    // Other event types leave lastWasKeyDown alone, so one that falls between a key-down and its
    // text does not part them.
    default:
        break;
    }
}

// The script of VESKER_INPUT_SCRIPT, loaded at the first look at the queue.
void FeedScript() {
    // The environment is read once per process, and ResetMessageQueue does not undo that. A script
    // that cannot be read is reported once and then never fed.
    static bool looked = false;
    static bool fromEnvironment = false;
    if (!looked) {
        looked = true;
        const char* path = std::getenv("VESKER_INPUT_SCRIPT");
        if (path && *path) {
            fromEnvironment = LoadInputScript(path);
            if (!fromEnvironment) std::fprintf(stderr, "input script: cannot read %s\n", path);
        }
    }
    if (fromEnvironment) FeedInputScript(port::winmm::timeGetTime());
}

// Moves the injected events and then SDL's own into the queue. Game thread only.
void Feed(Queue& q) {
    // Runs before the lock is taken, because the Inject functions take it themselves and a script
    // that calls them would otherwise deadlock.
    FeedScript();
    std::deque<SDL_Event> injected;
    {
        std::lock_guard<std::mutex> hold(q.lock);
        injected.swap(q.injected);
    }
    std::lock_guard<std::mutex> hold(q.lock);
    // Text pairs with a key-down only inside one batch: a key-down from an earlier batch may have
    // been taken already.
    q.lastWasKeyDown = false;
    for (const SDL_Event& e : injected) ConvertEvent(q, e);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        // At most 4096 SDL events are converted per call, so a steady flood cannot keep the caller
        // here; the rest wait for the next call.
        int guard = 0;
        while (guard++ < 4096 && SDL_PollEvent(&e)) ConvertEvent(q, e);
    }
    q.lastWasKeyDown = false;
    // The desktop's mode as the display stand-in keeps it: a change is a display change.
    const ddraw::DisplayModeSpec desktop = ddraw::DesktopMode();
    ddraw::DisplayModeSpec& seen = q.desktop;
    // The first look only remembers the mode. A message is queued from the second look on, and
    // only if the width, height or depth differs.
    if (seen.width == 0) {
        seen = desktop;
    } else if (desktop.width != seen.width || desktop.height != seen.height ||
               desktop.bitsPerPixel != seen.bitsPerPixel) {
        seen = desktop;
        if (Window* w = DefaultWindow())
            PushLocked(q, w, WM_DISPLAYCHANGE, static_cast<WPARAM>(desktop.bitsPerPixel),
                       static_cast<LPARAM>(MAKELONG(static_cast<WORD>(desktop.width),
                                                    static_cast<WORD>(desktop.height))));
    }
}

// A null window accepts messages of all windows, and a range of 0 to 0 accepts all messages.
// Otherwise both ends count: min = max = WM_CHAR picks just that message.
bool Matches(const MSG& m, HWND window, UINT min, UINT max) {
    if (window && m.hwnd != window) return false;
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

void Inject(const SDL_Event& e) {
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.injected.push_back(e);
}

} // namespace

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue& q = GetQueue();
    // Any thread may post; a message for a window that is gone is dropped when taken.
    std::lock_guard<std::mutex> hold(q.lock);
    PushLocked(q, window, message, wParam, lParam);
    // Keeps typed text from being attached to a key-down that was posted rather than typed.
    q.lastWasKeyDown = false;
    return 1;
}

void PostQuitMessage(int exitCode) {
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.quitPending = true;
    q.quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT min, UINT max, UINT remove) {
    if (!msg) return 0;
    Queue& q = GetQueue();
    // Must come before the lock below, since Feed takes the same mutex.
    Feed(q);
    {
        std::lock_guard<std::mutex> hold(q.lock);
        // Messages of windows destroyed meanwhile are dropped.
        for (auto it = q.messages.begin(); it != q.messages.end();) {
            if (it->hwnd && !LookUpWindow(it->hwnd)) {
                it = q.messages.erase(it);
                continue;
            }
            if (Matches(*it, window, min, max)) {
                *msg = *it;
                if (remove & PM_REMOVE) {
                    q.messages.erase(it);
                    // Works from the copy in msg, because the erase has ended the life of the
                    // queue's element.
                    NoteKeyMessageTaken(msg->message, msg->wParam, msg->lParam);
                }
                return 1;
            }
            ++it;
        }
        // Tested with a null window, so a caller that filters by window still gets the quit; the
        // message range does apply.
        if (q.quitPending && Matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {}, {}}, nullptr, min, max)) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(static_cast<std::intptr_t>(q.quitCode));
            msg->time = NowMs();
            if (remove & PM_REMOVE) q.quitPending = false;
            return 1;
        }
    }
    // Reached only when neither a message nor a quit matched, which gives painting the lowest
    // priority.
    if (min == 0 || (WM_PAINT >= min && WM_PAINT <= max)) {
        if (remove & PM_REMOVE) {
            if (Window* w = TakeInvalidWindow(window)) {
                *msg = MSG{};
                msg->hwnd = w;
                msg->message = WM_PAINT;
                msg->time = NowMs();
                return 1;
            }
        } else {
            // A mere look: the flag stays set, so a later call with PM_REMOVE can still take the
            // paint.
            for (Window* w : AllWindows()) {
                if (w->invalid && (!window || w == window)) {
                    *msg = MSG{};
                    msg->hwnd = w;
                    msg->message = WM_PAINT;
                    return 1;
                }
            }
        }
    }
    return 0;
}

BOOL GetMessage(MSG* msg, HWND window, UINT min, UINT max) {
    // Polls every 2 ms, because SDL's events enter the queue only when PeekMessage feeds it. msg
    // must not be null: PeekMessage answers 0 for null, so the wait would not end.
    while (!PeekMessage(msg, window, min, max, PM_REMOVE))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Keys that produce control characters rather than text.
    int control = 0;
    switch (static_cast<int>(msg->wParam)) {
    case VK_BACK:
        control = 8;
        break;
    case VK_TAB:
        control = 9;
        break;
    case VK_RETURN:
        control = 13;
        break;
    case VK_ESCAPE:
        control = 27;
        break;
    default:
        // Ctrl with a letter gives codes 1 to 26, so Ctrl+C is 67 - 65 + 1 = 3, but only if the
        // key brought no text of its own.
        if ((GetKeyState(VK_CONTROL) & 0x8000) && msg->wParam >= 'A' && msg->wParam <= 'Z' &&
            !msg->typed[0])
            control = static_cast<int>(msg->wParam) - 'A' + 1;
        break;
    }
    std::vector<WPARAM> chars;
    if (control) chars.push_back(static_cast<WPARAM>(control));
    for (std::size_t i = 0; i < sizeof msg->typed && msg->typed[i]; ++i)
        chars.push_back(static_cast<unsigned char>(msg->typed[i]));
    if (chars.empty()) return 0;
    // The characters come next, ahead of key and mouse input still waiting, so that they
    // keep their place among the keys typed after them.
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> hold(q.lock);
    // Goes backwards because each character is pushed to the front: for "ab" first b, then a, so
    // that a is taken first.
    for (std::size_t i = chars.size(); i-- > 0;) {
        MSG m{};
        m.hwnd = msg->hwnd;
        m.message = charMessage;
        m.wParam = chars[i];
        m.lParam = msg->lParam;
        m.time = NowMs();
        q.messages.push_front(m);
    }
    q.lastWasKeyDown = false;
    return 1;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    // Looked up again, since the window may have been destroyed after the message was taken. The
    // procedure runs without the queue lock and may therefore post or peek itself.
    Window* w = LookUpWindow(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

// Calls the procedure at once on the calling thread, passing by the queue and ahead of what waits
// there.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpWindow(window);
    if (!w || !w->proc) return 0;
    return w->proc(w, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = LookUpWindow(window);
    if (!w) return 0;
    constexpr LPARAM kAltContext = LPARAM(1) << 29;
    constexpr LPARAM kRepeat = LPARAM(1) << 30;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == WPARAM(VK_MENU)) {
            // Bit 30 tells that the key was already down. Repeats must not set the flag again, or
            // Alt held on after Alt+F4 would count as Alt alone.
            if (!(lParam & kRepeat)) w->altAlone = true;
            return 0;
        }
        w->altAlone = false;
        if (wParam == WPARAM(VK_SPACE) && (lParam & kAltContext))
            SendMessage(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        else if (wParam == WPARAM(VK_F4) && (lParam & kAltContext))
            SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP: {
        // Alt released with no other system key in between, or F10. The command carries 0 rather
        // than a space, so the default handling below opens nothing, though the window's procedure
        // does see it.
        const bool menuKey = (wParam == WPARAM(VK_MENU) && w->altAlone) || wParam == WPARAM(VK_F10);
        w->altAlone = false;
        if (menuKey) SendMessage(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is treated as 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent through the window's own procedure, which can refuse; only if it passes
            // WM_CLOSE on to this function is the window destroyed.
            SendMessage(w, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(w, SW_MINIMIZE);
            break;
        case SC_KEYMENU:
            if (lParam != ' ') break;
            [[fallthrough]];
        case SC_MOUSEMENU:
            SendMessage(w, WM_INITMENU, reinterpret_cast<WPARAM>(GetSystemMenu(w, 0)), 0);
            break;
        default:
            break;
        }
        return 0;
    case WM_PAINT:
        // A window that ignores WM_PAINT is marked as painted, since one left invalid would be
        // offered the message again and again.
        ValidateRect(w, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_QUERYNEWPALETTE:
        return 0;
    default:
        return 0;
    }
}

void ResetMessageQueue() {
    Queue& q = GetQueue();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.messages.clear();
        q.injected.clear();
        q.quitPending = false;
        q.quitCode = 0;
        q.mouseButtons = 0;
        // Width 0 makes the next Feed remember the current mode without reporting a change. Events
        // still held by SDL are not discarded here and arrive with that Feed.
        q.desktop = {0, 0, 0};
    }
    ResetKeyStates();
    for (Window* w : AllWindows()) w->invalid = false;
}

// --- injection

bool InjectKey(const char* scancodeName, bool down, bool repeat, unsigned modifiers) {
    // Takes SDL's scancode names, such as "A" or "Left Shift". An unknown name returns false and
    // queues nothing.
    SDL_Scancode code = SDL_GetScancodeFromName(scancodeName ? scancodeName : "");
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    // The modifiers only mark this event; no press of Shift, Ctrl or Alt is queued for them.
    Uint16 mod = 0;
    if (modifiers & kInjectShift) mod |= KMOD_LSHIFT;
    if (modifiers & kInjectCtrl) mod |= KMOD_LCTRL;
    if (modifiers & kInjectAlt) mod |= KMOD_LALT;
    if (modifiers & kInjectNumLock) mod |= KMOD_NUM;
    e.key.keysym.mod = mod;
    Inject(e);
    return true;
}

void InjectText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the field, and the zeroed event supplies the terminator. A
    // longer text is cut, and a character cut in half is dropped by AppendLatin1. To belong to a
    // key, the text must follow its InjectKey within the same batch.
    std::strncpy(e.text.text, utf8 ? utf8 : "", sizeof e.text.text - 1);
    Inject(e);
}

// Held buttons are not given here: they come from earlier button events through
// Queue::mouseButtons.
void InjectMouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Inject(e);
}

void InjectMouseButton(int button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // SDL's numbering: 1 is left, 2 is middle and 3 is right. Other numbers are queued but produce
    // no message.
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Inject(e);
}

void InjectWindowEvent(InjectedWindowEvent kind, int x, int y) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    switch (kind) {
    case InjectedWindowEvent::kFocusGained:
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case InjectedWindowEvent::kFocusLost:
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case InjectedWindowEvent::kMinimized:
        e.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case InjectedWindowEvent::kRestored:
        e.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    case InjectedWindowEvent::kMoved:
        e.window.event = SDL_WINDOWEVENT_MOVED;
        break;
    case InjectedWindowEvent::kExposed:
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        break;
    case InjectedWindowEvent::kClose:
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    }
    // Only kMoved uses the position; the other kinds ignore it when converted.
    e.window.data1 = x;
    e.window.data2 = y;
    Inject(e);
}

// Ends as WM_CLOSE to the default window, not as WM_QUIT, so the program can still decline.
void InjectQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    Inject(e);
}

void InjectDisplayEvent() {
    SDL_Event e{};
    e.type = SDL_DISPLAYEVENT;
    // The converter does not look at the kind of display event. It rereads the desktop, and
    // WM_DISPLAYCHANGE follows only if the mode turns out different.
    e.display.event = SDL_DISPLAYEVENT_CONNECTED;
    Inject(e);
}

} // namespace port::win32
