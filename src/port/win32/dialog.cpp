#include "port/win32/dialog.h"

#include "port/win32/messageBox.h"

#include <algorithm>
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

using Clock = std::chrono::steady_clock;

struct Item {
    std::string text;
    LPARAM data = 0;
};

struct Control {
    int id = 0;
    DialogControlKind kind = kDialogCaption;
    std::string text;
    bool enabled = true;
    bool visible = true;
    int limit = 0; // edits: 0 = none
    std::vector<Item> items;
    int selection = -1;
};

struct Timer {
    UINT_PTR id;
    UINT period;
    Clock::time_point due;
};

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Script {
    bool loaded = false;
    std::vector<std::pair<int, std::string>> entries;
    std::vector<std::pair<int, int>> openings; // resource, times opened
};

std::mutex gScriptLock;
Script gScript;

void ParseScript(const char* text) {
    gScript.entries.clear();
    gScript.openings.clear();
    gScript.loaded = true;
    if (!text) return;
    std::string all = text;
    std::size_t at = 0;
    while (at <= all.size()) {
        std::size_t end = all.find('/', at);
        if (end == std::string::npos) end = all.size();
        std::string entry = all.substr(at, end - at);
        std::size_t colon = entry.find(':');
        if (colon != std::string::npos) {
            int resource = std::atoi(entry.substr(0, colon).c_str());
            if (resource > 0) gScript.entries.emplace_back(resource, entry.substr(colon + 1));
        }
        at = end + 1;
    }
}

// The steps for this opening of the resource.
std::vector<std::string> TakeSteps(int resource) {
    std::lock_guard<std::mutex> hold(gScriptLock);
    if (!gScript.loaded) ParseScript(std::getenv("VESKER_DIALOGS"));
    int opened = 0;
    auto it = std::find_if(gScript.openings.begin(), gScript.openings.end(),
                           [&](const auto& o) { return o.first == resource; });
    if (it == gScript.openings.end()) {
        gScript.openings.emplace_back(resource, 1);
    } else {
        opened = it->second++;
    }
    std::vector<std::string> steps;
    int seen = 0;
    for (const auto& [r, text] : gScript.entries) {
        if (r != resource) continue;
        if (seen++ != opened) continue;
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find(';', at);
            if (end == std::string::npos) end = text.size();
            std::string step = text.substr(at, end - at);
            while (!step.empty() && step.front() == ' ') step.erase(step.begin());
            if (!step.empty()) steps.push_back(step);
            at = end + 1;
        }
        break;
    }
    return steps;
}

DWORD HeadlessTimeOutMs() {
    const char* text = std::getenv("VESKER_DIALOG_TIMEOUT_MS");
    long v = text ? std::strtol(text, nullptr, 10) : 0;
    return v > 0 ? DWORD(v) : 60000;
}

DialogIdleHook gIdleHook = nullptr;

} // namespace

struct Dialog {
    const DialogTemplate* source = nullptr;
    DLGPROC procedure = nullptr;
    LPARAM parameter = 0;
    std::vector<Control> controls;
    std::vector<Timer> timers;
    bool ended = false;
    INT_PTR result = 0;
    int focus = 0;
    std::mutex postLock;
    std::deque<Posted> posted;
    // The responder.
    std::vector<std::string> steps;
    std::size_t nextStep = 0;
    Clock::time_point pauseUntil{};
    Clock::time_point lastClick{};
    Clock::time_point opened{};

