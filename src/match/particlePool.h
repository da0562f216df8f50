// Particles: a rider's or cycle's pool of dust or coat-spray particles, each with a model. The
// owner updates the pool once per tick and places its models once per rendered frame; every
// random draw goes through DeterministicRandom, so particles agree on every machine.
#pragma once

#include "platform/core/vector.h"

#include <cstdint>

class GameObject;
struct ModelInstance;

struct Particle {
    int32_t inUse = 0;
    Vec3 position{};
    Vec3 velocity{}; // units per tick
    int32_t expiry = 0;
    ModelInstance* model = nullptr;
};

class ParticlePool {
public:
    // A dust pool.
    explicit ParticlePool(int32_t newCapacity);
    ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // Makes the pool an empty coat-spray pool of that capacity.
    void InitSpray(int32_t newCapacity);
    void Update();
    void PlaceModels();
    // Dust (only with the extra scenery detail), with models of the ground's surface.
    void EmitDust(GameObject* source, const Vec3& point, const Vec3& velocity, int32_t count);
    // Coat spray, with models of the pool's coat.
    void EmitSpray(GameObject* source, const Vec3& point, const Vec3& velocity, int32_t count);

    static constexpr int32_t kLifeTicks = 19;
    static constexpr int32_t kDustModelKind = 21;
    static constexpr int32_t kSprayModelKind = 23;

    float verticalFactor = -0.1635f;
    float drag = 0.98666668f;
    float bounce = 1.0f;
    Particle* particles = nullptr;
    int32_t liveCount = 0;
    int32_t capacity = 0;
    int32_t cursor = 0;
    // Spray pools: the coat kind 1-7, the spray particles' model variant.
    int32_t coat = 0;

private:
    void Allocate(int32_t newCapacity);
    void ReleaseAll();
    // A free slot marked in use, or null when the pool is full.
    Particle* TakeSlot();
    void Step(Particle& particle) const;
};
