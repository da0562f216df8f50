/*
 * Runs the game's Win32 shell from start-up to process end. WinMain registers the exit routine and
 * runs StartUp under a fault guard; StartUp makes the display, loads the settings and enters the
 * main loop. The pump takes messages through the accelerator table to MainWindowProc, which
 * updates the shared activity flags and hands input and commands on. ExitProgram and a return from
 * WinMain both lead to ShutdownProgram, which tears down in a fixed order and ends the process
 * with gExitCode. Once gExceptionCount is non-zero, messages and painting get default handling
 * only.
 */
#include "platform/shell/main.h"

#include "port/winmm/time.h"

#include "port/ddraw/ddraw.h"

#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/palettedDisplay.h"
#include "platform/display/scene3D.h"
#include "platform/frontServices.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/matchServices.h"
#include "platform/network/netSession.h"
#include "platform/shell/installHint.h"
#include "platform/shell/programIcons.h"
#include "platform/sound/devAudio.h"
#include "platform/sound/devMusic.h"
#include "platform/worldServices.h"
#include "port/rwl/rwl.h"
#include "port/win32/accelerators.h"
#include "port/win32/faults.h"
#include "port/win32/fileDialog.h"
#include "port/win32/gdi.h"
#include "port/win32/keys.h"
#include "port/win32/messageBox.h"
#include "port/win32/process.h"
#include "port/win32/volumeInfo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace port::win32;

HWND gMainWindow = nullptr;
HINSTANCE gInstance = nullptr;
HACCEL gAccelerators = nullptr;
// 3, 4 or 5 for an Intel 386, 486 or Pentium; 0 for anything else.
int32_t gCpuClass = 0;
int32_t gMouseButtons = 0;
int32_t gDesktopWidth = 0;
int32_t gDesktopHeight = 0;
RECT gClientRect{};
RECT gViewRect{};
// Never set below 260; OpenLevelFileWithDialog sizes its name buffer by it.
uint32_t gMaxPathLength = 260;
// Faults caught so far. One still allows the teardown; at two ShutdownProgram skips it.
int32_t gExceptionCount = 0;
int32_t gAppActive = 0;
int32_t gWindowActive = 0;
int32_t gMenuOpen = 0;
// 1 while a windowed game sits on a desktop whose colour depth differs from its own.
int32_t gColourDepthPause = 0;
int gExitCode = 0;
// The recent typing that is checked for cheat codes; the extra byte holds the terminator.
char gTypedChars[kTypedCharsMax + 1] = "";
int32_t gTypedCount = 0;
uint32_t gTypedDeadline = 0;
// Virtual key of the latest key-down message, -1 before the first.
int32_t gPendingKey = -1;
LPARAM gLastKeyParam = 0;

namespace {

constexpr const char* kShellSource = "Os/Win32/main";
// String resource 1001: the file dialogs' filter, "|" standing for the terminators.
constexpr const char* kLevelFileFilter = "Level file (*.DAT)|*.DAT|All files (*.*)|*.*|";
constexpr uint32_t kTypedCharTimeoutMs = 500;

// Accelerator table 200.
constexpr ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', 301},   {FVIRTKEY | FCONTROL, 'L', 302},
    {FVIRTKEY | FCONTROL, 'A', 308},   {FVIRTKEY | FCONTROL, 'X', 307},
    {FVIRTKEY | FCONTROL, 'Y', 8000},  {FVIRTKEY | FCONTROL, 'R', 40001},
    {FVIRTKEY | FCONTROL, 'S', 40004}, {FVIRTKEY | FCONTROL, 'G', 40003},
    {FVIRTKEY, VK_ESCAPE, 40026},      {FVIRTKEY, VK_F1, 901},
    {FVIRTKEY, VK_F2, 40036},          {FVIRTKEY, VK_F5, 305},
    {FVIRTKEY, VK_PAUSE, 40024},       {FVIRTKEY, VK_F6, 504},
    {FVIRTKEY, VK_F7, 40020},          {FVIRTKEY | FCONTROL, VK_F7, 40038},
    {FVIRTKEY, VK_F8, 40019},          {FVIRTKEY | FCONTROL, VK_F8, 40039},
    {FVIRTKEY, VK_F9, 40027},          {FVIRTKEY, VK_F10, 40021},
};

