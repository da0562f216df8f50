// Walls, fences and billboards: straight pieces between two ground points whose faces and
// end posts are registered collision volumes.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

struct ModelInstance;

class Wall : public GameObject {
public:
    // Bottom 0 and top 8.0.
    static Wall* Create(int32_t kind, int32_t flags, const Vec2& endA, const Vec2& endB);
    static Wall* CreateWithTop(int32_t kind, int32_t flags, const Vec2& endA, const Vec2& endB,
                               float top);
    // The level reader; null for a wall of zero length, which is dropped.
    static Wall* CreateFromStream(Stream* stream);
    static Wall* CreateFromRecord(const WallRecord& record);
    ~Wall() override;

    int AllowCableContact(Cable* cable, ColliderEntry* entry) override;

    int32_t kind = 0;
    int32_t flags = 0;
    Vec2 endA{};
    Vec2 endB{};
    float bottom = 0.0f;
    float top = 8.0f;
    WallSegment* segment = nullptr;
    WallSegment* backSegment = nullptr; // fences only
    CollisionCylinder* postA = nullptr;
    CollisionCylinder* postB = nullptr;
    ModelInstance* model = nullptr;

private:
    Wall() = default;
    void Init();
    void BuildVolumes();
};

inline constexpr int32_t kWallKindFence = 1;
inline constexpr int32_t kWallKindBillboard = 100;
inline constexpr int32_t kWallFlagNoModel = 0x1;
inline constexpr int32_t kWallFlagPostA = 0x4;
inline constexpr int32_t kWallFlagPostB = 0x8;

extern IntrusiveList<ListNode> gWalls;
extern int32_t gWallCount;

// The cable-contact rule of fixed objects fixed to a cable end: a contact at the very
// point where one of the cable's ends holds the object is no contact. source and line name
// the assertion of a cable that holds the object at neither end.
int AllowFixedObjectCableContact(GameObject* object, Cable* cable, ColliderEntry* entry,
                                 const char* source, unsigned line);
