#include "port/win32/dialog.h"

#include "port/ddraw/ddraw.h"
#include "port/win32/messageBox.h"
#include "port/win32/messages.h"
#include "port/win32/window.h"

#include <SDL.h>
#include <SDL_ttf.h>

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
    HWND owner = nullptr;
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
    // The combo box whose list is dropped down (0: none) and its highlighted entry.
    int dropped = 0;
    int dropHighlight = -1;
    bool altAlone = false; // Alt is down and nothing else came since
    // Where the dialog's outer top-left corner was put on the screen (SetDialogPosition).
    bool placed = false;
    int placeX = 0, placeY = 0;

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

namespace {

// --- the drawn dialog (interactive runs): our own small widget set over a 640x480 picture

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kLineHeight = 14;
// Entries a dropped combo list shows at once.
constexpr int kDropRows = 8;

struct Canvas {
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight * 3, 0);
    void Fill(int x, int y, int w, int h, DWORD colour) {
        for (int yy = std::max(0, y); yy < std::min(kScreenHeight, y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(kScreenWidth, x + w); ++xx) {
                std::uint8_t* p = &rgb[std::size_t(yy * kScreenWidth + xx) * 3];
                p[0] = std::uint8_t(colour & 0xFF);
                p[1] = std::uint8_t((colour >> 8) & 0xFF);
                p[2] = std::uint8_t((colour >> 16) & 0xFF);
            }
    }
    void Frame(int x, int y, int w, int h, DWORD colour) {
        Fill(x, y, w, 1, colour);
        Fill(x, y + h - 1, w, 1, colour);
        Fill(x, y, 1, h, colour);
        Fill(x + w - 1, y, 1, h, colour);
    }
};

TTF_Font* DialogFont() {
    static TTF_Font* font = [] {
        if (!TTF_WasInit() && TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
        return TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11);
    }();
    return font;
}

// Text in the colour (0x00BBGGRR), clipped to the width.
void Text(Canvas& c, int x, int y, int width, const std::string& text, DWORD colour) {
    TTF_Font* font = DialogFont();
    if (!font || text.empty() || width <= 0) return;
    SDL_Color ink{std::uint8_t(colour & 0xFF), std::uint8_t((colour >> 8) & 0xFF),
                  std::uint8_t((colour >> 16) & 0xFF), 255};
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), ink);
    if (!glyphs) return;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyphs);
    if (!argb) return;
    SDL_LockSurface(argb);
    for (int yy = 0; yy < argb->h; ++yy) {
        const int ty = y + yy;
        if (ty < 0 || ty >= kScreenHeight) continue;
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + std::ptrdiff_t(yy) * argb->pitch);
        for (int xx = 0; xx < std::min(argb->w, width); ++xx) {
            const int tx = x + xx;
            if (tx < 0 || tx >= kScreenWidth) continue;
            const std::uint32_t v = row[xx];
            const unsigned a = v >> 24;
            if (!a) continue;
            std::uint8_t* p = &c.rgb[std::size_t(ty * kScreenWidth + tx) * 3];
            const unsigned rgb[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t((rgb[k] * a + p[k] * (255 - a)) / 255);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

void Origin(const Dialog* d, int* x, int* y) {
    if (d->placed) {
        // The outer corner on the screen, less the owner's client origin, inside the frame
        // and title bar; kept on the picture.
        RECT client{0, 0, 0, 0};
        if (d->owner) GetClientScreenRect(d->owner, &client);
        *x = std::clamp(d->placeX - client.left + 2, 2,
                        std::max(2, kScreenWidth - d->source->width - 2));
        *y = std::clamp(d->placeY - client.top + 20, 20,
                        std::max(20, kScreenHeight - d->source->height - 2));
        return;
    }
    *x = (kScreenWidth - d->source->width) / 2;
    // Room for the title bar above.
    *y = std::max(20, (kScreenHeight - d->source->height + 20) / 2);
}

const DialogControlTemplate* TemplateOf(const Dialog* d, std::size_t index) {
    return index < std::size_t(d->source->controlCount) ? &d->source->controls[index] : nullptr;
}

// The list lines shown: the tail when the list holds more than fit, else from the top.
int FirstShownItem(const Control& c, int height) {
    const int fit = std::max(1, (height - 4) / kLineHeight);
    const int count = int(c.items.size());
    if (count <= fit) return 0;
    if (c.selection >= 0 && c.selection < count - fit) return std::max(0, c.selection - fit + 1);
    return count - fit;
}

bool Focusable(const Control& k);

// Where the dropped list of a combo lies on the picture, with its first shown entry; false
// when no list is dropped (or its combo can no longer be worked).
struct DropPlace {
    int x = 0, y = 0, width = 0, height = 0, first = 0, rows = 0;
};

bool DroppedList(Dialog* d, DropPlace* place) {
    if (!d->dropped) return false;
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const Control& k = d->controls[i];
        const DialogControlTemplate* t = TemplateOf(d, i);
        if (k.id != d->dropped || !t) continue;
        if (!Focusable(k) || k.kind != kDialogComboBox || k.items.empty()) break;
        int ox = 0, oy = 0;
        Origin(d, &ox, &oy);
        const int count = int(k.items.size());
        place->rows = std::min(count, kDropRows);
        place->width = t->width;
        place->height = place->rows * kLineHeight + 4;
        place->x = ox + t->x;
        place->y = oy + t->y + t->height;
        if (place->y + place->height > kScreenHeight) place->y = oy + t->y - place->height;
        const int h = std::clamp(d->dropHighlight, 0, count - 1);
        place->first = std::clamp(h - place->rows + 1, 0, count - place->rows);
        return true;
    }
    d->dropped = 0;
    return false;
}

void PaintDialog(Dialog* d, Canvas& c) {
    c.Fill(0, 0, kScreenWidth, kScreenHeight, 0x202020);
    int ox = 0, oy = 0;
    Origin(d, &ox, &oy);
    c.Fill(ox - 2, oy - 20, d->source->width + 4, d->source->height + 22, 0xC0C0C0);
    c.Fill(ox - 2, oy - 20, d->source->width + 4, 18, 0x800000);
    Text(c, ox + 4, oy - 18, d->source->width, d->source->caption ? d->source->caption : "",
         0xFFFFFF);
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const Control& k = d->controls[i];
        const DialogControlTemplate* t = TemplateOf(d, i);
        if (!t || !k.visible || t->width <= 0) continue;
        const int x = ox + t->x, y = oy + t->y, w = t->width, h = t->height;
        const DWORD ink = k.enabled ? 0x000000 : 0x808080;
        const bool focused = d->focus == k.id && k.id != 0;
        switch (k.kind) {
        case kDialogGroup:
            c.Frame(x, y + 6, w, h - 6, 0x808080);
            c.Fill(x + 6, y, std::min(w - 12, 8 * int(k.text.size())), 13, 0xC0C0C0);
            Text(c, x + 8, y, w - 16, k.text, ink);
            break;
        case kDialogCaption:
            Text(c, x, y, w, k.text, ink);
            break;
        case kDialogButton:
        case kDialogDefaultButton:
            c.Fill(x, y, w, h, 0xD8D8D8);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x606060);
            if (focused) c.Frame(x + 1, y + 1, w - 2, h - 2, 0x000000);
            Text(c, x + 6, y + (h - kLineHeight) / 2, w - 8, k.text, ink);
            break;
        case kDialogEdit:
            c.Fill(x, y, w, h, k.enabled ? 0xFFFFFF : 0xE0E0E0);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x808080);
            Text(c, x + 3, y + 1, w - 6, k.text + (focused ? "_" : ""), ink);
            break;
        case kDialogComboBox: {
            c.Fill(x, y, w, h, k.enabled ? 0xFFFFFF : 0xE0E0E0);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x808080);
            const std::string shown = k.selection >= 0 && k.selection < int(k.items.size())
                                          ? k.items[std::size_t(k.selection)].text
                                          : "";
            Text(c, x + 3, y + 1, w - 20, shown, ink);
            Text(c, x + w - 12, y + 1, 12, "v", ink);
            break;
        }
        case kDialogListBox:
        case kDialogOwnerDrawList: {
            c.Fill(x, y, w, h, 0xFFFFFF);
            c.Frame(x, y, w, h, focused ? 0x000000 : 0x808080);
            const int first = FirstShownItem(k, h);
            for (int n = first, row = 0;
                 n < int(k.items.size()) && (row + 1) * kLineHeight <= h - 4; ++n, ++row) {
                const Item& item = k.items[std::size_t(n)];
                const int ly = y + 2 + row * kLineHeight;
                DWORD colour = ink;
                std::string text = item.text;
                if (n == k.selection) c.Fill(x + 1, ly, w - 2, kLineHeight, 0xF0D0A0);
                if (k.kind == kDialogOwnerDrawList) {
                    DRAWITEMSTRUCT draw{};
                    draw.controlId = k.id;
                    draw.itemId = n;
                    draw.itemData = item.data;
                    draw.itemText = item.text.c_str();
                    draw.left = x;
                    draw.top = ly;
                    draw.right = x + w;
                    draw.bottom = ly + kLineHeight;
                    draw.selected = n == k.selection;
                    draw.paintedColour = ink;
                    draw.paintedText = item.text;
                    d->procedure(d, WM_DRAWITEM, WPARAM(k.id), reinterpret_cast<LPARAM>(&draw));
                    colour = draw.paintedColour;
                    text = draw.paintedText;
                }
                Text(c, x + 3, ly, w - 6, text, colour);
            }
            break;
        }
        }
    }
    // A dropped list lies over everything else.
    DropPlace drop;
    if (DroppedList(d, &drop)) {
        const Control* k = d->Find(d->dropped);
        c.Fill(drop.x, drop.y, drop.width, drop.height, 0xFFFFFF);
        c.Frame(drop.x, drop.y, drop.width, drop.height, 0x000000);
        for (int row = 0; row < drop.rows; ++row) {
            const int n = drop.first + row;
            const int ly = drop.y + 2 + row * kLineHeight;
            const bool lit = n == d->dropHighlight;
            if (lit) c.Fill(drop.x + 1, ly, drop.width - 2, kLineHeight, 0x800000);
            Text(c, drop.x + 3, ly, drop.width - 6, k->items[std::size_t(n)].text,
                 lit ? 0xFFFFFF : 0x000000);
        }
    }
}

