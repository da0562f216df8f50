// Model kinds: one switch from a kind and variant to the model-file table entries, the
// instance pool, the draw list and the textures and materials the kind needs.
#pragma once

#include "port/rwl/rwl.h"
#include "world/frontServices.h"

#include <cstdint>

// ModelKind and its values are declared in world/frontServices.h.

// Where a kind's instance goes.
enum ModelList : int32_t {
    kListNone = 0,
    kListFloor = 1,
    kListPanel = 2,
    kListWall = 3,
    kListScene = 4
};

// One row of the kind table for a kind and variant.
struct ModelKindRow {
    int32_t entry = -1; // first model-file table entry
    int32_t triple = 0; // 1: triple, 0: single (or built)
    int32_t pool = 0;   // pool capacity, 0 for none
    int32_t list = kListNone;
    int32_t atFront = 0; // inserted at the front of its list
    int32_t drawFar = 1;
    int32_t selfLoaded = 0; // a single the kind loads itself
    int32_t built = 0;      // the arena floor
};
// The row of a kind; false for a kind outside 2..129 or a variant outside the kind's range.
bool GetModelKindRow(int32_t kind, int32_t variant, ModelKindRow* row);

// Animated textures and effect materials, loaded by the kinds that need them.
extern port::rwl::RwlTexture* gFlameTexture;
extern port::rwl::RwlTexture* gRedFlameTexture;
extern port::rwl::RwlTexture* gBlueFlameTexture;
extern port::rwl::RwlTexture* gShRnTexture;
extern port::rwl::RwlTexture* gShDrTexture;
extern port::rwl::RwlTexture* gPylonMarkerTextureA;
extern port::rwl::RwlTexture* gPylonMarkerTextureB;
extern port::rwl::RwlTexture* gPylonMarkerTextureC;
extern port::rwl::RwlTexture* gSprayerTexture;
inline constexpr int kExplosionFrameSlots = 8;
extern port::rwl::RwlMaterial* gExplosionFrames[2][kExplosionFrameSlots];
extern int32_t gExplosionFramesLoaded[2];
extern int32_t gExplosionFrameCounts[2];
// Smoke materials in slots 1-7 (slot 0 unused).
extern port::rwl::RwlMaterial* gSmokeTextures[8];

void LoadExplosionFrames(int32_t set);

// The model manager's share of these: cleared at start-up, destroyed with the cache.
void ClearModelKindState();
void DestroyModelKindState();
