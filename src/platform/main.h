// The game's shell: error box, fatal report, assertions and the message pump.
#pragma once

#include "port/win32/types.h"

// The game window (null until the display has made it).
extern port::win32::HWND gMainWindow;

// Formats the message (bounded to 1024 bytes) and shows it in a box owned by the game
// window: stop icon when fatal, exclamation otherwise. Never ends the program.
int ReportError(int fatal, const char* caption, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// After a fatal message: shows "Fatal error in file <sourceFile>" and ends the program
// with exit code -1.
[[noreturn]] void FatalErrorExit(const char* sourceFile);

// Non-fatal assertion box "Assertion failed: file %s, line %u"; the program goes on.
void AssertionFailed(const char* sourceFile, unsigned line);

// Dispatches every pending window message; returns 1.
int PumpMessages(int* exitCode);

// Assertion with this file's path and line.
#define GAME_ASSERT(cond)                                                                    \
    do {                                                                                     \
        if (!(cond)) AssertionFailed(__FILE__, __LINE__);                                    \
    } while (0)

// Assertion that reports a fixed source unit and line (the game's own report numbers).
#define GAME_ASSERT_AT(cond, source, line)                                                   \
    do {                                                                                     \
        if (!(cond)) AssertionFailed((source), (line));                                      \
    } while (0)
