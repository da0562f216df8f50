// Pop-up walls: short straight walls that rise out of the floor and sink back into it, in
// three visible steps with their own models and collision heights (none when sunk). Some run
// on a timer; two types stand until a cycle or ball comes near (slowly, or fast) and then drop
// to let it through. Gates of types 3-5 hold one between their pillars.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"
#include "world/collisionVolumes.h"
#include "world/levelFormat.h"

#include <cstdint>

struct ModelInstance;

class PopWall : public GameObject {
public:
    // The level reader (null for a refused record).
    static PopWall* CreateFromStream(Stream* stream);
    static PopWall* CreateFromRecord(const PopWallRecord& record);
    ~PopWall() override;

    void Update() override;
    void PlaceModel() override;
    int AllowCableContact(Cable* cable, ColliderEntry* entry) override;
    void OnHitBy(GameObject* striker, ContactRecord* contact) override;

    // Moves the height fraction by the rate; 1 when the wall reached the top or the bottom.
    int Move(float rate);
    // 1 when an object of the list (rockets or bombs) sets off a type-3 or type-4 wall.
    int IsTriggered(ListNode* first);
    // Replay playback of a wall's step record, after its tag word.
    static void PlayFrame();

    static constexpr uint32_t kStepRecord = 8;
    static constexpr int32_t kTypeCount = 5;
    // The two types that stand until a cycle or ball comes near: slowly, or fast.
    static constexpr int32_t kTypeDropsForSlow = 3;
    static constexpr int32_t kTypeDropsForFast = 4;
    bool DropsWhenApproached() const {
        return type == kTypeDropsForSlow || type == kTypeDropsForFast;
    }
    // Of its states (0-7: held down, about to wait down, sunk, rising, standing, about to wait
    // up, up, dropping): sunk waiting for its deadline to rise, rising, and standing, the only
    // one in which a cycle or ball coming near drops it.
    static constexpr int32_t kStateSunk = 2;
    static constexpr int32_t kStateRising = 3;
    static constexpr int32_t kStateStanding = 4;

    ModelInstance* model = nullptr;
    ModelInstance* baseModel = nullptr;
    int32_t type = 0;
    int32_t step = 0;
    int32_t startOffset = 0;
    float triggerSpeed = 0.0f;
    int32_t mode = 0;
    Vec2 heading{};
    Vec2 side{};
    Vec2 frontEnds[2]{};
    WallSegment frontFace;
    Vec2 backEnds[2]{};
    WallSegment backFace;
    Vec3 endACentre{};
    CollisionCylinder endACap;
    Vec3 endBCentre{};
    CollisionCylinder endBCap;
    int32_t state = 0;
    int32_t timeDown = 0;
    float riseRate = 0.0f;
    int32_t timeUp = 0;
    float fallRate = 0.0f;
    float fraction = 0.0f;
    int32_t holds = 0;
    int32_t triggered = 0;
    int32_t deadline = 0;

private:
    PopWall() = default;
    void Init(float headingDegrees);
    void ShowStep();
    void SetVolumes(float height);
    void RegisterVolumes();
    void UnregisterVolumes();
    void StartWait(int32_t ticks);
};

inline constexpr float kPopWallStepHeights[4] = {0.0f, 1.5f, 2.75f, 4.0f};

// Every pop-up wall.
extern IntrusiveList<ListNode> gPopWalls;