// Can be called without a display, when it answers false.
bool IsAccelerated() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated;
}

void CopyDisplayRect() {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // If the display cannot give its rectangle, both globals keep their former values.
    if (gDisplay && gDisplay->GetScreenRect(&left, &top, &right, &bottom))
        gClientRect = gViewRect = RECT{left, top, right, bottom};
}

// --- start-up

// The installation error: both boxes, then the end of the program.
[[noreturn]] void InstallationError(const char* text) {
    ReportError(0, "Internal error", "%s", text);
    FatalErrorExit(kShellSource);
}

// A Yes/No question of the installation check; Yes ends the program with 0.
void AskMissingFiles(const char* text) {
    int quitCode = 0;
    // A non-null argument makes the pump dispatch the waiting messages; with null it would discard
    // them.
    PumpMessages(&quitCode);
    if (MessageBox(gMainWindow, text, "Missing Files", MB_YESNO | MB_ICONSTOP | MB_SETFOREGROUND) ==
        IDYES)
        ExitProgram(0);
}

void CheckInstallation() {
    // Tests the installation bits in order: impossible combinations end the program, then it is
    // decided whether the disc is needed. With only 0x1 set, a depth of 8 passes at once, while a
    // depth of 16 asks first and, on No, goes on to look for the disc.
    uint16_t t = gInstallationType;
    bool both12 = (t & 0x1) && (t & 0x2);
    // 0x4 and 0x8 exclude each other, and none of the top six bits may be set.
    if ((t & 0xFC00) || ((t & 0x4) && (t & 0x8)))
        InstallationError("Installation error: required files are missing.\n");
    // Any of bits 5 to 8, or 0x1 together with 0x2, calls for the disc without a question.
    bool discData = (t & 0x01E0) || both12;
    if (!discData) {
        int depth = gDisplay ? gDisplay->depth : 0;
        bool asked = false;
        if (depth == 8 && (t & 0x2) && !(t & 0x1)) {
            AskMissingFiles(
                "You have 16 bit models installed.\nYou can continue off the CD Rom or "
                "restart the game in (16, 24,or 32) bit mode.\nWould you like to exit?");
            asked = true;
        } else if (depth != 8 && (t & 0x1) && !(t & 0x2)) {
            AskMissingFiles("You have 8 bit models installed.\nYou can continue off the CD Rom or "
                            "restart the game in 8 bit mode.\nWould you like to exit?");
            asked = true;
        }
        if (!asked) return;
    }
    char path[kPathBufferSize];
    // Looks again after each Retry, so the loop ends when the file is found or the player cancels.
    while (!DataFileExists(path, nullptr, "ItsTW", nullptr)) {
        // A real pass of the pump: the window's pending messages are handled, not thrown away.
        int quitCode = 0;
        PumpMessages(&quitCode);
        if (MessageBox(gMainWindow, "Please insert the Tarnwick CD in the drive.", "Missing files!",
                       MB_RETRYCANCEL | MB_ICONSTOP) == IDCANCEL)
            ExitProgram(0);
    }
}

void MeasureMaxPathLength() {
    char path[kPathBufferSize] = "";
    MakePath(path, nullptr, nullptr, "ItsTW", nullptr);
    char root[4] = {};
    // Keeps the first three characters, so "c:\games\itstw" gives the volume root "c:\".
    std::snprintf(root, sizeof root, "%.3s", path);
    DWORD longest = 0;
    // Set before the query, so a failed query or a smaller answer leaves 260.
    gMaxPathLength = 260;
    if (GetVolumeInformation(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) &&
        longest > 260)
        gMaxPathLength = longest;
}

void ReadInstallationPaths() {
    char root[256];
    char cdrom[256];
    uint32_t rootSize = sizeof root, cdromSize = sizeof cdrom;
    // Both values must be present. The error call does not return, so the globals are never filled
    // from an unread buffer.
    if (!ReadRegistryString(kGameSettingsKey, "Root directory", root, &rootSize) ||
        !ReadRegistryString(kGameSettingsKey, "CD-ROM directory", cdrom, &cdromSize)) {
        SayRegistryNotSetUp();
        InstallationError("Installation error: registry has not been set up.\n");
    }
    gRootDirectory = root;
    gCdRomDirectory = cdrom;
}

