// The small projectile at the far end of a freshly fired cable: a rigid body of mass 1
// that flies under gravity and bounces until its cable catches something. The lawn anchor
// sticks into the floor, the suction hook onto walls.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/replayRecorder.h"
#include "world/rigidBody.h"

#include <cstdint>

class Cable;
class ReplayRecorder;
struct ModelInstance;

constexpr int32_t kHookKindCount = 6;
constexpr int32_t kHookPlain = 0;
constexpr int32_t kHookProbe = 1;
constexpr int32_t kHookClaw = 2;
constexpr int32_t kHookNoEffect = 3;
constexpr int32_t kHookLawnAnchor = 4;
constexpr int32_t kHookSuction = 5;

constexpr int32_t kHookModelBase = 67; // model kind 67 + hook kind
constexpr uint32_t kHookPhaseFlags = 0x34e;
constexpr uint32_t kHookFrameRecord = TagWord(ReplayRecordTag::kHookFrameRecord);
// Vertical impulse with which a lawn anchor holds in the floor.
constexpr float kLawnAnchorImpulse = 5.0f;

extern const char* const kHookNames[kHookKindCount];
// Launches a spool grants with each hook kind.
extern const int32_t kHookUses[kHookKindCount];

class Hook : public RigidBody {
public:
    // A new hook at the position moving with the velocity.
    static Hook* Create(int32_t hookKind, const Vec3& at, const Vec3& startVelocity);
    // The probe's effect on an object its cable lets go of.
    static void ProbeStrike(Cable* cable, GameObject* object);

    // Kinds outside 0-5 become 0.
    explicit Hook(int32_t hookKind);
    ~Hook() override;

    void ApplyForces(int first) override;
    void IntegrateHalfStep() override;
    void IntegrateFullStep() override;
    void CollideWithWorld() override;
    void RecordFrame() override;
    void PlaceModel() override;
    void RemoveAttachment(CableEnd* end) override;
    void HandleContact(ContactRecord* contact) override;
    void UpdateBounds() override;
    void ComputeWorldPoints(CollisionState* state) override;

    // The cable of the first attached end; null when none.
    Cable* GetCable();

    ModelInstance* model = nullptr;
    int32_t kind = 0;
};

extern IntrusiveList<ListNode> gHooks;

// Playback of a hook frame record: the tag has been read; reads the rest.
void PlayBackHookFrame(ReplayRecorder* recorder);
