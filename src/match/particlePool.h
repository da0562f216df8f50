// Particles: a rider's or cycle's pool of dust or coat-spray particles. (Not built yet: the
// pools keep their constants and emit nothing.)
#pragma once

#include "platform/core/vector.h"

#include <cstdint>

class GameObject;

class ParticlePool {
public:
    // A dust pool.
    explicit ParticlePool(int32_t newCapacity);
    ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // Makes the pool a coat-spray pool of that capacity.
    void InitSpray(int32_t newCapacity);
    void Update();
    void PlaceModels();
    void EmitDust(GameObject* source, const Vec3& point, const Vec3& velocity, int32_t count);
    void EmitSpray(GameObject* source, const Vec3& point, const Vec3& velocity, int32_t count);

    float verticalFactor = -0.1635f;
    float drag = 0.98666668f;
    float bounce = 1.0f;
    int32_t liveCount = 0;
    int32_t capacity = 0;
    int32_t cursor = 0;
    // Spray pools: the coat kind 1-7, the spray particles' model variant.
    int32_t coat = 0;
};
