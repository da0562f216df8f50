/*
 * Runs a fixed-size pool of short-lived particles, each with a model instance of its own. The
 * emitters take free slots, give them a velocity and an expiry tick and create the model; Update
 * moves them and frees the expired ones, and PlaceModels passes the positions on to the models.
 * The in-use flags and liveCount must agree, because the slot search relies on the count to end.
 */
#include "match/particlePool.h"

#include "platform/core/deterministicRandom.h"
#include "platform/worldServices.h"
#include "world/arena.h"
#include "world/frontServices.h"
#include "world/matchServices.h"

namespace {
float R(uint32_t salt) {
    return float(DeterministicRandom(salt)) / 32768.0f;
}

// The result's height is zero; both emitters fill in a vertical speed of their own.
Vec3 TurnedHorizontal(const Vec3& velocity, float degrees) {
    Vec2 turned{};
    Vec2Rotate(turned, Vec2{velocity.x, velocity.y}, degrees);
    return Vec3{turned.x, turned.y, 0.0f};
}
} // namespace

ParticlePool::ParticlePool(int32_t newCapacity) {
    Allocate(newCapacity);
}

ParticlePool::~ParticlePool() {
    ReleaseAll();
}

// The previous array is not freed here, so a pool that already has one must go through ReleaseAll
// first. A negative capacity counts as 0 and leaves no array.
void ParticlePool::Allocate(int32_t newCapacity) {
    capacity = newCapacity < 0 ? 0 : newCapacity;
    particles = capacity > 0 ? new Particle[size_t(capacity)] : nullptr;
    liveCount = 0;
    cursor = 0;
}

void ParticlePool::ReleaseAll() {
    for (int32_t i = 0; i < capacity; ++i) {
        // Models belong to the slots in use and have to be released while the array still exists.
        if (particles[i].inUse) ReleaseModelInstance(particles[i].model);
    }
    delete[] particles;
    particles = nullptr;
    capacity = 0;
    liveCount = 0;
    cursor = 0;
}

void ParticlePool::InitSpray(int32_t newCapacity) {
    ReleaseAll();
    Allocate(newCapacity);
    verticalFactor = -0.1635f;
    drag = 0.98583335f;
    bounce = 1.0f;
}

Particle* ParticlePool::TakeSlot() {
    // Leaving when full guarantees that the search below meets a free slot. It also keeps a pool
    // of capacity 0 away from the modulo.
    if (liveCount >= capacity) return nullptr;
    while (particles[cursor].inUse) cursor = (cursor + 1) % capacity;
    Particle* slot = &particles[cursor];
    slot->inUse = 1;
    ++liveCount;
    return slot;
}

void ParticlePool::Step(Particle& particle) const {
    // The position moves by the old velocity before the velocity is damped. With the dust drag, a
    // vertical speed of 1.0 becomes about -0.161 for the next step, as 0.98666668 is multiplied by
    // -0.1635.
    particle.position.x += particle.velocity.x;
    particle.position.y += particle.velocity.y;
    particle.position.z += particle.velocity.z;
    particle.velocity.x *= drag;
    particle.velocity.y *= drag;
    particle.velocity.z = particle.velocity.z * drag * verticalFactor;
}

void ParticlePool::Update() {
    // The whole array is walked: a particle dying early does not make a later one miss its tick.
    const int32_t now = gTickCount;
    for (int32_t i = 0; i < capacity && liveCount > 0; ++i) {
        Particle& particle = particles[i];
        if (!particle.inUse) continue;
        Step(particle);
        // A height below zero is mirrored, so -0.2 becomes 0.2.
        if (particle.position.z < 0.0f) {
            particle.position.z = -particle.position.z;
            particle.velocity.z = -(bounce * particle.velocity.z);
        }
        // Expiry is tested after the move, so a particle still makes its step on the tick that
        // frees it.
        if (particle.expiry <= now) {
            ReleaseModelInstance(particle.model);
            particle.model = nullptr;
            particle.inUse = 0;
            --liveCount;
        }
    }
}

void ParticlePool::PlaceModels() {
    for (int32_t i = 0; i < capacity; ++i) {
        Particle& particle = particles[i];
        if (particle.inUse) PlaceModelByAngles(particle.model, particle.position);
    }
}

void ParticlePool::EmitDust(GameObject*, const Vec3& point, const Vec3& velocity, int32_t count) {
    if (!gExtraScenery) return;
    const int32_t surface = GetArenaSurfaceAt(Vec2{point.x, point.y});
    // Each draw uses the next salt, so the three draws of one particle and those of its neighbours
    // differ.
    uint32_t salt = 99;
    for (int32_t i = 0; i < count; ++i) {
        Particle* particle = TakeSlot();
        // A full pool drops the rest of the burst.
        if (!particle) return;
        particle->position = point;
        // A draw of 0.25 gives a turn of 5 degrees, a draw of 0.75 gives -5.
        const float turn = 10.0f - R(salt++) * 20.0f;
        Vec3 v = TurnedHorizontal(velocity, turn);
        v.z = 0.01f + R(salt++) * 0.02f;
        particle->velocity = Vec3{v.x / 60.0f, v.y / 60.0f, v.z / 60.0f};
        particle->expiry = gTickCount + kLifeTicks;
        const int32_t k = int32_t(DeterministicRandom(salt++) & 3);
        if (k > 0) {
            // Born part-way through its life, so a burst does not move in step.
            const Vec3 initial = particle->velocity;
            // The steps age the velocity, and taking k undamped steps back off keeps the particle
            // near the point. With k = 2 and a horizontal speed of 1, x moves by 1 + 0.98666668 -
            // 2, about -0.013, and the expiry comes 2 ticks earlier.
            for (int32_t step = 0; step < k; ++step) Step(*particle);
            particle->position.x -= float(k) * initial.x;
            particle->position.y -= float(k) * initial.y;
            particle->position.z -= float(k) * initial.z;
            particle->expiry -= k;
        }
        particle->model = CreateModelInstance(gModelScene, kDustModelKind, surface);
    }
}

// Unlike dust, spray does not depend on gExtraScenery, and its model variant comes from the pool's
// coat instead of the ground.
void ParticlePool::EmitSpray(GameObject*, const Vec3& point, const Vec3& velocity, int32_t count) {
    uint32_t salt = 88;
    for (int32_t i = 0; i < count; ++i) {
        Particle* particle = TakeSlot();
        if (!particle) return;
        const float turn = 5.0f - R(salt++) * 10.0f;
        Vec3 v = TurnedHorizontal(velocity, turn);
        v.z = R(salt++) * 0.01f;
        particle->velocity = Vec3{v.x / 60.0f, v.y / 60.0f, v.z / 60.0f};
        // Scatters the start along the flight path: a draw of 0.5 places the particle two steps'
        // travel ahead of the point.
        const float along = R(salt++) * 4.0f;
        particle->position =
            Vec3{point.x + particle->velocity.x * along, point.y + particle->velocity.y * along,
                 point.z + particle->velocity.z * along};
        particle->expiry = gTickCount + kLifeTicks;
        particle->model = CreateModelInstance(gModelScene, kSprayModelKind, coat);
    }
}
