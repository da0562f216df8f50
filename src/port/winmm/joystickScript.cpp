/*
 * Turns timed script lines into calls on the fake joysticks. ParseLine makes an Event of a line,
 * LoadInto sorts the events into a queue, and FeedJoystickScript takes out those that are due and
 * hands them to Apply. Scripted sticks are numbered in the order of their attach events, and
 * Script::ids maps those numbers to fake joystick ids. Two mutexes guard the shared Script; where
 * both are needed, applying is taken before lock.
 */
#include "port/winmm/joystickScript.h"

#include "port/win32/timedEventQueue.h"
#include "port/winmm/joystick.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace port::winmm {
namespace {

// Bounds the stick numbers a line may name to 0 to 15.
constexpr int kMaxSticks = 16;

enum class Kind { kAttach, kAxis, kButton, kUnplug, kReplug };

// The meaning of a and b depends on kind. An attach leaves stick at 0, because its number comes
// from its place in ids.
struct Event {
    unsigned atMs = 0;
    Kind kind = Kind::kAttach;
    int stick = 0;
    int a = 0;  // axes, axis or button
    long b = 0; // buttons, position or down
};

struct Script {
    // Guards events and looked; ids changes only while applying is held.
    std::mutex lock;
    std::mutex applying; // one feed at a time: the stick numbers follow the attach order
    port::win32::TimedEventQueue<Event> events;
    // Set once a script was loaded, cleared or looked for; from then on VESKER_INPUT_SCRIPT is not
    // consulted.
    bool looked = false;
    std::vector<int> ids; // fake joystick id of scripted stick n
};

Script& GetScript() {
    static Script* script = new Script;
    return *script;
}

bool InRange(long v, long low, long high) {
    return v >= low && v <= high;
}

// false for a malformed joystick line; *ours false for the lines of other stand-ins.
bool ParseLine(const std::string& line, Event& e, bool& ours) {
    // The line "250 joystick axis 0 1 65535" gives atMs 250, stick 0, a 1 and b 65535.
    std::istringstream in(line);
    long long at = -1;
    std::string word, action;
    ours = false;
    // A line with no leading number also counts as another's, not as malformed.
    if (!(in >> at >> word) || word != "joystick") return true;
    ours = true;
    if (at < 0 || at > 0x7FFFFFFF || !(in >> action)) return false;
    e.atMs = static_cast<unsigned>(at);
    long x = 0, y = 0, z = 0;
    std::string state, rest;
    if (action == "attach") {
        e.kind = Kind::kAttach;
        if (!(in >> x >> y) || !InRange(x, 0, kJoystickMaxAxes) ||
            !InRange(y, 0, kJoystickMaxButtons))
            return false;
        e.a = static_cast<int>(x);
        e.b = y;
    } else if (action == "axis") {
        e.kind = Kind::kAxis;
        if (!(in >> x >> y >> z) || !InRange(x, 0, kMaxSticks - 1) ||
            !InRange(y, 0, kJoystickMaxAxes - 1) || !InRange(z, 0, kJoystickAxisMax))
            return false;
        e.stick = static_cast<int>(x);
        e.a = static_cast<int>(y);
        e.b = z;
    } else if (action == "button") {
        e.kind = Kind::kButton;
        if (!(in >> x >> y >> state) || !InRange(x, 0, kMaxSticks - 1) ||
            !InRange(y, 0, kJoystickMaxButtons - 1) || (state != "down" && state != "up"))
            return false;
        e.stick = static_cast<int>(x);
        e.a = static_cast<int>(y);
        e.b = state == "down";
    } else if (action == "unplug" || action == "replug") {
        e.kind = action == "unplug" ? Kind::kUnplug : Kind::kReplug;
        if (!(in >> x) || !InRange(x, 0, kMaxSticks - 1)) return false;
        e.stick = static_cast<int>(x);
    } else {
        return false;
    }
    // An extra word makes the line malformed, so "100 joystick unplug 0 now" is refused.
    return !(in >> rest);
}

void Apply(const Event& e, std::vector<int>& ids) {
    if (e.kind == Kind::kAttach) {
        FakeJoystickSpec spec;
        spec.name = "Scripted Stick";
        spec.axes = e.a;
        spec.buttons = static_cast<int>(e.b);
        int id = AttachFakeJoystick(spec);
        if (id < 0) std::fprintf(stderr, "input script: no free joystick slot\n");
        // A failed attach stores its -1 too, so later sticks keep their numbers: with ids {-1, 4},
        // stick 1 still means the second attach.
        ids.push_back(id);
        return;
    }
    // Covers both a number no attach has reached yet and an attach that found no slot.
    if (e.stick >= static_cast<int>(ids.size()) || ids[static_cast<std::size_t>(e.stick)] < 0) {
        std::fprintf(stderr, "input script: joystick %d was never attached\n", e.stick);
        return;
    }
    int id = ids[static_cast<std::size_t>(e.stick)];
    switch (e.kind) {
    case Kind::kAxis:
        SetFakeJoystickAxis(id, e.a, static_cast<DWORD>(e.b));
        break;
    case Kind::kButton:
        SetFakeJoystickButton(id, e.a, e.b != 0);
        break;
    case Kind::kUnplug:
        DetachFakeJoystick(id);
        break;
    case Kind::kReplug:
        ReattachFakeJoystick(id);
        break;
    case Kind::kAttach:
        break;
    }
}

// Caller holds the script's applying lock.
bool LoadInto(Script& s, const std::string& path) {
    std::deque<Event> events;
    auto parse = [](const std::string& line, Event& e) {
        bool ours = false;
        if (!ParseLine(line, e, ours)) return port::win32::ScriptLine::kBad;
        return ours ? port::win32::ScriptLine::kEvent : port::win32::ScriptLine::kOther;
    };
    // Reading finishes before the script is touched, so an unreadable file leaves the old events
    // and ids in place.
    if (!port::win32::ReadScriptEvents(path, "is not a joystick event; it is skipped", nullptr,
                                       parse, &events))
        return false;
    port::win32::TimedEventQueue<Event>::SortByTime(events);
    std::lock_guard<std::mutex> hold(s.lock);
    s.events.Replace(std::move(events));
    s.looked = true;
    // Numbering restarts at 0 for the new script; joysticks attached earlier are not detached
    // here.
    s.ids.clear();
    return true;
}

} // namespace

