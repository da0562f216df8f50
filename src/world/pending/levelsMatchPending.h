// Stand-ins for the match-play services that the level loader and the start markers call,
// until match play lands: the play state's player records, teams, the announcer, rider and
// rocket creation at markers, computer controllers, network placement, and the preloading
// of later arena classes and animations. Members of the rider, rocket, cable and AI
// controller classes appear here as free functions, because those classes are stand-ins of
// their own (each names the member it stands for).
#pragma once

#include <cstdint>

class Cable;
class Controller;
class GameObject;
struct Vec3;
class Rider;
class Rocket;
class StartMarker;

// The play state's record of a human player: the rider and cycle chosen.
struct PlayerRecord {
    int32_t riderType = 0;
    int32_t cycleType = 0;
};

extern PlayerRecord* gPlayerOneRecord;
extern PlayerRecord* gPlayerTwoRecord;
extern Rider* gLocalRider;
extern Rider* gPlayerTwoRider;
// The mode of the level loaded before this one (-1 before the first).
extern int32_t gLoadedMode;
// Detail preset allows extra scenery (billboards, scenery box models).
extern int32_t gExtraScenery;

// 1 while a network match is played.
int IsNetworkGame();

struct Team {
    int32_t id = 0;
    int32_t members = 0;
};
extern Team* gHomeTeam;
extern Team* gAwayTeam;
Team* JoinTeam(Rider* rider, int32_t team);
void ClearTeams();

void QueueAnnouncement(int32_t entry);
void ResetAnnouncer();

// Rocket::CreateFromMarker, Rocket::CreateForPlayer: a cycle standing at the marker.
Rocket* CreateRocketFromMarker(StartMarker* marker);
Rocket* CreateRocketForPlayer(PlayerRecord* record, StartMarker* marker);
// Rider::CreateFromMarker: a computer rider standing at the marker.
Rider* CreateRiderFromMarker(StartMarker* marker);
// Rider::PlaceOnRocket: mounts (null: dismounts).
void PlaceRiderOnRocket(Rider* rider, Rocket* rocket);
void StartRiderAtMarker(Rider* rider, StartMarker* marker);
void ResetRider(Rider* rider);
// AiController::Create: the computer controller of a personality.
Controller* CreateAiController(int32_t personality);

// The object and world point of a cable end (0 first, 1 second), and the point of the
// contact being tested; a cable stand-in holds nothing (null object).
void GetCableEnd(Cable* cable, int index, GameObject** object, Vec3* worldPoint);
const Vec3& GetCableContactPoint(Cable* cable);

void NetPlaceRiders();
void NetCloseSession();
void NetFreePlayers();

void PreloadAnimations(int32_t first, int32_t last);
void FreeAnimations();
void PreloadDispenserModels();
void PreloadSprayerModels();
void PreloadRiderSounds();
