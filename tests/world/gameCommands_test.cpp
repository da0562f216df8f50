/*
 * Drives the game commands and the pause toggle with globals set by hand, and reads the outcome
 * from those globals, a fake display and the posted screen command. The fixture starts from a
 * running local match on screen 8, so a test changes just what its case is about. gRunState is 1
 * while the match runs and 2 while it is paused, and gPausedByCommand tells whether a command made
 * the pause. A posted command waits for the next pump, so TakePosted both reads it and clears it
 * between tests.
 */
#include "world/gameCommands.h"

#include "platform/core/settings.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "support/savedGlobals.h"
#include "world/frontServices.h"
#include "world/matchServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A display that only remembers its messages and its full-screen state.
class FakeDisplay : public DisplayDevice {
public:
    // The full-screen switch asks a display that has its window.
    port::win32::HWND GetWindow() override { return reinterpret_cast<port::win32::HWND>(this); }
    // Keeps the format string as passed, without filling in its arguments, so tests can search
    // only for text that stands in the format itself.
    void ShowMessage(const char* format, ...) override { messages.push_back(format); }
    int SetFullScreen(int on) override {
        fullScreen = on;
        return 1;
    }
    int IsFullScreen() override { return fullScreen; }

    std::vector<std::string> messages;
    int fullScreen = 1;
};

// The command that the next pump of a screen loop gets; 0 when none was posted.
int32_t TakePosted() {
    int32_t command = 0;
    PumpScreenMessages(&command);
    return command;
}

class GameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gInMatch = 1;
        gRunState = 1;
        gPausedByCommand = 0;
        gReturnScreenId = 0;
        gScreenId = 8;
        gNetworkPlay = 0;
        gDeviceLevel = 0.0f;
        // Drops a command that an earlier test may have left.
        TakePosted();
    }
    void TearDown() override {
        gInMatch = 0;
        gRunState = 0;
        gPausedByCommand = 0;
        gReturnScreenId = 0;
        gScreenId = 0;
        gNetworkPlay = 0;
        // A FakeDisplay is a local of the test body and is already destroyed here, so the pointer
        // goes back before any other cleanup runs.
        gDisplay = savedDisplay;
        RemovePausedBanner();
        TakePosted();
    }
    // Initialized when the fixture is built, before a test can replace gDisplay.
    DisplayDevice* savedDisplay = gDisplay;
};

} // namespace

// Both ids toggle the same pause. The first call pauses and marks the pause as the command's own,
// and the second finds that mark and resumes.
TEST_F(GameCommandsTest, PauseCommandPausesAndResumes) {
    for (int key : {kCommandPause, kCommandPauseKey}) {
        EXPECT_EQ(HandleGameCommand(nullptr, key), 1);
        EXPECT_EQ(gRunState, 2);
        EXPECT_EQ(gPausedByCommand, 1);
        EXPECT_EQ(HandleGameCommand(nullptr, key), 1);
        EXPECT_EQ(gRunState, 1);
        EXPECT_EQ(gPausedByCommand, 0);
    }
}

