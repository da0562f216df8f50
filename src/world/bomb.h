// Bombs: every loose round object of an arena. The balls of the ball game, heavy, bouncy,
// floating and light balls, two timed bombs and a proximity mine. A rigid body with one or
// three spheres that remembers the rider who touched it last.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/levelFormat.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"
#include "world/rigidBody.h"

#include <cstdint>

class BombDispenser;
class Voice;
struct ModelInstance;

class Bomb : public RigidBody {
public:
    // The level reader (null for a refused record).
    static Bomb* CreateFromStream(Stream* stream);
    static Bomb* CreateFromRecord(const BombRecord& record);
    // For dispensers and flails (which check gBombCount first).
    static Bomb* Create(int32_t kind, const Vec3& position);
    ~Bomb() override;

    // Arms a timed bomb or mine (kinds 7-9) not yet armed; fuse ticks below 1 take the
    // kind's default.
    void Arm(int32_t fuseTicks);
    // Starts the explosion, once.
    void Trigger();
    // Marks the sound entries a bomb kind needs (while objects preload).
    static void MarkSounds(int32_t kind);

    void Update() override;
    void ApplyForces(int first) override;
    void IntegrateHalfStep() override;
    void IntegrateFullStep() override;
    void CollideWithWorld() override;
    void RecordFrame() override;
    void PlaceModel() override;
    int IntersectCableSegment(CableSegment* segment) override;
    void AddAttachment(CableEnd* end) override;
    void RemoveAttachment(CableEnd* end) override;
    void HandleContact(ContactRecord* contact) override;
    void OnHitBy(GameObject* striker, ContactRecord* contact) override;
    void UpdateBounds() override;
    void ComputeWorldBoxes(CollisionState* state) override;

    // Replay playback of a bomb's frame record, after its tag word: places the models its
    // words name (the bomb itself may be gone).
    static void PlayFrame();

    int IsExplosive() const { return kind >= kFirstExplosiveKind; }

    static constexpr int32_t kFirstExplosiveKind = 7;

    int32_t armed = 0;
    int32_t triggered = 0;
    int32_t fuseDeadline = 0; // 0 = none
    int32_t explosionTick = 0;
    int32_t blastTick = 0;
    RiderRef ownerRef{};
    ModelInstance* model = nullptr;
    ModelInstance* shadow = nullptr;
    int32_t kind = 0;
    int32_t reserved = 0;
    float radius = 0.5f;
    float weight = 0.0f;
    Voice* humVoice = nullptr;
    BombDispenser* holder = nullptr;
    CollisionCylinder cableCylinder;
    int32_t cylinderTick = -1;

private:
    Bomb() = default;
    void Init();
    void Explode();
    // The rider a striker or contact partner stands for (a bomb passes on its owner).
    int TakeOwnerFrom(GameObject* other);
    void SetOwnerFromCable(Cable* cable);
};

struct BombKind {
    float mass;
    float radius;
    float drag;
    float restitution;
    int32_t impactSound;
};
inline constexpr int32_t kBombKindCount = 10;
extern const BombKind kBombKinds[kBombKindCount];
// Ticks a rider may hold a ball in the ball game, by circuit index 0-6.
extern const int32_t kBallHoldLimits[7];
inline constexpr int32_t kMaxBombs = 24;
inline constexpr int32_t kBombModelKind = 57; // + kind
inline constexpr int32_t kShadowModelKind = 2;
inline constexpr int32_t kBombFrameRecord =
    static_cast<int32_t>(TagWord(ReplayRecordTag::kBombFrameRecord));

// Every bomb object, the balls of the ball game included.
extern IntrusiveList<ListNode> gBombs;
// Live bombs; no dispenser or flail makes one while it is kMaxBombs or more.
extern int32_t gBombCount;
