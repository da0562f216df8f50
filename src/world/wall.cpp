/*
 * Creates walls and fences as collision faces, optional end posts and a model. Each creation path
 * fills in the fields and then calls Init, which lists and counts the wall, builds its volumes and
 * last its model. The faces and posts are heap objects owned by the wall; they stay registered for
 * collision until the destructor removes and deletes them. A shared test at the end compares a
 * cable's contact with the point where the cable is fixed to the object.
 */
#include "world/wall.h"

#include "platform/core/gameAssert.h"
#include "platform/core/twnew.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"

namespace {
// Walls share the exact-size pool of the arena pieces.
const PooledClassRegistration kWallPool(kPoolArenaPiece, sizeof(Wall));
} // namespace

IntrusiveList<ListNode> gWalls;
int32_t gWallCount = 0;

namespace {

constexpr float kFaceOffset = 0.15f;
constexpr float kPostRadius = 0.25f;
constexpr float kSolidTop = 100.0f;
constexpr uint32_t kWallColliderFlags =
    kColliderStopsObjects | kColliderStopsCableRays | kColliderStopsCableSegments;

// A fence's height snaps to the heights its model is made in.
float SnapFenceHeight(float height) {
    // Gives 4.0, 3.4, 2.30625 or 1.2125. A height of 2.5 starts at 3.4, lies below 2.80625 and so
    // drops to 2.30625; it is not below 1.7125, so it stays there. Heights above 4 give 4.0.
    float v = height < 3.940625f ? 3.4f : 4.0f;
    for (int i = 0; i < 2; ++i) {
        if (height < v - 0.59375f) v = v - 1.09375f;
    }
    return v;
}

// The caller must keep the returned post, because the wall's destructor unregisters and deletes
// it.
CollisionCylinder* MakePost(const Vec2& at, float bottom, float top, GameObject* owner) {
    auto* post = new CollisionCylinder;
    post->Set(Vec3{at.x, at.y, bottom}, kPostRadius, top - bottom);
    AddCylinderCollider(post, owner, kWallColliderFlags);
    return post;
}

} // namespace

Wall* Wall::Create(int32_t kind, int32_t flags, const Vec2& endA, const Vec2& endB) {
    return CreateWithTop(kind, flags, endA, endB, 8.0f);
}

Wall* Wall::CreateWithTop(int32_t kind, int32_t flags, const Vec2& endA, const Vec2& endB,
                          float top) {
    // The ends must differ, since BuildVolumes normalizes a vector made from their difference.
    auto* wall = new Wall;
    wall->kind = kind;
    wall->flags = flags;
    wall->endA = endA;
    wall->endB = endB;
    wall->bottom = 0.0f;
    wall->top = top;
    wall->Init();
    return wall;
}

Wall* Wall::CreateFromStream(Stream* stream) {
    return CreateFromRecord(ReadRecord<WallRecord>(stream));
}

Wall* Wall::CreateFromRecord(const WallRecord& record) {
    // A wall without length has no faces to stand on.
    if (Vec2DistanceSquared(record.endA, record.endB) == 0.0f) return nullptr;
    auto* wall = new Wall;
    wall->position = record.position;
    wall->endA = record.endA;
    wall->endB = record.endB;
    wall->bottom = record.bottom;
    wall->top = record.top;
    wall->kind = record.kind > kWallKindBillboard ? kWallKindBillboard : record.kind;
    wall->flags = record.flags;
    wall->Init();
    return wall;
}

void Wall::Init() {
    tag = FourCharTag("wall");
    gWalls.Append(this);
    // Counted before the model is chosen, so the number passed to ChooseBillboard includes this
    // wall and depends on the order of creation.
    ++gWallCount;
    // Must come before the model: for a fence it changes top, which BuildWallModel then uses. A
    // wall flagged to have no model still gets its volumes.
    BuildVolumes();
    if (flags & kWallFlagNoModel) return;
    int32_t modelKind = kind;
    if (kind >= kWallKindBillboard) {
        modelKind = gExtraScenery ? kWallKindBillboard + ChooseBillboard(uint32_t(gWallCount)) : 0;
    }
    model = BuildWallModel(modelKind, endA.x, endA.y, bottom, endB.x, endB.y, top);
}

