// What the replay playback asks of match play: the launcher hooks, the rider models in list
// order and where sub-models sit on each cycle type.
#include "match/cycleTables.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "world/matchServices.h"

// Applies to the launcher hooks of every rocket in gRockets, ridden or not.
void HideRocketLauncherHooks() {
    for (ListNode* node = gRockets.head; node; node = node->next)
        static_cast<Rocket*>(node)->HideLauncherHooks();
}

ModelInstance* GetRiderBodyModel(Rider* rider) {
    return rider ? rider->bodyModel : nullptr;
}

// Writes at most max pointers in gRiders order and returns how many were written. Entries beyond
// that count are left untouched.
int32_t CollectRiderModels(ModelInstance** out, int32_t max) {
    int32_t count = 0;
    for (ListNode* node = gRiders.head; node && count < max; node = node->next)
        out[count++] = static_cast<Rider*>(node)->bodyModel;
    return count;
}

// Returns 1 with the offset in out, or 0 with out unchanged for a bad cycle type, selector or
// exhaust index. The index matters only for selector 3.
int GetCycleMountOffset(int32_t cycleType, int32_t which, int32_t index, Vec3* out) {
    if (cycleType < 0 || cycleType >= kCycleTypeCount || !out) return 0;
    const CycleTypeRecord& type = kCycleTypeTable[cycleType];
    const float* p = nullptr;
    switch (which) {
    case 0:
        p = type.seat;
        break;
    case 1:
        p = type.rightMount;
        break;
    case 2:
        p = type.leftMount;
        break;
    case 3:
        // Checked against both the cycle's own count and the array size, so a table entry with too
        // large a count cannot cause a read past the array.
        if (index < 0 || index >= type.exhaustCount || index >= kMaxExhausts) return 0;
        p = type.exhausts[index];
        break;
    default:
        return 0;
    }
    *out = Vec3{p[0], p[1], p[2]};
    return 1;
}

// An unknown cycle type reports no exhausts, so a loop over the count simply does nothing.
int32_t GetCycleExhaustCount(int32_t cycleType) {
    if (cycleType < 0 || cycleType >= kCycleTypeCount) return 0;
    return kCycleTypeTable[cycleType].exhaustCount;
}
