/*
 * Drives start-up, exit, fault reports, the message pump, the window procedure and the file dialog
 * through the ported Windows layer. Input is injected or scripted, and the outcome is read from
 * recorded boxes, globals, the registry file and the presented picture. Code that ends the process
 * runs in a child through EXPECT_EXIT: its changes to globals are lost, and only its exit code,
 * its stderr text and the files it wrote come back. Much of the shell's state is global, so the
 * Shell fixture sets it up and restores it, and a display that a test puts in gDisplay is deleted
 * by TearDown.
 */
#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/palettedDisplay.h"
#include "platform/frontServices.h"
#include "platform/network/netLobby.h"
#include "platform/shell/main.h"
#include "platform/shell/programIcons.h"
#include "port/ddraw/ddraw.h"
#include "port/win32/accelerators.h"
#include "port/win32/dialog.h"
#include "port/win32/eventInjection.h"
#include "port/win32/faults.h"
#include "port/win32/fileDialog.h"
#include "port/win32/keys.h"
#include "port/win32/messageBox.h"
#include "port/win32/process.h"
#include "port/winmm/time.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace port::win32;
using port::winmm::AdvanceTestClock;
using port::winmm::UseTestClock;

namespace {

// A registry file and an installation (root and disc directories) of the test's own.
class Shell : public ::testing::Test {
protected:
    // The old values are saved before anything can change them. The settings must be marked as not
    // loaded after the variable points at the new registry file, so that the next load reads that
    // file and not what an earlier test left behind.
    void SetUp() override {
        saved_ = std::getenv("VESKER_REGISTRY") ? std::getenv("VESKER_REGISTRY") : "";
        savedRoot_ = gRootDirectory;
        savedCdRom_ = gCdRomDirectory;
        savedInstallation_ = gInstallationType;
        dir_ = testsupport::MakeTempDir("shell");
        root_ = dir_ + "/root";
        disc_ = dir_ + "/disc";
        std::filesystem::create_directories(root_ + "/levels");
        std::filesystem::create_directories(disc_);
        setenv("VESKER_REGISTRY", (dir_ + "/registry.reg").c_str(), 1);
        ResetSettingsLoaded();
        ResetShownBoxes();
        ResetMessageQueue();
        SetScriptedAnswers("");
        // A count above zero changes what is tested: the window procedure falls back to default
        // handling, and at 2 the exit routine no longer saves.
        gExceptionCount = 0;
    }
    // The observer goes first, so no box shown during the clean-up reaches a test's callback. The
    // queue is emptied after the display is deleted, which also drops whatever its window posted
    // on the way out.
    void TearDown() override {
        SetBoxObserver(nullptr);
        SetScriptedAnswers(nullptr);
        delete gDisplay;
        gDisplay = nullptr;
        gMainWindow = nullptr;
        gExceptionCount = 0;
        ResetMessageQueue();
        UseTestClock(false);
        setenv("VESKER_REGISTRY", saved_.c_str(), 1);
        // Loading the settings points the directories at this test's installation.
        gRootDirectory = savedRoot_;
        gCdRomDirectory = savedCdRom_;
        gInstallationType = savedInstallation_;
    }

    // Writes the values start-up looks for. Passing false leaves out the root directory, which
    // start-up reports as a registry that has not been set up.
    void Install(uint32_t installationType, bool rootDirectory = true) {
        if (rootDirectory) {
            ASSERT_TRUE(WriteRegistryString(kGameSettingsKey, "Root directory", root_.c_str()));
        }
        ASSERT_TRUE(WriteRegistryString(kGameSettingsKey, "CD-ROM directory", disc_.c_str()));
        ASSERT_TRUE(WriteRegistryDword(kGameSettingsKey, "Installation type", installationType));
    }

