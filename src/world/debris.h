// Debris: pieces of wreckage thrown out by wrecked cycles and exploding bombs (a stand-in
// until they are built: none is made).
#pragma once

#include "platform/core/intrusiveList.h"
#include "world/base.h"

#include <cstdint>

struct ModelInstance;

class Debris : public GameObject {
public:
    // Up to count pieces of wreckage from a cycle or a bomb; the last piece, null while not built.
    static Debris* SpawnWreckage(GameObject* source, float speed, int32_t count);
    // A part broken off a cycle with the part's model; launched when launch is nonzero.
    static Debris* SpawnFromPart(ModelInstance* model, GameObject* source, float launch);
    // Up to count scrap pieces of the source cycle; the last piece or null.
    static Debris* SpawnScrap(GameObject* source, float speed, int32_t count);
    // A loose piece of kind 43-52, or a random one for a negative kind.
    static Debris* SpawnPiece(GameObject* source, float launch, int32_t kind);
    // A random impulse and spin drawn with the salt.
    void Launch(int32_t salt);
};

// Every debris piece (none while not built).
extern IntrusiveList<ListNode> gDebris;
