// Inside of the kernel-object stand-in, shared by the event and thread code.
#pragma once

#include "port/win32/sync.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace port::win32 {

struct KernelObject {
    enum Kind { kEvent, kThread, kPseudoThread };

    explicit KernelObject(Kind k) : kind(k) {}

    void Signal();
    void Release();

    const Kind kind;
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    bool manualReset = true; // threads stay signalled once ended
    std::atomic<int> references{1};
    // Threads only.
    std::atomic<int> priority{0};
    long systemId = 0;     // the running thread's system id (under mutex); 0 before and after
    int appliedOffset = 0; // the nice offset the system gave it (under mutex)
    DWORD exitCode = 0;
};

// Waits on the object's condition for `milliseconds` of real or test-clock time; true
// when it was signalled in time. The lock is held on entry and on return.
bool WaitWithTimeOut(KernelObject* object, std::unique_lock<std::mutex>& lock, DWORD milliseconds);

// Sleeps on the test clock when it runs; false (and no sleep) otherwise.
bool SleepOnTestClock(DWORD milliseconds);

} // namespace port::win32