void CreateDisplay() {
    Open3DLibrary();
    if (Has3DAccelerator()) {
        // The cameras must exist first, because the accelerated display is given the first view
        // camera.
        SetUpCameras(640, 480);
        int card = DetectCardId();
        // Card 0 gives flags 1 and 1, card 1 gives 0 and 3, and any other card 0 and 1.
        int flagA = card == 0 ? 1 : 0;
        int flagB = card == 0 ? 1 : card == 1 ? 3 : 1;
        gDisplay =
            new AcceleratedDisplay(gInstance, MainWindowProc, kProgramTitle, nullptr, 640, 480,
                                   GetFirstViewCamera(), flagA, static_cast<uint32_t>(flagB));
    } else {
        gDisplay = new PalettedDisplay(gInstance, MainWindowProc, kProgramTitle, nullptr, 640, 480,
                                       0xFFFFFFFFu, 0, 0);
        SetUpCameras(0, 0);
    }
    // A display constructor reports failure through open, not by throwing, so this must be checked
    // before the window is used.
    if (!gDisplay->open || !gDisplay->GetWindow()) {
        ReportError(1, "Window Creation Failure",
                    "An Error occured while attempting to create the Tarnwick Display.");
        ExitProgram(-1);
    }
}

// The game needs a window someone can see (headless runs aside): without a display it says
// so, and how to run headless, and ends before anything else starts.
void RequireDisplay() {
    std::string why;
    if (StartVideo(&why)) return;
    std::fprintf(stderr, "vesker: %s\n", why.c_str());
    ExitProgram(-1);
}

// Steps 3 to 18 of the start-up, under the fault frame.
void StartUp(void* result) {
    RequireDisplay();
    LoadDeviceChoice();
    LoadSystemRatings();

    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    gCpuClass = 0;
    // Other architectures keep class 0.
    if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL) {
        if (info.dwProcessorType == PROCESSOR_INTEL_386)
            gCpuClass = 3;
        else if (info.dwProcessorType == PROCESSOR_INTEL_486)
            gCpuClass = 4;
        else if (info.dwProcessorType == PROCESSOR_INTEL_PENTIUM)
            gCpuClass = 5;
    }

    gMouseButtons = GetSystemMetrics(SM_CMOUSEBUTTONS);
    HDC screen = GetDC(nullptr);
    gDesktopWidth = GetDeviceCaps(screen, HORZRES);
    gDesktopHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);

    // Has to precede the installation check and the path measurement, which build paths from the
    // root directory.
    ReadInstallationPaths();
    InitMemory();
    RegisterProgramIcons();
    CreateDisplay();

    // Null until now, so error boxes raised earlier have no owner window and accelerators are not
    // translated.
    gMainWindow = gDisplay->GetWindow();
    gAccelerators =
        CreateAcceleratorTable(kAccelerators, static_cast<int>(std::size(kAccelerators)));
    InitFloatingPoint();
    CopyDisplayRect();

    CheckInstallation();
    MeasureMaxPathLength();

    // Set outright, whatever activation messages arrived while the window was being made.
    gAppActive = 1;
    gWindowActive = 1;
    gMenuOpen = 0;
    // Loaded before the SetFullScreen call below, which uses gFullScreen.
    LoadSettings();
    LoadPlayerSettings();

    if (!gFullScreen && (gDesktopWidth <= 640 || gDesktopHeight <= 480))
        ReportError(0, "WARNING", "We do not recommend running Tarnwick in 640x480 or smaller.");
    SetFullScreen(gFullScreen, 1);
    if (gDisplay->IsFullScreen()) gDisplay->HideCursor();

    // Missing sound is reported but does not stop the start-up.
    if (!OpenDirectSound())
        ReportError(0, "DirectSound error",
                    "Your computer does not have a sound card, or the sound card is not configured "
                    "properly.  Sound will be turned off in the game.");
    NetInit();
    // Matches the active window; WM_ACTIVATE lowers and raises the priority from here on.
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    StartClock();
    *static_cast<int*>(result) = RunMainLoop();
}