void DrawDialog(Dialog* d) {
    Canvas c;
    PaintDialog(d, c);
    port::ddraw::PresentRgbPicture(c.rgb.data(), kScreenWidth, kScreenHeight, d->owner);
}

bool Focusable(const Control& k) {
    return k.id != 0 && k.enabled && k.visible && k.kind != kDialogCaption &&
           k.kind != kDialogGroup && !(k.kind == kDialogDefaultButton && !k.visible);
}

void MoveFocus(Dialog* d, int to) {
    if (to == d->focus) return;
    const int from = d->focus;
    d->focus = to;
    if (Control* old = d->Find(from); old && old->kind == kDialogEdit)
        d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(from), EN_KILLFOCUS), 0);
}

void StepSelection(Dialog* d, Control& k, int by) {
    if (k.items.empty()) return;
    const int next = std::clamp(k.selection + by, 0, int(k.items.size()) - 1);
    if (next == k.selection) return;
    k.selection = next;
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(k.id), LBN_SELCHANGE), 0);
}

void Press(Dialog* d, int id) {
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(id), BN_CLICKED), 0);
}

void Choose(Dialog* d, Control& k, int row) {
    if (row < 0 || row >= int(k.items.size()) || row == k.selection) return;
    k.selection = row;
    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(k.id), CBN_SELCHANGE), 0);
}

