/*
 * Records two origins at start-up, one from the performance counter and one from the multimedia
 * timer; later reads subtract the matching origin. The counter serves microseconds alone, while
 * milliseconds and ticks come from the timer, which also supplies microseconds when the counter
 * fails.
 */
#include "platform/core/clock.h"

#include "port/win32/perfCounter.h"
#include "port/winmm/time.h"

#include <cmath>

std::uint32_t gStartTime = 0;
int gCounterMode = kCounterMilliseconds;
double gCountsPerMicrosecond = 0.0;
std::int64_t gCounterStart = 0;

void StartClock() {
    InitPerformanceCounter();
    gStartTime = port::winmm::timeGetTime();
}

void InitPerformanceCounter() {
    port::win32::LARGE_INTEGER frequency{};
    port::win32::LARGE_INTEGER now{};
    // A zero frequency must be refused, because ElapsedMicroseconds divides by the value derived
    // from it.
    if (port::win32::QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 &&
        port::win32::QueryPerformanceCounter(&now)) {
        gCounterMode = kCounterPerformance;
        gCountsPerMicrosecond = static_cast<double>(frequency.QuadPart) * 1e-6;
        gCounterStart = now.QuadPart;
    } else {
        gCounterMode = kCounterMilliseconds;
    }
}

std::uint32_t ElapsedMilliseconds() {
    // Unsigned subtraction survives a timer wrap: start 0xFFFFFFF0 and now 0x10 give 32.
    return port::winmm::timeGetTime() - gStartTime;
}

int ElapsedTicks() {
    // The cast drops the fraction: 99 ms is 5.94, so 5 ticks.
    return static_cast<int>(static_cast<double>(ElapsedMilliseconds()) * 0.06);
}

std::uint32_t ElapsedMicroseconds() {
    port::win32::LARGE_INTEGER now{};
    if (gCounterMode == kCounterPerformance && port::win32::QueryPerformanceCounter(&now)) {
        double micro = std::nearbyint(static_cast<double>(now.QuadPart - gCounterStart) /
                                      gCountsPerMicrosecond);
        // Keep the low 32 bits of the (possibly huge) count without an out-of-range cast.
        micro = std::fmod(micro, 4294967296.0);
        if (micro < 0.0) micro += 4294967296.0;
        return static_cast<std::uint32_t>(micro);
    }
    return ElapsedMilliseconds() * 1000u;
}
