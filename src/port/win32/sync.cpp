#include "port/win32/sync.h"

#include "port/win32/kernelObject.h"
#include "port/winmm/time.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <thread>

namespace port::win32 {

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    if (!winmm::IsTestClockDriver()) {
        section->mutex.lock();
        return;
    }
    // The thread that steps the test clock may wait for a holder that sleeps on that clock
    // (the disc-music monitor sleeps with its lock held): while the section stays taken, the
    // clock moves on to the nearest sleeper's time.
    constexpr int kPatienceMs = 200;
    for (int waited = 0; !section->mutex.try_lock(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (waited < kPatienceMs) continue;
        DWORD due = 0;
        if (winmm::NextTestClockDeadline(&due))
            winmm::AdvanceTestClockPaced(due - winmm::timeGetTime());
        waited = 0;
    }
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    section->mutex.unlock();
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char*) {
    auto* event = new (std::nothrow) KernelObject(KernelObject::kEvent);
    if (!event) return nullptr;
    event->manualReset = manualReset != 0;
    event->signalled = initialState != 0;
    return event;
}

BOOL SetEvent(HANDLE event) {
    if (!event || event->kind != KernelObject::kEvent) return 0;
    event->Signal();
    return 1;
}

BOOL ResetEvent(HANDLE event) {
    if (!event || event->kind != KernelObject::kEvent) return 0;
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled = false;
    return 1;
}

// Notifies under the lock: a waiter woken by it may close the handle as soon as it has
// the lock, and the signaller must not touch the object after that.
void KernelObject::Signal() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = true;
    changed.notify_all();
}

void KernelObject::Release() {
    if (references.fetch_sub(1) == 1) delete this;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (!object || object->kind == KernelObject::kPseudoThread) return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(object->mutex);
    auto ready = [object] { return object->signalled; };
    if (milliseconds == INFINITE) {
        object->changed.wait(lock, ready);
    } else if (!WaitWithTimeOut(object, lock, milliseconds)) {
        return WAIT_TIMEOUT;
    }
    if (!object->manualReset) object->signalled = false;
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE object) {
    if (!object || object->kind == KernelObject::kPseudoThread) return 0;
    object->Release();
    return 1;
}

void Sleep(DWORD milliseconds) {
    if (SleepOnTestClock(milliseconds)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Time-outs count real milliseconds, or test-clock milliseconds while the test clock
// runs; the object's condition is polled in short real slices then, since the clock
// moves without telling it.
bool WaitWithTimeOut(KernelObject* object, std::unique_lock<std::mutex>& lock, DWORD milliseconds) {
    auto ready = [object] { return object->signalled; };
    if (!winmm::UsingTestClock()) {
        return object->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    }
    DWORD target = winmm::timeGetTime() + milliseconds;
    winmm::TestClockDeadline registered(target);
    while (!ready()) {
        if (!winmm::UsingTestClock()) {
            return object->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
        }
        if (static_cast<int32_t>(winmm::timeGetTime() - target) >= 0) return false;
        object->changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

bool SleepOnTestClock(DWORD milliseconds) {
    if (!winmm::UsingTestClock()) return false;
    DWORD target = winmm::timeGetTime() + milliseconds;
    while (winmm::UsingTestClock() && !winmm::WaitForTestClock(target, 50)) {
    }
    return true;
}

} // namespace port::win32
