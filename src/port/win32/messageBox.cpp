#include "port/win32/messageBox.h"

#include "port/win32/sdlWindowInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace port::win32 {
namespace {

// A runaway loop of boxes (a Retry box answered Retry forever) must not hang a headless
// run: past this many boxes the process ends with a message.
constexpr int kMaxHeadlessBoxes = 10000;

struct BoxLog {
    std::string caption;
    std::string text;
    UINT type;
    int answer;
};

struct Responder {
    std::mutex lock;
    bool loaded = false;
    std::vector<std::string> answers;
    std::size_t next = 0;
    std::vector<BoxLog> shown;
    int total = 0;
};

// Never destroyed: the exit routine still shows boxes after static destructors ran.
Responder& GetResponder() {
    static Responder* responder = new Responder;
    return *responder;
}

void ParseAnswers(Responder& r, const char* text) {
    r.answers.clear();
    r.next = 0;
    r.loaded = true;
    if (!text) return;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!word.empty()) r.answers.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else if (*p != ' ') {
            word += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
        }
    }
}

// Buttons of a box in order, first is the usual default.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int DefaultButton(UINT type) {
    std::vector<int> buttons = ButtonsOf(type);
    std::size_t index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return buttons[index < buttons.size() ? index : 0];
}

const char* ButtonName(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "?";
    }
}

int AnswerFromWord(const std::string& word, UINT type) {
    static const struct {
        const char* word;
        int id;
    } kWords[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                  {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                  {"no", IDNO}};
    for (const auto& w : kWords) {
        if (word == w.word) {
            for (int b : ButtonsOf(type))
                if (b == w.id) return b;
        }
    }
    return DefaultButton(type); // "default" or a button the box does not have
}

int ScriptedAnswer(Responder& r, UINT type) {
    if (!r.loaded) ParseAnswers(r, std::getenv("VESKER_ANSWERS"));
    if (r.next < r.answers.size()) return AnswerFromWord(r.answers[r.next++], type);
    return DefaultButton(type);
}

#if defined(VESKER_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

// A request to end the program (SIGTERM, SIGINT) that came while a box was up. The handlers
// before ours (SDL's, which turns the signal into its quit event at the next look at the
// events) are called as well.
volatile std::sig_atomic_t gEndAsked = 0;
struct sigaction gPreviousTerm {};
struct sigaction gPreviousInt {};

void OnEndSignal(int number) {
    gEndAsked = 1;
    const struct sigaction& previous = number == SIGTERM ? gPreviousTerm : gPreviousInt;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
        previous.sa_handler != SIG_IGN && previous.sa_handler)
        previous.sa_handler(number);
}

// Errors on the watcher's connection (a window that went while it was looked at) are its
// own and ignored; every other goes to the handler that was there before.
Display* gWatcherDisplay = nullptr;
XErrorHandler gPreviousErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (display == gWatcherDisplay) return 0;
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
}

// SDL shows the box from a child process it forks. A child has only the forking thread, so
// a lock another thread held at the fork (the allocator's, Xlib's) stays locked in it for
// ever, and the box hangs as it opens or at its first key. The watcher below is the thread
// that works while a box opens: it holds this lock while it talks to the server or
// allocates, and a fork waits for it.
std::mutex gWatcherStep;
std::once_flag gForkGuardOnce;

void TakeWatcherStep() {
    gWatcherStep.lock();
}
void GiveWatcherStep() {
    gWatcherStep.unlock();
}
void GuardForks() {
    std::call_once(gForkGuardOnce,
                   [] { pthread_atfork(TakeWatcherStep, GiveWatcherStep, GiveWatcherStep); });
}

