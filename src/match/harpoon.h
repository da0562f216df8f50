// A level object that sweeps its gun from side to side, picks a target within its reach,
// fires a hook on a cable at it with some lead, holds the catch for a while and lets go.
// A turret of kind 2 stands on a bomb dispenser and chains a bomb to a caught rocket.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"
#include "world/collisionVolumes.h"
#include "world/levelFormat.h"

#include <cstdint>

class BombDispenser;
class Cable;
class Stream;
struct ModelInstance;

constexpr int32_t kHarpoonKindCount = 3;
constexpr int32_t kHarpoonGunModel = 122; // kinds 1 and 2; kind 0 has no gun
constexpr float kHarpoonMuzzleOffset = 0.85f;
constexpr float kHarpoonSweepStep = 3.0f; // degrees per tick
constexpr float kHarpoonLead = 0.25f;     // seconds of target motion led
constexpr float kHarpoonLowestHeight = 0.15f;
constexpr float kHarpoonMinChainLength = 4.0f;

// Target flags of the record.
constexpr int32_t kTargetRockets = 0x1;
constexpr int32_t kTargetMountedRiders = 0x2;
constexpr int32_t kTargetRidersOnFoot = 0x4;
constexpr int32_t kTargetBombs = 0x8;
constexpr int32_t kTargetComputerRiders = 0x10;
constexpr int32_t kHarpoonExtendedFields = int32_t(0x80000000u);

class HarpoonTurret : public GameObject {
public:
    // Reads a "harp" record (and a kind-2 turret's dispenser record) and builds the turret.
    static HarpoonTurret* CreateFromStream(Stream* stream);
    // The same from a record the loader has read.
    static HarpoonTurret* CreateFromRecord(const HarpoonRecord& record);

    explicit HarpoonTurret(const HarpoonRecord& record);
    ~HarpoonTurret() override;

    void Update() override;
    void PlaceModel() override;
    void WorldToLocal(Vec3* out, const Vec3& point) override;
    void LocalToWorld(Vec3* out, const Vec3& point) override;
    void RemoveAttachment(CableEnd* end) override;

    void UpdateMuzzle();
    // The first object of the class list (from first on) in reach that the filters pass;
    // sets the firing direction. Null when none.
    GameObject* FindTarget(ListNode* first);
    GameObject* ChooseTarget();
    void Fire();
    // Kind 2 with a rocket caught: a dispensed bomb takes the cable's near end. 1 then.
    int ChainBomb();

    ModelInstance* gunModel = nullptr;
    ModelInstance* hookModel = nullptr;
    int32_t kind = 0;
    int32_t cableKind = 0;
    int32_t hookKind = 0;
    int32_t targetFlags = 0;
    float reach = 0.0f;
    float pitchLimit = 0.0f;
    float sweepHalfAngle = 0.0f;
    Cable* cable = nullptr;
    BombDispenser* dispenser = nullptr;
    Vec3 dispenserPosition{};
    Vec3 aimDirection{};
    Vec3 muzzle{};
    float launchSpeed = 60.0f;
    float reservedReal = 3.0f;
    float retractRate = 50.0f;
    int32_t holdTicks = 180;
    int32_t reloadTicks = 120;
    Vec3 firingDirection{};
    int32_t releaseTick = 0;
    int32_t nextFireTick = 0;
    float sweepDirection = 0.0f;
    float yawOffset = 0.0f;
    CollisionBox reachBox;

private:
    float Heading() const { return angles.z; }
};

extern IntrusiveList<ListNode> gHarpoonTurrets;
