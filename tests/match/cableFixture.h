// Shared set-up of the cable, hook, turret and cycle-cable tests: the rider fixture plus
// plain bodies and anchors, cylinders for the contact tests, and end records.
#pragma once

#include "match/cable.h"
#include "match/hook.h"
#include "match/riderFixture.h"
#include "world/cableEnd.h"
#include "world/collision.h"

#include <memory>
#include <vector>

// The number of objects in a list.
int CountListed(const IntrusiveList<ListNode>& list);

class CableTest : public RiderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A free body of that mass (a unit box) at the point.
    RigidBody* MakeBody(const Vec3& at, float mass);
    // An immovable object at the point.
    GameObject* MakeAnchor(const Vec3& at);
    // A vertical cylinder owned by the object, taking part in rays and sweeps.
    CollisionCylinder* MakePost(GameObject* owner, const Vec3& base, float radius, float height);
    // An end record bound to the object at the world point.
    static CableEnd EndAt(GameObject* object, const Vec3& world);
    // A flying cable from the launcher's point with its hook at the hook point.
    Cable* Fire(GameObject* launcher, const Vec3& from, const Vec3& hookAt, int32_t kind = 0,
                int32_t hookKind = 0);

    std::vector<std::unique_ptr<GameObject>> owned;
    std::vector<std::unique_ptr<CollisionCylinder>> posts;
};
