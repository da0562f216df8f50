#include "port/win32/thread.h"

#include "port/win32/kernelObject.h"

#include <functional>
#include <new>
#include <system_error>
#include <thread>

namespace port::win32 {
namespace {

KernelObject gCurrentThreadPseudo(KernelObject::kPseudoThread);
thread_local int tCurrentPriority = THREAD_PRIORITY_NORMAL;
thread_local KernelObject* tCurrentThread = nullptr;

void RunThread(KernelObject* self, LPTHREAD_START_ROUTINE start, void* parameter) {
    tCurrentThread = self;
    DWORD code = start(parameter);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->exitCode = code;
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
    if (thread->kind == KernelObject::kPseudoThread && !tCurrentThread) {
        tCurrentPriority = priority;
    } else {
        (thread->kind == KernelObject::kPseudoThread ? tCurrentThread : thread)->priority =
            priority;
    }
    return 1;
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
