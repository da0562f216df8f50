#include "front/models/riderModels.h"

#include "match/cycleTables.h"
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
    // The rider and cycle objects do not name their models yet (see the view notes).
    (void)instance;
    return false;
}

Vec3 CycleSideMount(int32_t cycleType, bool right) {
    if (cycleType < 0 || cycleType >= kCycleTypeCount) return Vec3{};
    const float* m =
        right ? kCycleTypeTable[cycleType].rightMount : kCycleTypeTable[cycleType].leftMount;
    return Vec3{m[0], m[1], m[2]};
}
