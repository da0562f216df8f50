#include "match/riderFixture.h"

#include "platform/core/settings.h"
#include "world/collision.h"
#include "world/level.h"

void DeleteAllListed(IntrusiveList<ListNode>& list) {
    while (ListNode* node = list.head) delete node;
}

void RiderTest::SetUp() {
    DestroyPhaseLists();
    CreatePhaseLists();
    PurgeKilledObjects();
    port::win32::ResetShownBoxes();
    gTickCount = 0;
    gGameMode = kModeWar;
    gOptionFlags = 0;
    gLocalRider = nullptr;
    ClearRiderAnimationScripts();
    ClearTeams();
}

void RiderTest::TearDown() {
    PurgeKilledObjects();
    DeleteAllListed(gCables);
    DeleteAllListed(gRiders);
    DeleteAllListed(gRockets);
    PurgeKilledObjects();
    ClearTeams();
    ClearRiderAnimationScripts();
    gLocalRider = nullptr;
    gTickCount = 0;
    gGameMode = kModeBall;
    DestroyPhaseLists();
}

Rider* RiderTest::MakeRider(const Vec3& at, int32_t type, int32_t isPlayer) {
    return new Rider(type, at, 0.0f, isPlayer);
}

Rocket* RiderTest::MakeRocket(const Vec3& at, int32_t cycleType) {
    StartMarker place(at);
    return new Rocket(cycleType, &place);
}

Rider* RiderTest::MakeMountedRider(const Vec3& at, int32_t cycleType) {
    Rider* rider = MakeRider(at);
    rider->PlaceOnRocket(MakeRocket(at, cycleType));
    return rider;
}

void RiderTest::Tick(Rider* rider, uint32_t word) {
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
