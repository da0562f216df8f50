#include "world/smoke.h"

#include "platform/core/notBuilt.h"

SmokeEmitter::SmokeEmitter(GameObject* newOwner) : owner(newOwner) {}

SmokeEmitter::~SmokeEmitter() = default;

void SmokeEmitter::SetLevel(int32_t newLevel) {
    level = newLevel >= 0 && newLevel <= 4 ? newLevel : 0;
    countdown = 60;
}

void SmokeEmitter::Update() {
    if (level == 0) return;
    static bool reported = false;
    ReportNotBuiltOnce(reported, "SmokeEmitter::Update");
}
