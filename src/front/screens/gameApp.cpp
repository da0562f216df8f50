/*
 * Runs the front end from start-up to shut-down. StartFrontEnd brings up the services, plays the
 * opening screens and loads the palettes; RunScreenMachine then makes, enters and runs one state
 * after another, and each result picks the next screen or ends the loop. RunScreenChain nests
 * further screens on top of the current one and puts it back afterwards. Screens share
 * gCurrentScreen, which paint messages draw, and gPostedCommand, which PumpScreenMessages hands to
 * the running loop. ShutdownFrontEnd comes last and also removes a screen the loop left behind.
 */
#include "front/screens/gameApp.h"

#include "front/controlSets.h"
#include "front/screens/appState.h"
#include "front/screens/demoScreen.h"
#include "front/screens/directMatch.h"
#include "front/screens/fontRef.h"
#include "front/screens/frontEndClock.h"
#include "front/screens/frontEndPictures.h"
#include "front/screens/frontEndSession.h"
#include "front/sounder.h"
#include "match/gameSystems.h"
#include "platform/core/clock.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/input/forceFeedback.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "platform/sound/song.h"
#include "port/win32/gdi.h"
#include "port/win32/window.h"

#include <cstdio>
#include <cstring>

using namespace port::win32;

AppState* gCurrentScreen = nullptr;
int32_t gScreenId = 0;
int32_t gReturnScreenId = 0;
int32_t gPostedCommand = 0;
int32_t gFrontEndStarted = 0;
FrontEndSession* gFrontEndSession = nullptr;
int32_t gFrontEndMultiplayer = 0;
int32_t gPlayAgain = 0;

DisplayPalette* gLevelSelectPalette = nullptr;
DisplayPalette* gControlsPalette = nullptr;
DisplayPalette* gCycleSelectPalette = nullptr;
DisplayPalette* gRiderSelectPalette = nullptr;
DisplayPalette* gModeSelectPalette = nullptr;
DisplayPalette* gTitlePalette = nullptr;
DisplayPalette* gVictoryPalette = nullptr;
AppState* (*gScreenFactoryHook)(int32_t id) = nullptr;

namespace {

constexpr const char* kUnit = "gameApp";

void Assert(bool condition, int line) {
    if (!condition)
        ReportError(0, "Internal error", "Assertion failed: file %s, line %u", kUnit,
                    static_cast<unsigned>(line));
}

void FillFrontBlack() {
    if (!gDisplay) return;
    if (Pixmap* front = gDisplay->GetFrontRaster())
        front->FillRect(gDisplay->MakeColor(0, 0, 0), 0, 0, 0, 0);
}

// Leave(0) until it answers 0, then delete.
void LeaveAndDelete(AppState* state) {
    // Leave may be called several times, so a state has to answer 0 in the end for the machine to
    // go on.
    while (state->Leave(0) != 0) {
    }
    delete state;
}

// Steps 1 to 4 of running one state.
int RunOneState(int32_t id) {
    AppState* state = gScreenFactoryHook ? gScreenFactoryHook(id) : CreateScreen(id);
    Assert(state != nullptr, __LINE__);
    if (!state) return kResultQuit;
    // Set before Enter, so that a paint message arriving during Enter or Run already draws this
    // state.
    gCurrentScreen = state;
    state->Enter();
    InvalidateMainWindow();
    const int result = state->Run();
    LeaveAndDelete(state);
    gCurrentScreen = nullptr;
    return result;
}

struct PaletteSlot {
    DisplayPalette** palette;
    int kind;
    const char* name;
};

DisplayPalette* LoadFrontEndPalette(int kind, const char* name) {
    if (!gDisplay) return nullptr;
    char path[kFrontEndPathSize];
    std::snprintf(path, sizeof path, "%s", GetFrontEndFilePath(kind, name));
    return gDisplay->LoadPalette(path);
}

// Takes the address of the global so that it can be nulled; a second call then does nothing.
void FreeFrontEndPalette(DisplayPalette** palette) {
    if (gDisplay && *palette) gDisplay->FreePalette(*palette);
    *palette = nullptr;
}

// The sounds, music and input devices the front end started, given back in reverse.
void StopSoundAndInput() {
    DestroySoundCatalogue();
    StopMusic();
    delete gInputManager;
    gInputManager = nullptr;
    CloseForceFeedback();
    ShutdownInputDevices();
}

// What StartFrontEnd started before its start-up screens, given back in reverse.
void StopFrontEndServices() {
    // The clock runs freely again first, so that threads waiting on it can end before sound and
    // input are stopped.
    StopFrontEndClock();
    StopSoundAndInput();
}

} // namespace

