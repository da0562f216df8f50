/*
 * Builds a fresh world for each cycle test and takes it apart again. SetUp resets the phase lists
 * and the shared globals before creating the arena; the helpers then add cycles and riders, and
 * TearDown deletes whatever is still listed and checks that no model stayed behind.
 */
#include "match/rocketFixture.h"

#include "match/rider.h"
#include "platform/input/forceFeedback.h"
#include "port/win32/messageBox.h"
#include "support/modelEnvironment.h"
#include "world/arena.h"
#include "world/bomb.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/frameLoop.h"
#include "world/level.h"
#include "world/marker.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"

void RocketTest::SetUp() {
    DestroyPhaseLists();
    CreatePhaseLists();
    PurgeKilledObjects();
    port::win32::ResetShownBoxes();
    gTickCount = 0;
    gDifficulty = 0;
    gGameMode = 2;
    gLastImpactJoltTick = 0;
    listedModels = testsupport::ListedModelCount();
    // The pointer is not kept here; TearDown reaches the arena through gArena.
    new Arena;
}

// The loops below end only because deleting an object takes it off its list. Tests may therefore
// delete their own cycles early.
void RocketTest::TearDown() {
    while (gRiders.head) delete static_cast<GameObject*>(gRiders.head);
    while (gRockets.head) delete static_cast<GameObject*>(gRockets.head);
    // Bombs, blasts and broken-off parts hold models, which go back before the model manager
    // shuts down.
    for (IntrusiveList<ListNode>* list : {&gBombs, &gExplosions, &gDebris}) {
        while (ListNode* node = list->head) delete node;
    }
    for (StartMarker* marker : markers) delete marker;
    markers.clear();
    delete gArena;
    gLocalRider = nullptr;
    PurgeKilledObjects();
    DestroyPhaseLists();
    EXPECT_EQ(testsupport::ListedModelCount(), listedModels) << "models left on the draw lists";
}

Rocket* RocketTest::MakeRocket(int32_t type, const Vec3& at, float heading,
                               const int32_t* optionWords) {
    auto* marker = new StartMarker(at);
    // The fixture owns the marker and frees it in TearDown, after the cycles.
    markers.push_back(marker);
    marker->cycleType = type;
    marker->angles.z = heading;
    if (optionWords) {
        for (int i = 0; i < 4; ++i) marker->optionWords[i] = optionWords[i];
    }
    return Rocket::CreateFromMarker(marker);
}

Rider* RocketTest::Mount(Rocket* rocket, int32_t playerKind) {
    auto* rider = new Rider(0, rocket->position, 0.0f, playerKind != 0 ? 1 : 0);
    rider->playerKind = playerKind;
    // Set before PlaceOnRocket, so the local rider is already known while mounting.
    if (playerKind == 1) gLocalRider = rider;
    rider->PlaceOnRocket(rocket);
    return rider;
}

void RocketTest::Tick() {
    StepWorld(1);
}

// Each axis is three consecutive values of the matrix; with no rotation, forward is +y.
Vec3 Forward(const RigidBody& body) {
    return {body.rotation.m[3], body.rotation.m[4], body.rotation.m[5]};
}
Vec3 Right(const RigidBody& body) {
    return {body.rotation.m[0], body.rotation.m[1], body.rotation.m[2]};
}
Vec3 Up(const RigidBody& body) {
    return {body.rotation.m[6], body.rotation.m[7], body.rotation.m[8]};
}
