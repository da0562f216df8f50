// Frame pacing: presentations follow the display's refresh, one per refresh period at most.
// A presentation that comes early waits for its slot; one that comes late is shown at once
// and the slots start again from it, so a slow frame never makes the next ones hurry.
#pragma once

#include <chrono>

namespace port::ddraw {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The period from a refresh rate in Hz (60 when the rate is unknown or absurd).
    void SetRefreshRate(int hertz);
    Clock::duration Period() const { return period; }
    // The moment the next presentation may be shown, given the time now; it becomes the
    // reference for the one after.
    Clock::time_point Schedule(Clock::time_point now);
    void Reset() { started = false; }

private:
    Clock::duration period = std::chrono::microseconds(16667);
    Clock::time_point last{};
    bool started = false;
};

} // namespace port::ddraw
