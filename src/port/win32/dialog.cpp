// The modal dialog loop and the state of its controls: items, texts, enable and show states,
// focus, timers and posted messages, as the dialog procedure works them.
#include "port/win32/dialog.h"

#include "port/win32/dialogInternal.h"
#include "port/win32/messageBox.h"
#include "port/win32/messages.h"
#include "port/win32/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace port::win32 {

namespace dialogParts {

namespace {

DialogIdleHook gIdleHook = nullptr;

// Guards the list gOpen, not the dialogs it points to.
std::mutex gOpenLock;
std::vector<Dialog*> gOpen;

Item* ItemAt(Control* c, WPARAM index) {
    if (!c || index >= c->items.size()) return nullptr;
    return &c->items[index];
}

// The procedure is asked first; the owner hears of it only when the answer is 0.
void NotifyIdle(Dialog* d) {
    const LPARAM self = reinterpret_cast<LPARAM>(d);
    if (!d->procedure(d, WM_ENTERIDLE, MSGF_DIALOGBOX, self) && d->owner)
        SendMessage(d->owner, WM_ENTERIDLE, MSGF_DIALOGBOX, self);
}

} // namespace

// Packs the control id into the low word and the code into the high word. The procedure runs at
// once and may end the dialog, so callers look at ended afterwards.
void Command(Dialog* d, int id, WORD code) {
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(id), code), 0);
}

} // namespace dialogParts

using namespace dialogParts;

// Runs the dialog to its end and returns the result given to EndDialog, or -1 when the template or
// procedure is missing. The template is kept by pointer and must outlive the call. The handle is
// dead once this returns.
INT_PTR DialogBoxIndirectParam(const DialogTemplate* source, HWND owner, DLGPROC procedure,
                               LPARAM parameter) {
    if (!source || !procedure) return -1;
    auto* d = new Dialog;
    d->source = source;
    d->owner = owner;
    d->procedure = procedure;
    d->parameter = parameter;
    for (int i = 0; i < source->controlCount; ++i) {
        const DialogControlTemplate& t = source->controls[i];
        Control c;
        c.id = t.id;
        c.kind = t.kind;
        c.text = t.text ? t.text : "";
        c.enabled = !t.disabled;
        c.visible = !t.hidden;
        d->controls.push_back(c);
    }
    d->steps = TakeSteps(source->resource);
    d->opened = Clock::now();
    {
        std::lock_guard<std::mutex> hold(gOpenLock);
        // Listed before WM_INITDIALOG, so FindOpenDialog already finds the dialog while it is
        // being set up.
        gOpen.push_back(d);
    }
    // The procedure may end the dialog here; the loop is then skipped, but the clean-up below
    // still runs.
    procedure(d, WM_INITDIALOG, 0, parameter);
    std::fprintf(stderr, "dialog %d: opened\n", source->resource);
    const bool headless = IsHeadless();
    const auto limit = std::chrono::milliseconds(HeadlessTimeOutMs());
    // Remembers whether text input was already on, so that closing this dialog does not turn it
    // off for whoever had started it.
    const bool textWasOn = !headless && SDL_IsTextInputActive();
    if (!headless && !textWasOn) SDL_StartTextInput();
    Clock::time_point drawn{};
    // Starts true so that the first quiet pass counts as becoming idle.
    bool wasBusy = true;
    while (!d->ended) {
        std::deque<Posted> posted;
        {
            std::lock_guard<std::mutex> hold(d->postLock);
            // Taking the whole queue under the lock and running it unlocked lets a handler post
            // again without blocking on itself. What it posts waits for the next pass.
            posted.swap(d->posted);
        }
        bool busy = !posted.empty();
        for (const Posted& p : posted) {
            if (d->ended) break;
            procedure(d, p.message, p.wParam, p.lParam);
        }
        const Clock::time_point now = Clock::now();
        // Goes by index and reads the size anew each round, because the procedure may add or
        // remove timers and so move the list.
        for (std::size_t i = 0; i < d->timers.size() && !d->ended; ++i) {
            if (now < d->timers[i].due) continue;
            // Set before the call, since the handler may remove this very timer. Counting from now
            // means missed ticks are not made up: with a period of 100, a timer due at 1000 but
            // seen at 1030 is next due at 1130.
            d->timers[i].due = now + std::chrono::milliseconds(d->timers[i].period);
            procedure(d, WM_TIMER_DIALOG, d->timers[i].id, 0);
            busy = true;
        }
        if (d->ended) break;
        if (gIdleHook) gIdleHook(d);
        if (d->ended) break;
        // A change in nextStep shows that RunResponder did something, which makes this pass a busy
        // one.
        const std::size_t stepBefore = d->nextStep;
        RunResponder(d);
        busy = busy || d->nextStep != stepBefore;
        // HandleInput stands on the left so that it runs even when the pass is already busy.
        if (!headless && !d->ended) busy = HandleInput(d) || busy;
        // The loop has nothing more to do: the dialog (and, when it leaves it, the owner) hears
        // that it is idle, once each time it becomes so.
        if (!busy && wasBusy && !d->ended) NotifyIdle(d);
        wasBusy = busy;
        if (!headless && !d->ended) {
            // The loop turns about every 2 ms, but drawing is held to once in 50 ms.
            if (!d->ended && Clock::now() - drawn > std::chrono::milliseconds(50)) {
                DrawDialog(d);
                drawn = Clock::now();
            }
        }
        // With no user to close it, the dialog is first cancelled through its procedure, as by a
        // click. If that does not end it, EndDialog does, so a headless run cannot wait for ever.
        if (headless && !d->ended && Clock::now() - d->opened > limit) {
            Log(d, "timed out, cancelling", "");
            Command(d, IDCANCEL, BN_CLICKED);
            if (!d->ended) EndDialog(d, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!headless && !textWasOn) SDL_StopTextInput();
    // Puts a fresh quit event in the queue, so the event loop that runs after the dialog gets to
    // see it.
    if (!headless && gQuitSeen) {
        gQuitSeen = false;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    const INT_PTR result = d->result;
    std::fprintf(stderr, "dialog %d: ended with %ld\n", source->resource, long(result));
    {
        std::lock_guard<std::mutex> hold(gOpenLock);
        // Taken off the list before the delete, so FindOpenDialog cannot hand out a deleted
        // dialog.
        gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), d), gOpen.end());
    }
    delete d;
    return result;
}

