#include "port/win32/thread.h"

#include "port/win32/kernelObject.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

namespace port::win32 {
namespace {

KernelObject gCurrentThreadPseudo(KernelObject::kPseudoThread);
thread_local int tCurrentPriority = THREAD_PRIORITY_NORMAL;
thread_local KernelObject* tCurrentThread = nullptr;

thread_local int tAppliedOffset = 0;

long CurrentSystemThreadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

// The process's nice value when the first priority was applied: the level NORMAL stands for.
int ProcessNice() {
    static const int nice = [] {
        errno = 0;
        const int n = getpriority(PRIO_PROCESS, 0);
        return errno ? 0 : n;
    }();
    return nice;
}

int NiceOffsetFor(int priority) {
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -20;
    switch (priority) {
    case THREAD_PRIORITY_LOWEST:
        return 10;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return -5;
    case THREAD_PRIORITY_HIGHEST:
        return -10;
    default:
        return priority < 0 ? 5 : priority > 0 ? -5 : 0;
    }
}

// Sets the nice value of one thread of this process to the level of `priority`; where the
// system refuses a raise, the thread goes to the highest level it may (the process's own, at
// most). Returns the offset from the process's nice value now in force.
int ApplyPriority(long systemId, int priority) {
    const int base = ProcessNice();
    int offset = NiceOffsetFor(priority);
    auto set = [&](int off) {
        const int nice = std::max(-20, std::min(19, base + off));
        return setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), nice) == 0;
    };
    if (set(offset)) return offset;
    if (offset < 0) {
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "thread priority: the system does not let this account raise a "
                                 "thread's priority; it runs at the normal level\n");
        }
        if (set(0)) return 0;
    }
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(systemId));
    return errno ? 0 : now - base;
}

void RunThread(KernelObject* self, LPTHREAD_START_ROUTINE start, void* parameter) {
    tCurrentThread = self;
    {
        // A priority set before the thread ran is applied now.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->systemId = CurrentSystemThreadId();
        if (self->priority != THREAD_PRIORITY_NORMAL)
            self->appliedOffset = tAppliedOffset = ApplyPriority(self->systemId, self->priority);
    }
    DWORD code = start(parameter);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->exitCode = code;
        self->systemId = 0;
    }
    self->Signal();
    self->Release();
}

} // namespace

HANDLE CreateThread(void*, DWORD, LPTHREAD_START_ROUTINE start, void* parameter, DWORD,
                    DWORD* threadId) {
    if (!start) return nullptr;
    auto* self = new (std::nothrow) KernelObject(KernelObject::kThread);
    if (!self) return nullptr;
    self->exitCode = STILL_ACTIVE;
    self->references = 2; // the caller's handle and the running thread
    try {
        std::thread thread(RunThread, self, start, parameter);
        if (threadId) {
            *threadId = static_cast<DWORD>(std::hash<std::thread::id>()(thread.get_id()));
        }
        thread.detach();
    } catch (const std::system_error&) {
        delete self;
        return nullptr;
    }
    return self;
}

HANDLE GetCurrentThread() {
    return &gCurrentThreadPseudo;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (!thread || thread->kind == KernelObject::kEvent) return 0;
    KernelObject* target = thread->kind == KernelObject::kPseudoThread ? tCurrentThread : thread;
    if (!target) {
        // A thread that CreateThread did not start (the game thread).
        tCurrentPriority = priority;
        tAppliedOffset = ApplyPriority(CurrentSystemThreadId(), priority);
        return 1;
    }
    std::lock_guard<std::mutex> lock(target->mutex);
    target->priority = priority;
    // Before the thread runs, it applies the priority itself; after it ended, nothing is left.
    if (target->systemId) {
        const int offset = ApplyPriority(target->systemId, priority);
        if (target == tCurrentThread) tAppliedOffset = offset;
        target->appliedOffset = offset;
    }
    return 1;
}

int AppliedThreadNiceOffset(HANDLE thread) {
    if (!thread || thread->kind == KernelObject::kEvent) return 0;
    KernelObject* target = thread->kind == KernelObject::kPseudoThread ? tCurrentThread : thread;
    if (!target) return tAppliedOffset;
    std::lock_guard<std::mutex> lock(target->mutex);
    if (!target->systemId) return target->appliedOffset;
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(target->systemId));
    return errno ? target->appliedOffset : now - ProcessNice();
}

int GetThreadPriority(HANDLE thread) {
    if (!thread || thread->kind == KernelObject::kEvent) return THREAD_PRIORITY_ERROR_RETURN;
    if (thread->kind == KernelObject::kPseudoThread) {
        return tCurrentThread ? tCurrentThread->priority.load() : tCurrentPriority;
    }
    return thread->priority;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    if (!thread || thread->kind != KernelObject::kThread || !exitCode) return 0;
    std::lock_guard<std::mutex> lock(thread->mutex);
    *exitCode = thread->exitCode;
    return 1;
}

} // namespace port::win32
