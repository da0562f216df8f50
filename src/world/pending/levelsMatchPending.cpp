/*
 * Supplies match services in reduced form: teams are counted, riders, rockets and controllers are
 * created as bare objects, and announcements, network placement and preloading do nothing.
 * Creation from a marker copies its position and angles, and PlaceRiderOnRocket then links rider
 * and rocket in both directions.
 */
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

int IsNetworkGame() {
    return gNetworkPlay != 0;
}

Team* JoinTeam(Rider*, int32_t team) {
    // Ids 0 to 8 index the nine slots directly. The rider is not looked at, so joining twice
    // counts two members.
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

Rocket* CreateRocketFromMarker(StartMarker* marker) {
    auto* rocket = new Rocket;
    rocket->position = marker->position;
    rocket->angles = marker->angles;
    return rocket;
}

Rocket* CreateRocketForPlayer(PlayerRecord*, StartMarker* marker) {
    return CreateRocketFromMarker(marker);
}

Rider* CreateRiderFromMarker(StartMarker* marker) {
    auto* rider = new Rider;
    rider->position = marker->position;
    rider->angles = marker->angles;
    return rider;
}

void PlaceRiderOnRocket(Rider* rider, Rocket* rocket) {
    // The old rocket is cleared first, and only if it still points back, so mounting the same
    // rocket again ends up linked.
    if (rider->rocket && rider->rocket->rider == rider) rider->rocket->rider = nullptr;
    rider->rocket = rocket;
    if (rocket) rocket->rider = rider;
}

void StartRiderAtMarker(Rider*, StartMarker*) {}
void ResetRider(Rider*) {}

Controller* CreateAiController(int32_t) {
    return new Controller;
}

void GetCableEnd(Cable*, int, GameObject** object, Vec3* worldPoint) {
    *object = nullptr;
    *worldPoint = Vec3{};
}

const Vec3& GetCableContactPoint(Cable*) {
    // Static because the function returns a reference that must outlive the call.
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
