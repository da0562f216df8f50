// Coat sprayers: booths on a post that spray a coat onto cycles driving between their two
// uprights. A booth alternates between spraying and idling on a timer for a number of sprays
// and picks a coat at random from its set each time it starts.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "platform/core/vector.h"
#include "world/base.h"
#include "world/collisionVolumes.h"
#include "world/levelFormat.h"

#include <cstdint>

class Voice;
struct ModelInstance;

class Painter : public GameObject {
public:
    // The level reader (null for a refused record).
    static Painter* CreateFromStream(Stream* stream);
    // Null for a variant outside 0-2 or a spec without coats.
    static Painter* CreateFromRecord(const PainterRecord& record);
    ~Painter() override;

    // The first spraying booth whose spray the segment from -> to passes, or null.
    static Painter* FindCrossed(const CollisionBox& bounds, const Vec3& from, const Vec3& to);
    // 1 when the segment passes the spray plane strictly within the spray radius.
    int SegmentCrossesSpray(const Vec3& from, const Vec3& to) const;
    // A coat of the set, drawn at random.
    int32_t PickCoat() const;

    void Update() override;
    void PlaceModel() override;
    int AllowCableContact(Cable* cable, ColliderEntry* entry) override;

    static constexpr int32_t kIdleModelKind = 123;
    static constexpr float kSprayRadius = 1.57f;

    ModelInstance* model = nullptr;
    int32_t coatSet = 0;
    int32_t variant = 0;
    // The coat the booth gives (1-7).
    int32_t coat = 0;
    int32_t phaseOffset = 0;
    int32_t idleTime = 0;
    int32_t sprayTime = 0;
    int32_t cycles = 0;
    Vec2 heading{};
    Vec3 sprayCentre{};
    CollisionBox sprayBounds;
    CollisionCylinder post;
    CollisionCylinder upright1;
    CollisionCylinder upright2;
    int32_t spraying = 0;
    int32_t nextSwitch = 0;
    int32_t cyclesLeft = 0;
    Voice* sprayVoice = nullptr;

private:
    Painter() = default;
    void Init(float headingDegrees);
    void ShowModel(int32_t kind);
};

// The spray model kind of a coat 1-7.
int32_t SprayModelKind(int32_t coat);
// Warms up the spray models of every booth's coats.
void PreloadSprayerModels();

extern IntrusiveList<ListNode> gPainters;
