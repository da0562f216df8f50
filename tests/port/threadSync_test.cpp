/*
 * Runs real threads through the Win32-style calls for events, critical sections, priorities and
 * exit codes, and checks what the creating thread can observe. The usual course is to create two
 * events, start Worker, wait until it reports its start, look at it, set the stop event and wait
 * for the thread before closing the handles. Priorities are checked both as stored values and as
 * the nice offsets they turn into. The last test puts waits on the settable clock, which is
 * process-wide and has to be switched off again.
 */
#include "port/win32/thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "port/winmm/time.h"

using namespace port::win32;

namespace {

// Lives on the creating test's stack, so the thread has to be waited for before the test returns.
// The lock guards only the counter; the priority is handed over through the started event.
struct Shared {
    CRITICAL_SECTION lock;
    HANDLE started = nullptr;
    HANDLE stop = nullptr;
    int counter = 0;
    int priority = 0;
};

// Stores its priority before setting the started event, so a creator that has waited for that
// event can read the field without the lock.
DWORD Worker(void* parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    shared->priority = GetThreadPriority(GetCurrentThread());
    SetEvent(shared->started);
    // The 1 ms wait is both the pause between rounds and the check for the stop request; a result
    // other than a time-out ends the loop.
    while (WaitForSingleObject(shared->stop, 1) == WAIT_TIMEOUT) {
        EnterCriticalSection(&shared->lock);
        EnterCriticalSection(&shared->lock); // re-entrant
        ++shared->counter;
        LeaveCriticalSection(&shared->lock);
        LeaveCriticalSection(&shared->lock);
    }
    // A value that can't be mistaken for STILL_ACTIVE (259) or for a plain zero.
    return 42;
}

} // namespace