int StartFrontEnd() {
    if (DirectMatchRequested() || DirectDemoRequested()) return StartDirectMatchServices();
    InitInputDevices();
    gInputManager = new InputManager();
    Assert(gInputManager != nullptr, __LINE__);
    OpenForceFeedback();
    StartMusic();
    CreateSoundCatalogue();
    DetectInputKinds();
    // A scripted run steps the clock from here on (the services above may wait on it).
    StartFrontEndClock();

    for (int32_t id :
         {static_cast<int32_t>(kScreenPublisherLogo), static_cast<int32_t>(kScreenIntroMovie),
          static_cast<int32_t>(kScreenLegalNotice)}) {
        // A result of 0 moves on to the next opening screen; a negative one ends the program.
        // gFrontEndStarted is still 0 here, so PaintApplication shows no "Loading" picture between
        // these screens.
        if (RunScreenChain(id) < 0) {
            // The program ends here: what was started is stopped again.
            StopFrontEndServices();
            return 0;
        }
    }
    gFrontEndStarted = 1;
    if (gDisplay && gDisplay->IsFullScreen()) gDisplay->ShowCursor();
    SetForegroundWindow(gMainWindow);
    FillFrontBlack();

    // Kind 0 is the select directory and kind 5 its control subdirectory. The palettes have to be
    // loaded before RunScreenMachine makes the first FrontEndSession, which sets four of them.
    const PaletteSlot slots[] = {
        {&gLevelSelectPalette, 0, "levelsel"}, {&gControlsPalette, 5, "config"},
        {&gCycleSelectPalette, 0, "Cyclesel"}, {&gRiderSelectPalette, 0, "rdrsel"},
        {&gModeSelectPalette, 0, "consel2"},   {&gTitlePalette, 0, "title4bk"},
        {&gVictoryPalette, 0, "vbackgnd"},
    };
    for (const PaletteSlot& slot : slots) *slot.palette = LoadFrontEndPalette(slot.kind, slot.name);

    Assert(gCurrentScreen == nullptr, __LINE__);
    gCurrentScreen = nullptr;
    InvalidateMainWindow();
    StartUpGameSystems();
    return 1;
}

void RunScreenMachine() {
    // The direct modes bypass the screens: a code other than 0 goes to ExitProgram, and 0 simply
    // returns.
    if (DirectDemoRequested()) {
        const int code = RunDirectDemos();
        if (code != 0) ExitProgram(code);
        return;
    }
    if (DirectMatchRequested()) {
        const int code = RunDirectMatch();
        if (code != 0) ExitProgram(code);
        return;
    }
    gScreenId = kScreenTitle;
    gFrontEndSession = new FrontEndSession();
    Assert(gFrontEndSession != nullptr, __LINE__);
    if (gDisplay && gDisplay->IsFullScreen()) gDisplay->HideCursor();
    for (;;) {
        // The finished screen is left here, one pass after its Run, when its result has already
        // been handled. After a launch gFrontEndSession is null by then, so Leave and the
        // destructor cannot count on it.
        if (gCurrentScreen) {
            LeaveAndDelete(gCurrentScreen);
            gCurrentScreen = nullptr;
        }
        gCurrentScreen =
            gScreenFactoryHook ? gScreenFactoryHook(gScreenId) : CreateScreen(gScreenId);
        Assert(gCurrentScreen != nullptr, __LINE__);
        if (!gCurrentScreen) break;
        gCurrentScreen->Enter();
        InvalidateMainWindow();
        int r = gCurrentScreen->Run();
        // Back is turned into a screen id before the tests below, so it takes the same path as any
        // positive result. The stored id is used once and then cleared.
        if (r == kResultBack) {
            // With no stored screen the title comes back instead of the program ending.
            r = gReturnScreenId > 0 ? gReturnScreenId : kScreenTitle;
            gReturnScreenId = 0;
        }
        if (r > 0) {
            gScreenId = r;
        } else if (r == kResultNewSession) {
            // The session is gone after a launch and is built again here; one that still exists is
            // kept.
            if (!gFrontEndSession) {
                gFrontEndSession = new FrontEndSession();
                Assert(gFrontEndSession != nullptr, __LINE__);
            }
            gScreenId = gFrontEndMultiplayer ? kScreenTitle : kScreenLevelSelect;
        } else if (r == kResultLaunchChosenLevel) {
            delete gFrontEndSession;
            gFrontEndSession = nullptr;
            gScreenId = kScreenPlayChosenLevel;
        } else if (r == kResultLaunchGame) {
            // Only this launch records gNetworkPlay. The next kResultNewSession reads the record
            // and goes to the title after a network game, else to the level select.
            gFrontEndMultiplayer = gNetworkPlay;
            delete gFrontEndSession;
            gFrontEndSession = nullptr;
            gScreenId = kScreenPlay;
        } else {
            // Results of 0 and the remaining negative ones end the loop. The last screen stays in
            // gCurrentScreen for ShutdownFrontEnd to leave and delete.
            break;
        }
    }
    delete gFrontEndSession;
    gFrontEndSession = nullptr;
}

