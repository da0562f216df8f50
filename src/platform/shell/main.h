// platform/shell: the program's entry, window procedure, message pump, start-up and shut-down.
//
// The game's shell: entry point and start-up, the exit routine, the window procedure, the
// message pump, the error box, the file dialogs and the shell's command handler.
#pragma once

#include "port/win32/messages.h"
#include "port/win32/types.h"
#include "port/win32/window.h"

#include <cstddef>
#include <cstdint>

class FileStream;

// The game window (null until the display has made it).
extern port::win32::HWND gMainWindow;
extern port::win32::HINSTANCE gInstance;
// Accelerator table 200.
extern port::win32::HACCEL gAccelerators;
// 3, 4, 5 for 386, 486, 586 processors, else 0.
extern int32_t gCpuClass;
extern int32_t gMouseButtons;
extern int32_t gDesktopWidth;
extern int32_t gDesktopHeight;
// The display's screen rectangle, copied.
extern port::win32::RECT gClientRect;
extern port::win32::RECT gViewRect;
// Longest file name of the drive that holds the disc marker, at least 260.
extern uint32_t gMaxPathLength;
// Structured exceptions caught; once set the exit routine and the window procedure do no more.
extern int32_t gExceptionCount;
extern int32_t gAppActive;
extern int32_t gWindowActive;
extern int32_t gMenuOpen;
// 1 while the game waits for the desktop colour depth to be restored.
extern int32_t gColourDepthPause;
// The exit code the process ends with (kept by every path that ends the program).
extern int gExitCode;

// Typed characters for the cheat words: 16 characters and a terminator, the count and the
// moment (milliseconds) after which the next character starts afresh.
inline constexpr int kTypedCharsMax = 16;
extern char gTypedChars[kTypedCharsMax + 1];
extern int32_t gTypedCount;
extern uint32_t gTypedDeadline;
// The virtual-key code of the last key-down message; -1 = none (a screen that takes the key
// sets it back to -1).
extern int32_t gPendingKey;
// The lParam of the last key-down message.
extern port::win32::LPARAM gLastKeyParam;

// Private message: sets the window class's cursor to the arrow.
inline constexpr port::win32::UINT kMessageSetArrowCursor = 2024;
// Window title and the program's name in its texts.
inline constexpr const char* kProgramTitle = "Tarnwick";

// The entry function; returns the program's exit code.
int WinMain(port::win32::HINSTANCE instance, port::win32::HINSTANCE previous, char* commandLine,
            int show);
// Keeps the code and ends the program through the exit routine.
[[noreturn]] void ExitProgram(int exitCode);
// The exit routine, registered with the run-time's exit handlers.
void ShutdownProgram();
port::win32::LRESULT MainWindowProc(port::win32::HWND window, port::win32::UINT message,
                                    port::win32::WPARAM wParam, port::win32::LPARAM lParam);

// Runs body under a fault frame; a fault is counted and reported ("... must shut down
// because a%s exception occurred.") and gives 255. Otherwise 0.
int RunWithFaultReport(void (*body)(void*), void* context);
// " divide by zero" and the other kind texts of the report.
const char* FaultKindText(port::win32::DWORD exceptionCode);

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

// Dispatches every pending window message; returns 1. A quit message ends the program
// with its code (with -1 when no out pointer is given).
int PumpMessages(int* exitCode);
// As PumpMessages, but a pass inside a loading loop is not a frame of a headless run.
int PumpLoadingMessages(int* exitCode);

void PaintMainWindow(port::win32::HWND window);
int HandlePaint(port::win32::HWND window);
void InvalidateMainWindow();
// 0 in full screen or when the depth is the display's; otherwise the colour-depth message
// with the display's depth (bounded to textSize) and 1.
int FormatColorDepthWarning(int width, int height, int depth, char* text, std::size_t textSize);
// 1 when a system command is swallowed (key menu always; screen saver and monitor power in
// full screen), else default handling and 0.
int FilterSysCommand(port::win32::HWND window, port::win32::WPARAM command, int x, int y);

// The open or save dialog in gRootDirectory\<subdirectory>; the chosen path in name.
int ShowFileDialog(port::win32::HWND owner, const char* subdirectory, const char* defaultName,
                   char* name, std::size_t nameSize, int open);
FileStream* OpenLevelFileWithDialog();
FileStream* OpenLevelFile(const char* name);
void HandleShellCommand(port::win32::HWND window, int id, port::win32::HWND control,
                        int notification);
void InitMenuState(port::win32::HMENU menu);
void OnEnterIdle(port::win32::HWND window, port::win32::HWND dialog);
