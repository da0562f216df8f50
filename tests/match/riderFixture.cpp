/*
 * Puts the global match state at a known start before each rider test and empties it afterwards,
 * so nothing leaks into the next one. The Make helpers return bare pointers to new objects;
 * riders, rockets and cables still listed at the end are deleted by TearDown, so a test deletes
 * only what must go sooner. Stack objects tied to them, such as a controller, are for the test to
 * detach.
 */
#include "match/riderFixture.h"

#include "match/ai/aiController.h"
#include "match/harpoon.h"
#include "platform/core/settings.h"
#include "support/modelEnvironment.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/gate.h"
#include "world/level.h"
#include "world/pillar.h"

// Takes the head afresh on each pass, so it ends only because an object's destructor takes it off
// its list.
void DeleteAllListed(IntrusiveList<ListNode>& list) {
    while (ListNode* node = list.head) delete node;
}

void RiderTest::SetUp() {
    DestroyPhaseLists();
    CreatePhaseLists();
    PurgeKilledObjects();
    port::win32::ResetShownBoxes();
    gTickCount = 0;
    // The cycles' handling follows the difficulty a match before may have left set.
    gDifficulty = 0;
    gGameMode = kModeWar;
    gOptionFlags = 0;
    gLocalRider = nullptr;
    ClearRiderAnimationScripts();
    ClearTeams();
    // Taken last as the baseline that TearDown compares with once the objects are gone.
    listedModels = testsupport::ListedModelCount();
}

void RiderTest::TearDown() {
    PurgeKilledObjects();
    DeleteAllListed(gCables);
    DeleteAllListed(gRiders);
    DeleteAllListed(gRockets);
    // The arena objects the tests made hold models, which go back before the model manager
    // shuts down (in the order a level unload deletes them).
    for (IntrusiveList<ListNode>* list : {&gPillars, &gBombs, &gGates, &gExplosions, &gDebris})
        DeleteAllListed(*list);
    // Frees whatever was killed while the lists above were being emptied.
    PurgeKilledObjects();
    ClearTeams();
    ClearRiderAnimationScripts();
    gLocalRider = nullptr;
    gTickCount = 0;
    gGameMode = kModeBall;
    DestroyPhaseLists();
    EXPECT_EQ(testsupport::ListedModelCount(), listedModels) << "models left on the draw lists";
}

Rider* RiderTest::MakeRider(const Vec3& at, int32_t type, int32_t isPlayer) {
    return new Rider(type, at, 0.0f, isPlayer);
}

Rocket* RiderTest::MakeRocket(const Vec3& at, int32_t cycleType) {
    // The marker dies on return, so the cycle can use it only during construction.
    StartMarker place(at);
    return new Rocket(cycleType, &place);
}

Rider* RiderTest::MakeMountedRider(const Vec3& at, int32_t cycleType) {
    Rider* rider = MakeRider(at);
    rider->PlaceOnRocket(MakeRocket(at, cycleType));
    return rider;
}

Rider* RiderTest::MakeComputerRider(AiController* controller, const Vec3& at,
                                    const Vec3& velocity) {
    Rider* rider = MakeMountedRider(at);
    controller->Attach(rider);
    rider->rocket->velocity = velocity;
    rider->rocket->engineState = kEngineCruise;
    // Read from the rocket after mounting, so the controller starts from where the cycle really
    // stands.
    controller->ownPosition = rider->rocket->position;
    controller->ownGround = Ground(controller->ownPosition);
    return rider;
}

HarpoonTurret* RiderTest::MakeFootTurret() {
    HarpoonRecord record;
    record.position = Vec3{200.0f, 200.0f, 0.0f};
    record.heading = 90.0f;
    record.kind = 1;
    record.targetFlags = kTargetRidersOnFoot | kTargetComputerRiders;
    record.reach = 30.0f;
    record.pitchLimit = 30.0f;
    record.sweepHalfAngle = 45.0f;
    return HarpoonTurret::CreateFromRecord(record);
}

Gate* RiderTest::MakeGate(const Vec3& centre, const Vec3& half, int32_t number) {
    GateRecord record;
    record.number = number;
    record.position = centre;
    record.pillarA.position = Vec3{centre.x - half.x, centre.y - half.y, centre.z - half.z};
    record.pillarB.position = Vec3{centre.x + half.x, centre.y + half.y, centre.z + half.z};
    return Gate::CreateFromRecord(record);
}

void RiderTest::Tick(Rider* rider, uint32_t word) {
    // The count moves last, so the update sees the same gTickCount the caller saw before the call.
    // Tests that predict a random draw depend on this.
    rider->SetControlWord(word);
    rider->Update();
    ++gTickCount;
}

int RiderTest::InternalErrorBoxes() const {
    int n = 0;
    for (int i = 0; i < port::win32::ShownBoxCount(); ++i) {
        n += port::win32::GetShownBox(i).caption == "Internal error";
    }
    return n;
}
