#include "front/screens/frontEndClock.h"

#include "world/frontServices.h"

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

int32_t gFrontEndPasses = 0;

int FrontEndMaxFrames() {
    static const int maxFrames = [] {
        const char* text = std::getenv("VESKER_MAX_FRAMES");
        const long value = text && *text ? std::strtol(text, nullptr, 10) : 0;
        return value > 0 ? static_cast<int>(value) : 0;
    }();
    return maxFrames;
}

void StartFrontEndClock() {
    if (FrontEndFrameMs() <= 0 || port::winmm::UsingTestClock()) return;
    port::winmm::SetTestClock(port::winmm::timeGetTime());
    port::winmm::UseTestClock(true);
}

void StopFrontEndClock() {
    if (FrontEndFrameMs() > 0 && port::winmm::UsingTestClock()) port::winmm::UseTestClock(false);
}

void FrontEndPass() {
    ++gFrontEndPasses;
    if (FrontEndMaxFrames() > 0 && gFrontEndPasses == FrontEndMaxFrames())
        PostScreenCommand(-1); // the frame limit of a scripted run ends the program
    if (FrontEndFrameMs() > 0 && port::winmm::UsingTestClock()) {
        port::winmm::AdvanceTestClock(static_cast<uint32_t>(FrontEndFrameMs()));
        return;
    }
    // The loops poll; a short sleep keeps them from taking a whole processor.
    if (!port::winmm::UsingTestClock()) port::win32::Sleep(1);
}

void FrontEndWaitTick() {
    if (port::winmm::UsingTestClock()) {
        port::winmm::AdvanceTestClock(1);
        return;
    }
    const uint32_t start = port::winmm::timeGetTime();
    while (port::winmm::timeGetTime() == start) port::win32::Sleep(0);
}
