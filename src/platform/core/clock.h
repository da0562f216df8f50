// platform/core: the base services: containers, math, streams and data paths, memory, clocks,
// settings, errors and assertions.
//
// The game's clocks: milliseconds, sixtieths of a second and microseconds since
// StartClock. After start-up they keep no state of their own, so any thread may read them.
#pragma once

#include <cstdint>

// Counter modes.
inline constexpr int kCounterPerformance = 1;  // microseconds from the performance counter
inline constexpr int kCounterMilliseconds = 3; // no counter: microseconds from milliseconds

// Multimedia-timer milliseconds at StartClock.
extern std::uint32_t gStartTime;
extern int gCounterMode;
// Performance-counter counts per microsecond (frequency x 10^-6).
extern double gCountsPerMicrosecond;
// Performance-counter value at StartClock.
extern std::int64_t gCounterStart;

// Called once just before the game's main function: the counter, then the start time.
void StartClock();
void InitPerformanceCounter();

// Milliseconds since StartClock; wraps with the timer.
std::uint32_t ElapsedMilliseconds();
// Sixtieths of a second since StartClock.
int ElapsedTicks();
// Microseconds since StartClock (low 32 bits).
std::uint32_t ElapsedMicroseconds();
