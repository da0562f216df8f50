// Structured-exception frames over POSIX signals: a hardware fault (bad memory access,
// divide by zero, illegal instruction, breakpoint, stack overflow) on the thread that runs
// a guarded body ends that body and is reported to its caller with an exception code.
// Faults outside any frame keep the system's default action.
#pragma once

#include "port/win32/types.h"

namespace port::win32 {

inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
inline constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
inline constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;

using GuardedBody = void (*)(void* context);

// Runs body(context). Returns 1 when it returned normally; 0 when a fault ended it, with
// the fault's exception code in *code. The body is left as by longjmp: objects with
// destructors on its stack are abandoned, as after a structured exception.
int RunGuarded(GuardedBody body, void* context, DWORD* code);

} // namespace port::win32
