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
class CableEnd;
class Controller;
class Gate;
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

// Player kinds of a PlayerRecord and a rider.
inline constexpr int32_t kPlayerKindComputer = 0;
inline constexpr int32_t kPlayerKindLocal = 1;
inline constexpr int32_t kPlayerKindRemote = 3;

// The play state's record of a human player: the rider and cycle chosen.
struct PlayerRecord {
    int32_t playerKind = kPlayerKindLocal;
    int32_t riderType = 0;
    int32_t cycleType = 0;
};

extern PlayerRecord* gPlayerOneRecord;
extern PlayerRecord* gPlayerTwoRecord;
extern Rider* gLocalRider;
extern Rider* gPlayerTwoRider;

// 1 while a network match is played.
int IsNetworkGame();
// 1 while the object is within 80 units of the object the main chase camera follows (always
// while a replay plays).
int IsNearViewedObject(GameObject* object);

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

class Team;
extern Team* gHomeTeam;
extern Team* gAwayTeam;
Team* JoinTeam(Rider* rider, int32_t team);
void ClearTeams();

// Names a rider by team and member number instead of by pointer; resolves to null once
// the rider has left its team (defined in match/team.cpp).
struct RiderRef {
    // The team's id (0 for null) and the member number.
    void Set(Team* team, uint16_t number);
    // The rider's own team and number (0 and 0 for null or a rider in no team).
    void Set(Rider* rider);
    void Clear();
    // The rider, or null once it has left its team (or the team is gone).
    Rider* Resolve() const;

    int16_t teamId = 0;
    uint16_t memberNumber = 0;
};

// --- riders

extern IntrusiveList<ListNode> gRiders;

// Rider::CreateFromMarker: a computer rider standing at the marker (null for a marker rider
// type outside 0-8).
Rider* CreateRiderFromMarker(StartMarker* marker);
// Rider::PlaceOnRocket: mounts (null: dismounts).
void PlaceRiderOnRocket(Rider* rider, Rocket* rocket);
// Rider::StartAtMarker.
void StartRiderAtMarker(Rider* rider, StartMarker* marker);
// Rider::Reset.
void ResetRider(Rider* rider);
void PreloadRiderSounds();

// The world core's reach into a rider: the rider as a rigid body, the rider of an object
// ("ride" itself, a rocket's rider, else null), the control word, the controller, and the
// mounted rider's pose taken from its rocket before it is tested.
RigidBody* RiderBody(Rider* rider);
Rider* RiderOfObject(GameObject* object);
void SetRiderControlWord(Rider* rider, uint32_t word);
Controller* RiderController(Rider* rider);
void SetRiderController(Rider* rider, Controller* controller);
void CopyRiderRocketState(Rider* rider);
// 1 when the rider rides that rocket (states 0 and 7).
int RiderRidesRocket(Rider* rider, Rocket* rocket);
// Rider::PassGate (a single-pillar gate hit by a cable).
void RiderPassGate(Rider* rider, Gate* gate);

// --- rocket cycles

extern IntrusiveList<ListNode> gRockets;

// The object as a rocket cycle (tag "rock"), else null.
Rocket* AsRocket(GameObject* object);
// The rider on the cycle; null when riderless.
Rider* GetRocketRider(const Rocket* rocket);
// The cycle's type (0-9); 0 for null.
int32_t GetRocketCycleType(const Rocket* rocket);
// The cycle's engine state (0 off); 0 for null.
int32_t GetRocketEngineState(const Rocket* rocket);
// Rocket::GetTopSpeeds: idle, cruise and full-thrust top speeds.
void GetRocketTopSpeeds(const Rocket* rocket, float* idle, float* cruise, float* full);
// The rider's player kind (0 computer, 1 local player, 3 remote); -1 for null.
int32_t GetRiderPlayerKind(const Rider* rider);
// The HUD's pickup message (a spool's hook or cable name).
void ShowPickupMessage(const char* text);

// Rocket::CreateFromMarker, Rocket::CreateForPlayer: a cycle standing at the marker.
Rocket* CreateRocketFromMarker(StartMarker* marker);
Rocket* CreateRocketForPlayer(PlayerRecord* record, StartMarker* marker);

// --- cables

// The object and world point of a cable end (0 first, 1 second), and the point of the
// contact being tested.
void GetCableEnd(Cable* cable, int index, GameObject** object, Vec3* worldPoint);
const Vec3& GetCableContactPoint(Cable* cable);
// The cable as a game object (to kill it).
GameObject* CableObject(Cable* cable);
// Level unload: every hook, then every cable.
void DeleteHooksAndCables();

