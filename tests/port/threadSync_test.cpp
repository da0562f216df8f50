#include "port/win32/thread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace port::win32;

namespace {

struct Shared {
    CRITICAL_SECTION lock;
    HANDLE started = nullptr;
    HANDLE stop = nullptr;
    int counter = 0;
    int priority = 0;
};

DWORD Worker(void* parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    shared->priority = GetThreadPriority(GetCurrentThread());
    SetEvent(shared->started);
    while (WaitForSingleObject(shared->stop, 1) == WAIT_TIMEOUT) {
        EnterCriticalSection(&shared->lock);
        EnterCriticalSection(&shared->lock); // re-entrant
        ++shared->counter;
        LeaveCriticalSection(&shared->lock);
        LeaveCriticalSection(&shared->lock);
    }
    return 42;
}

} // namespace

TEST(ThreadSync, ThreadRunsUntilStoppedAndReportsItsExitCode) {
    Shared shared;
    InitializeCriticalSection(&shared.lock);
    shared.started = CreateEvent(nullptr, 0, 0, nullptr);
    shared.stop = CreateEvent(nullptr, 1, 0, nullptr);
    HANDLE thread = CreateThread(nullptr, 8192, Worker, &shared, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(shared.started, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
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
    HANDLE autoEvent = CreateEvent(nullptr, 0, 1, nullptr);
    HANDLE manual = CreateEvent(nullptr, 1, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 10), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    CloseHandle(autoEvent);
    CloseHandle(manual);
}

TEST(ThreadSync, PrioritiesAreKeptPerThread) {
    HANDLE self = GetCurrentThread();
    int before = GetThreadPriority(self);
    ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
    SetThreadPriority(self, before);
    EXPECT_EQ(GetThreadPriority(self), before);
    HANDLE event = CreateEvent(nullptr, 1, 0, nullptr);
    EXPECT_FALSE(SetThreadPriority(event, 1));
    CloseHandle(event);
}