void DropDown(Dialog* d, Control& k) {
    if (!Focusable(k) || k.items.empty()) return;
    d->dropped = k.id;
    d->dropHighlight = k.selection >= 0 ? k.selection : 0;
}

void MoveFocusByTab(Dialog* d, bool back) {
    const int n = int(d->controls.size());
    if (n == 0) return;
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (d->controls[std::size_t(i)].id == d->focus) at = i;
    const int step = back ? n - 1 : 1;
    for (int i = 1; i <= n; ++i) {
        const Control& c = d->controls[std::size_t((at + i * step) % n)];
        if (Focusable(c) && c.kind != kDialogDefaultButton) {
            MoveFocus(d, c.id);
            break;
        }
    }
}

// A dropped list takes every input until it folds up: a click on an entry or Enter chooses,
// Up and Down move the highlight, anything else folds it up without a choice.
void DroppedInput(Dialog* d, const DialogInput& in, const DropPlace& drop) {
    Control* k = d->Find(d->dropped);
    const int count = int(k->items.size());
    if (in.kind == DialogInput::kClick) {
        const int x = in.x - drop.x, y = in.y - drop.y - 2;
        d->dropped = 0;
        if (x >= 0 && x < drop.width && y >= 0 && y < drop.rows * kLineHeight)
            Choose(d, *k, drop.first + y / kLineHeight);
    } else if (in.kind == DialogInput::kKey) {
        if (in.key == kDialogKeyUp || in.key == kDialogKeyDown) {
            d->dropHighlight =
                std::clamp(d->dropHighlight + (in.key == kDialogKeyUp ? -1 : 1), 0, count - 1);
            return;
        }
        d->dropped = 0;
        if (in.key == kDialogKeyEnter) Choose(d, *k, d->dropHighlight);
        if (in.key == kDialogKeyTab) MoveFocusByTab(d, in.shift);
    }
}