// Each row departs from the state of SetUp in one value, so each condition is shown to be enough
// by itself. The return value is still 1: a refused command counts as handled.
TEST_F(GameCommandsTest, PauseCommandIsRefusedWhereItMayNotAct) {
    const struct {
        const char* what;
        int32_t network, screen, returnScreen, inMatch;
    } cases[] = {{"network play", 1, 8, 0, 1},
                 {"play-again screen", 0, 23, 0, 1},
                 {"modal chain pending", 0, 8, 18, 1},
                 {"outside a match", 0, 8, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gNetworkPlay = c.network;
        gScreenId = c.screen;
        gReturnScreenId = c.returnScreen;
        gInMatch = c.inMatch;
        EXPECT_EQ(HandleGameCommand(nullptr, kCommandPause), 1);
        EXPECT_EQ(gRunState, 1);
    }
}

// gPausedByCommand is still 0 here, which is what sets this pause apart from one that the command
// made. Neither the command nor TogglePause may end it.
TEST_F(GameCommandsTest, CommandDoesNotResumeThePauseMenusPause) {
    gRunState = 2; // paused by the menu
    HandleGameCommand(nullptr, kCommandPause);
    EXPECT_EQ(gRunState, 2);
    TogglePause();
    EXPECT_EQ(gRunState, 2);
}

// TogglePause is less strict than the pause command, which network play blocks. A pending return
// screen stops both.
TEST_F(GameCommandsTest, PauseKeyActsInNetworkPlayButNotDuringAModalChain) {
    gNetworkPlay = 1;
    TogglePause();
    EXPECT_EQ(gRunState, 2);
    TogglePause();
    EXPECT_EQ(gRunState, 1);
    gReturnScreenId = 18;
    TogglePause();
    EXPECT_EQ(gRunState, 1);
}

// A return of 1 means that the command is known, even if it does nothing; 0 leaves an unknown id
// to the caller.
TEST_F(GameCommandsTest, IgnoredAndUnknownCommands) {
    for (int id : {301, 302, 506, 40001, 40004, 40007, 40028, 40035}) {
        EXPECT_EQ(HandleGameCommand(nullptr, id), 1) << id;
        EXPECT_EQ(TakePosted(), 0) << id;
        EXPECT_EQ(gRunState, 1) << id;
    }
    for (int id : {303, 40008, 40040, 999}) EXPECT_EQ(HandleGameCommand(nullptr, id), 0) << id;
}

TEST_F(GameCommandsTest, AbortAndEscapePostTheirScreens) {
    HandleGameCommand(nullptr, kCommandAbortGame);
    EXPECT_EQ(TakePosted(), -4);
    // Escape in a match without end panels opens the pause menu and stores the screen.
    HandleGameCommand(nullptr, kCommandEscape);
    EXPECT_EQ(TakePosted(), 18);
    EXPECT_EQ(gReturnScreenId, 8);
    // The first Escape stored screen 8 here. It is cleared so that the later checks for 0 show
    // that Escape stored nothing new.
    gReturnScreenId = 0;
    gInMatch = 0;
    gScreenId = 4; // the attract demo
    HandleGameCommand(nullptr, kCommandEscape);
    EXPECT_EQ(TakePosted(), -4);
    for (int32_t screen : {23, 0, 17}) {
        gScreenId = screen;
        HandleGameCommand(nullptr, kCommandEscape);
        EXPECT_EQ(TakePosted(), 0) << screen;
        EXPECT_EQ(gReturnScreenId, 0) << screen;
    }
}

// The warning does not hold the switch back: at 640x480 the game still goes to a window, with one
// message. The count stays at 1 through the two later switches, which shows that they add none.
TEST_F(GameCommandsTest, WindowSwitchWarnsOnSmallDesktops) {
    FakeDisplay display;
    gDisplay = &display;
    testsupport::SavedGlobals globals(gFullScreen, gDesktopWidth, gDesktopHeight);
    gDesktopWidth = 640;
    gDesktopHeight = 480;
    gFullScreen = 1;
    HandleGameCommand(nullptr, kCommandDisplaySwitch);
    ASSERT_EQ(display.messages.size(), 1u);
    EXPECT_NE(display.messages[0].find("Windowed-mode in 640x480"), std::string::npos);
    EXPECT_EQ(gFullScreen, 0);
    // From a window to full screen: no warning.
    HandleGameCommand(nullptr, kCommandDisplaySwitch);
    EXPECT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(gFullScreen, 1);
    // A large desktop takes the window without a word.
    gDesktopWidth = 1280;
    gDesktopHeight = 1024;
    HandleGameCommand(nullptr, kCommandDisplaySwitch);
    EXPECT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(gFullScreen, 0);
}

// A step is 0.1, so three steps up reach about 0.3, with a tolerance for the rounding of the sum.
// Five steps down would end near -0.2, but the level stops at exactly 0.
TEST_F(GameCommandsTest, DeviceLevelNeverGoesBelowZero) {
    FakeDisplay display;
    display.kind = kDisplayAccelerated;
    gDisplay = &display;
    HandleGameCommand(nullptr, kCommandShrinkView);
    EXPECT_EQ(gDeviceLevel, 0.0f);
    for (int i = 0; i < 3; ++i) HandleGameCommand(nullptr, kCommandGrowView);
    EXPECT_NEAR(gDeviceLevel, 0.3f, 1e-6f);
    for (int i = 0; i < 5; ++i) HandleGameCommand(nullptr, kCommandShrinkView);
    EXPECT_EQ(gDeviceLevel, 0.0f);
}

TEST_F(GameCommandsTest, FogAndFloorTextures) {
    FakeDisplay display;
    display.kind = kDisplayAccelerated;
    gDisplay = &display;
    // Each start lies 0.001 from a limit, so one step would overshoot it. The density must land on
    // exactly 0 or 1.
    gFogDensity = 0.001f;
    HandleGameCommand(nullptr, kCommandFogThinner);
    EXPECT_EQ(gFogDensity, 0.0f);
    gFogDensity = 0.999f;
    HandleGameCommand(nullptr, kCommandFogThicker);
    EXPECT_EQ(gFogDensity, 1.0f);
    testsupport::SavedGlobals globals(gFloorTextures);
    const int32_t before = gFloorTextures;
    HandleGameCommand(nullptr, kCommandFloorTextures);
    EXPECT_EQ(gFloorTextures, before ? 0 : 1);
}

// The help command runs its whole screen loop before it returns, so whatever is to close it has to
// be posted beforehand.
TEST_F(GameCommandsTest, HelpRunsItsChainAndPutsTheViewBack) {
    gGameViewActive = 1;
    // The help screen waits for input; a posted quit closes it at its first pass.
    PostScreenCommand(-1);
    HandleGameCommand(nullptr, kCommandHelp);
    EXPECT_EQ(gHelpShowing, 0);
    EXPECT_EQ(gGameViewActive, 1);
    EXPECT_EQ(gReturnScreenId, 0);
    // While the help shows, the command ends it.
    gHelpShowing = 1;
    ShowHelpScreen();
    EXPECT_EQ(TakePosted(), -1);
    // The test raised this flag itself with no help screen running, so it also has to lower it.
    gHelpShowing = 0;
    gGameViewActive = 0;
}