// Whether a window is the box: made for the owner's window (the box is transient for it), or
// named as the box is.
bool IsTheBox(Display* display, ::Window window, ::Window owner, const std::string& name) {
    ::Window over = 0;
    if (owner && XGetTransientForHint(display, window, &over) && over == owner) return true;
    bool named = false;
    char* own = nullptr;
    if (XFetchName(display, window, &own) && own) {
        named = name == own;
        XFree(own);
    }
    if (named) return true;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 256, False, AnyPropertyType, &type, &format,
                           &count, &left, &data) == Success &&
        data && format == 8)
        named = name == std::string(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return named;
}

// The first viewable window under top that is the box.
::Window FindBox(Display* display, ::Window top, ::Window owner, const std::string& name,
                 int depth) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (children[i] != owner && IsTheBox(display, children[i], owner, name))
            found = children[i];
        if (!found && depth > 0) found = FindBox(display, children[i], owner, name, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

// SDL shows its box as a window of its own and runs it in a loop of its own until it is
// answered. Meanwhile this watcher, on a connection of its own, gives the box the keyboard
// once it is on the screen (a window manager leaves the focus with the game window, which
// may lie over the box in full screen), and closes it as its close box would when the
// program is asked to end, so that the program goes on to its end.
class BoxWatcher {
public:
    BoxWatcher(const char* caption, SDL_Window* owner) : caption_(caption) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (owner && SDL_GetWindowWMInfo(owner, &info) && info.subsystem == SDL_SYSWM_X11)
            owner_ = info.info.x11.window;
        if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11"))
            return;
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        gWatcherDisplay = display_;
        gPreviousErrorHandler = XSetErrorHandler(OnXError);
        gEndAsked = 0;
        GuardForks();
        struct sigaction ours {};
        ours.sa_handler = OnEndSignal;
        sigemptyset(&ours.sa_mask);
        sigaction(SIGTERM, &ours, &gPreviousTerm);
        sigaction(SIGINT, &ours, &gPreviousInt);
        thread_ = std::thread([this] { Run(); });
        // The thread's own start (its stack, the sanitizers' records) is done before the box's
        // fork can come.
        while (!started_) std::this_thread::yield();
    }
    ~BoxWatcher() {
        if (!display_) return;
        done_ = true;
        thread_.join();
        sigaction(SIGTERM, &gPreviousTerm, nullptr);
        sigaction(SIGINT, &gPreviousInt, nullptr);
        XCloseDisplay(display_);
        XSetErrorHandler(gPreviousErrorHandler);
        gWatcherDisplay = nullptr;
        // Without a handler of its own before ours the signal does what it always does.
        if (gEndAsked && gPreviousTerm.sa_handler == SIG_DFL) std::raise(SIGTERM);
    }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

private:
    void Run() {
        std::unique_lock<std::mutex> first(gWatcherStep);
        started_ = true;
        const ::Window root = DefaultRootWindow(display_);
        const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
        const Atom close = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        first.unlock();
        ::Window box = 0;
        bool focused = false, closed = false;
        while (!done_) {
            std::unique_lock<std::mutex> step(gWatcherStep);
            if (!box) box = FindBox(display_, root, owner_, caption_, 2);
            if (box && !focused) {
                // Asked of the window manager as a pager asks (it honours that over its
                // focus-stealing rules), and of the server for a desktop without one.
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = box;
                e.xclient.message_type = active;
                e.xclient.format = 32;
                e.xclient.data.l[0] = 2;
                e.xclient.data.l[1] = CurrentTime;
                XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                           &e);
                XRaiseWindow(display_, box);
                XSetInputFocus(display_, box, RevertToParent, CurrentTime);
                XSync(display_, False);
                ::Window now = 0;
                int revert = 0;
                XGetInputFocus(display_, &now, &revert);
                focused = now == box;
            }
            if (box && gEndAsked && !closed) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = box;
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = static_cast<long>(close);
                e.xclient.data.l[1] = CurrentTime;
                XSendEvent(display_, box, False, NoEventMask, &e);
                XFlush(display_);
                closed = true;
            }
            step.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(focused ? 50 : 20));
        }
    }

    std::string caption_;
    ::Window owner_ = 0;
    Display* display_ = nullptr;
    std::atomic<bool> done_{false};
    std::atomic<bool> started_{false};
    std::thread thread_;
};

