/*
 * Checks the settable clock that can stand in for real time behind timeGetTime, the performance
 * counter and waits on clock times. A test switches the clock on through a scope object, sets a
 * start value, moves it by hand and compares what the readers and waiters see. The clock is a
 * 32-bit millisecond count, so several tests start just below the wrap, where plain comparison of
 * times would go wrong. Since the clock is shared by the process, it has to be switched off again
 * before the next test.
 */
#include "port/win32/perfCounter.h"
#include "port/winmm/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace port::winmm;
using port::win32::LARGE_INTEGER;
using port::win32::QueryPerformanceCounter;
using port::win32::QueryPerformanceFrequency;
using port::win32::SetPerformanceCounterAbsent;

namespace {

// The destructor also runs when an ASSERT leaves the test early, so a later test finds the real
// clock and a present performance counter.
struct TestClockScope {
    TestClockScope() { UseTestClock(true); }
    ~TestClockScope() {
        UseTestClock(false);
        SetPerformanceCounterAbsent(false);
    }
};

} // namespace

TEST(TestClock, MovesOnlyWhenAdvancedAndWraps) {
    TestClockScope scope;
    SetTestClock(0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 passes 2^32 and leaves 0x10.
    AdvanceTestClock(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    // 1999 microseconds hold one whole millisecond, so the reading goes from 0x10 to 0x11 and the
    // other 999 don't show.
    AdvanceTestClockMicroseconds(1999);
    EXPECT_EQ(timeGetTime(), 0x11u);
}

TEST(TestClock, PerformanceCounterFollowsTestClock) {
    TestClockScope scope;
    SetTestClock(5);
    LARGE_INTEGER freq{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    AdvanceTestClockMicroseconds(250);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // Multiplying before dividing keeps the fraction of a second that integer division would drop.
    EXPECT_EQ((after.QuadPart - before.QuadPart) * 1'000'000 / freq.QuadPart, 250);

    SetPerformanceCounterAbsent(true);
    EXPECT_FALSE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq.QuadPart, 0);
    EXPECT_FALSE(QueryPerformanceCounter(&after));
}

TEST(TestClock, WaiterWakesWhenTargetReachedAcrossWrap) {
    TestClockScope scope;
    SetTestClock(0xFFFFFFFEu);
    bool reached = false;
    // From 0xFFFFFFFE the target 3 lies 5 ms ahead across the wrap, though it is the smaller
    // number. Should the thread start late and find the clock already at 3, the wait still
    // succeeds.
    std::thread waiter([&] { reached = WaitForTestClock(3u, 10'000); });
    AdvanceTestClock(2); // 0: not yet
    AdvanceTestClock(3); // 3
    waiter.join();
    EXPECT_TRUE(reached);
    // A target in the future with nobody advancing times out in real time.
    EXPECT_FALSE(WaitForTestClock(timeGetTime() + 100, 20));
}

TEST(TestClock, RealClockAdvancesWhenTestClockOff) {
    UseTestClock(false);
    DWORD start = timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Unsigned subtraction gives the right distance even over a wrap; 4 instead of 5 allows for
    // readings cut to whole milliseconds.
    EXPECT_GE(timeGetTime() - start, 4u);
    LARGE_INTEGER a{}, b{};
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart, a.QuadPart);
}

TEST(TestClock, WaitersShowTheirNearestDeadlineAheadOfTheClock) {
    TestClockScope scope;
    SetTestClock(0xFFFFFF00u);
    DWORD due = 0;
    EXPECT_FALSE(NextTestClockDeadline(&due));
    {
        TestClockDeadline later(0x200u); // past the wrap
        TestClockDeadline sooner(0xFFFFFF80u);
        TestClockDeadline behind(0xFFFFFE00u);
        // Seen from 0xFFFFFF00, the deadlines lie 0x300 ahead, 0x80 ahead and 0x100 behind; the
        // nearest one ahead wins, not the smallest number.
        ASSERT_TRUE(NextTestClockDeadline(&due));
        EXPECT_EQ(due, 0xFFFFFF80u);
        AdvanceTestClock(0x80);
        ASSERT_TRUE(NextTestClockDeadline(&due)) << "a reached deadline no longer counts";
        EXPECT_EQ(due, 0x200u);
    }
    EXPECT_FALSE(NextTestClockDeadline(&due)) << "deadlines leave with their waiters";

    // A thread waiting on the clock shows its deadline until the clock reaches it.
    std::thread waiter([] { WaitForTestClock(timeGetTime() + 50, 10'000); });
    bool seen = false;
    // The new thread needs real time to enter its wait, so the test looks again for up to 10000
    // rounds. The clock stands still meanwhile, which makes the exact comparison below possible.
    for (int i = 0; i < 10000 && !seen; ++i) {
        seen = NextTestClockDeadline(&due);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(due, timeGetTime() + 50);
    AdvanceTestClock(50);
    waiter.join();
    EXPECT_FALSE(NextTestClockDeadline(&due));
}
