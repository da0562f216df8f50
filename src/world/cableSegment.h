// The record of a cable's flight ray handed to the objects it passes
// (GameObject::IntersectCableSegment, GameObject::AdjustCableContact), and the sphere test
// those objects answer with.
#pragma once

#include "platform/core/vector.h"
#include "world/collisionVolumes.h"

class Cable;
class GameObject;

// A test works on a copy; an accepted hit replaces the record, so later objects only win
// when they are nearer.
struct CableSegment {
    Cable* cable = nullptr;
    CollisionBox bounds;
    CollisionRay ray;
    // Filled in by the caller with the object under test; an object may put another here
    // (a rocket its rider for a claw hook).
    GameObject* hitObject = nullptr;
    Vec3 hitPoint{};
    // The segment length at the start; each accepted hit lowers it.
    float nearestDistance = 0.0f;
};

// 1-based number of the nearest sphere the record's ray hits closer than its nearest
// distance, which it then lowers (with the hit point); 0 when none.
int FindNearestSphereHit(CableSegment* record, const CollisionSphere* spheres, int count);
