// Threads with Win32-style handles and priorities. A priority becomes the thread's own
// scheduling priority (its nice value, relative to the process's) as far as the system allows:
// lowering is always allowed; raising above the process's level needs the right to (a
// privileged account, or a nice limit that grants it), and without it the thread stays at the
// process's level. GetThreadPriority reports what was asked for either way.
#pragma once

#include "port/win32/sync.h"

namespace port::win32 {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Starts `start(parameter)` on a new thread (the stack size is a hint). The handle is
// signalled when the thread ends; the caller closes it. Null when the thread cannot start.
HANDLE CreateThread(void* security, DWORD stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId);

// The calling thread's pseudo handle (needs no closing).
HANDLE GetCurrentThread();

BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// The nice value offset the system gave the thread for its priority (tests).
int AppliedThreadNiceOffset(HANDLE thread);

// The exit code of an ended thread; STILL_ACTIVE while it runs.
inline constexpr DWORD STILL_ACTIVE = 0x103;
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

} // namespace port::win32