// --- exit routine

void ShutdownSteps(void*) {
    // Undoes the start-up. The order matters: settings and display mode are dealt with while the
    // display exists, devices are closed next, and the display, memory and paths go last.
    bool accelerated = IsAccelerated();
    // Only after a fault with card 0.
    if (accelerated && gExceptionCount && gCardId == 0)
        port::rwl::RwlDeviceControl(1107, 1, nullptr, 0);
    NetShutdown();
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    // Saved before the display is taken out of the player's mode.
    SaveSettings();
    if (gDisplay) {
        if (accelerated)
            gDisplay->RestoreDesktopMode();
        else
            SetFullScreen(0, 0);
    }
    if (gInputManager) DestroyInputManager();
    ShutdownInputDevices();
    CdClose();
    CloseDirectSound();
    if (gDisplay && !accelerated) {
        // Each call raises the show count by one, so a count of -1 takes one call. The limit of
        // four ends the loop even if the count never reaches 0.
        for (int i = 0; i < 4 && gDisplay->cursorShowCount < 0; ++i) gDisplay->ShowCursor();
    }
    // Cleared before the destructor destroys the window, so InvalidateMainWindow and ReportError
    // stop using the handle.
    gMainWindow = nullptr;
    delete gDisplay;
    // The null pointer makes later display checks, such as the one in IsAccelerated, fail cleanly.
    gDisplay = nullptr;
    ShutdownMemory();
    gRootDirectory.clear();
    gCdRomDirectory.clear();
}

// --- window procedure helpers

void OnTypedCharacter(char c) {
    // Collects typed characters and offers the whole run to ApplyCheatCode after each one. A pause
    // or a full buffer starts a new run: a character at 1000 ms sets the deadline to 1500, so one
    // at 1500 still joins and one at 1501 starts afresh.
    uint32_t now = ElapsedMilliseconds();
    // Compared as a difference, so the clock may wrap.
    if (static_cast<int32_t>(now - gTypedDeadline) > 0 || gTypedCount >= kTypedCharsMax) {
        gTypedCount = 0;
        gTypedChars[0] = '\0';
    }
    gTypedDeadline = now + kTypedCharTimeoutMs;
    // The reset above keeps gTypedCount below kTypedCharsMax here, so the terminator always has
    // room.
    gTypedChars[gTypedCount++] = c;
    gTypedChars[gTypedCount] = '\0';
    if (ApplyCheatCode(gTypedChars)) {
        // An applied code is forgotten, so the next character cannot match it again.
        gTypedCount = 0;
        gTypedChars[0] = '\0';
    }
}

void OnDisplayChange(HWND window, WPARAM depth, LPARAM size) {
    // Without a window the change cannot be handled yet, so the message is posted again for a
    // later pass. The caller has already ruled out a null gDisplay.
    if (!gDisplay->GetWindow()) {
        PostMessage(window, WM_DISPLAYCHANGE, depth, size);
        return;
    }
    // A windowed display cannot follow a new depth: going from 16 to 32 bits warns, sets the pause
    // and skips the mode change. The pause ends with a later message that finds the old depth
    // restored or the display in full screen.
    if (!gDisplay->IsFullScreen() && static_cast<int32_t>(depth) != gDisplay->depth) {
        gColourDepthPause = 1;
        char text[512];
        FormatColorDepthWarning(gDisplay->width, gDisplay->height, static_cast<int>(depth), text,
                                sizeof text);
        ReportError(0, kProgramTitle, "%s", text);
        InvalidateMainWindow();
        return;
    }
    if (gDisplay->IsFullScreen())
        InvalidateMainWindow();
    else
        gDisplay->SetMode(gDisplay->width, gDisplay->height);
    gColourDepthPause = 0;
}

int PointX(LPARAM l) {
    // Sign-extends the low word, as coordinates can be negative: 0xFFFF becomes -1, not 65535.
    return static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(l)));
}
int PointY(LPARAM l) {
    return static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(l)));
}

