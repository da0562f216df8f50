#include "world/explosion.h"

#include "platform/core/notBuilt.h"

Explosion* Explosion::Create(GameObject*, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "Explosion");
    return nullptr;
}