    std::string saved_, dir_, root_, disc_, savedRoot_, savedCdRom_;
    uint16_t savedInstallation_ = 0;
};

// The body of the start-up death tests: WinMain's result becomes the exit code, unless something
// inside it ends the process sooner.
[[noreturn]] void RunGame() {
    ExitProgram(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
}

// An observer runs before the box's own line is written, so this count stands just ahead of it on
// stderr, where the death test's pattern looks for it.
void PrintWindowCount(const ShownBox& box) {
    std::fprintf(stderr, "[windows=%d] %s\n", WindowCount(), box.caption.c_str());
}

// Set in the parent before the child starts, so that the observer in the child knows which file to
// create.
std::string gMarkerToMake;
// Plays the user who inserts the disc while the box is open: the marker file appears before
// "retry" is acted on, so the second look finds it. Boxes with other captions are passed over, or
// the marker could come too early.
void MakeMarkerAtInsertDiscBox(const ShownBox& box) {
    if (box.caption != "Missing files!") return;
    // The pump pass before the box has handled the window's pending messages: the private
    // message of WM_CREATE has given the class its arrow cursor.
    uintptr_t cursor = SetClassLong(gMainWindow, GCL_HCURSOR, 0);
    // SetClassLong hands back the previous value, so the cursor was read by swapping in 0 and has
    // to be put back here.
    SetClassLong(gMainWindow, GCL_HCURSOR, cursor);
    bool arrow = cursor == reinterpret_cast<uintptr_t>(LoadCursor(nullptr, IDC_ARROW));
    std::fprintf(stderr, "[class cursor: %s]\n", arrow ? "arrow" : "none");
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the box returns.
    std::ofstream(gMarkerToMake) << "x";
}

#if defined(__clang__)
// The compilers spell the attribute differently. Without it an undefined-behaviour sanitizer build
// would check the operation itself, and the real fault might not reach the handler under test.
#define NO_UB_CHECKS __attribute__((no_sanitize("undefined")))
#else
#define NO_UB_CHECKS __attribute__((no_sanitize_undefined))
#endif

// Volatile, so the compiler cannot see the zero and fold or drop the division.
volatile int gZero = 0;
// With at least 4096 bytes a call, 2^30 calls would need 4 TiB of stack, so the stack runs out
// long before this depth. Being volatile, the limit also hides from the compiler how the recursion
// ends.
volatile int gDeepest = 1 << 30;
volatile int gSink = 0;
// Relies on a processor that traps integer division by zero. The volatile sink keeps the result in
// use, so the division is really done.
NO_UB_CHECKS void DivideByZero(void*) {
    gSink = 10 / gZero;
}
NO_UB_CHECKS void TouchNull(void*) {
    *static_cast<volatile int*>(nullptr) = 1;
}
void Trap(void*) {
    __builtin_trap();
}
// Raises the signal that a breakpoint instruction would cause, with no debugger needed.
void Breakpoint(void*) {
    std::raise(SIGTRAP);
}
// The pad makes each frame large, and reading it after the inner call returns keeps the compiler
// from turning the recursion into a loop that uses no stack.
NO_UB_CHECKS int Recurse(int depth) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    return depth < gDeepest ? Recurse(depth + 1) + pad[0] : pad[0];
}
void OverflowStack(void*) {
    gSink = Recurse(0);
}

std::vector<MSG> gSeen;
// Notes each message before the default handling, so a message which that handling sends in turn
// comes later in the list. Time and position are left zero.
LRESULT RecordingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back(MSG{w, message, wParam, lParam, 0, {}, {}});
    return DefWindowProc(w, message, wParam, lParam);
}

// The class is registered once per process, because a class name can be registered only once; the
// window is new at each call and belongs to the caller.
HWND MakeRecordingWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEX wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "Recording";
        RegisterClassEx(&wc);
        registered = true;
    }
    return CreateWindowEx(0, "Recording", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                          nullptr, nullptr);
}

// Each comparison adds 1 or 0 to the count.
int CountSeen(UINT message) {
    int n = 0;
    for (const MSG& m : gSeen) n += m.message == message;
    return n;
}

} // namespace

using ShellDeathTest = Shell;

// Two boxes are expected in turn, the reason and then the fatal error, each behind the observer's
// line with a window count of 0.
TEST_F(ShellDeathTest, MissingRootDirectoryIsAnInstallationErrorBeforeAnyWindow) {
    Install(0, false);
    EXPECT_EXIT(
        {
            SetBoxObserver(PrintWindowCount);
            RunGame();
        },
        ::testing::ExitedWithCode(255), // -1 as the parent sees it
        "\\[windows=0\\] Internal error\nmessage box \\[Internal error\\] Installation error: "
        "registry "
        "has not been set up.\n -> OK\n\\[windows=0\\] Internal error\nmessage box \\[Internal "
        "error\\] Fatal error in file Os/Win32/main");
}

TEST_F(ShellDeathTest, LevelsLeftOnTheDiscAreRequiredFilesMissing) {
    Install(0x0400);
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(255),
                "Installation error: required files are missing.\n -> OK\n.*Fatal error in file "
                "Os/Win32/main");
}

TEST_F(ShellDeathTest, CancelAtTheInsertDiscBoxEndsWithZeroAndRetryGoesOn) {
    Install(0x0020); // scripts are read from the disc, whose marker is missing
    EXPECT_EXIT(
        {
            SetScriptedAnswers("cancel");
            RunGame();
        },
        ::testing::ExitedWithCode(0),
        "\\[Missing files!\\] Please insert the Tarnwick CD in the drive. -> Cancel");
    uint32_t fullScreen;
    // The child wrote to the same registry file as the parent reads, so a missing value here shows
    // how far the child got.
    EXPECT_FALSE(ReadRegistryDword(kGameSettingsKey, "Full screen",
                                   &fullScreen)); // stopped before the settings

    // The same installation again, but now the marker file appears while the box is open.
    gMarkerToMake = disc_ + "/itstw";
    EXPECT_EXIT(
        {
            SetScriptedAnswers("retry");
            SetBoxObserver(MakeMarkerAtInsertDiscBox);
            RunGame();
        },
        // The front end then stops at the first font the empty tree lacks.
        ::testing::ExitedWithCode(255),
        "\\[class cursor: arrow\\]\n.*Please insert the Tarnwick CD in the drive. -> Retry");
    // Start-up went on past the disc check: the settings were loaded and saved back.
    EXPECT_TRUE(ReadRegistryDword(kGameSettingsKey, "Full screen", &fullScreen));
}

