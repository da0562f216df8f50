// The table of every model file, the cache that holds each model once loaded, the four draw
// lists of model instances, and the model manager's start-up and shut-down.
#pragma once

#include "port/rwl/rwl.h"

#include <cstdint>

#include "world/frontServices.h"

inline constexpr int kModelFileCount = 693;
inline constexpr int kModelFileNameSize = 16;

// Model file names, indexed from 0; a triple at i holds high, medium and low at i, i + 1,
// i + 2. The bare ".rwx" stands for no model.
struct ModelFileTable {
    char names[kModelFileCount][kModelFileNameSize];
    constexpr const char* operator[](int index) const { return names[index]; }
    static constexpr int size() { return kModelFileCount; }
};
extern const ModelFileTable kModelFileTable;

// Entries of the table by family (the index of each family's first entry).
inline constexpr int kModelIndexWall = 0;
inline constexpr int kModelIndexCycleParts = 3;
inline constexpr int kModelIndexCycleSingles = 303;
inline constexpr int kModelIndexDebris = 353;
inline constexpr int kModelIndexFlail = 370;
inline constexpr int kModelIndexBombs = 376;
inline constexpr int kModelIndexBombShadow = 406;
inline constexpr int kModelIndexCablesLeft = 409;
inline constexpr int kModelIndexCablesRight = 427;
inline constexpr int kModelIndexCableShadow = 445;
inline constexpr int kModelIndexPylons = 448;
inline constexpr int kModelIndexPylonBases = 472;
inline constexpr int kModelIndexRiders = 476;
inline constexpr int kModelIndexRiderShadows = 503;
inline constexpr int kModelIndexHooks = 506;
inline constexpr int kModelIndexSpools = 524;
inline constexpr int kModelIndexHoops = 545;
inline constexpr int kModelIndexColourHoops = 554;
inline constexpr int kModelIndexHarpoon = 581;
inline constexpr int kModelIndexSingles = 587;
inline constexpr int kModelIndexFlames = 599;
inline constexpr int kModelIndexExplosions = 626;
inline constexpr int kModelIndexDispenser = 628;
inline constexpr int kModelIndexPopWalls = 640;
inline constexpr int kModelIndexBlower = 679;
inline constexpr int kModelIndexProps = 683;

struct ModelCacheEntry {
    port::rwl::RwlClump* clump = nullptr; // owned
    int32_t loaded = 0;                   // 1 once loading was tried
    PtrArray* pool = nullptr;             // released instances of the entry, made on first use
};
extern ModelCacheEntry gModelCache[kModelFileCount];

// Draw lists (capacities 4, 256, 256, 512); the arena floor's here, the others in
// world/frontServices.h.
extern PtrArray* gFloorModels;

void InitModelManager();
void ShutdownModelManager();
// Loads one table entry unless it was tried already; an index outside the table does nothing.
void LoadCachedModel(int index);
// Loads the triple at index under the "Model detail" rule.
void LoadCachedModelTriple(int index);
// Fresh duplicates of the three cached clumps, null where an entry has none.
void DuplicateModelTriple(int index, port::rwl::RwlClump** high, port::rwl::RwlClump** medium,
                          port::rwl::RwlClump** low);
// Empties the cache, the pools and the effect textures and materials.
void DestroyAllModels();

// Test hook: how many model files the cache has asked the loader for since start.
int32_t ModelFileReadCount();