// --- harpoon turrets

class HarpoonTurret;
struct HarpoonRecord;
// HarpoonTurret::CreateFromRecord: the turret of a top-level "harp" record.
HarpoonTurret* CreateHarpoonTurret(const HarpoonRecord& record);
// Level unload: every turret.
void DeleteHarpoonTurrets();

// --- computer riders

// AiController::Create: the computer controller of a personality.
Controller* CreateAiController(int32_t personality);

// --- arena objects (goal, gate, pillar, bomb) and game commands

class Gate;
class HarpoonTurret;
struct HarpoonRecord;

// Cable::Release (with its sound) and Cable::Remove (without).
void ReleaseCable(Cable* cable);
void RemoveCable(Cable* cable);
// Cable::GetOwnerRider: the rider of the launching rocket, else null.
Rider* GetCableOwnerRider(Cable* cable);
// 1 while one of the cable's ends is on the object that launched it.
int IsCableHeldByOwner(Cable* cable);
int32_t GetCableKind(Cable* cable);
// The object that launched the cable (a rocket, a turret, a flail), or null.
GameObject* GetCableLauncher(Cable* cable);
// A reeling pillar starts winding a cable fixed to it in (4 units per second).
void StartCableWinding(Cable* cable);
// Cable::Create: a cable between two ends (kinds 0-5, 6-11 the second model set).
Cable* CreateCable(int32_t kind, GameObject* launcher, const CableEnd& endA, const CableEnd& endB);
// Sets a cable's owner object (a gate for the cables strung between its pillars).
void SetCableOwnerObject(Cable* cable, GameObject* owner);
// A harpoon turret read from its record and mounted on a pillar at a height: its owner is
// the pillar, its muzzle and model are placed; *heading takes the turret's heading. Null
// when the record makes no turret.
HarpoonTurret* CreateMountedTurret(const HarpoonRecord& record, GameObject* pillar,
                                   float mountHeight, float* heading);

// The ball game credits a goal's team with the ball of the scorer (match/gameBall).
void ScoreGoal(RiderRef scorer, int32_t goalTeam);

// The match session as the game commands see it: 1 while the play state is entered.
extern int32_t gInMatch;
// Pauses (1) or resumes (0) the match's sounds; keepMusic 1 leaves the music playing.
void PauseMatchAudio(int pause, int keepMusic);
// The pause command's banner: replaces the match's message box with a blinking "PAUSED",
// or deletes it again.
void ShowPausedBanner();
void RemovePausedBanner();
// Escape during the end-of-match panels closes the one that shows early (a high-score box
// whose timer has not started stays open); 0 when none shows.
int CloseEndOfMatchPanel();

// --- replay playback (match/replayServices, and the objects' own playback functions)

class ReplayRecorder;
struct ModelInstance;
// The objects' playback of their frame records: each reads its record's words from the
// recorder (gReplayRecorder where none is given).
void PlayBackRocketFrame();
void PlayBackCableFrame(ReplayRecorder* recorder);
void PlayBackHookFrame(ReplayRecorder* recorder);
void PlayBackRiderFrame(int32_t mounted);
// The referee's match clock, stopped while an instant replay plays.
void StartMatchClock();
void StopMatchClock();
// Every rocket hides its launcher hooks until the playback ends.
void HideRocketLauncherHooks();
// The rider's body model; null for null.
ModelInstance* GetRiderBodyModel(Rider* rider);
// The rider models of gRiders in list order (at most max); their number.
int32_t CollectRiderModels(ModelInstance** out, int32_t max);
// Where a sub-model sits on a cycle body of a type: 0 the rider seat, 1 the side part of model
// kind 6 (and 11), 2 the side part of kind 7 (and 13), 3 the exhaust of that index. 0 (and
// nothing written) for a type or index outside the table.
int GetCycleMountOffset(int32_t cycleType, int32_t which, int32_t index, Vec3* out);
// The cycle type's exhaust count (0 outside the table).
int32_t GetCycleExhaustCount(int32_t cycleType);

// --- network play (match/networkPlayers)

// A computer rider that joins a network match takes the display name the computer riders'
// table gives its rider type, so that every machine's messages name it.
void NameNetworkComputerRider(Rider* rider);
