// The game's answer to menu commands and keyboard accelerators, and the pause state of a
// match. The shell offers every command to HandleGameCommand first.
#pragma once

#include "platform/worldServices.h"
#include "port/win32/types.h"

#include <cstdint>

// The screen result that toggles the pause of a match (posted by the tick scheduler when
// the control word is the pause bit alone outside network play).
constexpr int32_t kResultTogglePause = -10;

// Command ids of accelerator table 200 and menu 200.
enum GameCommand : int {
    kCommandNewGame = 301,
    kCommandLoadLevel = 302,
    kCommandPause = 305,
    kCommandExit = 307,
    kCommandAbortGame = 308,
    kCommandDisplaySwitch = 504,
    kCommandFrameRate = 506,
    kCommandHelp = 901,
    kCommandNetwork = 8000,
    kCommandEndNetworkGame = 8100,
    kCommandDebugFirst = 40001, // 40001-40007: debug entries
    kCommandDebugLast = 40007,
    kCommandHighResolution = 40019,
    kCommandLowResolution = 40020,
    kCommandGrowView = 40021,
    kCommandPauseKey = 40024,
    kCommandEscape = 40026,
    kCommandShrinkView = 40027,
    kCommandSwitchFirst = 40028, // "Switch 1" to "Switch 8"
    kCommandSwitchLast = 40035,
    kCommandFloorTextures = 40036,
    kCommandFogThinner = 40038,
    kCommandFogThicker = 40039,
};

// 3D device controls that the commands send to an accelerated display.
constexpr int32_t kDeviceControlResolution = 1106;
constexpr int32_t kDeviceControlLevel = 1108;

// 0 outside a match, 1 running, 2 paused.
extern int32_t gRunState;
// 1 when the pause command paused the match (the pause menu's pause leaves it 0).
extern int32_t gPausedByCommand;
// Settings of the accelerated display that keys change: fog mode 0..4, density 0..1, and
// the device level (never below 0).
extern int32_t gFogMode;
extern float gFogDensity;
extern float gDeviceLevel;
// 1 while the help screen runs.
extern int32_t gHelpShowing;

// 1 when the command was handled (also for the ids the game ignores), 0 to let the shell
// handle it.
int HandleGameCommand(port::win32::HWND window, int command);
// The pause key of the control word: pauses or resumes the match.
void TogglePause();
// Runs the help chain (or, while it shows, ends it).
void ShowHelpScreen();