void RunReport(void* code) {
    ReportError(0, "Internal error", "Tarnwick must shut down because a%s exception occurred.",
                FaultKindText(*static_cast<DWORD*>(code)));
}

} // namespace

// --- entry and exit

int RunWithFaultReport(void (*body)(void*), void* context) {
    // Returns 0 if the body ran to its end, otherwise 255 after trying to show a report.
    DWORD code = 0;
    if (RunGuarded(body, context, &code)) return 0;
    // Counted before the report, so the window procedure already uses default handling while the
    // box is open.
    ++gExceptionCount;
    gExitCode = 255;
    // A fault while reporting is counted too; the program still ends with 255.
    DWORD again = 0;
    if (!RunGuarded(RunReport, &code, &again)) ++gExceptionCount;
    return 255;
}

// The text follows "a" directly in the report, so it brings its own "n" or space: "an access
// violation", "a breakpoint". New entries must do the same.
const char* FaultKindText(DWORD exceptionCode) {
    switch (exceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "n access violation";
    case EXCEPTION_BREAKPOINT:
        return " breakpoint";
    case EXCEPTION_IN_PAGE_ERROR:
        return " page fault";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return "n illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return " divide by zero";
    case EXCEPTION_STACK_OVERFLOW:
        return " stack overflow";
    default:
        return " hardware";
    }
}

int WinMain(HINSTANCE instance, HINSTANCE, char*, int) {
    gDisplay = nullptr;
    gInstance = instance;
    // Makes a plain return from WinMain run the exit routine too; without that registration the
    // game does not start.
    if (std::atexit(ShutdownProgram) != 0) return 0;
    int result = 0;
    if (RunWithFaultReport(StartUp, &result)) return 255;
    return result;
}

// The exit routine runs before anything is torn down: through std::exit it would run after the
// destructors of the statics made since its registration (the sound mixer among them), which
// it still uses. It ends the process itself.
void ExitProgram(int exitCode) {
    // Stored first, because ShutdownProgram ends the process with this value.
    gExitCode = exitCode;
    ShutdownProgram();
    std::exit(exitCode);
}

void ShutdownProgram() {
    // After a single fault the teardown is still tried. A second, raised by the fault report
    // itself, skips it and goes straight to the process end.
    if (gExceptionCount <= 1) {
        DWORD code = 0;
        if (!RunGuarded(ShutdownSteps, nullptr, &code)) {
            // A fault in the exit routine: nothing more is tried.
            ++gExceptionCount;
            gExitCode = 255;
        }
    }
    ExitProcess(static_cast<UINT>(gExitCode));
}

// --- error box

int ReportError(int fatal, const char* caption, const char* format, ...) {
    // Handles waiting messages, then shows the box and returns the button. A WM_QUIT found by the
    // pump ends the program before the box appears. Text beyond 1023 characters is cut.
    int exitCode = 0;
    PumpMessages(&exitCode);
    char text[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // fatal only picks the icon; ending the program is left to the caller.
    UINT type = MB_OK | (fatal ? MB_ICONSTOP : MB_ICONEXCLAMATION);
    return MessageBox(gMainWindow, text, caption ? caption : "Error", type);
}

// Does not return: ExitProgram ends the process once the box is closed.
void FatalErrorExit(const char* sourceFile) {
    ReportError(1, "Internal error", "Fatal error in file %s", sourceFile ? sourceFile : "");
    ExitProgram(-1);
}

// --- message pump

namespace {

int PumpMessagesCounting(int* exitCode, bool countsFrame) {
    MSG msg;
    // Empties the queue without waiting, then presents the picture. A null exitCode turns the pass
    // into a flush, where messages other than WM_QUIT are dropped.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Ends the program right here, so callers need not test for quitting. A flush has nowhere
        // to put the code and exits with -1.
        if (msg.message == WM_QUIT) {
            int code = static_cast<int>(static_cast<std::intptr_t>(msg.wParam));
            if (exitCode) *exitCode = code;
            ExitProgram(exitCode ? code : -1);
        }
        if (!exitCode) continue; // flushing the queue
        // Skipped before translation, so a held key gives one key-down and no repeated WM_CHAR.
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
            (static_cast<DWORD>(msg.lParam) & kKeyPreviousStateBit))
            continue; // auto-repeat
        // A key that became a command must not also be dispatched as a key. The handles are null
        // early in the start-up.
        if (gMainWindow && gAccelerators && TranslateAccelerator(gMainWindow, gAccelerators, &msg))
            continue;
        // Queues the WM_CHAR that feeds the typed keys; without it only key-down and key-up would
        // arrive.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The frame drawn since the last pass reaches the window once, finished; a frame pass
    // keeps to the display's refresh even when it drew nothing.
    if (countsFrame)
        port::ddraw::EndFramePass();
    else
        port::ddraw::PresentIfChanged();
    // Outside the match and demo loops a pass of the pump is a frame of a headless run.
    if (countsFrame && port::winmm::CountPumpFrame()) ExitProgram(0);
    return 1;
}

} // namespace

