// The stepped clock of headless runs: the driving thread's waits move the clock, and a step
// waits until the threads that pace themselves by the clock have caught up.
#include "port/winmm/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace port::winmm;

namespace {

struct SteppedClock {
    SteppedClock() {
        UseTestClock(true);
        SetTestClock(1000);
        SetTestClockDriver(true);
    }
    ~SteppedClock() {
        SetTestClockDriver(false);
        UseTestClock(false);
    }
};

TEST(SteppedClock, TheDriversWaitMovesTheClockToItsEnd) {
    SteppedClock scope;
    EXPECT_TRUE(IsTestClockDriver());
    EXPECT_TRUE(WaitForTestClock(1250, 10));
    EXPECT_EQ(timeGetTime(), 1250u);
    EXPECT_TRUE(WaitForTestClock(1000, 10)) << "a time already past returns at once";
    EXPECT_EQ(timeGetTime(), 1250u);
}

TEST(SteppedClock, AStepWaitsForAPacedThreadToSleepAgain) {
    SteppedClock scope;
    std::atomic<int> polls{0};
    std::atomic<bool> stop{false};
    // Polls every 33 ms of the clock, as the input manager does.
    std::thread paced([&] {
        DWORD next = timeGetTime() + 33;
        while (!stop) {
            if (!WaitForTestClock(next, 5)) continue;
            ++polls;
            next += 33;
        }
    });
    while (CountFutureTestClockDeadlines() == 0) std::this_thread::yield();
    for (int step = 1; step <= 10; ++step) {
        AdvanceTestClockPaced(33, 5000);
        EXPECT_EQ(polls.load(), step) << "the poll due at this step has run";
    }
    stop = true;
    AdvanceTestClock(100);
    paced.join();
}

} // namespace

namespace {

TEST(RunFrames, APumpPassAfterALoopPassIsPartOfItsFrame) {
    const int before = CountedFrames();
    EXPECT_FALSE(CountLoopFrame()) << "no frame limit in the tests";
    EXPECT_FALSE(CountPumpFrame());
    EXPECT_EQ(CountedFrames(), before + 1) << "the pump pass belonged to the loop's frame";
    CountPumpFrame();
    CountPumpFrame();
    EXPECT_EQ(CountedFrames(), before + 3) << "pump passes outside a loop are frames";
}

} // namespace
