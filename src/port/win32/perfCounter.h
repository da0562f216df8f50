// The high-resolution performance counter. It follows the test clock of
// port/winmm/time.h while that is in use; tests can also make the counter absent, as on
// a machine without one.
#pragma once

#include "port/win32/types.h"

#include <cstdint>

namespace port::win32 {

struct LARGE_INTEGER {
    std::int64_t QuadPart;
};

// Counts per second; FALSE (and 0) when the machine has no counter.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The counter now; FALSE (and 0) when the machine has no counter.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

// Test hook: pretend the machine has no performance counter.
void SetPerformanceCounterAbsent(bool absent);

} // namespace port::win32
