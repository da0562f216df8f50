// Flails: a spinning hub with one, two or four arms, each with a weight (a bomb) hanging from
// it on a cable. The hub spins up, turns at full speed, slows to a stop and rests, over and
// over, so that its weights sweep the floor around it. Explosive flails arm their weights and
// throw them off as they start to slow down, and hang new ones while they rest.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"
#include "world/collisionVolumes.h"
#include "world/levelFormat.h"
#include "world/replayRecorder.h"

#include <cstdint>

class Bomb;
class Cable;
struct ModelInstance;

class Flail : public GameObject {
public:
    // The level reader: the flail, or the plain pillar that stands in its place while
    // flails are switched off (null for a refused record).
    static GameObject* CreateFromStream(Stream* stream);
    static GameObject* CreateFromRecord(const FlailRecord& record);
    ~Flail() override;

    // Hangs a weight on the arm when it has none (and the arena has room for a bomb); gives
    // the arm its model in any case.
    void MakeArm(int32_t index);

    void Update() override;
    void IntegrateHalfStep() override;
    void IntegrateFullStep() override;
    void RecordFrame() override;
    void PlaceModel() override;
    // The velocity of a point turning with the hub (horizontal, counter-clockwise from above
    // like the hub itself).
    void GetPointVelocity(Vec3* out, const Vec3& point) override;
    void WorldToLocal(Vec3* out, const Vec3& point) override;
    void LocalToWorld(Vec3* out, const Vec3& point) override;
    // An arm whose cable goes forgets its cable and its weight.
    void RemoveAttachment(CableEnd* end) override;

    // Replay playback of a flail's frame record, after its tag word.
    static void PlayFrame();

    // 1 << layout arms for layouts 0 and 1; any other layout has four.
    int32_t ArmCount() const { return layout == 0 ? 1 : layout == 1 ? 2 : 4; }
    // The hub's turn in degrees: the spin plus the flail's heading.
    float HubAngle() const { return spinAngle + angles.z; }

    static constexpr uint32_t kFrameRecord = TagWord(ReplayRecordTag::kFlailFrameRecord);
    static constexpr int32_t kMaxArms = 4;
    static constexpr float kTopRate = 120.0f;
    static constexpr float kRateStep = 0.375f;
    static constexpr int32_t kTurnTicks = 300;
    static constexpr int32_t kRestTicks = 120;
    static constexpr int32_t kWeightFuse = 120;

    struct Arm {
        Cable* cable = nullptr;
        Bomb* weight = nullptr;
        ModelInstance* model = nullptr;
        // The weight's handle: the weight is used only while it still resolves.
        ObjectHandle weightHandle = kNullObjectHandle;
    };

    int32_t layout = 0;
    int32_t flags = 0; // bit 0: explosive weights
    float spinRate = 0.0f;
    float spinRadians = 0.0f;
    float spinAngle = 0.0f;
    float spinMode = 0.0f; // +1 spinning up, -1 slowing down, 0 steady
    int32_t nextChange = 0;
    CollisionCylinder hub;
    ModelInstance* hubModel = nullptr;
    Arm arms[kMaxArms];
    float armHeights[kMaxArms] = {};
    float armHangs[kMaxArms] = {};
    int32_t weightKind = 0;

private:
    Flail() = default;
    void Init();
    void Integrate(bool fullStep);
    Bomb* LiveWeight(const Arm& arm) const;
};

// The arms' points before the spin, and the turns of their models in degrees.
inline constexpr Vec2 kFlailArmPoints[Flail::kMaxArms] = {
    {0.0f, 3.25f}, {0.0f, -3.25f}, {-3.25f, 0.0f}, {3.25f, 0.0f}};
inline constexpr float kFlailArmTurns[Flail::kMaxArms] = {0.0f, 180.0f, 90.0f, -90.0f};
inline constexpr int32_t kFlailHubModelKind = 25;
inline constexpr int32_t kFlailArmModelKind = 26;
// gOptionFlags bit: flails stand in the arenas (else plain pillars do).
inline constexpr uint16_t kOptionFlails = 0x20;

// Every flail.
extern IntrusiveList<ListNode> gFlails;
