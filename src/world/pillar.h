// Pillars: the vertical posts that riders hook their cables around. Some types spin, one
// winds a hooked cable up and down, one reels hooked cables in, one lights up as the local
// rider's next gate; up to three harpoon turrets stand on mounts.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

class HarpoonTurret;
struct ModelInstance;

class Pillar : public GameObject {
public:
    // The level reader; heading is 0 from the loader, the gate's own from a gate. Null for a
    // refused record.
    static Pillar* CreateFromStream(Stream* stream, float heading);
    static Pillar* CreateFromRecord(const PillarRecord& record, float heading);
    // A pillar without mounts, heading 0.
    static Pillar* Create(int32_t type, const Vec3& position);
    ~Pillar() override;

    // Highlight on or off; the models are rebuilt only when the value changes.
    void SetLit(int32_t on);
    // Type 3: a cable wrapped around the pillar climbs or sinks as it winds.
    void WindCable(CableEnd* fixedEnd, CableEnd* farEnd);

    void Update() override;
    void PlaceModel() override;
    int AdjustCableContact(CableSegment* hit, ColliderEntry* entry) override;
    void AddAttachment(CableEnd* end) override;

    struct Mount {
        ModelInstance* model = nullptr;
        HarpoonTurret* turret = nullptr;
    };

    int32_t type = 0;
    int32_t mounts = 0; // bit i: a turret at mount i
    float height = 6.0f;
    float radius = 0.5f;
    CollisionCylinder cylinder;
    CollisionCylinder* cableCylinder = nullptr; // type 2 only
    int32_t lit = 0;
    float spin = 0.0f; // degrees, types 3 and 5
    ModelInstance* mainModel = nullptr;
    ModelInstance* baseModel = nullptr;
    Mount mountSlots[3];

private:
    Pillar() = default;
    void Init();
    void BuildModels();
    void ReleaseModels();
};

struct PillarType {
    float height;
    float radius;
    int32_t modelKind;
};
inline constexpr int32_t kPillarTypeCount = 7;
extern const PillarType kPillarTypes[kPillarTypeCount];
// The row of a pillar type; any type outside the table is a plain pillar (model kind 101).
const PillarType& PillarTypeRow(int32_t type);
extern const float kPillarMountHeights[3];
inline constexpr int32_t kPillarTypeGate = 1;
inline constexpr int32_t kPillarTypeShort = 2;
inline constexpr int32_t kPillarTypeWinding = 3;
inline constexpr int32_t kPillarTypeReeling = 5;
inline constexpr int32_t kPillarLitModelKind = 108;
inline constexpr int32_t kPillarMountModelKind = 121;
inline constexpr float kPillarCableCylinderHeight = 5.0f;

extern IntrusiveList<ListNode> gPillars;
