// The process: priority class (a hint here) and ending the process.
#pragma once

#include "port/win32/types.h"

namespace port::win32 {

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
inline constexpr DWORD PROCESSOR_INTEL_386 = 386;
inline constexpr DWORD PROCESSOR_INTEL_486 = 486;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
};

// An x86 machine reports itself as the 32-bit game would see it: Intel architecture,
// processor type 586.
void GetSystemInfo(SYSTEM_INFO* info);

HANDLE GetCurrentProcess();
// Records the class; lowering the scheduling priority is applied, raising it is only
// attempted (an ordinary user may not), so the call always succeeds for a known class.
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD GetPriorityClass(HANDLE process);

// Ends the process at once with the code (standard output flushed first); exit handlers
// do not run. Only for the end of the exit routine and for faults during it.
[[noreturn]] void ExitProcess(UINT exitCode);

} // namespace port::win32
