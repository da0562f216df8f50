// The match side of what the arena objects (goals, gates, pillars, bombs, dispensers) and the
// game commands ask of riders, cycles, cables, turrets and the match session
// (world/matchServices.h). Where the owning class is not built yet, the least behaviour
// stands here and says so once.
#include "match/cable.h"
#include "match/frontServices.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/notBuilt.h"
#include "world/matchServices.h"

namespace {

bool HasTag(const GameObject* object, const char (&text)[5]) {
    return object && object->tag == MakeObjectTag(text);
}

} // namespace

void ReleaseCable(Cable* cable) {
    if (cable) cable->Kill();
}

void RemoveCable(Cable* cable) {
    if (cable) cable->Kill();
}

Rider* GetCableOwnerRider(Cable* cable) {
    if (!cable || !HasTag(cable->owner, "rock")) return nullptr;
    return static_cast<Rocket*>(cable->owner)->rider;
}

int IsCableHeldByOwner(Cable* cable) {
    if (!cable || !cable->owner) return 0;
    for (int i = 0; i < 2; ++i) {
        GameObject* object = nullptr;
        Vec3 point{};
        GetCableEnd(cable, i, &object, &point);
        if (object == cable->owner) return 1;
    }
    return 0;
}

int32_t GetCableKind(Cable*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Cable kinds");
    return 0;
}

GameObject* GetCableLauncher(Cable* cable) {
    return cable ? cable->owner : nullptr;
}

void StartCableWinding(Cable*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Cable winding");
}

Cable* CreateCable(int32_t, GameObject*, const CableEnd&, const CableEnd&) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Cable::Create");
    return nullptr;
}

void SetCableOwnerObject(Cable* cable, GameObject* owner) {
    if (cable) cable->owner = owner;
}

HarpoonTurret* CreateMountedTurret(const HarpoonRecord&, GameObject*, float, float*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "HarpoonTurret");
    return nullptr;
}
