// Model instances: the class is declared in world/frontServices.h (what the world and match
// play use of it, and the model manager's side); here are the pools and draw-list helpers.
#pragma once

#include "world/frontServices.h"

#include <cstdint>

inline constexpr int32_t kInstanceKindBuilt = 1;
inline constexpr int32_t kInstanceKindNone = 130;

// Render states.
inline constexpr int32_t kRenderDrawn = 0;
inline constexpr int32_t kRenderOutsideView = 1;
inline constexpr int32_t kRenderHidden = 2;
inline constexpr int32_t kRenderDrawing = 0x100; // set by the back-to-front pass

// Detail thresholds (squared distances).
inline constexpr float kNearDetailDistance = 1600.0f;
inline constexpr float kFarDetailDistance = 10000.0f;

// Instances from the cache.
ModelInstance* CreateInstanceFromTriple(Scene3D* scene, int index);
ModelInstance* CreateInstanceFromSingle(Scene3D* scene, int index);
ModelInstance* TakePooledModelInstance(int index, int capacity);
// Appends to a draw list and records it (at the front when asked); a full list leaves
// drawList null (reported once).
void AddToDrawList(ModelInstance* instance, PtrArray* list, bool atFront = false);
void RemoveFromDrawList(ModelInstance* instance);

// The squared distance from a point to a segment on the ground is the world's one
// (DistanceSquaredToSegment2D in world/segmentDistance.h); the view has no copy of it.

// Instances made and not yet deleted (a test hook).
int32_t LiveModelInstanceCount();

// What the model manager needs of riders and cycles (front/models/riderModels.cpp).
void BuildRiderPartTables(ModelInstance* instance);
void FreeRiderPartTables(ModelInstance* instance);
// 1 for the local rider's body model and the two body models of the cycle it rides.
bool IsLocalRiderModel(const ModelInstance* instance);
// The mount offset of a cycle type's right (positive x) or left side part.
Vec3 CycleSideMount(int32_t cycleType, bool right);
