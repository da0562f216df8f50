// The play state: the front-end state that runs a match (and the attract demo's variant),
// the game mode every subsystem reads, the local players, and the pausing of music, voices
// and forces around pauses, window deactivation and replays.
#pragma once

#include "match/frontServices.h"
#include "world/matchServices.h"

#include <cstdint>

class Controller;
class GameObject;
class Rider;

// The state that runs a match: screen 8 plays the circuit's level, screen 9 a level file
// the player chooses.
class PlayState : public AppState {
public:
    explicit PlayState(int32_t chooseLevelFile);
    ~PlayState() override;
    int Enter() override;
    ScreenResult Run() override;
    int Leave(int pass) override;
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;

    int32_t chooseLevelFile;

protected:
    // The match loop from the match set-up on; the posted or menu result that ended it, or
    // 0 when the referee did.
    ScreenResult RunMatch(int32_t* result);
};

// The attract demo: a play state that plays a demo script of replays.
class DemoState : public PlayState {
public:
    DemoState();
    ~DemoState() override;
    ScreenResult Run() override;

    // Not owned.
    const uint8_t* script;
};

// 0 ball game, 1 racing, 2 war.
inline constexpr int32_t kModeBall = 0;
inline constexpr int32_t kModeRace = 1;
inline constexpr int32_t kModeWar = 2;

// The posted command that opens the in-game menu.
inline constexpr int32_t kCommandInGameMenu = 18;

inline constexpr int32_t kCurrentPictureSize = 32;

// The game mode of the current or next match.
extern int32_t gGameMode;
// 1 from PlayState::Enter to PlayState::Leave.
extern int32_t gInMatch;
// 1 while the play state leaves and re-enters for another match on the same level.
extern int32_t gMatchRestart;
// The mode of the level the play state loaded last; -1 after the game-system start-up.
extern int32_t gLoadedMode;
// The full-screen picture shown while loading; empty once the game view shows.
extern char gCurrentPicture[kCurrentPictureSize];
// ElapsedTicks at which the match loop / the demo loop next polls the input manager while
// the simulation does not run.
extern uint32_t gNextMenuPoll;
extern uint32_t gNextDemoPoll;

extern PlayerRecord* gPlayerOneRecord;
extern Rider* gLocalRider;
extern Controller* gPlayerOneController;
// The second local player's: never made, they stay null.
extern PlayerRecord* gPlayerTwoRecord;
extern Rider* gPlayerTwoRider;
extern Controller* gPlayerTwoController;

// pause 1 pauses disc music (unless keepMusic), the active voices and the forces; pause 0
// resumes what was running.
void PauseMatchAudio(int pause, int keepMusic);
// resume 0 (window deactivated): pauses disc music and forces; 1 resumes them.
void SuspendMusicAndForces(int resume);
// 1 when an effect at the object is worth making: during a replay, or within 80 units of
// the main camera's target in the ground plane.
int IsNearViewedObject(GameObject* object);
// 1 while a network match is played.
int IsNetworkGame();

// --- headless runs
// One pass of a match or demo loop: steps the stepped clock by VESKER_FRAME_MS and ends the
// program (exit code 0, after the summary line) once VESKER_MAX_FRAMES frames have run.
void CountPlayFrame();
// Headless: one line with the mode, the result, the tick count, the goals, every rider and a
// CRC of every rider's and cycle's position and orientation bits.
void PrintMatchSummary(const char* result);
// The CRC of the summary line.
uint32_t MatchStateCrc();