void Wall::BuildVolumes() {
    // These kinds get no faces or posts, only a model.
    if (kind >= 4 && kind <= 6) return;
    if (kind == kWallKindFence) flags |= kWallFlagPostA | kWallFlagPostB;

    // Points to the right of the way from A to B. For A (0,0) and B (10,0) it becomes (0,-0.15),
    // so the front face runs along y = -0.15.
    Vec2 n{endB.y - endA.y, endA.x - endB.x};
    Vec2Normalize(n);
    n.x *= kFaceOffset;
    n.y *= kFaceOffset;

    float segmentTop = top;
    if (kind == 0 || kind >= kWallKindBillboard) {
        // Only the face reaches up to 100; the model and posts keep the wall's own top.
        segmentTop = kSolidTop;
    } else if (kind == kWallKindFence) {
        // The member itself is changed, so the faces, posts and model of a fence agree in height.
        top = bottom + SnapFenceHeight(top - bottom);
        segmentTop = top;
    }

    segment = new WallSegment;
    segment->Set(Vec2{endA.x + n.x, endA.y + n.y}, Vec2{endB.x + n.x, endB.y + n.y}, bottom,
                 segmentTop);
    AddWallCollider(segment, this, kWallColliderFlags);
    if (kind == kWallKindFence) {
        backSegment = new WallSegment;
        // The ends are swapped so that this face looks the opposite way, 0.15 to the other side of
        // the line.
        backSegment->Set(Vec2{endB.x - n.x, endB.y - n.y}, Vec2{endA.x - n.x, endA.y - n.y}, bottom,
                         segmentTop);
        AddWallCollider(backSegment, this, kWallColliderFlags);
    }
    // Posts stand on the unshifted ends; their radius of 0.25 is more than the 0.15 offset, so
    // they close the gap between a fence's two faces.
    if (flags & kWallFlagPostA) postA = MakePost(endA, bottom, top, this);
    if (flags & kWallFlagPostB) postB = MakePost(endB, bottom, top, this);
}

Wall::~Wall() {
    gWalls.Remove(this);
    --gWallCount;
    for (WallSegment* face : {segment, backSegment}) {
        if (!face) continue;
        // Unregistered before it is deleted, or the collision system would keep a pointer to freed
        // memory.
        RemoveWallCollider(face);
        delete face;
    }
    for (CollisionCylinder* post : {postA, postB}) {
        if (!post) continue;
        RemoveCylinderCollider(post);
        delete post;
    }
    ReleaseModelInstance(model);
}

int Wall::AllowCableContact(Cable* cable, ColliderEntry* entry) {
    return AllowFixedObjectCableContact(this, cable, entry, "wall", 271);
}

int AllowFixedObjectCableContact(GameObject* object, Cable* cable, ColliderEntry*,
                                 const char* source, unsigned line) {
    GameObject* firstObject = nullptr;
    Vec3 firstPoint{};
    GameObject* secondObject = nullptr;
    Vec3 secondPoint{};
    GetCableEnd(cable, 0, &firstObject, &firstPoint);
    GetCableEnd(cable, 1, &secondObject, &secondPoint);
    const Vec3& contact = GetCableContactPoint(cable);
    // Gives 0 when the contact is exactly at the end fixed to this object, and 1 elsewhere. Height
    // is ignored: an end at (5,3,1) and a contact at (5,3,2) count as the same place.
    if (firstObject == object) {
        return (contact.x == firstPoint.x && contact.y == firstPoint.y) ? 0 : 1;
    }
    // When the first end is not on this object, the second is expected to be.
    if (secondObject != object) AssertionFailed(source, line);
    return (contact.x == secondPoint.x && contact.y == secondPoint.y) ? 0 : 1;
}
