/*
 * Checks the elapsed-time functions against a test clock that moves only when told to. Each test
 * sets that clock and then calls StartClock, since elapsed time counts from there.
 */
#include "platform/core/clock.h"
#include "port/win32/perfCounter.h"
#include "port/winmm/time.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { port::winmm::UseTestClock(true); }
    // Both switches are global, so both are undone for the tests that follow.
    void TearDown() override {
        port::win32::SetPerformanceCounterAbsent(false);
        port::winmm::UseTestClock(false);
    }
};

} // namespace

TEST_F(ClockTest, FortyMillisecondsAreTwoTicks) {
    // A start far from zero shows that the results are relative to StartClock.
    port::winmm::SetTestClock(123456);
    StartClock();
    EXPECT_EQ(gCounterMode, kCounterPerformance);
    EXPECT_EQ(ElapsedMilliseconds(), 0u);
    port::winmm::AdvanceTestClock(40);
    EXPECT_EQ(ElapsedMilliseconds(), 40u);
    EXPECT_EQ(ElapsedTicks(), 2); // 2.4 truncated
    EXPECT_EQ(ElapsedMicroseconds(), 40000u);
    port::winmm::AdvanceTestClockMicroseconds(1499); // the counter sees below a millisecond
    EXPECT_EQ(ElapsedMicroseconds(), 41499u);
    EXPECT_EQ(ElapsedMilliseconds(), 41u);
    // The total is now 1000.499 ms, or 60.03 ticks at 60 a second.
    port::winmm::AdvanceTestClock(959);
    EXPECT_EQ(ElapsedTicks(), 60);
}

TEST_F(ClockTest, WithoutPerformanceCounterMicrosecondsComeFromMilliseconds) {
    // Has to come before StartClock, which chooses the counter mode.
    port::win32::SetPerformanceCounterAbsent(true);
    port::winmm::SetTestClock(0);
    StartClock();
    EXPECT_EQ(gCounterMode, kCounterMilliseconds);
    port::winmm::AdvanceTestClockMicroseconds(7900);
    EXPECT_EQ(ElapsedMilliseconds(), 7u);
    // Built from whole milliseconds, so the last 900 microseconds are lost.
    EXPECT_EQ(ElapsedMicroseconds(), 7000u);
}

TEST_F(ClockTest, MillisecondsWrapWithTheTimer) {
    port::winmm::SetTestClock(0xFFFFFFF0u);
    StartClock();
    // The timer wraps to 0x10, but the unsigned difference is still 0x20, or 32 ms; that is 1.92
    // ticks, truncated to 1.
    port::winmm::AdvanceTestClock(0x20);
    EXPECT_EQ(ElapsedMilliseconds(), 32u);
    EXPECT_EQ(ElapsedTicks(), 1);
    EXPECT_EQ(ElapsedMicroseconds(), 32000u);
}