int PumpMessages(int* exitCode) {
    return PumpMessagesCounting(exitCode, true);
}

// The same pass without counting a frame, so loading neither uses up a headless run nor goes
// through EndFramePass.
int PumpLoadingMessages(int* exitCode) {
    return PumpMessagesCounting(exitCode, false);
}

// --- painting

void PaintMainWindow(HWND window) {
    // When nothing may be painted the area still has to be validated, or Windows would go on
    // sending WM_PAINT.
    if (gDisplay && !gExceptionCount)
        HandlePaint(window);
    else
        ValidateRect(window, nullptr);
}

int HandlePaint(HWND window) {
    PAINTSTRUCT paint;
    // BeginPaint validates the area and needs the matching EndPaint, whatever PaintApplication
    // draws.
    BeginPaint(window, &paint);
    PaintApplication(window);
    EndPaint(window, &paint);
    return 1;
}

void InvalidateMainWindow() {
    if (gMainWindow) InvalidateRect(gMainWindow, nullptr, 0);
}

int FormatColorDepthWarning(int, int, int depth, char* text, std::size_t textSize) {
    // Returns 0 and leaves text alone when no warning is due. The depth printed below is the
    // display's own, the one to go back to.
    if (!gDisplay || gDisplay->IsFullScreen() || depth == gDisplay->depth) return 0;
    if (!text || textSize == 0) return 0;
    std::snprintf(
        text, textSize,
        "The Color Depth has changed.\nIn order to continue the game you must restore the "
        "color depth to %d.\nIn order to run in this color depth you must restart the "
        "game.\nYou can still run the game in full screen mode.\nRemember 'Tarnwick' runs "
        "best in 8 bit mode full screen.",
        static_cast<int>(gDisplay->depth));
    return 1;
}

