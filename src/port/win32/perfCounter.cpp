/*
 * Serves the counter from a steady clock, or from the test clock while that is in use; one atomic
 * flag makes both queries fail with a result of 0.
 */
#include "port/win32/perfCounter.h"

#include "port/winmm/time.h"

#include <atomic>
#include <chrono>

namespace port::win32 {
namespace {

// 100-nanosecond counts, a usual counter rate.
constexpr std::int64_t kFrequency = 10'000'000;

std::atomic<bool> gAbsent{false};

} // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return 0;
    if (gAbsent.load()) {
        frequency->QuadPart = 0;
        return 0;
    }
    frequency->QuadPart = kFrequency;
    return 1;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return 0;
    if (gAbsent.load()) {
        count->QuadPart = 0;
        return 0;
    }
    if (port::winmm::UsingTestClock()) {
        // One microsecond is 10 counts, so 1,500 microseconds give 15,000.
        count->QuadPart = static_cast<std::int64_t>(port::winmm::TestClockMicroseconds()) *
                          (kFrequency / 1'000'000);
        return 1;
    }
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // 2,550 ns become 25 counts; the steady clock does not jump when the system time is set.
    count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return 1;
}

void SetPerformanceCounterAbsent(bool absent) {
    gAbsent.store(absent);
}

} // namespace port::win32
