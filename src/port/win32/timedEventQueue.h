// The queue of a headless input script: events with a time in milliseconds, counted from the
// first feed that finds events waiting, taken out as they fall due. Not locked: the script that
// owns one holds its own lock around every call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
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

} // namespace port::win32