int FilterSysCommand(HWND window, WPARAM command, int x, int y) {
    // Windows uses the low four bits itself, so they are masked off before comparing: 0xF012
    // becomes 0xF010. A result of 1 means the command was swallowed, 0 that it went to
    // DefWindowProc.
    WPARAM kind = command & 0xFFF0;
    if (kind == SC_KEYMENU) return 1;
    if ((kind == SC_SCREENSAVE || kind == SC_MONITORPOWER) && gDisplay && gDisplay->IsFullScreen())
        return 1;
    DefWindowProc(window, WM_SYSCOMMAND, command,
                  static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
    return 0;
}

// --- window procedure

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // After a fault the game's state cannot be relied on, so no handler below runs.
    if (gExceptionCount) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // Posted, not done at once, so that the cursor is set after window creation has finished.
        PostMessage(window, kMessageSetArrowCursor, 0, 0);
        return 0;
    case kMessageSetArrowCursor:
        SetClassLong(window, GCL_HCURSOR,
                     reinterpret_cast<std::uintptr_t>(LoadCursor(nullptr, IDC_ARROW)));
        return 1;
    case WM_MOVE:
        OnWindowMove(window, PointX(lParam), PointY(lParam));
        return 0;
    case WM_ACTIVATE: {
        bool active = LOWORD(wParam) != WA_INACTIVE;
        bool minimized = HIWORD(wParam) != 0;
        // Stored before UpdateMouseCapture, which reads it.
        gWindowActive = active ? 1 : 0;
        UpdateMouseCapture();
        SetPriorityClass(GetCurrentProcess(), active ? HIGH_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS);
        // The output changes only when the window becomes active and is not minimized, or inactive
        // and minimized. Losing focus with the window still visible leaves it as it is.
        if (IsAccelerated() && gGameViewActive) {
            if (active && !minimized)
                SwitchTo3DOutput();
            else if (!active && minimized)
                SwitchTo2DOutput();
        }
        return 0;
    }
    case WM_PAINT:
        PaintMainWindow(window);
        return 0;
    case WM_CLOSE:
        // The window is not destroyed here. The pump finds WM_QUIT and exits, and the shutdown
        // deletes the display and its window.
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        OnActivateApp(window, wParam ? 1 : 0, static_cast<uint32_t>(lParam));
        return 0;
    case WM_DISPLAYCHANGE:
        // Can arrive before the display is stored or after it is deleted.
        if (!gDisplay) return 1;
        OnDisplayChange(window, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        // These keys produce no WM_CHAR, so they enter the typed-key queue under codes of their
        // own.
        if (wParam == VK_LEFT)
            QueueTypedKey(30);
        else if (wParam == VK_RIGHT)
            QueueTypedKey(31);
        else if (wParam == VK_DELETE)
            QueueTypedKey(29);
        gPendingKey = static_cast<int32_t>(wParam);
        gLastKeyParam = lParam;
        OnKeyMessage(static_cast<int>(wParam), 1, HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case WM_KEYUP:
        OnKeyMessage(static_cast<int>(wParam), 0, HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case WM_CHAR:
        QueueTypedKey(static_cast<int>(wParam & 0xFF));
        // Each character goes both to the typed-key queue and to the cheat-code buffer.
        OnTypedCharacter(static_cast<char>(wParam & 0xFF));
        return 0;
    case WM_COMMAND:
        HandleShellCommand(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND: {
        WPARAM kind = wParam & 0xFFF0;
        // The screen saver, monitor power-down and keyboard menu are blocked in a window as well,
        // unlike in FilterSysCommand.
        if (kind != SC_SCREENSAVE && kind != SC_MONITORPOWER && kind != SC_KEYMENU)
            DefWindowProc(window, message, wParam, lParam);
        return 0;
    }
    case WM_INITMENU:
        // Set before the capture is worked out again, since an open menu rules it out.
        gMenuOpen = 1;
        UpdateMouseCapture();
        InitMenuState(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_ENTERIDLE:
        if (!g2DOutput) OnEnterIdle(window, reinterpret_cast<HWND>(lParam));
        return 1;
    case WM_MOUSEMOVE:
        // In 3D output the display keeps its own cursor position, measured from the view's corner:
        // a pointer at x 110 with the view's left edge at 100 is stored as 10.
        if (IsAccelerated() && !g2DOutput) {
            POINT p{};
            GetCursorPos(&p);
            gDisplay->SetCursorPos(p.x - gViewRect.left, p.y - gViewRect.top);
        }
        OnMouseMove(PointX(lParam), PointY(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(PointX(lParam), PointY(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_LBUTTONUP:
        OnLeftButtonUp(PointX(lParam), PointY(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRightButtonDown(PointX(lParam), PointY(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_RBUTTONUP:
        OnRightButtonUp(PointX(lParam), PointY(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_MBUTTONDOWN:
        OnMiddleButtonDown(PointX(lParam), PointY(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_MBUTTONUP:
        OnMiddleButtonUp(PointX(lParam), PointY(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_QUERYNEWPALETTE:
        return RealizeDisplayPalette();
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

void OnEnterIdle(HWND, HWND) {
    // Runs while a dialog or menu waits. The start value lies off the usual screen area, so the
    // first call normally counts as a move.
    static POINT last{-1, -1};
    POINT now{};
    GetCursorPos(&now);
    // The accelerated display's own: any other display's SetCursorPos would move the
    // system cursor under the player's hand.
    if (!gDisplay || !IsAccelerated()) return;
    if (now.x == last.x && now.y == last.y) {
        // Keeps the dialog visible over the 3D picture.
        if (IsAccelerated()) static_cast<FullScreenDisplay*>(gDisplay)->CopyScreenToBack();
    } else {
        gDisplay->SetCursorPos(now.x - gViewRect.left, now.y - gViewRect.top);
        last = now;
    }
}

// --- commands and menus

void HandleShellCommand(HWND window, int id, HWND, int) {
    if (HandleGameCommand(window, id)) return;
    // Accepted without an error even when the game did not handle them; other unhandled ids are
    // reported.
    if (id == 303 || id == 304) return;
    ReportError(0, "Unknown command", "Message ID = %d\n", id);
}

// Grays entries by run state: 303 and 304 need any state but 0, 305 needs state 1 and 306 needs
// state 2.
void InitMenuState(HMENU menu) {
    EnableMenuItem(menu, 303, MF_BYCOMMAND | (gRunState == 0 ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(menu, 304, MF_BYCOMMAND | (gRunState == 0 ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(menu, 305, MF_BYCOMMAND | (gRunState != 1 ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(menu, 306, MF_BYCOMMAND | (gRunState != 2 ? MF_GRAYED : MF_ENABLED));
}

// --- file dialogs

namespace {

// Places the file dialog 40 pixels right of and 60 below the game window's corner as it opens.
std::uintptr_t PlaceFileDialog(HDLG dialog, UINT message, WPARAM, LPARAM) {
    // The hook acts on the opening message alone and leaves the others to the dialog.
    if (message != WM_INITDIALOG) return 0;
    RECT r{};
    if (gMainWindow && GetWindowRect(gMainWindow, &r))
        SetDialogPosition(dialog, r.left + 40, r.top + 60);
    return 1;
}

} // namespace

int ShowFileDialog(HWND owner, const char* subdirectory, const char* defaultName, char* name,
                   std::size_t nameSize, int open) {
    // Shows the load dialog if open is non-zero, otherwise the save dialog, and returns its
    // result. name serves both ways: it starts with the default and receives the choice.
    if (!name || nameSize == 0) return 0;
    std::string directory = gRootDirectory + "\\" + (subdirectory ? subdirectory : "");
    std::snprintf(name, nameSize, "%s", defaultName ? defaultName : "");
    std::string filter = kLevelFileFilter;
    // The dialog wants pairs of strings ended by a double null. The last "|" gives one null and
    // the string's own terminator the second.
    for (char& c : filter)
        if (c == '|') c = '\0';
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = gInstance;
    // The structure only points into filter and directory, so both must outlive the dialog call.
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = static_cast<DWORD>(nameSize);
    ofn.lpstrInitialDir = directory.c_str();
    ofn.lpstrDefExt = "TWG";
    // OFN_ENABLEHOOK is needed for lpfnHook to be used; OFN_NOCHANGEDIR keeps browsing from
    // changing the current directory.
    ofn.Flags = OFN_NOCHANGEDIR | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_EXPLORER;
    ofn.lpfnHook = PlaceFileDialog;
    if (open) {
        ofn.lpstrTitle = "Load Saved Game";
        ofn.Flags |= OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        return GetOpenFileName(&ofn);
    }
    ofn.lpstrTitle = "Save Game";
    ofn.Flags |= OFN_OVERWRITEPROMPT;
    return GetSaveFileName(&ofn);
}

FileStream* OpenLevelFileWithDialog() {
    // At least 260 characters, more if the volume allows longer names.
    std::vector<char> name(gMaxPathLength < 260 ? 260 : gMaxPathLength, '\0');
    if (!ShowFileDialog(gMainWindow, "levels", "save0001.TWG", name.data(), name.size(), 1))
        return nullptr;
    // No extension is passed, so the chosen name keeps its own. Cancelling and a failed open both
    // give null.
    std::FILE* file = OpenDataFile("levels", name.data(), nullptr, "rb");
    return file ? new FileStream(file) : nullptr;
}

// The same opening without the dialog, also returning null on failure.
FileStream* OpenLevelFile(const char* name) {
    std::FILE* file = OpenDataFile("levels", name, nullptr, "rb");
    return file ? new FileStream(file) : nullptr;
}
