// Race gates: two pillars with the gate line between them (or one pillar that a cable must
// hook), with cables, a pop-up wall or a banner by type.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

class Pillar;
class PopWall;
struct ModelInstance;

class Gate : public GameObject {
public:
    // The level reader (null for a refused record).
    static Gate* CreateFromStream(Stream* stream);
    static Gate* CreateFromRecord(const GateRecord& record);
    ~Gate() override;

    // The first gate whose line the segment from -> to crosses, among those whose bounds
    // overlap the sweep box; null when none.
    static Gate* FindCrossed(const CollisionBox& sweep, const Vec3& from, const Vec3& to);
    // The first gate with that number; null when none has it.
    static Gate* FindByNumber(int32_t number);

    // 1 when the segment crosses the gate line in either direction.
    int SegmentCrosses(const Vec3& from, const Vec3& to) const;
    // The midpoint of the two pillar points.
    void GetCentre(Vec3* out) const;
    void SetHighlight(int32_t on);
    // A cable end was fixed to one of the gate's pillars.
    void OnCableAttached(CableEnd* end);

    int32_t number = 0;
    float distanceA = 0.0f;
    Vec3 pointA{};
    Pillar* pillarA = nullptr;
    float distanceB = 0.0f;
    Vec3 pointB{};
    Pillar* pillarB = nullptr; // null for type 10
    int32_t type = 0;
    int32_t highlighted = 0;
    Vec2 direction{};
    PopWall* popWall = nullptr; // types 3-5
    ModelInstance* bannerModel = nullptr;
    ModelInstance* stripModel = nullptr;
    CollisionBox bounds;
    int32_t cableKinds[3] = {-1, -1, -1};
    Cable* cables[3] = {};

private:
    Gate() = default;
    void Init();
};

inline constexpr int32_t kGateTypeCables = 2;
inline constexpr int32_t kGateTypeTurnedPillars = 6;
inline constexpr int32_t kGateTypeBanner = 9;
inline constexpr int32_t kGateTypeSinglePillar = 10;
extern const float kGateCableHeights[3];

extern IntrusiveList<ListNode> gGates;