void ApplyInput(Dialog* d, const DialogInput& in) {
    if (d->ended) return;
    DropPlace drop;
    if (DroppedList(d, &drop)) {
        DroppedInput(d, in, drop);
        return;
    }
    Control* k = d->Find(d->focus);
    switch (in.kind) {
    case DialogInput::kClick: {
        int ox = 0, oy = 0;
        Origin(d, &ox, &oy);
        for (std::size_t i = 0; i < d->controls.size(); ++i) {
            Control& c = d->controls[i];
            const DialogControlTemplate* t = TemplateOf(d, i);
            if (!t || !Focusable(c)) continue;
            const int x = in.x - ox - t->x, y = in.y - oy - t->y;
            if (x < 0 || y < 0 || x >= t->width || y >= t->height) continue;
            const int id = c.id;
            MoveFocus(d, id);
            Control* now = d->Find(id);
            if (!now || d->ended) break;
            if (now->kind == kDialogButton || now->kind == kDialogDefaultButton) {
                Press(d, id);
            } else if (now->kind == kDialogComboBox) {
                DropDown(d, *now);
            } else if (now->kind == kDialogListBox || now->kind == kDialogOwnerDrawList) {
                const int row = (y - 2) / kLineHeight + FirstShownItem(*now, t->height);
                if (row >= 0 && row < int(now->items.size()) && row != now->selection) {
                    now->selection = row;
                    d->procedure(d, WM_COMMAND_DIALOG, MAKELONG(WORD(id), LBN_SELCHANGE), 0);
                }
            }
            break;
        }
        break;
    }
    case DialogInput::kText:
        if (k && k->kind == kDialogEdit && k->enabled) {
            for (const char ch : in.text) {
                if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126)
                    continue;
                if (k->limit > 0 && int(k->text.size()) >= k->limit) break;
                k->text += ch;
            }
        }
        break;
    case DialogInput::kKey:
        switch (in.key) {
        case kDialogKeyEscape:
            Press(d, IDCANCEL);
            break;
        case kDialogKeyBackspace:
            if (k && k->kind == kDialogEdit && k->enabled && !k->text.empty()) k->text.pop_back();
            break;
        case kDialogKeyTab:
            MoveFocusByTab(d, in.shift);
            break;
        case kDialogKeyEnter:
            if (k && k->enabled && (k->kind == kDialogButton || k->kind == kDialogDefaultButton)) {
                Press(d, k->id);
            } else {
                int fallback = 0;
                for (const Control& c : d->controls)
                    if (c.kind == kDialogDefaultButton && c.enabled) fallback = c.id;
                if (!fallback && d->Find(IDOK)) fallback = IDOK;
                if (fallback) Press(d, fallback);
            }
            break;
        case kDialogKeyUp:
        case kDialogKeyDown:
            if (k && k->enabled &&
                (k->kind == kDialogListBox || k->kind == kDialogOwnerDrawList ||
                 k->kind == kDialogComboBox))
                StepSelection(d, *k, in.key == kDialogKeyUp ? -1 : 1);
            break;
        case kDialogKeyOpen:
            if (k && k->kind == kDialogComboBox) DropDown(d, *k);
            break;
        case kDialogKeyNone:
            break;
        }
        break;
    }
}

