// The play state: the front-end state that runs a match (and the attract demo's variant),
// the game mode every subsystem reads, the local players, and the pausing of music, voices
// and forces around pauses, window deactivation and replays.
#pragma once

#include <cstdint>

class Controller;
class GameObject;
class Rider;

// What the play state knows of a human player: who they are and what they ride.
struct PlayerRecord {
    int32_t playerKind = 1; // 1 local player, 3 remote network player
    int32_t riderType = 0;
    int32_t cycleType = 0;
};

// 0 ball game, 1 racing, 2 war.
inline constexpr int32_t kModeBall = 0;
inline constexpr int32_t kModeRace = 1;
inline constexpr int32_t kModeWar = 2;

// The screen ids that run the play state: the level of the circuit, or a level file chosen.
inline constexpr int32_t kScreenPlayLevel = 8;
inline constexpr int32_t kScreenPlayChosenFile = 9;
// Front-end results the play state returns or answers.
inline constexpr int32_t kResultBackToMenus = -4;
inline constexpr int32_t kResultBackToStored = -9;
inline constexpr int32_t kCommandInGameMenu = 18;
inline constexpr int32_t kScreenPlayAgain = 23;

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
