/*
 * Builds each goal as a box of four wall sides and four corner posts, and finds the goal that
 * holds a ball. Init works out the corners from position, heading and size, registers the sides
 * and posts as colliders and links the goal into gGoals. The colliders are registered by address
 * inside the goal, so the destructor has to take them out before the memory goes. FindScoringGoal
 * walks gGoals and credits a team through ScoreGoal.
 */
#include "world/goal.h"

#include "platform/core/stream.h"
#include "platform/network/netSession.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/segmentDistance.h"
#include "world/wall.h"

IntrusiveList<ListNode> gGoals;

// The row is the goal's size. The last column is the half width divided by the medium 4.2, so the
// model stretches with the box: 7.35 / 4.2 = 1.75.
const GoalDimensions kGoalDimensions[kGoalSizeCount] = {
    {2.772f, 1.75f, 3.5f, 0.66f},
    {4.2f, 1.75f, 3.5f, 1.0f},
    {7.35f, 1.75f, 3.5f, 1.75f},
};

namespace {
constexpr uint32_t kSideFlags =
    kColliderStopsObjects | kColliderStopsCableRays | kColliderStopsCableSegments;
constexpr float kNearestSideRangeSquared = 250000.0f;
} // namespace

Goal* Goal::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

Goal* Goal::CreateFromRecord(const GoalRecord& record) {
    // The layout refuses other sizes; a record made in code is held to the same rule.
    if (record.size < 0 || record.size >= kGoalSizeCount) return nullptr;
    auto* goal = new Goal;
    goal->position = record.position;
    goal->angles.z = record.heading;
    goal->size = record.size;
    goal->team = record.team;
    goal->Init();
    return goal;
}

void Goal::Init() {
    tag = FourCharTag("goal");
    int32_t variant = 0;
    if (gTeamPlay) {
        goalTeam = team;
        if (gLocalRider && gLocalPlayerIndex >= 0 && gLocalPlayerIndex < kMaxNetPlayers &&
            gPlayerTeams[gLocalPlayerIndex] != team) {
            variant = 1;
        }
    } else {
        goalTeam = 0;
    }
    model = CreateModelInstance(gModelScene, kGoalModelKind, variant);
    frameModel = CreateModelInstance(gModelScene, kGoalFrameModelKind, 0);

    const GoalDimensions& dims = kGoalDimensions[size];
    Vec2 h;
    Vec2FromHeading(h, angles.z);
    Vec2 d{dims.halfDepth * h.x, dims.halfDepth * h.y};
    // d points along the heading and w across it. For a medium goal with h = (1, 0), the corners
    // relative to the position are (1.75, -4.2), (1.75, 4.2), (-1.75, 4.2) and (-1.75, -4.2),
    // which puts side 0 at the front. Contains needs every side normal to face outwards, so this
    // order matters.
    Vec2 w{dims.halfWidth * h.y, dims.halfWidth * -h.x};
    const Vec2 p{position.x, position.y};
    const Vec2 corners[4] = {
        {p.x + w.x + d.x, p.y + w.y + d.y},
        {p.x - w.x + d.x, p.y - w.y + d.y},
        {p.x - w.x - d.x, p.y - w.y - d.y},
        {p.x + w.x - d.x, p.y + w.y - d.y},
    };
    for (int i = 0; i < 4; ++i) {
        sides[i].Set(corners[i], corners[(i + 1) % 4], 0.0f, dims.height);
        posts[i].Set(Vec3{corners[i].x, corners[i].y, 0.0f}, kGoalPostRadius, dims.height);
    }
    bounds = sides[0].box;
    for (int i = 1; i < 4; ++i) bounds.AddBox(sides[i].box);
    for (const CollisionCylinder& post : posts) bounds.AddBox(post.box);

    // Side 0 alone carries kColliderAsksOwner, matching AcceptsCollision, which makes an exception
    // for no other side.
    AddWallCollider(&sides[0], this, kSideFlags | kColliderAsksOwner);
    for (int i = 1; i < 4; ++i) AddWallCollider(&sides[i], this, kSideFlags);
    for (const CollisionCylinder& post : posts) AddCylinderCollider(&post, this, kSideFlags);

    if (model) model->SetFootprint(sides, 1.0f);
    gGoals.Append(this);
    PlaceModel();
}

Goal::~Goal() {
    for (const WallSegment& side : sides) RemoveWallCollider(&side);
    for (const CollisionCylinder& post : posts) RemoveCylinderCollider(&post);
    gGoals.Remove(this);
    ReleaseModelInstance(model);
    ReleaseModelInstance(frameModel);
}

int Goal::AllowCableContact(Cable* cable, ColliderEntry* entry) {
    return AllowFixedObjectCableContact(this, cable, entry, "goal", 168);
}

int Goal::AcceptsCollision(ColliderEntry* entry, int queryKind, GameObject* other) {
    // The volume is recognised by its address, so bombs still bounce off the other three sides and
    // the posts.
    if (queryKind == kQueryObject && entry && entry->volume == &sides[0] && other &&
        other->tag == FourCharTag("bomb")) {
        return 0;
    }
    return 1;
}

void Goal::PlaceModel() {
    const float scaleX = kGoalDimensions[size].modelScaleX;
    for (ModelInstance* instance : {model, frameModel}) {
        if (!instance) continue;
        instance->scale = Vec3{scaleX, 1.0f, 1.0f};
        instance->angles = angles;
        instance->position = position;
    }
}

int Goal::Contains(const Vec3& point) const {
    if (point.x < bounds.minX || point.x > bounds.maxX) return 0;
    if (point.y < bounds.minY || point.y > bounds.maxY) return 0;
    if (point.z < bounds.minZ || point.z > bounds.maxZ) return 0;
    // The bounds are wider than the goal, as they take in the posts and stay axis-aligned when it
    // is turned. The sides therefore decide: a positive distance along any outward normal means
    // outside.
    for (const WallSegment& side : sides) {
        float along =
            (point.x - side.start.x) * side.normal.x + (point.y - side.start.y) * side.normal.y;
        if (along > 0.0f) return 0;
    }
    return 1;
}

const WallSegment* Goal::FindNearestSide(const Vec2& point) const {
    const WallSegment* nearest = nullptr;
    float best = kNearestSideRangeSquared;
    for (const WallSegment& side : sides) {
        float d = DistanceSquaredToSegment2D(side.start.x, side.start.y, side.end.x, side.end.y,
                                             point.x, point.y);
        if (d < best) {
            best = d;
            nearest = &side;
        }
    }
    return nearest;
}

Goal* FindScoringGoal(Bomb* ball) {
    if (!ball) return nullptr;
    for (ListNode* node = gGoals.head; node; node = node->next) {
        auto* goal = static_cast<Goal*>(node);
        if (goal->Contains(ball->position)) {
            // Nothing here marks the ball as scored, so a later call with the ball still inside
            // credits the team again.
            ScoreGoal(ball->ownerRef, goal->goalTeam);
            return goal;
        }
    }
    return nullptr;
}

int TestRiderInGoal(Rider*) {
    return 0;
}
