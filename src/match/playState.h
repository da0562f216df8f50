// The play state: the game mode, the start flag and the players' records (a stand-in until
// the play state is built). What the world uses of it is declared in world/matchServices.h.
#pragma once

#include "world/matchServices.h"

#include "match/frontServices.h"

// --- stand-ins until the play state is built (what the front end calls of it)

// The state that runs a match: screen 8 plays the circuit's level, screen 9 a level file.
class PlayState : public AppState {
public:
    explicit PlayState(int32_t chooseLevelFile);
    ScreenResult Run() override;
    int32_t chooseLevelFile;
};

// The attract demo: a play state that plays recorded replays.
class DemoState : public PlayState {
public:
    DemoState();
    ScreenResult Run() override;
};

// 1 from PlayState::Enter to PlayState::Leave.
extern int32_t gInMatch;
// Set when the local player won the level just played; the level selection clears it.
extern int32_t gLevelWon;
// Bit i set: cycle type i may be chosen.
uint32_t ReadCycleUnlockMask();
// The finisher records and the results box (ball game, war); the race results box.
void RecordFinalScores();
void ShowMatchResults();