INT_PTR SendDialogSysCommand(HDLG d, WPARAM command, LPARAM lParam) {
    if (!d || d->ended) return 0;
    const INT_PTR handled = d->procedure(d, WM_SYSCOMMAND, command, lParam);
    // The default handling: the close box cancels; the menu keys open nothing.
    if (!handled && (command & 0xFFF0) == SC_CLOSE) Press(d, IDCANCEL);
    return handled;
}

// Only marks the dialog; the loop in DialogBoxIndirectParam notices and deletes it, so a handler
// may go on using the handle until it returns. A second call replaces the result.
BOOL EndDialog(HDLG d, INT_PTR result) {
    if (!d) return 0;
    d->ended = true;
    d->result = result;
    return 1;
}

BOOL SetDialogPosition(HDLG d, int x, int y) {
    if (!d) return 0;
    d->placed = true;
    d->placeX = x;
    d->placeY = y;
    return 1;
}

// Answers false and leaves x and y alone while no position has been set. Either pointer may be
// null.
bool GetDialogPosition(HDLG d, int* x, int* y) {
    if (!d || !d->placed) return false;
    if (x) *x = d->placeX;
    if (y) *y = d->placeY;
    return true;
}

LPARAM GetDialogParameter(HDLG d) {
    return d ? d->parameter : 0;
}

int GetDialogResource(HDLG d) {
    return d ? d->source->resource : 0;
}

bool HasDlgItem(HDLG d, int id) {
    return d && d->Find(id);
}