// Each child registers the exit routine first, which shows that running it leaves the exit code
// alone. A code of -1 reaches the parent as 255, since only the low eight bits are passed on.
TEST_F(ShellDeathTest, ExitCodesOfEachWayOut) {
    // A quit message ends the program with its code, or -1 when the pump was not asked for one.
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            PostQuitMessage(3);
            int code = 0;
            PumpMessages(&code);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            PostQuitMessage(3);
            PumpMessages(nullptr);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            FatalErrorExit("Os/Win32/devFile");
        },
        ::testing::ExitedWithCode(255), "Fatal error in file Os/Win32/devFile");
    // The fault is caught and reported, RunWithFaultReport returns 255, and the process then ends
    // in the ordinary way with that value.
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            ExitProgram(RunWithFaultReport(DivideByZero, nullptr));
        },
        ::testing::ExitedWithCode(255),
        "Tarnwick must shut down because a divide by zero exception occurred.");
}

// Both children set gFullScreen to 0 and end with 7; they differ only in the exception count. What
// the registry holds afterwards tells whether the exit routine saved.
TEST_F(ShellDeathTest, ExitRoutineSavesUnlessASecondExceptionWasCaught) {
    Install(0);
    LoadSettings(); // "Full screen" 1
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            gFullScreen = 0;
            gExceptionCount = 2;
            ExitProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    // 9 is neither of the possible settings, so a read that stored nothing would show up.
    uint32_t fullScreen = 9;
    ASSERT_TRUE(ReadRegistryDword(kGameSettingsKey, "Full screen", &fullScreen));
    EXPECT_EQ(fullScreen, 1u);
    // No display, input or network exists: the routine still runs every step and saves.
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            gFullScreen = 0;
            ExitProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    // The variable still holds 1 from the first read, so a 0 can only have come from the second
    // child's save. That child started with an exception count of 0, because the first one raised
    // only its own copy.
    ASSERT_TRUE(ReadRegistryDword(kGameSettingsKey, "Full screen", &fullScreen));
    EXPECT_EQ(fullScreen, 0u);
}

namespace {

// A display whose full-screen query faults. Its window handle is just a non-null value, there so
// that the switch gets as far as asking IsFullScreen; nothing may use it as a real window.
class FaultyDisplay : public DisplayDevice {
public:
    // The full-screen switch asks a display that has its window.
    HWND GetWindow() override { return reinterpret_cast<HWND>(this); }
    int IsFullScreen() override {
        DivideByZero(nullptr);
        return 0;
    }
};

} // namespace