    Control* Find(int id) {
        for (Control& c : controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

namespace {

std::mutex gOpenLock;
std::vector<Dialog*> gOpen;

void Command(Dialog* d, int id, WORD code) {
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(id), code), 0);
}

// A hidden default button is still pressed by Enter.
bool ClickReady(Dialog* d, int id) {
    Control* c = d->Find(id);
    return c && c->enabled && (c->visible || c->kind == kDialogDefaultButton);
}

void Log(Dialog* d, const char* what, const std::string& step) {
    std::fprintf(stderr, "dialog %d: %s %s\n", d->source->resource, what, step.c_str());
}

// One pass of the scripted responder: the current step runs once its control is ready.
void RunResponder(Dialog* d) {
    if (d->nextStep >= d->steps.size()) return;
    const Clock::time_point now = Clock::now();
    if (now < d->pauseUntil) return;
    const std::string& step = d->steps[d->nextStep];
    std::size_t space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    std::size_t equals = rest.find('=');
    const int id = std::atoi(rest.substr(0, equals).c_str());
    const std::string value = equals == std::string::npos ? "" : rest.substr(equals + 1);
    bool done = false;
    if (verb == "edit") {
        if (Control* c = d->Find(id); c && c->enabled) {
            SetDlgItemText(d, id, value.c_str());
            Command(d, id, EN_KILLFOCUS);
            done = true;
        }
    } else if (verb == "select") {
        const int index = std::atoi(value.c_str());
        if (Control* c = d->Find(id);
            c && c->enabled && index >= 0 && index < int(c->items.size())) {
            c->selection = index;
            Command(d, id, LBN_SELCHANGE);
            done = true;
        }
    } else if (verb == "click") {
        if (ClickReady(d, id)) {
            Command(d, id, BN_CLICKED);
            done = true;
        }
    } else if (verb == "wait") {
        std::size_t comma = value.find(',');
        const int count = std::atoi(value.substr(0, comma).c_str());
        const int clicker =
            comma == std::string::npos ? 0 : std::atoi(value.substr(comma + 1).c_str());
        Control* c = d->Find(id);
        if (c && int(c->items.size()) >= count) {
            done = true;
        } else if (clicker && now - d->lastClick > std::chrono::seconds(1) &&
                   ClickReady(d, clicker)) {
            d->lastClick = now;
            Command(d, clicker, BN_CLICKED);
        }
    } else if (verb == "pause") {
        d->pauseUntil = now + std::chrono::milliseconds(std::atoi(rest.c_str()));
        done = true;
    } else {
        Log(d, "unknown step", step);
        done = true;
    }
    if (done) {
        Log(d, "step", step);
        ++d->nextStep;
    }
}

Item* ItemAt(Control* c, WPARAM index) {
    if (!c || index >= c->items.size()) return nullptr;
    return &c->items[index];
}

} // namespace

void DrawDialogItemText(DRAWITEMSTRUCT* item, const char* text, DWORD colour) {
    if (!item) return;
    item->paintedColour = colour;
    item->paintedText = text ? text : "";
}

INT_PTR DialogBoxIndirectParam(const DialogTemplate* source, HWND, DLGPROC procedure,
                               LPARAM parameter) {
    if (!source || !procedure) return -1;
    auto* d = new Dialog;
    d->source = source;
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
        gOpen.push_back(d);
    }
    procedure(d, WM_INITDIALOG, 0, parameter);
    const bool headless = IsHeadless();
    if (!headless && d->steps.empty() && !d->ended) {
        // Without its drawn window nobody could answer the dialog: it is cancelled at once.
        static bool reported = false;
        if (!reported) std::fprintf(stderr, "Drawn dialog windows are not built yet\n");
        reported = true;
        Command(d, IDCANCEL, BN_CLICKED);
        if (!d->ended) EndDialog(d, 0);
    }
    const auto limit = std::chrono::milliseconds(HeadlessTimeOutMs());
    while (!d->ended) {
        std::deque<Posted> posted;
        {
            std::lock_guard<std::mutex> hold(d->postLock);
            posted.swap(d->posted);
        }
        for (const Posted& p : posted) {
            if (d->ended) break;
            procedure(d, p.message, p.wParam, p.lParam);
        }
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < d->timers.size() && !d->ended; ++i) {
            if (now < d->timers[i].due) continue;
            d->timers[i].due = now + std::chrono::milliseconds(d->timers[i].period);
            procedure(d, WM_TIMER_DIALOG, d->timers[i].id, 0);
        }
        if (d->ended) break;
        if (gIdleHook) gIdleHook(d);
        if (d->ended) break;
        RunResponder(d);
        if (headless && !d->ended && Clock::now() - d->opened > limit) {
            Log(d, "timed out, cancelling", "");
            Command(d, IDCANCEL, BN_CLICKED);
            if (!d->ended) EndDialog(d, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const INT_PTR result = d->result;
    std::fprintf(stderr, "dialog %d: ended with %ld\n", source->resource, long(result));
    {
        std::lock_guard<std::mutex> hold(gOpenLock);
        gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), d), gOpen.end());
    }
    delete d;
    return result;
}

BOOL EndDialog(HDLG d, INT_PTR result) {
    if (!d) return 0;
    d->ended = true;
    d->result = result;
    return 1;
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
        return 0;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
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
    text[0] = '\0';
    if (!c) return 0;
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
    std::lock_guard<std::mutex> hold(d->postLock);
    d->posted.push_back({message, wParam, lParam});
    return 1;
}

HDLG FindOpenDialog(int resource) {
    std::lock_guard<std::mutex> hold(gOpenLock);
    for (auto it = gOpen.rbegin(); it != gOpen.rend(); ++it)
        if ((*it)->source->resource == resource) return *it;
    return nullptr;
}

void SetDialogIdleHook(DialogIdleHook hook) {
    gIdleHook = hook;
}

void SetDialogScript(const char* script) {
    std::lock_guard<std::mutex> hold(gScriptLock);
    if (script) {
        ParseScript(script);
    } else {
        gScript = Script{};
    }
}

} // namespace port::win32