// List box and combo box messages share one list of items per control, and the control's kind is
// not checked. A missing dialog or control answers LB_ERR.
LRESULT SendDlgItemMessage(HDLG d, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* c = d ? d->Find(id) : nullptr;
    if (!c) return LB_ERR;
    switch (message) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
        c->items.push_back({lParam ? reinterpret_cast<const char*>(lParam) : "", 0});
        return LRESULT(c->items.size() - 1);
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
        c->items.clear();
        c->selection = -1;
        if (d->dropped == id) d->dropped = 0;
        return 0;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
        // An index of -1 arrives as a huge unsigned value, so it clears the selection here and
        // answers LB_ERR.
        if (wParam >= c->items.size()) {
            c->selection = -1;
            return LB_ERR;
        }
        c->selection = int(wParam);
        return c->selection;
    case LB_GETCURSEL:
    case CB_GETCURSEL:
        return c->selection;
    case LB_GETCOUNT:
    case CB_GETCOUNT:
        return LRESULT(c->items.size());
    case LB_GETTEXT:
    case CB_GETLBTEXT:
        // The caller's buffer must have room for the text and its final zero; the length returned
        // leaves that zero out.
        if (Item* item = ItemAt(c, wParam); item && lParam) {
            std::strcpy(reinterpret_cast<char*>(lParam), item->text.c_str());
            return LRESULT(item->text.size());
        }
        return LB_ERR;
    case LB_GETITEMDATA:
    case CB_GETITEMDATA:
        if (Item* item = ItemAt(c, wParam)) return item->data;
        return LB_ERR;
    case LB_SETITEMDATA:
    case CB_SETITEMDATA:
        if (Item* item = ItemAt(c, wParam)) {
            item->data = lParam;
            return 0;
        }
        return LB_ERR;
    case EM_LIMITTEXT:
        // Kept for later SetDlgItemText calls as well as applied to the present text; 0 means no
        // limit.
        c->limit = int(wParam);
        if (c->limit > 0 && int(c->text.size()) > c->limit) c->text.resize(std::size_t(c->limit));
        return 0;
    case EM_SETSEL:
        return 0;
    default:
        return 0;
    }
}

BOOL SetDlgItemText(HDLG d, int id, const char* text) {
    Control* c = d ? d->Find(id) : nullptr;
    if (!c) return 0;
    c->text = text ? text : "";
    if (c->kind == kDialogEdit && c->limit > 0 && int(c->text.size()) > c->limit)
        c->text.resize(std::size_t(c->limit));
    return 1;
}

UINT GetDlgItemText(HDLG d, int id, char* text, int size) {
    Control* c = d ? d->Find(id) : nullptr;
    if (!text || size <= 0) return 0;
    // Emptied first, so the caller gets a valid empty string even when the control does not exist.
    text[0] = '\0';
    if (!c) return 0;
    // One place is kept for the final zero: a size of 8 takes at most 7 characters.
    const std::size_t n = std::min<std::size_t>(c->text.size(), std::size_t(size - 1));
    std::memcpy(text, c->text.data(), n);
    text[n] = '\0';
    return UINT(n);
}

BOOL EnableDlgItem(HDLG d, int id, BOOL enable) {
    Control* c = d ? d->Find(id) : nullptr;
    if (!c) return 0;
    c->enabled = enable != 0;
    return 1;
}

bool IsDlgItemEnabled(HDLG d, int id) {
    Control* c = d ? d->Find(id) : nullptr;
    return c && c->enabled;
}

BOOL ShowDlgItem(HDLG d, int id, BOOL show) {
    Control* c = d ? d->Find(id) : nullptr;
    if (!c) return 0;
    c->visible = show != 0;
    return 1;
}

bool IsDlgItemVisible(HDLG d, int id) {
    Control* c = d ? d->Find(id) : nullptr;
    return c && c->visible;
}

BOOL SetDlgItemFocus(HDLG d, int id) {
    if (!d || !d->Find(id)) return 0;
    d->focus = id;
    return 1;
}

int GetDlgFocus(HDLG d) {
    return d ? d->focus : 0;
}

UINT_PTR SetDialogTimer(HDLG d, UINT_PTR id, UINT milliseconds) {
    if (!d) return 0;
    // Setting a timer with an id already in use replaces it and starts its period afresh.
    KillDialogTimer(d, id);
    d->timers.push_back({id, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds)});
    return id;
}

BOOL KillDialogTimer(HDLG d, UINT_PTR id) {
    if (!d) return 0;
    const std::size_t before = d->timers.size();
    d->timers.erase(std::remove_if(d->timers.begin(), d->timers.end(),
                                   [&](const Timer& t) { return t.id == id; }),
                    d->timers.end());
    return d->timers.size() != before;
}

BOOL PostDialogMessage(HDLG d, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!d) return 0;
    // The loop swaps this queue out under the same lock, so another thread may post while the
    // dialog is open. Messages still queued when it ends are dropped.
    std::lock_guard<std::mutex> hold(d->postLock);
    d->posted.push_back({message, wParam, lParam});
    return 1;
}

HDLG FindOpenDialog(int resource) {
    std::lock_guard<std::mutex> hold(gOpenLock);
    // Searches from the newest, so of two open dialogs with the same resource the inner one is
    // found.
    for (auto it = gOpen.rbegin(); it != gOpen.rend(); ++it)
        if ((*it)->source->resource == resource) return *it;
    return nullptr;
}

void SetDialogIdleHook(DialogIdleHook hook) {
    gIdleHook = hook;
}

} // namespace port::win32