// Positive results name the next screen of the chain, and the first result of 0 or less is
// returned. If the first screen answers 5 and screen 5 answers 0, both run and the caller gets 0.
// The screen underneath is neither left nor deleted meanwhile.
int RunScreenChain(int32_t firstId) {
    AppState* previous = gCurrentScreen;
    const int32_t previousId = gScreenId;
    int32_t id = firstId;
    int result = 0;
    for (;;) {
        // Before the main loop starts gScreenId is 0 and has to stay 0, so the opening screens do
        // not record their ids.
        if (previousId != 0) gScreenId = id;
        result = RunOneState(id);
        // Back only closes the chain and goes to the caller; the stored return screen is dropped,
        // not followed.
        if (result == kResultBack) gReturnScreenId = 0;
        if (result <= 0) break;
        id = result;
    }
    gCurrentScreen = previous;
    gScreenId = previousId;
    return result;
}

// There is one slot and no queue: a second post before the next pump replaces the first.
void PostScreenCommand(int32_t command) {
    gPostedCommand = command;
}

// Returns 1 with command 0 when the screen's loop may go on, and 0 with the command to end it.
// While gColourDepthPause is set it keeps pumping messages and does not return, unless a quit
// arrives.
int PumpScreenMessages(int32_t* command) {
    int exitCode = 0;
    do {
        if (!PumpMessages(&exitCode)) {
            *command = kResultQuit;
            return 0;
        }
    } while (gColourDepthPause);
    if (gPostedCommand != 0) {
        *command = gPostedCommand;
        // Cleared on delivery, so that one post ends one loop and not the loop of the next screen
        // as well.
        gPostedCommand = 0;
        return 0;
    }
    *command = 0;
    return 1;
}

void PaintApplication(HWND window) {
    if (!gColourDepthPause) {
        // The screens draw without BeginPaint, so the window has to be marked valid here;
        // otherwise Windows would keep sending paint messages.
        ValidateRect(window, nullptr);
        if (gCurrentScreen)
            gCurrentScreen->Draw(window, nullptr);
        else if (gFrontEndStarted)
            ShowPicture("Loading");
        return;
    }
    char text[400] = "";
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    if (!FormatColorDepthWarning(width, height, depth, text, sizeof text)) text[0] = '\0';
    // BeginPaint clips to the invalid area, so the whole window is invalidated first to get the
    // full text painted.
    InvalidateRect(window, nullptr, 0);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(gMainWindow, &paint);
    if (!dc) return;
    FillRect(dc, &paint.rcPaint, GetStockBrush(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(17));
    SetTextColor(dc, 0);
    SetBkColor(dc, 0xFFFFFF);
    SIZE size{};
    // One character is enough, since only the height is used, as the line spacing.
    GetTextExtentPointA(dc, text, 1, &size);
    int y = 10;
    const char* line = text;
    // TextOutA does not break lines, so the text is cut at each newline. "ab\ncd" draws "ab" at y
    // 10 and "cd" one text height lower; the last line has no newline and ends the loop.
    for (;;) {
        const char* end = std::strchr(line, '\n');
        const int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        TextOutA(dc, 0, y, line, length);
        if (!end) break;
        line = end + 1;
        y += size.cy;
    }
    EndPaint(gMainWindow, &paint);
}

void ShutdownFrontEnd() {
    if (gCurrentScreen) {
        // Leave is called once with 1 and its answer is ignored, unlike the repeated Leave(0)
        // between screens.
        gCurrentScreen->Leave(1);
        delete gCurrentScreen;
        gCurrentScreen = nullptr;
    }
    ShutDownGameSystems();
    StopFrontEndClock();
    for (DisplayPalette** palette :
         {&gCycleSelectPalette, &gModeSelectPalette, &gRiderSelectPalette, &gLevelSelectPalette,
          &gControlsPalette, &gTitlePalette, &gVictoryPalette})
        FreeFrontEndPalette(palette);
    FillFrontBlack();
    FreePicturePaletteCache();
    // With no current screen a late paint message would still ask for the "Loading" picture and
    // fill the emptied cache again; this flag stops it.
    gPicturesEnabled = 0;
    StopSoundAndInput();
    FlushFontCache();
}
