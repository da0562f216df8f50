/*
 * Turns menu and accelerator command ids into actions on the match, the display and the front end.
 * HandleGameCommand dispatches them and answers 1 for what it consumes, so that the shell handles
 * the rest. The pause command and TogglePause apply their own conditions, then share one toggle
 * that moves run state, banner and audio together. Several keys have two meanings, chosen by
 * whether an accelerated display is in unpaused play. Escape and help work through posted screen
 * commands and gReturnScreenId, where nonzero means that a modal chain already has a screen to
 * return to.
 */
#include "world/gameCommands.h"

#include "platform/core/settings.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "port/rwl/rwl.h"
#include "port/win32/messages.h"
#include "port/win32/window.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"

int32_t gRunState = 0;
int32_t gPausedByCommand = 0;
int32_t gFogMode = 0;
float gFogDensity = 0.0f;
float gDeviceLevel = 0.0f;
int32_t gHelpShowing = 0;

namespace {

constexpr int32_t kScreenNone = 0;
constexpr int32_t kScreenAttractDemo = 4;
constexpr int32_t kScreenHelp = 17;
constexpr int32_t kScreenPlayAgain = 23;
constexpr int32_t kCommandQuitChain = -1;
constexpr int32_t kCommandRestartFrontEnd = -4;

bool ReplayPlaying() {
    return gReplayRecorder && gReplayRecorder->playing;
}

// False while paused, as gRunState is 2 then; the resolution and view keys fall back to their
// other meaning during a pause.
bool InPlay() {
    return gInMatch == 1 && gRunState == 1;
}

bool Accelerated() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated;
}

// The shared toggle of the pause command and the pause key; the callers check when it may act.
void ToggleMatchPause() {
    if (gRunState == 2) {
        // Only the command undoes its own pause; the pause menu's pause is the menu's.
        if (!gPausedByCommand) return;
        RemovePausedBanner();
        gPausedByCommand = 0;
        // Resuming uses the same replay test as pausing, so a playing replay's audio is left alone
        // both ways.
        if (!ReplayPlaying()) PauseMatchAudio(0, 0);
        gRunState = 1;
        return;
    }
    // Any state but 2 arrives here, 0 included, so the callers must have checked gInMatch first.
    ShowPausedBanner();
    gPausedByCommand = 1;
    gRunState = 2;
    if (!ReplayPlaying()) PauseMatchAudio(1, 0);
}

void PauseCommand() {
    // A network match cannot be paused by one player's command, and a stored return screen means
    // that a modal chain is already in charge.
    if (IsNetworkGame() || gScreenId == kScreenPlayAgain || !gInMatch || gReturnScreenId != 0) {
        return;
    }
    ToggleMatchPause();
}

void DisplaySwitch() {
    // In this case the command cycles the fog instead of changing the screen mode, and outside
    // unpaused play it is consumed without effect.
    if (Accelerated() && gCardId == 0) {
        if (InPlay()) {
            // The mode wraps after 4: 3 gives 4, then 4 gives 0.
            gFogMode = gFogMode >= 4 ? 0 : gFogMode + 1;
            SetFogMode(gFogMode);
        }
        return;
    }
    const int fullScreen = gFullScreen != 1 ? 1 : 0;
    // The warning appears only on the way to a window, when either desktop dimension is at or
    // below its limit; the switch goes ahead regardless.
    if (!fullScreen && gDisplay && (gDesktopWidth <= 640 || gDesktopHeight <= 480)) {
        gDisplay->ShowMessage("WARNING: We do not recommend using Windowed-mode in 640x480 or "
                              "smaller.");
    }
    // The flag changes only on success, so after a failed switch the next command tries the same
    // mode again.
    if (SetFullScreen(fullScreen, 1)) gFullScreen = fullScreen;
}

void SendDeviceLevel() {
    port::rwl::RwlDeviceControl(kDeviceControlLevel, 0, &gDeviceLevel, 0);
}

void Escape() {
    // An end-of-match panel takes the key first; only when there was none to close does Escape
    // reach the screens.
    if (gInMatch && CloseEndOfMatchPanel()) return;
    if (gScreenId == kScreenAttractDemo) {
        PostScreenCommand(kCommandRestartFrontEnd);
        return;
    }
    if (gScreenId == kScreenPlayAgain || gScreenId == kScreenNone || gScreenId == kScreenHelp) {
        return;
    }
    // The first id stored wins. Escape pressed again inside the pause menu would otherwise store
    // 18 and lose the screen to go back to.
    if (gReturnScreenId == 0) gReturnScreenId = gScreenId;
    PostScreenCommand(kScreenPauseMenu);
}

} // namespace

