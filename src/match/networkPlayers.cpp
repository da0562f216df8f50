/*
 * Makes, places and frees the riders of a network session and feeds them their input.
 * CreateNetworkPlayer builds a record, a rider and a NetworkController for one player,
 * PlaceNetworkPlayer sets that rider on a start marker and in a team, and FinishNetworkPlacement
 * then derives the home and away teams and the camera target from the local rider. Placement has
 * to come first, because the home team is read from the rider.
 */
#include "match/networkPlayers.h"

#include "match/combatScore.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/team.h"
#include "world/animationLibrary.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/matchServices.h"

#include <cstdio>
#include <cstring>

NetworkController::NetworkController(NetPlayerInput* input_) : input(input_) {}

NetworkController::~NetworkController() = default;

// The word is fetched from the input even when no rider is attached; only the hand-over depends on
// the rider.
void NetworkController::SetControlWord(uint32_t) {
    controlWord = NetTakeControllerWord(input);
    if (rider) rider->SetControlWord(controlWord);
}

Rider* CreateNetworkPlayer(int32_t local, int32_t riderType, int32_t cycleType,
                           NetPlayerInput* input, PlayerRecord** record, Controller** controller) {
    auto* r = new PlayerRecord;
    r->playerKind = local ? kPlayerKindLocal : 3;
    r->riderType = riderType;
    r->cycleType = cycleType;
    // The flag covers just the preload and the rider's creation, and is put back to 0 at once.
    gPreloadOnCreate = 1;
    PreloadAnimations(0, 0);
    Rider* rider = Rider::CreateForPlayer(r);
    gPreloadOnCreate = 0;
    auto* c = new NetworkController(input);
    if (local) {
        gLocalRider = rider;
        // The global stays null for a network player, so the delete in PlayState::Leave does
        // nothing; the controller goes out through the parameter and FreeNetworkPlayer deletes it.
        gPlayerOneController = nullptr;
        gPlayerOneRecord = r;
    }
    c->Attach(rider);
    *record = r;
    *controller = c;
    return rider;
}

void FreeNetworkPlayer(Rider* rider, PlayerRecord* record, Controller* controller) {
    // The rider outlives this call, so its pointer is cleared before the controller is deleted.
    if (rider && rider->controller == controller) rider->controller = nullptr;
    delete controller;
    // PlayState::Leave deletes whatever this global holds, so it must not keep a freed record.
    if (gPlayerOneRecord == record) gPlayerOneRecord = nullptr;
    delete record;
}

int PlaceNetworkPlayer(Rider* rider, PlayerRecord* record, int32_t marker, int32_t team,
                       const char* name) {
    Marker* found = Marker::FindStart(0, 0, marker);
    StartMarker* start = found ? found->AsStart() : nullptr;
    if (!rider || !start) return 0;
    start->PlaceRider(record, rider);
    JoinTeam(rider, team);
    std::snprintf(rider->name, sizeof rider->name, "%s", name ? name : "");
    return 1;
}

void FinishNetworkPlacement(Rider* localRider, int32_t teamPlay) {
    gHomeTeam = localRider ? localRider->team : nullptr;
    gAwayTeam = nullptr;
    // Team 1 faces team 2, and a home team with another id faces team 1.
    if (teamPlay && gHomeTeam) gAwayTeam = FindTeam(gHomeTeam->id == 1 ? 2 : 1);
    if (localRider) {
        if (!gChaseCamera) gChaseCamera = new ChaseCamera;
        gChaseCamera->SetTarget(RiderBody(localRider));
    }
}

int GetNetworkRiderPosition(Rider* rider, float* x, float* y, float* z) {
    if (!rider) return 0;
    const Vec3* at = RiderBody(rider)->GetPositionRef();
    if (!at) return 0;
    *x = at->x;
    *y = at->y;
    *z = at->z;
    return 1;
}

void RetireNetworkRider(Rider* rider) {
    if (!rider) return;
    rider->currentGate = nullptr;
    rider->nextGate = nullptr;
    char text[64];
    // The precision bounds the read to the size of the name field, even if no terminator is found.
    std::snprintf(text, sizeof text, "%.*s has left the game!", int(sizeof rider->name),
                  rider->name);
    ShowMessage(text, 5000);
}

void StartNetworkMatch() {
    gPlayStarted = 1;
    StartMatchClock();
}

int LocalRiderWatching() {
    return gMatchOverState == 2 ? 1 : 0;
}

void ApplyNetworkGameSettings(int32_t gameMode, int32_t levelNumber) {
    gGameMode = gameMode;
    gBallVariant = 0;
    gCircuit = 1;
    gLevelNumber = levelNumber;
}

void NameNetworkComputerRider(Rider* rider) {
    // The type indexes the name table, so types outside 0 to 8 leave the name unchanged.
    if (!rider || rider->riderType < 0 || rider->riderType >= 9) return;
    std::snprintf(rider->name, sizeof rider->name, "%s", kComputerRiderNames[rider->riderType]);
}
