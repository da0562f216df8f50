// The front end's screen machine: the start-up and shut-down of the front end, the main loop
// of screens and matches, modal chains of screens, the one posted command and the window's
// repaint work.
#pragma once

#include "match/frontServices.h"
#include "platform/frontServices.h"
#include "world/frontServices.h"

#include <cstdint>

class AppState;
class FrontEndSession;
struct DisplayPalette;

// The state being run (paint messages draw it); null when none.
extern AppState* gCurrentScreen;
// Id of the current screen of the main loop: 0 until the loop starts.
extern int32_t gScreenId;
// The screen a result of -9 returns to; 0 = none.
extern int32_t gReturnScreenId;
// The one posted command; 0 = none.
extern int32_t gPostedCommand;
extern int32_t gFrontEndStarted;
extern FrontEndSession* gFrontEndSession;
// gNetworkPlay when a game was last launched with -2.
extern int32_t gFrontEndMultiplayer;
// 1 after yes to the play-again question, 0 after no.
extern int32_t gPlayAgain;

extern DisplayPalette* gLevelSelectPalette;
extern DisplayPalette* gControlsPalette;
extern DisplayPalette* gCycleSelectPalette;
extern DisplayPalette* gRiderSelectPalette;
extern DisplayPalette* gModeSelectPalette;
extern DisplayPalette* gTitlePalette;
extern DisplayPalette* gVictoryPalette;

// The screen factory: a new state for the id (a title screen for ids it does not know).
AppState* CreateScreen(int32_t id);
// When set, the screen machine makes its states with this function instead (tests).
extern AppState* (*gScreenFactoryHook)(int32_t id);