bool LoadJoystickScript(const std::string& path) {
    Script& s = GetScript();
    std::lock_guard<std::mutex> feeding(s.applying);
    return LoadInto(s, path);
}

void FeedJoystickScript(unsigned nowMs) {
    Script& s = GetScript();
    std::lock_guard<std::mutex> feeding(s.applying);
    bool load = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        load = !s.looked;
        // Marked before the load, so an unreadable script is tried once and not again at the next
        // feed.
        s.looked = true;
    }
    if (load) {
        const char* path = std::getenv("VESKER_INPUT_SCRIPT");
        if (path && *path && !LoadInto(s, path))
            std::fprintf(stderr, "input script: cannot read %s\n", path);
    }
    std::deque<Event> due;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        due = s.events.TakeDue(nowMs);
    }
    // The queue's lock is free again here, so PendingJoystickEvents can answer meanwhile; applying
    // is still held and protects ids.
    for (const Event& e : due) Apply(e, s.ids);
}

int PendingJoystickEvents() {
    Script& s = GetScript();
    std::lock_guard<std::mutex> hold(s.lock);
    return static_cast<int>(s.events.Pending());
}

void ClearJoystickScript() {
    Script& s = GetScript();
    std::lock_guard<std::mutex> feeding(s.applying);
    std::lock_guard<std::mutex> hold(s.lock);
    s.events.Clear();
    s.ids.clear();
    // Keeps the next feed from loading the script of VESKER_INPUT_SCRIPT.
    s.looked = true;
}

} // namespace port::winmm