int HandleGameCommand(port::win32::HWND window, int command) {
    // Both ranges include their end ids. Answering 1 keeps the shell from acting on them.
    if ((command >= kCommandDebugFirst && command <= kCommandDebugLast) ||
        (command >= kCommandSwitchFirst && command <= kCommandSwitchLast)) {
        return 1;
    }
    switch (command) {
    case kCommandNewGame:
    case kCommandLoadLevel:
    case kCommandFrameRate:
        return 1;
    case kCommandPause:
    case kCommandPauseKey:
        PauseCommand();
        return 1;
    case kCommandExit:
        // Posted rather than sent, so the window closes from the message loop after this handler
        // has returned.
        port::win32::PostMessage(window, port::win32::WM_CLOSE, 0, 0);
        return 1;
    case kCommandAbortGame:
        PostScreenCommand(kCommandRestartFrontEnd);
        return 1;
    case kCommandDisplaySwitch:
        DisplaySwitch();
        return 1;
    case kCommandHelp:
        // Screen 17 itself passes this test, which lets the same command close the help screen
        // through ShowHelpScreen.
        if (gScreenId != kScreenNone && gScreenId != kScreenPauseMenu &&
            gScreenId != kScreenPlayAgain) {
            ShowHelpScreen();
        }
        return 1;
    case kCommandNetwork:
        NetRunLobby();
        return 1;
    case kCommandEndNetworkGame:
        NetQuitGame();
        return 1;
    case kCommandHighResolution:
        if (InPlay() && Accelerated()) {
            port::rwl::RwlDeviceControl(kDeviceControlResolution, 1, nullptr, 0);
        } else {
            gLowResolution = 0;
            RaiseRenderResolution();
        }
        return 1;
    case kCommandLowResolution:
        if (InPlay() && Accelerated()) {
            port::rwl::RwlDeviceControl(kDeviceControlResolution, 0, nullptr, 0);
        } else {
            gLowResolution = 1;
            LowerRenderResolution();
        }
        return 1;
    case kCommandGrowView:
        if (InPlay() && Accelerated()) {
            gDeviceLevel += 0.1f;
            SendDeviceLevel();
        } else {
            GrowView();
        }
        return 1;
    case kCommandShrinkView:
        if (InPlay() && Accelerated()) {
            if (gDeviceLevel != 0.0f) gDeviceLevel -= 0.1f;
            // Steps of 0.1 do not add up to 0 exactly: the level never goes below 0.
            if (gDeviceLevel < 0.0f) gDeviceLevel = 0.0f;
            SendDeviceLevel();
        } else {
            ShrinkView();
        }
        return 1;
    case kCommandEscape:
        Escape();
        return 1;
    case kCommandFloorTextures:
        gFloorTextures = gFloorTextures ? 0 : 1;
        return 1;
    case kCommandFogThinner:
        if (Accelerated()) {
            // The density moves in steps of 0.002 and is clamped to 0..1 by this pair of commands.
            // Unlike the fog cycling, they also act outside play.
            gFogDensity -= 0.002f;
            if (gFogDensity < 0.0f) gFogDensity = 0.0f;
            SetFogMode(gFogMode);
        }
        return 1;
    case kCommandFogThicker:
        if (Accelerated()) {
            gFogDensity += 0.002f;
            if (gFogDensity > 1.0f) gFogDensity = 1.0f;
            SetFogMode(gFogMode);
        }
        return 1;
    default:
        return 0;
    }
}

// Does not test for network play itself; it relies on the control word's pause result being posted
// only outside network play.
void TogglePause() {
    if (gInMatch != 1 || gReturnScreenId != 0) return;
    ToggleMatchPause();
}

void ShowHelpScreen() {
    // RunScreenChain below is still running in an outer call when this is true. The post ends that
    // chain, and the outer call then does all the restoring.
    if (gHelpShowing) {
        PostScreenCommand(kCommandQuitChain);
        return;
    }
    DisplayPalette* palette = gDisplay ? gDisplay->currentPalette : nullptr;
    gHelpShowing = 1;
    // Saved and put back rather than set to 1, because help can open while the view is inactive.
    const int32_t viewWasActive = gGameViewActive;
    gGameViewActive = 0;
    if (gFullScreen && gDisplay) gDisplay->HideCursor();
    // Only an id stored here is taken back: the pause menu's (options, controls) stays.
    const bool stored = gReturnScreenId == 0;
    if (stored) gReturnScreenId = gScreenId;
    RunScreenChain(kScreenHelp);
    if (stored) gReturnScreenId = 0;
    if (gFullScreen && gDisplay) gDisplay->ShowCursor();
    gGameViewActive = viewWasActive;
    if (gDisplay) {
        // The palette in use before the chain returns first, then the front raster is cleared of
        // the help picture, and only then is the window repainted.
        if (palette) gDisplay->SetPalette(palette);
        if (Pixmap* front = gDisplay->GetFrontRaster()) {
            front->FillRect(0, 0, 0, gDisplay->width, gDisplay->height);
        }
    }
    RealizeDisplayPalette();
    PaintApplication(gMainWindow);
    // Cleared last, so a help command that arrives during the repaint still counts as a repeat and
    // starts no second chain.
    gHelpShowing = 0;
}
