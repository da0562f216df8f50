// Smoke of a damaged cycle. Each cycle owns an emitter with eight puffs it reuses: a puff starts
// three units behind the cycle, drifts with two thirds of its velocity, slows and fades within
// ten ticks and goes back to the emitter. A pure effect: made only near the viewed object, no
// collision, nothing in the replay.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "platform/core/ringQueue.h"
#include "world/base.h"

#include <cstdint>

struct ModelInstance;
namespace port::rwl {
struct RwlMaterial;
}

class Smoke : public GameObject {
public:
    // An idle puff that returns its index to the pool when it ends.
    Smoke(RingQueue* pool, uint32_t index, int32_t variant);
    ~Smoke() override;

    // Shows the puff three units behind the source, drifting with it.
    void Start(GameObject* source);
    void RecordFrame() override;
    void PlaceModel() override;

    static constexpr int32_t kModelKind = 24;

    int32_t life = 0;
    Vec3 drift{}; // units per second
    float opacity = 0.5f;
    port::rwl::RwlMaterial* material = nullptr;
    ModelInstance* model = nullptr;
    RingQueue* pool = nullptr;
    uint32_t index = 0;

    Smoke(const Smoke&) = delete;
    Smoke& operator=(const Smoke&) = delete;
};

class SmokeEmitter {
public:
    explicit SmokeEmitter(GameObject* owner);
    ~SmokeEmitter();
    SmokeEmitter(const SmokeEmitter&) = delete;
    SmokeEmitter& operator=(const SmokeEmitter&) = delete;

    // Levels 0-4 are taken (others give 0); countdown 60.
    void SetLevel(int32_t newLevel);
    // Once per tick, from the owner's frame record.
    void Update();

    static constexpr int32_t kPuffCount = 8;

    GameObject* owner = nullptr;
    int32_t level = 0;
    int32_t countdown = 0;
    Smoke* puffs[kPuffCount] = {};
    // Indices of the puffs not in use.
    RingQueue freeQueue{16};
};

// Every smoke puff, idle or not.
extern IntrusiveList<ListNode> gSmokePuffs;