#else

struct BoxWatcher {
    BoxWatcher(const char*, SDL_Window*) {}
};

#endif

int ShowSdlBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::vector<int> ids = ButtonsOf(type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    int def = DefaultButton(type);
    for (int id : ids) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = id;
        b.text = ButtonName(id);
        if (id == def) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == IDCANCEL || id == IDNO) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(b);
    }
    UINT icon = type & 0xF0;
    SDL_MessageBoxData data{};
    data.flags = icon == MB_ICONSTOP          ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    data.title = caption;
    data.message = text;
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // Over the game's window, as its own: kept above it and placed on it.
    data.window = owner ? GetSdlWindow(owner) : nullptr;
    int chosen = 0;
    int shown = 0;
    {
        BoxWatcher watcher(caption, data.window);
        std::fprintf(stderr, "message box [%s] %s\n", caption, text);
        shown = SDL_ShowMessageBox(&data, &chosen);
    }
    if (shown != 0) {
        // No way to show a box (no display): say it on stderr and take the default.
        std::fprintf(stderr, "[%s] %s\n", caption, text);
        return def;
    }
    return chosen < 0 ? (ids.size() > 1 ? ids.back() : def) : chosen;
}

} // namespace

std::atomic<BoxObserver> gBoxObserver{nullptr};

bool IsHeadless() {
    const char* v = std::getenv("VESKER_HEADLESS");
    return v && std::strcmp(v, "0") != 0 && *v != '\0';
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";
    if (BoxObserver observer = gBoxObserver.load()) observer(ShownBox{caption, text, type, 0});
    int answer;
    Responder& r = GetResponder();
    if (IsHeadless()) {
        std::lock_guard<std::mutex> hold(r.lock);
        answer = ScriptedAnswer(r, type);
        std::fprintf(stderr, "message box [%s] %s -> %s\n", caption, text, ButtonName(answer));
        if (++r.total > kMaxHeadlessBoxes) {
            std::fprintf(stderr, "headless run showed more than %d message boxes; stopping\n",
                         kMaxHeadlessBoxes);
            std::_Exit(3);
        }
    } else {
        answer = ShowSdlBox(owner, text, caption, type);
    }
    std::lock_guard<std::mutex> hold(r.lock);
    r.shown.push_back({caption, text, type, answer});
    return answer;
}

bool TakeScriptedWord(std::string& word) {
    Responder& r = GetResponder();
    std::lock_guard<std::mutex> hold(r.lock);
    if (!r.loaded) ParseAnswers(r, std::getenv("VESKER_ANSWERS"));
    if (r.next >= r.answers.size()) return false;
    word = r.answers[r.next++];
    return true;
}

void SetScriptedAnswers(const char* answers) {
    Responder& r = GetResponder();
    std::lock_guard<std::mutex> hold(r.lock);
    ParseAnswers(r, answers);
}

int ShownBoxCount() {
    Responder& r = GetResponder();
    std::lock_guard<std::mutex> hold(r.lock);
    return static_cast<int>(r.shown.size());
}

ShownBox GetShownBox(int index) {
    Responder& r = GetResponder();
    std::lock_guard<std::mutex> hold(r.lock);
    if (index < 0 || index >= static_cast<int>(r.shown.size())) return {"", "", 0, 0};
    const BoxLog& b = r.shown[static_cast<std::size_t>(index)];
    return {b.caption, b.text, b.type, b.answer};
}

void SetBoxObserver(BoxObserver observer) {
    gBoxObserver = observer;
}

void ResetShownBoxes() {
    Responder& r = GetResponder();
    std::lock_guard<std::mutex> hold(r.lock);
    r.shown.clear();
}

} // namespace port::win32
