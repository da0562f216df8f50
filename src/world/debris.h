// Debris: pieces of wreckage thrown out by wrecked cycles and exploding bombs (a stand-in
// until they are built: none is made).
#pragma once

#include "platform/core/intrusiveList.h"
#include "world/base.h"

#include <cstdint>

class Debris : public GameObject {
public:
    // Up to count pieces of wreckage from a cycle or a bomb; the last piece, null while not built.
    static Debris* SpawnWreckage(GameObject* source, float speed, int32_t count);
};

// Every debris piece (none while not built).
extern IntrusiveList<ListNode> gDebris;
