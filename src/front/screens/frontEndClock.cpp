#include "front/screens/frontEndClock.h"

#include "world/frontServices.h"

#include "platform/input/rInput.h"
#include "port/win32/sync.h"
#include "port/winmm/time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int32_t gFrontEndStepMs = -1;

int FrontEndFrameMs() {
    if (gFrontEndStepMs < 0) {
        const char* text = std::getenv("VESKER_FRAME_MS");
        const long value = text && *text ? std::strtol(text, nullptr, 10) : 0;
        gFrontEndStepMs = value > 0 && value <= 1000 ? static_cast<int32_t>(value) : 0;
    }
    return gFrontEndStepMs;
}

namespace {

// Waits (in real time, bounded) until the input manager's polling thread sleeps until its
// next poll; false when there is no such thread.
constexpr auto kCatchUpLimit = std::chrono::seconds(5);

bool PollThreadWaiting(uint32_t* due) {
    if (!gInputManager) return false;
    const auto start = std::chrono::steady_clock::now();
    while (!gInputManager->NextPollDue(due)) {
        if (std::chrono::steady_clock::now() - start > kCatchUpLimit) return false;
        std::this_thread::yield();
    }
    return true;
}

// Moves the test clock on by milliseconds, stopping at each poll of the input manager that
// falls due on the way until that poll has run, so that a stepped run reads the same
// control words every time however the threads are scheduled.
void StepTestClock(uint32_t milliseconds) {
    const uint32_t target = port::winmm::timeGetTime() + milliseconds;
    uint32_t due = 0;
    while (PollThreadWaiting(&due) && static_cast<int32_t>(target - due) >= 0 &&
           static_cast<int32_t>(due - port::winmm::timeGetTime()) >= 0) {
        const uint32_t polls = gInputManager->PollCount();
        port::winmm::SetTestClock(due);
        const auto start = std::chrono::steady_clock::now();
        while (gInputManager->PollCount() == polls &&
               std::chrono::steady_clock::now() - start < kCatchUpLimit)
            std::this_thread::yield();
    }
    port::winmm::SetTestClock(target);
}

} // namespace

void FrontEndSleep(uint32_t milliseconds) {
    if (port::winmm::UsingTestClock()) {
        StepTestClock(milliseconds);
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
    if (FrontEndMaxFrames() > 0 && gFrontEndPasses == FrontEndMaxFrames()) {
        std::fprintf(stderr, "vesker: frame limit reached\n");
        PostScreenCommand(-1); // the frame limit of a scripted run ends the program
    }
    if (FrontEndFrameMs() > 0 && port::winmm::UsingTestClock()) {
        StepTestClock(static_cast<uint32_t>(FrontEndFrameMs()));
        return;
    }
    // The loops poll; a short sleep keeps them from taking a whole processor.
    if (!port::winmm::UsingTestClock()) port::win32::Sleep(1);
}

void FrontEndWaitTick() {
    if (port::winmm::UsingTestClock()) {
        StepTestClock(1);
        return;
    }
    const uint32_t start = port::winmm::timeGetTime();
    while (port::winmm::timeGetTime() == start) port::win32::Sleep(0);
}