// ExitProgram is given 0, so the 255 can only come from the fault inside the exit routine.
TEST_F(ShellDeathTest, AFaultInTheExitRoutineEndsTheProcessWith255) {
    EXPECT_EXIT(
        {
            std::atexit(ShutdownProgram);
            gDisplay = new FaultyDisplay;
            ExitProgram(0);
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(Shell, FaultsAreReportedByKind) {
    // Each kind begins with what must follow the article "a": " breakpoint" gives "a breakpoint",
    // and "n access violation" gives "an access violation".
    struct Case {
        void (*body)(void*);
        const char* kind;
    } cases[] = {
        {DivideByZero, " divide by zero"},  {TouchNull, "n access violation"},
        {Trap, "n illegal instruction"},    {Breakpoint, " breakpoint"},
        {OverflowStack, " stack overflow"},
    };
    for (const Case& c : cases) {
        // Box record and exception count are cleared at each turn, so one box and a count of 1
        // belong to this fault alone. All five run in the test process itself, so the handler has
        // to bring control back here each time.
        ResetShownBoxes();
        gExceptionCount = 0;
        EXPECT_EQ(RunWithFaultReport(c.body, nullptr), 255) << c.kind;
        EXPECT_EQ(gExceptionCount, 1);
        ASSERT_EQ(ShownBoxCount(), 1);
        EXPECT_EQ(GetShownBox(0).caption, "Internal error");
        EXPECT_EQ(GetShownBox(0).text, std::string("Tarnwick must shut down because a") + c.kind +
                                           " exception occurred.");
    }
    // These two texts are looked up by code, without raising the fault.
    EXPECT_STREQ(FaultKindText(EXCEPTION_IN_PAGE_ERROR), " page fault");
    EXPECT_STREQ(FaultKindText(EXCEPTION_FLT_OVERFLOW), " hardware");
    gExceptionCount = 0;
    // A body that returns normally gives 0 and is not counted.
    EXPECT_EQ(RunWithFaultReport([](void*) {}, nullptr), 0);
    EXPECT_EQ(gExceptionCount, 0);
}

TEST_F(Shell, PumpDropsAutoRepeatsAndRunsAcceleratorsAndTranslation) {
    gSeen.clear();
    HWND window = MakeRecordingWindow();
    ASSERT_NE(window, nullptr);
    gMainWindow = window;
    const ACCEL table[] = {{FVIRTKEY, VK_F5, 305}};
    gAccelerators = CreateAcceleratorTable(table, 1);
    InjectKey("A", true);
    InjectText("a");
    InjectKey("A", true, true); // auto-repeat
    InjectText("a");
    InjectKey("A", false);
    InjectKey("F5", true);
    InjectKey("F5", false);
    int code = 0;
    EXPECT_EQ(PumpMessages(&code), 1);
    // Of three key-down messages the window gets one: the first A. The auto-repeat is dropped, and
    // F5 is taken by the accelerator table.
    EXPECT_EQ(CountSeen(WM_KEYDOWN), 1);
    // Key releases are not filtered: one for A and one for F5.
    EXPECT_EQ(CountSeen(WM_KEYUP), 2);
    // The text that came with the auto-repeat goes with it, so only the first "a" arrives.
    EXPECT_EQ(CountSeen(WM_CHAR), 1);
    // F5 reaches the window as a command in place of its key-down message.
    EXPECT_EQ(CountSeen(WM_COMMAND), 1);

    // Without an out pointer everything pending is only thrown away.
    gSeen.clear();
    InjectKey("B", true);
    PostMessage(window, WM_USER, 0, 0);
    // Neither the key nor the posted message reaches the window procedure. No quit message is
    // pending, so the call returns instead of ending the process.
    PumpMessages(nullptr);
    EXPECT_TRUE(gSeen.empty());
    DestroyAcceleratorTable(gAccelerators);
    // The pump reads this global, so it must not keep a handle to the destroyed table.
    gAccelerators = nullptr;
    DestroyWindow(window);
}

TEST_F(Shell, TypedCharactersStartAfreshAfterHalfASecond) {
    UseTestClock(true);
    StartClock();
    gTypedCount = 0;
    gTypedDeadline = 0;
    // On the test clock "a" is typed at 10 and "b" at 410, 400 ms later, so they join up. "c"
    // comes at 1010, after a gap of 600 ms, and begins a new text.
    AdvanceTestClock(10);
    MainWindowProc(nullptr, WM_CHAR, 'a', 0);
    AdvanceTestClock(400);
    MainWindowProc(nullptr, WM_CHAR, 'b', 0);
    EXPECT_STREQ(gTypedChars, "ab");
    AdvanceTestClock(600);
    MainWindowProc(nullptr, WM_CHAR, 'c', 0);
    EXPECT_STREQ(gTypedChars, "c");
    // "c" is already there, so fifteen more make 16. The clock stands still meanwhile, which
    // leaves the full buffer as the only reason for "y" to start afresh.
    for (int i = 0; i < 15; ++i) MainWindowProc(nullptr, WM_CHAR, 'x', 0);
    EXPECT_EQ(gTypedCount, 16);
    MainWindowProc(nullptr, WM_CHAR, 'y', 0); // a full buffer starts afresh
    EXPECT_STREQ(gTypedChars, "y");
}

TEST_F(Shell, WindowSwitchesBetweenWindowedAndFullScreenAndBack) {
    // The settings are loaded before the display is made, because the switch below writes them
    // back to this test's registry.
    Install(0);
    LoadSettings();
    gDisplay = new PalettedDisplay(nullptr, MainWindowProc, "Tarnwick", nullptr, 640, 480,
                                   0xFFFFFFFFu, 0, 0);
    ASSERT_TRUE(gDisplay->open);
    gMainWindow = gDisplay->GetWindow();
    RECT client;
    GetClientRect(gMainWindow, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_FALSE(IsWindowFullScreen(gMainWindow));

    EXPECT_EQ(SetFullScreen(1, 1), 1);
    EXPECT_TRUE(IsWindowFullScreen(gMainWindow));
    EXPECT_EQ(gFullScreen, 1);
    // In full screen the client rectangle starts at 0 and spans the whole 640 by 480 picture.
    EXPECT_EQ(gClientRect.left, 0);
    EXPECT_EQ(gClientRect.right, 640);
    EXPECT_EQ(gClientRect.bottom, 480);

    EXPECT_EQ(SetFullScreen(0, 1), 1);
    EXPECT_FALSE(IsWindowFullScreen(gMainWindow));
    EXPECT_EQ(gFullScreen, 0);
    GetClientRect(gMainWindow, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    RECT onScreen;
    GetClientScreenRect(gMainWindow, &onScreen);
    // Back in a window, gClientRect is in screen coordinates, so its left edge is where the client
    // area lies on the desktop, while GetClientRect counts from 0.
    EXPECT_EQ(gClientRect.left, onScreen.left);
    EXPECT_EQ(gClientRect.right - gClientRect.left, 640);
    uint32_t saved = 9;
    ASSERT_TRUE(ReadRegistryDword(kGameSettingsKey, "Full screen", &saved));
    // The switch itself saved the setting; no exit routine has run here.
    EXPECT_EQ(saved, 0u);

    // The window procedure ran its creation message: the arrow-cursor request is queued.
    MSG m;
    // The loop takes out everything pending and remembers whether the request was among it, since
    // other messages may stand before or after it.
    bool arrow = false;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        arrow = arrow || m.message == kMessageSetArrowCursor;
    EXPECT_TRUE(arrow);
}

TEST_F(Shell, DisplayChangeInAWindowPausesForTheColourDepth) {
    gDisplay =
        new PalettedDisplay(nullptr, MainWindowProc, "Tarnwick", nullptr, 640, 480, 16, 0, 0);
    gMainWindow = gDisplay->GetWindow();
    gColourDepthPause = 0;
    // WM_DISPLAYCHANGE carries the new colour depth in wParam and the new size in lParam. The
    // display was made for 16 bits, so 8 starts the pause and shows one box.
    MainWindowProc(gMainWindow, WM_DISPLAYCHANGE, 8, MAKELONG(1024, 768));
    EXPECT_EQ(gColourDepthPause, 1);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).caption, "Tarnwick");
    EXPECT_NE(GetShownBox(0).text.find("you must restore the color depth to 16.\n"),
              std::string::npos);
    // The right depth ends the pause without another box, so the count stays at 1.
    MainWindowProc(gMainWindow, WM_DISPLAYCHANGE, 16, MAKELONG(1024, 768));
    EXPECT_EQ(gColourDepthPause, 0);
    EXPECT_EQ(ShownBoxCount(), 1);

    char small[12];
    // The result says that a warning is due, even when it does not fit: a 12-byte buffer takes 11
    // characters and the terminator.
    EXPECT_EQ(FormatColorDepthWarning(640, 480, 8, small, sizeof small), 1);
    EXPECT_STREQ(small, "The Color D");
    EXPECT_EQ(FormatColorDepthWarning(640, 480, 16, small, sizeof small), 0);
    gColourDepthPause = 0;
}

// The desktop's depth changes under the windowed game: the window hears it as WM_DISPLAYCHANGE
// at the next pass of the pump, pauses, and paints the warning over a window filled white.
TEST_F(Shell, ADesktopDepthChangeUnderTheWindowShowsTheWarningOnWhite) {
    // The desktop starts at the depth the game asks for, so that the later change to 8 is the
    // first mismatch.
    port::ddraw::GetDriverConfig().desktopDepth = 16;
    port::ddraw::ApplyDriverConfig();
    gDisplay =
        new PalettedDisplay(nullptr, MainWindowProc, "Tarnwick", nullptr, 640, 480, 16, 0, 0);
    gMainWindow = gDisplay->GetWindow();
    int code = 0;
    // Handles the messages left from creating the window, so the next pass deals with the depth
    // change alone.
    PumpMessages(&code);
    // The old picture: mid grey.
    gDisplay->GetFrontRaster()->FillRect(gDisplay->MakeColor(128, 128, 128), 0, 0, 640, 480);
    gColourDepthPause = 0;
    port::ddraw::GetDriverConfig().desktopDepth = 8;
    port::ddraw::ApplyDriverConfig();
    PumpMessages(&code);
    EXPECT_EQ(gColourDepthPause, 1);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_NE(GetShownBox(0).text.find("restore the color depth to 16."), std::string::npos);
    PumpMessages(&code); // the repaint it asked for
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(port::ddraw::GetLastPresented(&rgb, &w, &h));
    ASSERT_EQ(w, 640);
    // Counts the pixels whose three channels all equal the value, in rows top to bottom - 1 and
    // columns 0 to right - 1. The picture has three bytes a pixel and no padding, so the pixel at
    // x, y starts at (y * w + x) * 3.
    auto count = [&](int top, int bottom, int right, uint8_t value) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < right; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                n += p[0] == value && p[1] == value && p[2] == value;
            }
        return n;
    };
    // The whole window is white but for the black letters: none of the old grey is left,
    // above the first line, far to its right or below the last.
    auto grey = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                // The old picture was 128; the wide band of 65 to 191 still catches it if a change
                // of depth has shifted the shade. White and black lie outside it.
                n += p[0] > 64 && p[0] < 192;
            }
        return n;
    };
    EXPECT_GT(count(12, 20, 150, 0), 20) << "the first line's letters";
    EXPECT_EQ(count(0, 9, 640, 255), 640 * 9) << "above the first line";
    // The difference of the two counts leaves columns 600 to 639 of rows 12 to 19: 40 * 8 = 320
    // pixels, all white.
    EXPECT_EQ(count(12, 20, 640, 255) - count(12, 20, 600, 255), 40 * 8) << "right of it";
    EXPECT_EQ(count(400, h, 640, 255), 640 * (h - 400)) << "below the last line";
    EXPECT_EQ(grey(0, h), 0) << "the old picture shows nowhere";
    gColourDepthPause = 0;
    // The driver configuration is global and TearDown does not touch it, so the test has to put it
    // back.
    port::ddraw::ResetDriverConfig();
}

