// The queue of a headless input script: events with a time in milliseconds, counted from the
// first feed that finds events waiting, taken out as they fall due. Not locked: the script that
// owns one holds its own lock around every call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <utility>

namespace port::win32 {

// Event has an `unsigned atMs`.
template <class Event> class TimedEventQueue {
public:
    // Puts events in time order; events of equal time keep their order. Callers sort before
    // taking their lock.
    static void SortByTime(std::deque<Event>& events) {
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
    }

    // Replaces the queue with sorted events; the next feed sets the start again.
    void Replace(std::deque<Event> events) {
        events_ = std::move(events);
        started_ = false;
    }

    // Moves out, in order, every event due at nowMs. The first call that finds events waiting
    // takes nowMs as the start.
    std::deque<Event> TakeDue(unsigned nowMs) {
        std::deque<Event> due;
        if (events_.empty()) return due;
        if (!started_) {
            started_ = true;
            startMs_ = nowMs;
        }
        const unsigned elapsed = nowMs - startMs_;
        while (!events_.empty() && events_.front().atMs <= elapsed) {
            due.push_back(std::move(events_.front()));
            events_.pop_front();
        }
        return due;
    }

    std::size_t Pending() const { return events_.size(); }

    void Clear() {
        events_.clear();
        started_ = false;
    }

private:
    std::deque<Event> events_;
    bool started_ = false;
    unsigned startMs_ = 0;
};

// What a script reader makes of one line of the shared script file.
enum class ScriptLine { kEvent, kOther, kBad };

// Longest line and most events a script file may hold.
inline constexpr std::size_t kMaxScriptLineBytes = 512;
inline constexpr std::size_t kMaxScriptEvents = 100000;

// Reads one reader's events from a script file, in file order. Blank lines and '#' comments are
// passed over; every other line goes to parse(line, event), which says whether it is one of the
// caller's events, a line for another reader, or not understood. The first line not understood
// (or too long) is reported once on stderr as "<path> line <n> <badLine>"; reading stops at
// kMaxScriptEvents events, reported when overflow names the reader. False when the file cannot
// be read.
template <class Event, class Parse>
bool ReadScriptEvents(const std::string& path, const char* badLine, const char* overflow,
                      Parse parse, std::deque<Event>* events) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    int number = 0;
    bool reported = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        Event e{};
        const ScriptLine kind =
            line.size() > kMaxScriptLineBytes ? ScriptLine::kBad : parse(line, e);
        if (kind == ScriptLine::kBad) {
            if (!reported)
                std::fprintf(stderr, "input script: %s line %d %s\n", path.c_str(), number,
                             badLine);
            reported = true;
            continue;
        }
        if (kind == ScriptLine::kOther) continue;
        if (events->size() >= kMaxScriptEvents) {
            if (overflow)
                std::fprintf(stderr, "input script: %s has more than %zu %s; the rest is ignored\n",
                             path.c_str(), kMaxScriptEvents, overflow);
            break;
        }
        events->push_back(std::move(e));
    }
    return true;
}

} // namespace port::win32
