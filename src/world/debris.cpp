#include "world/debris.h"

#include "platform/core/notBuilt.h"

IntrusiveList<ListNode> gDebris;

Debris* Debris::SpawnWreckage(GameObject*, float, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Debris");
    return nullptr;
}