// The network dialogs pass their system commands through the shell's filter: the menu key is
// swallowed, the close box takes the dialog's default handling.
TEST_F(Shell, NetworkDialogsFilterTheirSystemCommands) {
    // A dialog procedure answers 1 for a message it has dealt with and 0 to leave it to the
    // default handling.
    for (auto proc :
         {NetConnectDialogProc, NetLobbyDialogProc, NetReadyDialogProc, NetSyncDialogProc}) {
        EXPECT_EQ(proc(nullptr, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
        EXPECT_EQ(proc(nullptr, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
        EXPECT_EQ(proc(nullptr, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0); // no full screen
    }
}

TEST_F(Shell, CommandsAndSystemCommands) {
    // These two commands are known and show no box here, so the only box recorded is the one for
    // 4242.
    HandleShellCommand(nullptr, 303, nullptr, 0);
    HandleShellCommand(nullptr, 304, nullptr, 0);
    EXPECT_EQ(ShownBoxCount(), 0);
    HandleShellCommand(nullptr, 4242, nullptr, 0);
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).caption, "Unknown command");
    EXPECT_EQ(GetShownBox(0).text, "Message ID = 4242\n");

    EXPECT_EQ(FilterSysCommand(nullptr, SC_KEYMENU, 0, 0), 1);
    EXPECT_EQ(FilterSysCommand(nullptr, SC_SCREENSAVE, 0, 0), 0); // no display: not full screen
    // This display starts in full screen, where the screen saver and monitor power commands are
    // swallowed; without a display the first was let through.
    gDisplay = new PalettedDisplay(nullptr, MainWindowProc, "Tarnwick", nullptr, 640, 480,
                                   0xFFFFFFFFu, 1, 0);
    EXPECT_EQ(FilterSysCommand(nullptr, SC_SCREENSAVE, 0, 0), 1);
    // Windows uses the low four bits of a system command for itself, so the filter must recognise
    // the command with extra bits set.
    EXPECT_EQ(FilterSysCommand(nullptr, SC_MONITORPOWER | 2, 0, 0), 1);

    // The window procedure swallows the screen saver even in a window; the close command
    // becomes the quit message through the default handling.
    gDisplay->SetFullScreen(0);
    HWND window = gDisplay->GetWindow();
    MSG m;
    // Creating the display and switching it left messages behind. They are thrown away so that the
    // checks below see only what the system commands post.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    MainWindowProc(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    MainWindowProc(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    MainWindowProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 0u);
}

TEST_F(Shell, LevelFilesOpenThroughTheDialogOrByName) {
    gRootDirectory = root_;
    gInstallationType = 0;
    // The file name is in lower case while the dialog proposes "save0001.TWG", so opening it
    // depends on a search that ignores case.
    std::ofstream(root_ + "/levels/save0001.twg") << "level";
    std::ofstream(root_ + "/levels/arena.dat") << "arena";

    FileStream* chosen = OpenLevelFileWithDialog(); // the proposed name, in any case
    ASSERT_NE(chosen, nullptr);
    char text[8] = {};
    EXPECT_EQ(chosen->Read(text, 5), 5);
    EXPECT_STREQ(text, "level");
    // The caller owns the stream it gets.
    delete chosen;

    // One answer for each call: the cancelled dialog and the missing file both give null, and the
    // third opens arena.dat.
    SetScriptedAnswers("cancel, file:missing.dat, file:arena.dat");
    EXPECT_EQ(OpenLevelFileWithDialog(), nullptr);
    EXPECT_EQ(OpenLevelFileWithDialog(), nullptr);
    FileStream* arena = OpenLevelFileWithDialog();
    ASSERT_NE(arena, nullptr);
    delete arena;

    FileStream* byName = OpenLevelFile("ARENA.DAT");
    ASSERT_NE(byName, nullptr);
    delete byName;
    EXPECT_EQ(OpenLevelFile("nothing.dat"), nullptr);

    char name[64];
    // With 0 as the last argument the file need not exist: save0002 is accepted and gets the
    // extension. The open dialog test below passes 1, and there a missing file is refused.
    ASSERT_EQ(ShowFileDialog(nullptr, "levels", "save0002", name, sizeof name, 0), 1);
    EXPECT_EQ(std::string(name), root_ + "\\levels\\save0002.TWG");
    char tiny[8];
    // A path that does not fit the buffer makes the call fail; it is not cut short.
    EXPECT_EQ(ShowFileDialog(nullptr, "levels", "save0002", tiny, sizeof tiny, 0), 0);
}

// What the open dialog shows at each pass of its loop.
struct FileDialogLook {
    std::string folder, name;
    std::vector<std::string> files;
    int x = 0, y = 0;
    bool placed = false;
};
std::vector<FileDialogLook> gFileDialogLooks;

// Called while a dialog waits, so it first passes over any dialog other than the file dialog. It
// reads the controls by message, as the user would see them, and keeps a look only when folder,
// name or files differ from the last one kept, since many passes show the same thing.
void LookAtFileDialog(HDLG d) {
    if (GetDialogResource(d) != kFileDialogResource) return;
    FileDialogLook look;
    char text[512] = "";
    GetDlgItemText(d, kFileDialogFolder, text, sizeof text);
    look.folder = text;
    GetDlgItemText(d, kFileDialogName, text, sizeof text);
    look.name = text;
    const int n = int(SendDlgItemMessage(d, kFileDialogFiles, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        SendDlgItemMessage(d, kFileDialogFiles, LB_GETTEXT, WPARAM(i),
                           reinterpret_cast<LPARAM>(text));
        look.files.push_back(text);
    }
    // The position is recorded but not compared, so moving the dialog alone adds no look.
    look.placed = GetDialogPosition(d, &look.x, &look.y);
    if (gFileDialogLooks.empty() || gFileDialogLooks.back().folder != look.folder ||
        gFileDialogLooks.back().name != look.name || gFileDialogLooks.back().files != look.files)
        gFileDialogLooks.push_back(look);
}

// The open dialog worked by script: into a folder, a file picked, the type changed, a name
// typed, cancelled; then into the folder again and a file opened. It sits 40 right of and 60
// below the game window's corner.
TEST_F(Shell, TheOpenDialogBrowsesFoldersPicksFilesAndTakesTypedNames) {
    gRootDirectory = root_;
    gInstallationType = 0;
    std::filesystem::create_directories(root_ + "/levels/custom");
    std::filesystem::create_directories(root_ + "/levels/Backup");
    std::ofstream(root_ + "/levels/save0001.twg") << "level";
    std::ofstream(root_ + "/levels/arena.dat") << "arena";
    std::ofstream(root_ + "/levels/custom/one.dat") << "first";
    std::ofstream(root_ + "/levels/custom/Two.DAT") << "second";
    std::ofstream(root_ + "/levels/custom/notes.txt") << "notes";
    gDisplay =
        new PalettedDisplay(nullptr, MainWindowProc, "Tarnwick", nullptr, 640, 480, 16, 0, 0);
    gMainWindow = gDisplay->GetWindow();
    RECT window{};
    ASSERT_TRUE(GetWindowRect(gMainWindow, &window));
    gFileDialogLooks.clear();
    SetDialogIdleHook(LookAtFileDialog);
    // Folders: "..", "Backup", "custom"; files of "Level file (*.DAT)", then of "All files".
    SetDialogScript("1536:select 1121=2;click 1;select 1120=1;select 1136=1;wait 1120=3;"
                    "edit 1152=mine.dat;click 2"
                    "/1536:select 1121=2;click 1;select 1120=0;click 1");
    // The script has one part per dialog, split by the slash. The first ends with button 2, the
    // cancel, hence null. The second enters the third folder, "custom", and opens file 0 of its
    // list, "one.dat", whose text is "first".
    EXPECT_EQ(OpenLevelFileWithDialog(), nullptr);
    FileStream* chosen = OpenLevelFileWithDialog();
    SetDialogIdleHook(nullptr);
    SetDialogScript(nullptr);
    ASSERT_NE(chosen, nullptr);
    char text[8] = {};
    EXPECT_EQ(chosen->Read(text, 5), 5);
    EXPECT_STREQ(text, "first");
    delete chosen;

    // The folder is shown as the system spells its path.
    const std::string levels = root_ + "/levels", custom = levels + "/custom";
    using Files = std::vector<std::string>;
    struct Want {
        std::string folder, name;
        Files files;
    };
    // The looks follow the first script. Picking a folder puts its name and a backslash in the
    // name field, entering it brings the proposed name back, and the wider file type adds
    // notes.txt. Lists are sorted without regard to case, so "one.dat" stands before "Two.DAT".
    const Want wanted[] = {
        {levels, "save0001.TWG", Files{"arena.dat"}},
        {levels, "custom\\", Files{"arena.dat"}},
        {custom, "save0001.TWG", Files{"one.dat", "Two.DAT"}},
        {custom, "Two.DAT", Files{"one.dat", "Two.DAT"}},
        {custom, "Two.DAT", Files{"notes.txt", "one.dat", "Two.DAT"}},
        {custom, "mine.dat", Files{"notes.txt", "one.dat", "Two.DAT"}},
    };
    // The position only moves forward, so the looks must come in this order, though others may lie
    // between them. Once one is not found the end is reached, and those after it are reported as
    // well.
    std::size_t at = 0;
    for (const Want& w : wanted) {
        while (at < gFileDialogLooks.size() &&
               (gFileDialogLooks[at].folder != w.folder || gFileDialogLooks[at].name != w.name ||
                gFileDialogLooks[at].files != w.files))
            ++at;
        EXPECT_LT(at, gFileDialogLooks.size()) << "never showed " << w.folder << " " << w.name;
    }
    // The checks below read element 0, so an empty record has to stop the test here.
    ASSERT_FALSE(gFileDialogLooks.empty());
    EXPECT_TRUE(gFileDialogLooks[0].placed);
    EXPECT_EQ(gFileDialogLooks[0].x, window.left + 40);
    EXPECT_EQ(gFileDialogLooks[0].y, window.top + 60);
}

// Typed names: ".." and a folder's name enter folders, a pattern filters, a missing file is
// refused with a box and the dialog stays.
TEST_F(Shell, TypedFoldersPatternsAndMissingFilesInTheOpenDialog) {
    gRootDirectory = root_;
    gInstallationType = 0;
    std::filesystem::create_directories(root_ + "/levels/custom");
    std::ofstream(root_ + "/levels/custom/one.dat") << "first";
    std::ofstream(root_ + "/levels/custom/best.twg") << "best";
    gFileDialogLooks.clear();
    SetDialogIdleHook(LookAtFileDialog);
    // Answers the box that refuses gone.dat; the dialog then goes on with the rest of its script.
    SetScriptedAnswers("OK");
    SetDialogScript("1536:edit 1152=..;click 1;edit 1152=LEVELS;click 1;edit 1152=CUSTOM;click 1;"
                    "edit 1152=*.twg;click 1;wait 1120=1;edit 1152=gone.dat;click 1;"
                    "edit 1152=best;click 1");
    char name[260];
    // The path runs from levels up to the root, back down through LEVELS and CUSTOM in the wrong
    // case, and then the pattern leaves best.twg alone in the list. After the refused name, "best"
    // is taken and the dialog returns 1.
    ASSERT_EQ(ShowFileDialog(nullptr, "levels", "", name, sizeof name, 1), 1);
    SetDialogIdleHook(nullptr);
    SetDialogScript(nullptr);
    // The typed name gets the extension in capitals although the file on disk has it in small
    // letters. The root keeps its own separators and the parts after it are joined with
    // backslashes.
    EXPECT_EQ(std::string(name), root_ + "\\levels\\custom\\best.TWG");
    bool above = false, filtered = false;
    for (const FileDialogLook& look : gFileDialogLooks) {
        // The root can only be shown after ".." was taken, because the dialog opened in levels.
        above = above || look.folder == root_;
        filtered = filtered || look.files == std::vector<std::string>{"best.twg"};
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(filtered);
    // Entering folders and setting a pattern raise no box; only the missing file does.
    ASSERT_EQ(ShownBoxCount(), 1);
    EXPECT_NE(GetShownBox(0).text.find("gone.dat\nFile not found."), std::string::npos);
}

TEST(ProgramIcons, TheThreeIconResourcesExistOnce) {
    RegisterProgramIcons();
    HICON large = LoadIcon(nullptr, kIconLarge), normal = LoadIcon(nullptr, kIconNormal),
          small = LoadIcon(nullptr, kIconSmall);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(large, normal);
    EXPECT_NE(normal, small);
    // Registering again must not replace the icons: a handle loaded before has to stay the current
    // one.
    RegisterProgramIcons();
    EXPECT_EQ(LoadIcon(nullptr, kIconNormal), normal);
}

TEST_F(Shell, WindowProcedureKeepsActivationMenusAndTheLastKey) {
    // A null window is enough for these messages, because what is checked is global state and the
    // process priority.
    HWND w = nullptr;
    MainWindowProc(w, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(gWindowActive, 0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
    MainWindowProc(w, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(gWindowActive, 1);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
    gMenuOpen = 0;
    MainWindowProc(w, WM_INITMENU, 0, 0);
    EXPECT_EQ(gMenuOpen, 1);
    gMenuOpen = 0;
    MainWindowProc(w, WM_KEYDOWN, VK_LEFT, 0x014B0001);
    EXPECT_EQ(gPendingKey, static_cast<int32_t>(VK_LEFT));
    // The key's lParam is kept whole, next to the key code.
    EXPECT_EQ(gLastKeyParam, 0x014B0001);
    // Once a fault was caught the procedure only does the default handling.
    gExceptionCount = 1;
    MainWindowProc(w, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(gPendingKey, static_cast<int32_t>(VK_LEFT));
    gExceptionCount = 0;
    // The priority belongs to the whole test process, so it is set back for the tests that follow.
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}
