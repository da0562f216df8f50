// Kernel synchronisation objects: re-entrant critical sections, auto- and manual-reset
// events, and the waits on events and threads.
#pragma once

#include "port/win32/types.h"

#include <condition_variable>
#include <mutex>

namespace port::win32 {

// A waitable kernel object (event or thread). Handles are reference counted: CloseHandle
// drops the caller's reference; a running thread keeps its own until it ends.
struct KernelObject;
using HANDLE = KernelObject*;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Re-entrant lock: the owning thread may enter it again and must leave it as often.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// A manual-reset event stays set until ResetEvent; an auto-reset event lets one waiter
// through and clears itself. Returns null only when out of memory.
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits until the object is signalled (an event is set, a thread has ended) or the time
// is up. While the test clock runs (port/winmm/time.h) the time-out counts test-clock
// milliseconds, so paced threads run without sleeping.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

BOOL CloseHandle(HANDLE object);

// Suspends the calling thread (on the test clock while it runs).
void Sleep(DWORD milliseconds);

} // namespace port::win32
