// Goals of the ball game: an open box whose mouth lets balls in while everything else
// bounces off it; a ball inside credits the goal's team.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

class Bomb;
class Rider;
struct ModelInstance;

class Goal : public GameObject {
public:
    // The level reader (null for a refused record).
    static Goal* CreateFromStream(Stream* stream);
    static Goal* CreateFromRecord(const GoalRecord& record);
    ~Goal() override;

    int AllowCableContact(Cable* cable, ColliderEntry* entry) override;
    // Balls and bombs pass through the mouth (side 0); everything else bounces.
    int AcceptsCollision(ColliderEntry* entry, int queryKind, GameObject* other) override;
    void PlaceModel() override;

    // 1 when the point is inside the box (on a side counts as inside).
    int Contains(const Vec3& point) const;
    // The side nearest to a ground point, within 500 units; null when none is.
    const WallSegment* FindNearestSide(const Vec2& point) const;

    int32_t team = 0;
    int32_t size = 1; // 0 small, 1 medium, 2 large
    ModelInstance* model = nullptr;
    ModelInstance* frameModel = nullptr;
    CollisionBox bounds;
    WallSegment sides[4]; // side 0 is the mouth
    CollisionCylinder posts[4];
    // The team a ball in this goal credits: the record's team in network team play, else 0.
    int32_t goalTeam = 0;

private:
    Goal() = default;
    void Init();
};

struct GoalDimensions {
    float halfWidth;
    float halfDepth;
    float height;
    float modelScaleX;
};
inline constexpr int32_t kGoalSizeCount = 3;
extern const GoalDimensions kGoalDimensions[kGoalSizeCount];
inline constexpr float kGoalPostRadius = 0.15f;
inline constexpr int32_t kGoalModelKind = 128;
inline constexpr int32_t kGoalFrameModelKind = 129;

extern IntrusiveList<ListNode> gGoals;

// The first goal that holds the ball, after crediting it; null when none does.
Goal* FindScoringGoal(Bomb* ball);
// Riders never count as inside a goal: always 0.
int TestRiderInGoal(Rider* rider);
