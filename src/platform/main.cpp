/*
 * Turns error texts into message boxes over the game window. The fatal and assertion reports both
 * go through ReportError, and FatalErrorExit alone ends the process, after its box has been
 * closed.
 */
#include "platform/main.h"

#include "port/win32/messageBox.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

using namespace port::win32;

HWND gMainWindow = nullptr;

int ReportError(int fatal, const char* caption, const char* format, ...) {
    int exitCode = 0;
    PumpMessages(&exitCode);
    char text[1024];
    va_list args;
    va_start(args, format);
    // A null format gives an empty text; a longer result is cut to 1023 characters and the
    // terminator.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    UINT type = MB_OK | (fatal ? MB_ICONSTOP : MB_ICONEXCLAMATION);
    return MessageBox(gMainWindow, text, caption ? caption : "Error", type);
}

void FatalErrorExit(const char* sourceFile) {
    ReportError(1, "Internal error", "Fatal error in file %s", sourceFile ? sourceFile : "");
    std::exit(-1);
}

void AssertionFailed(const char* sourceFile, unsigned line) {
    ReportError(0, "Internal error", "Assertion failed: file %s, line %u",
                sourceFile ? sourceFile : "", line);
}

// Until the window exists there are no messages to dispatch.
int PumpMessages(int*) { return 1; }
