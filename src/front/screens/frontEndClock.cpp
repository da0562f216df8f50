#include "front/screens/frontEndClock.h"

#include "port/win32/sync.h"
#include "port/winmm/time.h"

#include <cstdlib>

int32_t gFrontEndStepMs = -1;

int FrontEndFrameMs() {
    if (gFrontEndStepMs < 0) {
        const char* text = std::getenv("VESKER_FRAME_MS");
        const long value = text && *text ? std::strtol(text, nullptr, 10) : 0;
        gFrontEndStepMs = value > 0 && value <= 1000 ? static_cast<int32_t>(value) : 0;
    }
    return gFrontEndStepMs;
}

void FrontEndSleep(uint32_t milliseconds) {
    if (port::winmm::UsingTestClock()) {
        port::winmm::AdvanceTestClock(milliseconds);
        return;
    }
    port::win32::Sleep(milliseconds);
}

void FrontEndPass() {
    if (FrontEndFrameMs() > 0 && port::winmm::UsingTestClock())
        port::winmm::AdvanceTestClock(static_cast<uint32_t>(FrontEndFrameMs()));
}

void FrontEndWaitTick() {
    if (port::winmm::UsingTestClock()) {
        port::winmm::AdvanceTestClock(1);
        return;
    }
    const uint32_t start = port::winmm::timeGetTime();
    while (port::winmm::timeGetTime() == start) port::win32::Sleep(0);
}
