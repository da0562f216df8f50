#include "port/win32/messageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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

int ShowSdlBox(HWND, const char* text, const char* caption, UINT type) {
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
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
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