void NotifyIdle(Dialog* d) {
    const LPARAM self = reinterpret_cast<LPARAM>(d);
    if (!d->procedure(d, WM_ENTERIDLE, MSGF_DIALOGBOX, self) && d->owner)
        SendMessage(d->owner, WM_ENTERIDLE, MSGF_DIALOGBOX, self);
}

// Mouse and keys of the drawn dialog, handed to ApplyInput. A quit asked for while a dialog
// runs cancels it and is handed on to the game afterwards.
bool gQuitSeen = false;

// Returns true when anything came in.
bool HandleInput(Dialog* d) {
    SDL_Event e;
    bool any = false;
    while (!d->ended && SDL_PollEvent(&e)) {
        any = true;
        DialogInput in;
        if (e.type == SDL_QUIT) {
            gQuitSeen = true;
            d->dropped = 0;
            Press(d, IDCANCEL);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            d->dropped = 0;
            SendDialogSysCommand(d, SC_CLOSE, 0);
            continue;
        }
        // The menu key: Alt pressed and released alone, F10, Alt+Space.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const SDL_Keycode key = e.key.keysym.sym;
            d->altAlone = key == SDLK_LALT || key == SDLK_RALT;
            if (key == SDLK_SPACE && (e.key.keysym.mod & KMOD_ALT)) {
                SendDialogSysCommand(d, SC_KEYMENU, ' ');
                continue;
            }
        } else if (e.type == SDL_KEYUP) {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool menuKey =
                ((key == SDLK_LALT || key == SDLK_RALT) && d->altAlone) || key == SDLK_F10;
            d->altAlone = false;
            if (menuKey) SendDialogSysCommand(d, SC_KEYMENU, 0);
            continue;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
            in.kind = DialogInput::kClick;
            in.x = e.button.x;
            in.y = e.button.y;
        } else if (e.type == SDL_TEXTINPUT) {
            in.kind = DialogInput::kText;
            in.text = e.text.text;
        } else if (e.type == SDL_KEYDOWN) {
            in.kind = DialogInput::kKey;
            in.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            switch (e.key.keysym.sym) {
            case SDLK_ESCAPE:
                in.key = kDialogKeyEscape;
                break;
            case SDLK_BACKSPACE:
                in.key = kDialogKeyBackspace;
                break;
            case SDLK_TAB:
                in.key = kDialogKeyTab;
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                in.key = kDialogKeyEnter;
                break;
            case SDLK_UP:
                in.key = alt ? kDialogKeyOpen : kDialogKeyUp;
                break;
            case SDLK_DOWN:
                in.key = alt ? kDialogKeyOpen : kDialogKeyDown;
                break;
            case SDLK_F4:
                in.key = kDialogKeyOpen;
                break;
            default:
                continue;
            }
        } else {
            continue;
        }
        ApplyInput(d, in);
    }
    return any;
}

} // namespace