TEST(ThreadSync, ThreadRunsUntilStoppedAndReportsItsExitCode) {
    Shared shared;
    InitializeCriticalSection(&shared.lock);
    // The second argument chooses manual reset and the third the first state: started resets
    // itself after one wait, stop stays set once it is set.
    shared.started = CreateEvent(nullptr, 0, 0, nullptr);
    shared.stop = CreateEvent(nullptr, 1, 0, nullptr);
    HANDLE thread = CreateThread(nullptr, 8192, Worker, &shared, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(shared.started, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    // The worker can't have ended here, because nobody has set the stop event yet.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(shared.stop);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(shared.priority, THREAD_PRIORITY_NORMAL);
    CloseHandle(thread);
    CloseHandle(shared.started);
    CloseHandle(shared.stop);
    DeleteCriticalSection(&shared.lock);
}

TEST(ThreadSync, AutoResetEventLetsOneWaitThroughManualStaysSet) {
    // Created already set: the first wait passes and resets it, so the second one runs out after
    // 10 ms.
    HANDLE autoEvent = CreateEvent(nullptr, 0, 1, nullptr);
    HANDLE manual = CreateEvent(nullptr, 1, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 10), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    // A null handle gives a failure, which is a different answer from a time-out.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    CloseHandle(autoEvent);
    CloseHandle(manual);
}

TEST(ThreadSync, PrioritiesAreKeptPerThread) {
    HANDLE self = GetCurrentThread();
    int before = GetThreadPriority(self);
    // Raised before the other thread is created, so the check of that thread's own priority also
    // shows that a new thread doesn't inherit this one.
    ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
    // Another thread meanwhile has a priority of its own, and setting it leaves ours.
    Shared shared;
    InitializeCriticalSection(&shared.lock);
    shared.started = CreateEvent(nullptr, 0, 0, nullptr);
    shared.stop = CreateEvent(nullptr, 1, 0, nullptr);
    HANDLE other = CreateThread(nullptr, 0, Worker, &shared, 0, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(WaitForSingleObject(shared.started, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(shared.priority, THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(other, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(other), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
    SetEvent(shared.stop);
    EXPECT_EQ(WaitForSingleObject(other, 5000), WAIT_OBJECT_0);
    CloseHandle(other);
    CloseHandle(shared.started);
    CloseHandle(shared.stop);
    DeleteCriticalSection(&shared.lock);
    // The test runner's thread goes on to other tests, so it gets its old priority back.
    SetThreadPriority(self, before);
    EXPECT_EQ(GetThreadPriority(self), before);
    // An event is a valid handle but no thread, and setting a priority on it has to fail.
    HANDLE event = CreateEvent(nullptr, 1, 0, nullptr);
    EXPECT_FALSE(SetThreadPriority(event, 1));
    CloseHandle(event);
}

// The priority reaches the system's scheduler: a lowered thread runs at a higher nice value
// (always allowed); a raised one as high as the account may go, never below the process's level.
TEST(ThreadSync, PrioritiesBecomeTheThreadsNiceValues) {
    // getpriority can return -1 as a proper nice value, so only errno, cleared beforehand, tells a
    // failure from a result.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    for (const int priority : {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_TIME_CRITICAL}) {
        Shared shared;
        InitializeCriticalSection(&shared.lock);
        shared.started = CreateEvent(nullptr, 0, 0, nullptr);
        shared.stop = CreateEvent(nullptr, 1, 0, nullptr);
        HANDLE other = CreateThread(nullptr, 0, Worker, &shared, 0, nullptr);
        ASSERT_NE(other, nullptr);
        // Set while the thread may not have started yet: it takes the priority either way.
        EXPECT_TRUE(SetThreadPriority(other, priority));
        EXPECT_EQ(WaitForSingleObject(shared.started, 5000), WAIT_OBJECT_0);
        // Read after the started event, when the thread is known to be running and the priority
        // set above has had to reach it.
        const int offset = AppliedThreadNiceOffset(other);
        if (priority == THREAD_PRIORITY_LOWEST) {
            // Nice values end at 19: from base 0 the offset is 10, from base 12 it is 19 - 12 = 7.
            EXPECT_EQ(offset, std::min(19, base + 10) - base);
        } else {
            EXPECT_LE(offset, 0);
            // Granted only with the right to raise: then as far as asked for.
            if (offset < 0) {
                // The other end is -20: from base 0 the offset is -20, from base -5 it is -20 + 5
                // = -15. An offset of 0 is accepted too, as an account without the right to raise
                // gets no change.
                EXPECT_EQ(offset, std::max(-20, base - 20) - base);
            }
        }
        EXPECT_EQ(GetThreadPriority(other), priority);
        SetEvent(shared.stop);
        EXPECT_EQ(WaitForSingleObject(other, 5000), WAIT_OBJECT_0);
        CloseHandle(other);
        CloseHandle(shared.started);
        CloseHandle(shared.stop);
        DeleteCriticalSection(&shared.lock);
    }
}

// The result starts as 0xDEAD, which is none of the wait results, so a thread that never stored
// one can't pass for a time-out.
struct TimedWait {
    HANDLE event;
    std::atomic<DWORD> result{0xDEAD};
};

DWORD WaitFiveHundred(void* p) {
    auto* w = static_cast<TimedWait*>(p);
    w->result = WaitForSingleObject(w->event, 500);
    return 0;
}

// The code starts at 0, so a failed query counts as not running.
bool StillRunning(HANDLE thread) {
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    return code == STILL_ACTIVE;
}

// The wait begins at clock 1000 and is due at 1500. The first real pause lets the thread enter its
// wait before the clock moves; after 499 the clock reads 1499 and the wait must hold, and one more
// millisecond ends it.
TEST(ThreadSync, TimeOutsCountTestClockMillisecondsWhileItRuns) {
    port::winmm::UseTestClock(true);
    port::winmm::SetTestClock(1000);
    TimedWait wait;
    wait.event = CreateEvent(nullptr, 1, 0, nullptr);
    HANDLE waiter = CreateThread(nullptr, 0, WaitFiveHundred, &wait, 0, nullptr);
    // Real time passes but the test clock stands still: the wait goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(StillRunning(waiter));
    port::winmm::AdvanceTestClock(499);
    // Gives a thread that woke too early the real time to end, so that the check below would
    // notice it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(StillRunning(waiter));
    port::winmm::AdvanceTestClock(1);
    port::winmm::UseTestClock(false); // the wait below counts real time again
    EXPECT_EQ(WaitForSingleObject(waiter, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(wait.result.load(), WAIT_TIMEOUT);
    CloseHandle(waiter);
    CloseHandle(wait.event);
}
