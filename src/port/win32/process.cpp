/*
 * Answers from the host system: the processor count from sysconf, and the priority classes as
 * offsets to the process's nice value. The class is remembered apart from what the scheduler
 * granted.
 */
#include "port/win32/process.h"

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace port::win32 {
namespace {

std::atomic<DWORD> gPriorityClass{NORMAL_PRIORITY_CLASS};
int gBaseNice = 0;
bool gBaseKnown = false;

int NiceOf(DWORD priorityClass) {
    switch (priorityClass) {
    case IDLE_PRIORITY_CLASS:
        return 10;
    case HIGH_PRIORITY_CLASS:
        return -5;
    case REALTIME_PRIORITY_CLASS:
        return -10;
    default:
        return 0;
    }
}

} // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
#if defined(__i386__) || defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    info->dwProcessorType = 0;
#endif
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = count > 0 ? static_cast<DWORD>(count) : 1;
}

HANDLE GetCurrentProcess() {
    // A fixed pseudo-handle rather than an object, so nothing has to be closed; the priority calls
    // accept no other handle.
    return reinterpret_cast<HANDLE>(std::intptr_t{-1});
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    if (process != GetCurrentProcess()) return 0;
    if (priorityClass != NORMAL_PRIORITY_CLASS && priorityClass != IDLE_PRIORITY_CLASS &&
        priorityClass != HIGH_PRIORITY_CLASS && priorityClass != REALTIME_PRIORITY_CLASS)
        return 0;
    // The base is read once, so offsets do not add up: from a base of 5, idle gives 15, and high
    // afterwards gives 0, not 10.
    if (!gBaseKnown) {
        errno = 0;
        gBaseNice = getpriority(PRIO_PROCESS, 0);
        gBaseKnown = true;
    }
    // A hint: a refused raise (no privilege) leaves the priority as it is.
    setpriority(PRIO_PROCESS, 0, gBaseNice + NiceOf(priorityClass));
    gPriorityClass = priorityClass;
    return 1;
}

DWORD GetPriorityClass(HANDLE process) {
    return process == GetCurrentProcess() ? gPriorityClass.load() : 0;
}

void ExitProcess(UINT exitCode) {
    // _exit does not flush stdio, so the open output streams are flushed here first.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exitCode));
}

} // namespace port::win32
