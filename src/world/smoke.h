// Smoke of a damaged cycle: each cycle owns an emitter whose level the damage sets. (Not built
// yet: the emitter keeps its level and makes no puffs.)
#pragma once

#include <cstdint>

class GameObject;

class SmokeEmitter {
public:
    explicit SmokeEmitter(GameObject* owner);
    ~SmokeEmitter();
    SmokeEmitter(const SmokeEmitter&) = delete;
    SmokeEmitter& operator=(const SmokeEmitter&) = delete;

    // Levels 0-4 are taken (5 and above give 0); countdown 60.
    void SetLevel(int32_t newLevel);
    // Once per tick, from the owner's frame record.
    void Update();

    GameObject* owner = nullptr;
    int32_t level = 0;
    int32_t countdown = 0;
};
