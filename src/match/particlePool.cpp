#include "match/particlePool.h"

#include "platform/core/notBuilt.h"

ParticlePool::ParticlePool(int32_t newCapacity) : capacity(newCapacity) {}

ParticlePool::~ParticlePool() = default;

void ParticlePool::InitSpray(int32_t newCapacity) {
    capacity = newCapacity;
    drag = 0.98583335f;
    liveCount = 0;
    cursor = 0;
}

void ParticlePool::Update() {}
void ParticlePool::PlaceModels() {}

void ParticlePool::EmitDust(GameObject*, const Vec3&, const Vec3&, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ParticlePool::EmitDust");
}

void ParticlePool::EmitSpray(GameObject*, const Vec3&, const Vec3&, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ParticlePool::EmitSpray");
}
