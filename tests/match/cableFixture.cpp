/*
 * Makes the bodies, anchors, posts and fired lines of the cable tests and owns what it makes:
 * objects in owned, cylinders in posts. Lines and hooks sit in the global lists instead, which
 * TearDown empties before it frees the objects they hold on to.
 */
#include "match/cableFixture.h"

#include "match/harpoon.h"

int CountListed(const IntrusiveList<ListNode>& list) {
    int n = 0;
    for (ListNode* node = list.head; node; node = node->next) ++n;
    return n;
}

void CableTest::SetUp() {
    RiderTest::SetUp();
}

// Posts leave the collider list before they are freed, or the list would keep pointers to dead
// cylinders. Lines are deleted ahead of owned, while the objects at their ends still exist.
void CableTest::TearDown() {
    for (auto& post : posts) RemoveCylinderCollider(post.get());
    posts.clear();
    PurgeKilledObjects();
    DeleteAllListed(gHooks);
    DeleteAllListed(gCables);
    DeleteAllListed(gHarpoonTurrets);
    owned.clear();
    RiderTest::TearDown();
}

RigidBody* CableTest::MakeBody(const Vec3& at, float mass) {
    auto* body = new RigidBody;
    body->SetMassAndInertia(mass, 1.0f, 1.0f, 1.0f);
    body->position = at;
    body->SaveState();
    owned.emplace_back(body);
    return body;
}

GameObject* CableTest::MakeAnchor(const Vec3& at) {
    auto* anchor = new GameObject;
    anchor->position = at;
    owned.emplace_back(anchor);
    return anchor;
}

CollisionCylinder* CableTest::MakePost(GameObject* owner, const Vec3& base, float radius,
                                       float height) {
    posts.push_back(std::make_unique<CollisionCylinder>());
    CollisionCylinder* post = posts.back().get();
    post->Set(base, radius, height);
    AddCylinderCollider(post, owner, kColliderStopsCableRays | kColliderStopsCableSegments);
    return post;
}

CableEnd CableTest::EndAt(GameObject* object, const Vec3& world) {
    CableEnd end;
    // The attach call is given only the object, so the point must be set first.
    end.worldPoint = world;
    end.AttachAtWorldPoint(object);
    return end;
}

Cable* CableTest::Fire(GameObject* launcher, const Vec3& from, const Vec3& hookAt, int32_t kind,
                       int32_t hookKind) {
    Hook* hook = Hook::Create(hookKind, hookAt, Vec3{});
    // The launcher both owns the line and holds its near end; the far end rides on the hook until
    // something is caught.
    Cable* cable = Cable::Create(kind, launcher, EndAt(launcher, from), EndAt(hook, hookAt));
    cable->BeginFlight(kCycleCableReach, kCycleCableRetractRate);
    return cable;
}
