// The scripted responder of headless runs: the steps VESKER_DIALOGS gives each opening of a
// dialog, and the pass that works the dialog's controls by them.
#include "port/win32/dialogInternal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace port::win32 {

namespace dialogParts {

namespace {

// Supplies scripted answers to headless dialogs. The script is parsed on first need into entries
// per resource; TakeSteps counts an opening and hands out its steps, and RunResponder works
// through them, at most one per pass, reaching the dialog procedure through Command. TakeSteps,
// DialogScriptAnswers and SetDialogScript share gScript and hold gScriptLock around it, while the
// position within the steps lives in the Dialog.
struct Script {
    bool loaded = false;
    std::vector<std::pair<int, std::string>> entries;
    std::vector<std::pair<int, int>> openings; // resource, times opened
};

std::mutex gScriptLock;
Script gScript;

// The caller must hold gScriptLock. loaded is set even for a null text, so an unset variable is
// not asked for again at each opening; clearing openings restarts the counts.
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
            // atoi gives 0 for a resource that is no number, and such entries are dropped. Only
            // the first colon splits, so the steps may hold more of them.
            int resource = std::atoi(entry.substr(0, colon).c_str());
            if (resource > 0) gScript.entries.emplace_back(resource, entry.substr(colon + 1));
        }
        at = end + 1;
    }
}

} // namespace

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
        // opened is the number of earlier openings: the second opening finds 1 stored, takes 1 and
        // leaves 2, so the entry met when seen is 1 serves it. Openings without an entry count
        // too.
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

namespace {

// A hidden default button is still pressed by Enter.
bool ClickReady(Dialog* d, int id) {
    Control* c = d->Find(id);
    return c && c->enabled && (c->visible || c->kind == kDialogDefaultButton);
}

} // namespace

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
    // "wait 105=3,110" gives verb wait, id 105 and value "3,110", later split into count 3 and
    // clicker 110. Only the first equals sign splits, so an edit text may contain others.
    std::size_t equals = rest.find('=');
    const int id = std::atoi(rest.substr(0, equals).c_str());
    const std::string value = equals == std::string::npos ? "" : rest.substr(equals + 1);
    bool done = false;
    if (verb == "edit") {
        if (Control* c = d->Find(id); c && c->enabled) {
            SetDlgItemText(d, id, value.c_str());
            // Stands for the user leaving the field, the same message MoveFocus sends.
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
            // The step stays current after a click; a later pass checks the count again.
            done = true;
        } else if (clicker && now - d->lastClick > std::chrono::seconds(1) &&
                   ClickReady(d, clicker)) {
            d->lastClick = now;
            Command(d, clicker, BN_CLICKED);
        }
    } else if (verb == "pause") {
        d->pauseUntil = now + std::chrono::milliseconds(std::atoi(rest.c_str()));
        // The pause step itself is finished at once; pauseUntil then holds back the step after it.
        done = true;
    } else {
        Log(d, "unknown step", step);
        // Counted as done, so a mistyped verb does not block the steps behind it.
        done = true;
    }
    // A step whose control is missing or not ready stays current and is tried again on the next
    // pass, with no time limit of its own.
    if (done) {
        Log(d, "step", step);
        ++d->nextStep;
    }
}

} // namespace dialogParts

using namespace dialogParts;

bool DialogScriptAnswers(int resource) {
    std::lock_guard<std::mutex> hold(gScriptLock);
    if (!gScript.loaded) ParseScript(std::getenv("VESKER_DIALOGS"));
    int opened = 0;
    for (const auto& [r, times] : gScript.openings)
        if (r == resource) opened = times;
    int entries = 0;
    for (const auto& entry : gScript.entries) entries += entry.first == resource ? 1 : 0;
    // Asks without counting an opening: with two entries and one opening so far, 1 < 2 answers
    // true.
    return opened < entries;
}

void SetDialogScript(const char* script) {
    std::lock_guard<std::mutex> hold(gScriptLock);
    if (script) {
        ParseScript(script);
    } else {
        // loaded becomes false again, so the next TakeSteps or DialogScriptAnswers reads the
        // environment.
        gScript = Script{};
    }
}

} // namespace port::win32