void DrawDialogItemText(DRAWITEMSTRUCT* item, const char* text, DWORD colour) {
    if (!item) return;
    item->paintedColour = colour;
    item->paintedText = text ? text : "";
}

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
        gOpen.push_back(d);
    }
    procedure(d, WM_INITDIALOG, 0, parameter);
    std::fprintf(stderr, "dialog %d: opened\n", source->resource);
    const bool headless = IsHeadless();
    const auto limit = std::chrono::milliseconds(HeadlessTimeOutMs());
    const bool textWasOn = !headless && SDL_IsTextInputActive();
    if (!headless && !textWasOn) SDL_StartTextInput();
    Clock::time_point drawn{};
    bool wasBusy = true;
    while (!d->ended) {
        std::deque<Posted> posted;
        {
            std::lock_guard<std::mutex> hold(d->postLock);
            posted.swap(d->posted);
        }
        bool busy = !posted.empty();
        for (const Posted& p : posted) {
            if (d->ended) break;
            procedure(d, p.message, p.wParam, p.lParam);
        }
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < d->timers.size() && !d->ended; ++i) {
            if (now < d->timers[i].due) continue;
            d->timers[i].due = now + std::chrono::milliseconds(d->timers[i].period);
            procedure(d, WM_TIMER_DIALOG, d->timers[i].id, 0);
            busy = true;
        }
        if (d->ended) break;
        if (gIdleHook) gIdleHook(d);
        if (d->ended) break;
        const std::size_t stepBefore = d->nextStep;
        RunResponder(d);
        busy = busy || d->nextStep != stepBefore;
        if (!headless && !d->ended) busy = HandleInput(d) || busy;
        // The loop has nothing more to do: the dialog (and, when it leaves it, the owner) hears
        // that it is idle, once each time it becomes so.
        if (!busy && wasBusy && !d->ended) NotifyIdle(d);
        wasBusy = busy;
        if (!headless && !d->ended) {
            if (!d->ended && Clock::now() - drawn > std::chrono::milliseconds(50)) {
                DrawDialog(d);
                drawn = Clock::now();
            }
        }
        if (headless && !d->ended && Clock::now() - d->opened > limit) {
            Log(d, "timed out, cancelling", "");
            Command(d, IDCANCEL, BN_CLICKED);
            if (!d->ended) EndDialog(d, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!headless && !textWasOn) SDL_StopTextInput();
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

void DeliverDialogInput(HDLG d, const DialogInput& input) {
    if (d) ApplyInput(d, input);
}

void PaintDialogPicture(HDLG d, std::vector<std::uint8_t>* rgb) {
    if (!d || !rgb) return;
    Canvas c;
    PaintDialog(d, c);
    rgb->swap(c.rgb);
}

bool GetDlgItemPlace(HDLG d, int id, int* x, int* y, int* width, int* height) {
    if (!d) return false;
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        const DialogControlTemplate* t = TemplateOf(d, i);
        if (!t || d->controls[i].id != id) continue;
        int ox = 0, oy = 0;
        Origin(d, &ox, &oy);
        if (x) *x = ox + t->x;
        if (y) *y = oy + t->y;
        if (width) *width = t->width;
        if (height) *height = t->height;
        return true;
    }
    return false;
}

int GetDroppedCombo(HDLG d) {
    DropPlace drop;
    return d && DroppedList(d, &drop) ? d->dropped : 0;
}

void SetDialogIdleHook(DialogIdleHook hook) {
    gIdleHook = hook;
}

bool DialogScriptAnswers(int resource) {
    std::lock_guard<std::mutex> hold(gScriptLock);
    if (!gScript.loaded) ParseScript(std::getenv("VESKER_DIALOGS"));
    int opened = 0;
    for (const auto& [r, times] : gScript.openings)
        if (r == resource) opened = times;
    int entries = 0;
    for (const auto& entry : gScript.entries) entries += entry.first == resource ? 1 : 0;
    return opened < entries;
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
