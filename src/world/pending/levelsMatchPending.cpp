#include "world/pending/levelsMatchPending.h"

#include "world/controller.h"
#include "world/marker.h"
#include "world/pending/matchPending.h"
#include "world/pending/networkPending.h"

PlayerRecord* gPlayerOneRecord = nullptr;
PlayerRecord* gPlayerTwoRecord = nullptr;
Rider* gLocalRider = nullptr;
Rider* gPlayerTwoRider = nullptr;
int32_t gLoadedMode = -1;
int32_t gExtraScenery = 0;
Team* gHomeTeam = nullptr;
Team* gAwayTeam = nullptr;

namespace {
Team gTeams[9];
} // namespace

int IsNetworkGame() { return gNetworkPlay != 0; }

Team* JoinTeam(Rider*, int32_t team) {
    if (team < 0 || team > 8) return nullptr;
    gTeams[team].id = team;
    ++gTeams[team].members;
    return &gTeams[team];
}

void ClearTeams() {
    for (Team& team : gTeams) team = Team{};
}

void QueueAnnouncement(int32_t) {}
void ResetAnnouncer() {}

Rocket* Rocket_CreateFromMarker(StartMarker* marker) {
    auto* rocket = new Rocket;
    rocket->position = marker->position;
    rocket->angles = marker->angles;
    return rocket;
}

Rocket* Rocket_CreateForPlayer(PlayerRecord*, StartMarker* marker) {
    return Rocket_CreateFromMarker(marker);
}

Rider* Rider_CreateFromMarker(StartMarker* marker) {
    auto* rider = new Rider;
    rider->position = marker->position;
    rider->angles = marker->angles;
    return rider;
}

void Rider_PlaceOnRocket(Rider* rider, Rocket* rocket) {
    if (rider->rocket && rider->rocket->rider == rider) rider->rocket->rider = nullptr;
    rider->rocket = rocket;
    if (rocket) rocket->rider = rider;
}

void Rider_StartAtMarker(Rider*, StartMarker*) {}
void Rider_Reset(Rider*) {}

Controller* AiController_Create(int32_t) { return new Controller; }

void Cable_GetEnd(Cable*, int, GameObject** object, Vec3* worldPoint) {
    *object = nullptr;
    *worldPoint = Vec3{};
}

const Vec3& Cable_GetContactPoint(Cable*) {
    static const Vec3 kNone{};
    return kNone;
}

void NetPlaceRiders() {}
void NetCloseSession() {}
void NetFreePlayers() {}

void PreloadAnimations(int32_t, int32_t) {}
void FreeAnimations() {}
void PreloadDispenserModels() {}
void PreloadSprayerModels() {}
void PreloadRiderSounds() {}
