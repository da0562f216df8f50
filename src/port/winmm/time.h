// The multimedia millisecond clock, with a test clock that tests advance by hand.
//
// Real clock: milliseconds of the monotonic system clock, low 32 bits (wraps after
// about 49.7 days, as the game expects of this timer).
//
// Test clock: while it is in use, timeGetTime (and the performance counter, see
// port/win32/perfCounter.h) read a counter that only moves when a test advances it, so
// code that polls or waits by the clock (input polling every 33 ms, sound streaming, the
// frame loop) runs without sleeping. Any thread may read or advance it.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

namespace port::winmm {

using port::win32::DWORD;

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD timeGetTime();

// Switches the test clock on or off. Switching it on does not reset it.
void UseTestClock(bool on);
bool UsingTestClock();

// Sets the test clock to this millisecond value (e.g. just below the wrap).
void SetTestClock(DWORD milliseconds);
// Moves the test clock forward and wakes every thread waiting on it.
void AdvanceTestClock(DWORD milliseconds);
void AdvanceTestClockMicroseconds(std::uint64_t microseconds);
// Microseconds on the test clock since it was last set (the performance counter's source).
std::uint64_t TestClockMicroseconds();

// Waits until the test clock has reached `target` (compared modulo 2^32, so a target
// just past the wrap works) or until `realTimeoutMs` milliseconds of real time have
// passed, or the test clock is switched off. Returns true when the target was reached.
// Meant for threads that pace themselves by the clock while a test drives it.
bool WaitForTestClock(DWORD target, DWORD realTimeoutMs);

// Threads that wait for a time-out on the test clock register their deadline for as long as
// they wait, so that a test can tell when a paced thread has gone back to sleep and how far
// to move the clock to wake it.
class TestClockDeadline {
public:
    explicit TestClockDeadline(DWORD target);
    ~TestClockDeadline();
    TestClockDeadline(const TestClockDeadline&) = delete;
    TestClockDeadline& operator=(const TestClockDeadline&) = delete;

private:
    DWORD target;
};

// The earliest deadline of the threads waiting on the test clock that still lies ahead of
// it (modulo 2^32); false when no thread waits for a time still to come.
bool NextTestClockDeadline(DWORD* target);

// Stepped runs: the thread that drives the test clock (the game thread of a run with a frame
// step). Its own waits on the test clock move the clock to their end instead of sleeping.
void SetTestClockDriver(bool on);
bool IsTestClockDriver();
// Moves the test clock forward and then waits (up to realTimeoutMs of real time) until every
// thread that was waiting on it for a later time waits again, so that paced threads have
// caught up with the new time before the driver goes on.
void AdvanceTestClockPaced(DWORD milliseconds, DWORD realTimeoutMs = 1000);
// The number of threads waiting on the test clock for a time still to come.
int CountFutureTestClockDeadlines();

// Frames of a headless run: VESKER_FRAME_MS (the step of a stepped clock, 0 without one) and
// VESKER_MAX_FRAMES (0: no limit). A frame is a pass of the match or demo loop, or else a pass
// of the message pump.
DWORD SteppedFrameMs();
// One frame: steps a stepped clock; true once VESKER_MAX_FRAMES frames have run. A loop frame
// marks that the next pump pass belongs to it; a pump frame counts only when no loop frame
// came since the last pump pass.
bool CountLoopFrame();
bool CountPumpFrame();
// Frames counted so far.
int CountedFrames();

} // namespace port::winmm
