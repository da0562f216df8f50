// The collision registry of fixed volumes and the collision tests of moving objects:
// bounces against the floor, walls, cylinders and other objects, push-outs, blasts.
#pragma once

#include "platform/core/intrusiveList.h"
#include "world/collisionVolumes.h"

#include <cstdint>

class GameObject;
class ListNode;
class RigidBody;
class Rider;
class Rocket;

// Built on the stack by the tests and handed to GameObject::HandleContact.
struct ContactRecord {
    float time = 0.0f;
    Vec3 point{};
    // Unit normal from the other object towards the tested one.
    Vec3 normal{};
    GameObject* other = nullptr;
    // The wall or cylinder hit; null for the floor and for moving objects.
    const void* volume = nullptr;
    float impulseMagnitude = 0.0f;
    Vec3 firstLinear{};
    Vec3 firstAngular{};
    Vec3 secondLinear{};
    Vec3 secondAngular{};

    void ClearImpulses();
};

// Collider flags.
constexpr uint32_t kColliderStopsObjects = 0x1;
constexpr uint32_t kColliderStopsCableRays = 0x2;
constexpr uint32_t kColliderStopsCableSegments = 0x4;
constexpr uint32_t kColliderAsksOwner = 0x8;
// Query kinds handed to GameObject::AcceptsCollision.
constexpr int kQueryObject = 1;
constexpr int kQueryCableRay = 2;
constexpr int kQueryCableSegment = 4;

struct ColliderEntry {
    ColliderEntry* next = nullptr;
    ColliderEntry* previous = nullptr;
    const void* volume = nullptr;
    GameObject* owner = nullptr;
    uint32_t flags = 0;

    const WallSegment* Wall() const { return static_cast<const WallSegment*>(volume); }
    const CollisionCylinder* Cylinder() const {
        return static_cast<const CollisionCylinder*>(volume);
    }
};

// List A: wall segments. List B: vertical cylinders. The volumes belong to their owners.
extern IntrusiveList<ColliderEntry> gWallVolumes;
extern IntrusiveList<ColliderEntry> gObstacleVolumes;

void AddWallCollider(const WallSegment* volume, GameObject* owner, uint32_t flags);
void AddCylinderCollider(const CollisionCylinder* volume, GameObject* owner, uint32_t flags);
// Remove the first entry of that volume; nothing when there is none.
void RemoveWallCollider(const WallSegment* volume);
void RemoveCylinderCollider(const CollisionCylinder* volume);

// 1 when the entry takes part in a query of that kind (its stop flag set and, when it
// asks, its owner consenting for the querying object).
int ColliderTakesPart(ColliderEntry* entry, uint32_t stopFlag, int queryKind, GameObject* querying);

// Bounces against the fixed world with restitution e.
void CollidePointsWithFloor(RigidBody* object, const CollisionBox& bounds, float e);
void CollidePointsWithWalls(RigidBody* object, const CollisionBox& bounds, float e);
void CollideBoxesWithFloor(RigidBody* object, const CollisionBox& bounds, float e);
void CollideBoxesWithWalls(RigidBody* object, const CollisionBox& bounds, float e);
void CollideBoxesWithCylinders(RigidBody* object, const CollisionBox& bounds, float e);
void CollideBoxesWithWorld(RigidBody* object, const CollisionBox& bounds, float e);

// Two-body bounces (restitution 0.66); only the tested object is told.
void CollideRocketWithRockets(RigidBody* rocket, const CollisionBox& bounds);
void CollideRocketWithBombs(RigidBody* rocket, const CollisionBox& bounds);
void CollideRocketWithRiders(RigidBody* rocket, const CollisionBox& bounds);
void CollideBombWithBombs(RigidBody* bomb, const CollisionBox& bounds);
void CollideBombWithRiders(RigidBody* bomb, const CollisionBox& bounds);
void CollideRiderWithBombs(Rider* rider, const CollisionBox& bounds);
void CollideRiderWithRiders(Rider* rider, const CollisionBox& bounds);

// Moves an object that ended its step inside the world back out.
void PushPointsOutOfFloor(RigidBody* object, const CollisionBox& bounds);
void PushPointsOutOfWalls(RigidBody* object, const CollisionBox& bounds);
void PushBoxesOutOfWorld(RigidBody* object, const CollisionBox& bounds);
void PushBoxesOutOfWalls(RigidBody* object, const CollisionBox& bounds);
void PushBoxesOutOfCylinders(RigidBody* object, const CollisionBox& bounds);

// The first rocket without a rider that the rider's swept spheres touch; null when none.
Rocket* FindEmptyRocketTouched(Rider* rider, const CollisionBox& bounds);
// Pushes every object of a class list, from first on, away from the centre: strength over
// distance, for squared distances below range.
void ApplyBlastToList(GameObject* striker, const Vec3& centre, ListNode* first, float strength,
                      float range);
