// What the game world calls of match play: the game mode and start flag, the play state's
// player records, teams, the announcer, rider, rocket and cable objects as far as the world
// core touches them, their creation at start markers, and the computer controllers. Match
// play defines them (match/playState, rider, rocket, cable, team, announcer, gameBall,
// gameSystems, detailPresets, ai/aiController).
#pragma once

#include "platform/core/intrusiveList.h"
#include "world/rigidBody.h"

#include <cstdint>

class Cable;
class Controller;
class GameObject;
class ListNode;
class Rider;
class Rocket;
class Scene3D;
class StartMarker;
struct Vec3;

// --- play state

// 0 ball game, 1 racing, 2 war.
extern int32_t gGameMode;
// 1 once the start countdown is over.
extern int32_t gPlayStarted;
// The mode of the level loaded before this one (-1 before the first).
extern int32_t gLoadedMode;

// The play state's record of a human player: the rider and cycle chosen.
struct PlayerRecord {
    int32_t riderType = 0;
    int32_t cycleType = 0;
};

extern PlayerRecord* gPlayerOneRecord;
extern PlayerRecord* gPlayerTwoRecord;
extern Rider* gLocalRider;
extern Rider* gPlayerTwoRider;

// 1 while a network match is played.
int IsNetworkGame();

// --- game systems

// The match's scene; null when none exists.
extern Scene3D* gScene;

// --- detail presets

// The detail preset allows extra scenery (billboards, scenery box models).
extern int32_t gExtraScenery;

// --- ball game

// Makes balls when they are due.
void SpawnBalls();

// --- announcer

// Plays queued announcements.
void UpdateAnnouncer();
void QueueAnnouncement(int32_t entry);
void ResetAnnouncer();

// --- teams

struct Team {
    int32_t id = 0;
    int32_t members = 0;
};
extern Team* gHomeTeam;
extern Team* gAwayTeam;
Team* JoinTeam(Rider* rider, int32_t team);
void ClearTeams();

// --- riders

class Rider : public RigidBody {
public:
    Rider();
    ~Rider() override;
    // Stores the word; the mounted rocket gets it too.
    void SetControlWord(uint32_t word);
    // A mounted rider rides with its rocket.
    void CopyRocketState();

    Rocket* rocket = nullptr;
    Controller* controller = nullptr;
    int32_t state = 4;
    uint32_t controlWord = 0;
    uint32_t previousControlWord = 0;
};

extern IntrusiveList<ListNode> gRiders;

// Rider::CreateFromMarker: a computer rider standing at the marker.
Rider* CreateRiderFromMarker(StartMarker* marker);
// Rider::PlaceOnRocket: mounts (null: dismounts).
void PlaceRiderOnRocket(Rider* rider, Rocket* rocket);
void StartRiderAtMarker(Rider* rider, StartMarker* marker);
void ResetRider(Rider* rider);
void PreloadRiderSounds();

// --- rocket cycles

class Rocket : public RigidBody {
public:
    Rocket();
    ~Rocket() override;

    Rider* rider = nullptr;
    uint32_t controlWord = 0;
};

extern IntrusiveList<ListNode> gRockets;

// Rocket::CreateFromMarker, Rocket::CreateForPlayer: a cycle standing at the marker.
Rocket* CreateRocketFromMarker(StartMarker* marker);
Rocket* CreateRocketForPlayer(PlayerRecord* record, StartMarker* marker);

// --- cables

class Cable : public GameObject {
public:
    Cable();
    ~Cable() override;
};

// The object and world point of a cable end (0 first, 1 second), and the point of the
// contact being tested.
void GetCableEnd(Cable* cable, int index, GameObject** object, Vec3* worldPoint);
const Vec3& GetCableContactPoint(Cable* cable);

// --- computer riders

// AiController::Create: the computer controller of a personality.
Controller* CreateAiController(int32_t personality);
