// What the platform layer calls of match play: the detail presets, the game system's
// cameras for the 3D session, and the cheat words. Match play defines them.
#pragma once

#include <cstdint>

namespace port::rwl {
struct RwlCamera;
}

// Clamps the preset to 0..9 and applies its row to the detail settings.
void SetDetailLevel(int preset);

// Makes the scene and the view cameras for a display of that size (0, 0 frees them).
void SetUpCameras(int width, int height);
// The 3D-library camera of the first view; null without cameras.
port::rwl::RwlCamera* GetFirstViewCamera();
// 1 and the option bit toggled when the word is a cheat word, else 0.
int ApplyCheatCode(const char* word);

// --- network play's players in the match (match/networkPlayers)

class Controller;
class Rider;
struct PlayerRecord;
struct NetPlayerInput;

// The player record (kind 1 local, 3 remote), the rider and the network controller of a
// session player, the controller attached to the rider and reading its words from input.
// The local player's also become gLocalRider and gPlayerOneRecord. Null when no rider was
// made.
Rider* CreateNetworkPlayer(int32_t local, int32_t riderType, int32_t cycleType,
                           NetPlayerInput* input, PlayerRecord** record, Controller** controller);
// Frees the record and the controller (the level's unloading deletes the rider).
void FreeNetworkPlayer(Rider* rider, PlayerRecord* record, Controller* controller);
// Places the rider with its cycle at the start marker of that number, in that team, named;
// 0 when the level has no such marker.
int PlaceNetworkPlayer(Rider* rider, PlayerRecord* record, int32_t marker, int32_t team,
                       const char* name);
// After the players are placed: the home and away teams, the chase camera on the local rider.
void FinishNetworkPlacement(Rider* localRider, int32_t teamPlay);
// The rider's position; 0 for no rider.
int GetNetworkRiderPosition(Rider* rider, float* x, float* y, float* z);
// A player who left during the match: out of the race and named on the screen.
void RetireNetworkRider(Rider* rider);
// Every player's frames carried the start: the play starts and the match clock runs.
void StartNetworkMatch();
// 1 while the local rider has finished and watches (it gets no more words).
int LocalRiderWatching();
// The lobby's settings become the match's: game mode, level number, ball variant, circuit.
void ApplyNetworkGameSettings(int32_t gameMode, int32_t levelNumber);
