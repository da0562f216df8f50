#include "front/models/riderModels.h"

#include "match/cycleTables.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "world/asAction.h"

void BuildRiderPartTables(ModelInstance* instance) {
    if (!instance) return;
    BuildPartFrameTable(instance->high);
    if (instance->medium) BuildPartFrameTable(instance->medium);
    if (instance->low) BuildPartFrameTable(instance->low);
}

void FreeRiderPartTables(ModelInstance* instance) {
    if (!instance) return;
    port::rwl::RwlClump* clumps[3] = {instance->high, instance->medium, instance->low};
    for (port::rwl::RwlClump* clump : clumps)
        if (clump) FreePartFrameTable(clump);
}

bool IsLocalRiderModel(const ModelInstance* instance) {
    // Without a local rider (menus, demos, tests) no model is the local rider's.
    if (!instance || !gLocalRider) return false;
    if (instance == gLocalRider->bodyModel) return true;
    const Rocket* rocket = gLocalRider->rocket;
    // The cycle's two bodies: the one shown and the one swapped in on damage.
    return rocket && (instance == rocket->bodyModel || instance == rocket->bodySwapModel);
}

Vec3 CycleSideMount(int32_t cycleType, bool right) {
    if (cycleType < 0 || cycleType >= kCycleTypeCount) return Vec3{};
    const float* m =
        right ? kCycleTypeTable[cycleType].rightMount : kCycleTypeTable[cycleType].leftMount;
    return Vec3{m[0], m[1], m[2]};
}
