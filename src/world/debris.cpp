#include "world/debris.h"

#include "platform/core/notBuilt.h"

IntrusiveList<ListNode> gDebris;

Debris* Debris::SpawnWreckage(GameObject*, float, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Debris");
    return nullptr;
}

Debris* Debris::SpawnFromPart(ModelInstance*, GameObject*, float) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Debris::SpawnFromPart");
    return nullptr;
}

Debris* Debris::SpawnScrap(GameObject*, float, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Debris::SpawnScrap");
    return nullptr;
}

Debris* Debris::SpawnPiece(GameObject*, float, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Debris::SpawnPiece");
    return nullptr;
}

void Debris::Launch(int32_t) {}
