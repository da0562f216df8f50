/*
 * Turns a text script of timed keyboard, mouse and close events into injected input.
 * LoadInputScript parses the file into a local list, sorts it by time and puts it in the one
 * shared queue. FeedInputScript takes the events that are due from that queue and passes them to
 * the injection functions. The queue is read and changed only under the script's mutex.
 */
#include "port/win32/inputScript.h"

#include "port/win32/eventInjection.h"
#include "port/win32/timedEventQueue.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

namespace port::win32 {
namespace {

// Longer lines and longer scripts are refused rather than read into memory.

enum class Kind { kKey, kText, kMove, kButton, kClose };

// Which fields count depends on kind: a key uses down, repeat and text, a button uses down,
// button, x and y, a move only x and y, and a close none of them.
struct Event {
    unsigned atMs = 0;
    Kind kind = Kind::kKey;
    bool down = false;
    bool repeat = false;
    int button = 0;
    int x = 0;
    int y = 0;
    std::string text; // key name or characters
};

struct Script {
    std::mutex lock;
    TimedEventQueue<Event> events;
};

// The script is allocated on first use and never deleted, so it stays usable while other static
// objects are destroyed at exit.
Script& GetScript() {
    static Script* script = new Script;
    return *script;
}

// Only leading blanks are dropped, so a key name with a space inside survives: after "key down",
// the rest "  Keypad 4" gives "Keypad 4".
std::string RestOf(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    std::size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? "" : rest.substr(start);
}

// Parses one line; false for a malformed one; *skip for lines that are not ours.
bool ParseLine(const std::string& line, Event& e, bool& skip) {
    skip = false;
    std::istringstream in(line);
    long long at = -1;
    std::string word;
    // The time is read as a long long so that 3000000000 is seen as too large and refused instead
    // of wrapping in the cast below.
    if (!(in >> at) || at < 0 || at > 0x7FFFFFFF || !(in >> word)) return false;
    e.atMs = static_cast<unsigned>(at);
    if (word == "key") {
        std::string action;
        if (!(in >> action)) return false;
        e.kind = Kind::kKey;
        // A repeat is a press with the repeat flag set, so both words set down.
        e.down = action == "down" || action == "repeat";
        e.repeat = action == "repeat";
        if (!e.down && action != "up") return false;
        e.text = RestOf(in);
        return !e.text.empty();
    }
    if (word == "text") {
        e.kind = Kind::kText;
        e.text = RestOf(in);
        return !e.text.empty();
    }
    if (word == "mouse") {
        std::string action;
        if (!(in >> action)) return false;
        if (action == "move") {
            e.kind = Kind::kMove;
            return static_cast<bool>(in >> e.x >> e.y);
        }
        if (action != "down" && action != "up") return false;
        e.kind = Kind::kButton;
        e.down = action == "down";
        return (in >> e.button >> e.x >> e.y) && e.button >= 1 && e.button <= 3;
    }
    if (word == "close") {
        e.kind = Kind::kClose;
        return true;
    }
    // Returning true with skip set keeps a line of another kind from counting as malformed.
    skip = true; // another stand-in's event
    return true;
}

void Inject(const Event& e) {
    switch (e.kind) {
    case Kind::kKey:
        if (!InjectKey(e.text.c_str(), e.down, e.repeat))
            std::fprintf(stderr, "input script: unknown key \"%s\"\n", e.text.c_str());
        break;
    case Kind::kText:
        InjectText(e.text.c_str());
        break;
    case Kind::kMove:
        InjectMouseMotion(e.x, e.y);
        break;
    case Kind::kButton:
        InjectMouseButton(e.button, e.down, e.x, e.y);
        break;
    case Kind::kClose:
        InjectWindowEvent(InjectedWindowEvent::kClose);
        break;
    }
}

} // namespace

bool LoadInputScript(const std::string& path) {
    std::deque<Event> events;
    auto parse = [](const std::string& line, Event& e) {
        bool skip = false;
        if (!ParseLine(line, e, skip)) return ScriptLine::kBad;
        return skip ? ScriptLine::kOther : ScriptLine::kEvent;
    };
    // On failure the queue has not been touched yet, so a script loaded earlier stays in place.
    if (!ReadScriptEvents(path, "is not understood; it is skipped", "events", parse, &events))
        return false;
    TimedEventQueue<Event>::SortByTime(events);
    Script& s = GetScript();
    std::lock_guard<std::mutex> hold(s.lock);
    s.events.Replace(std::move(events));
    return true;
}

void FeedInputScript(unsigned nowMs) {
    Script& s = GetScript();
    std::deque<Event> due;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        due = s.events.TakeDue(nowMs);
    }
    // The events are injected after the lock is released; the mutex is not recursive, so injecting
    // under it would deadlock if anything reached from here asked for the pending count.
    for (const Event& e : due) Inject(e);
}

int PendingScriptedEvents() {
    Script& s = GetScript();
    std::lock_guard<std::mutex> hold(s.lock);
    return static_cast<int>(s.events.Pending());
}

void ClearInputScript() {
    Script& s = GetScript();
    std::lock_guard<std::mutex> hold(s.lock);
    s.events.Clear();
}

} // namespace port::win32
