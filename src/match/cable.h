// A grappling line between two objects: end A on the launcher, end B on a flying hook
// until it catches something. Attached, it is a one-sided damped spring, limited per body,
// with an optional reel constraint; it can retract, shrink, be wound, be spliced with a
// second cable, and it records its ends in the replay.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/base.h"
#include "world/cableEnd.h"
#include "world/collisionVolumes.h"
#include "world/replayRecorder.h"

#include <cstdint>

class Hook;
class ReplayRecorder;
class Rider;
struct CableSegment;
struct CableWedge;
struct ModelInstance;

constexpr int32_t kCableKindCount = 6;
// Kinds 6-11 given to Cable::Create pick the second (right-hand) model set.
constexpr int32_t kCableSecondSetOffset = 6;
constexpr uint32_t kCablePhaseFlags = 0x313;

// Cable kinds.
constexpr int32_t kCablePlain = 0;
constexpr int32_t kCableHeavy = 1;
constexpr int32_t kCableFine = 2;
constexpr int32_t kCableBarbed = 3;
constexpr int32_t kCableShrinker = 4;
constexpr int32_t kCableBungee = 5;

// Model kinds of the lines (first and second set, plus the kind) and their shadow.
constexpr int32_t kCableModelFirstSet = 88;
constexpr int32_t kCableModelSecondSet = 94;
constexpr int32_t kCableShadowModel = 3;

// Replay record tag of a cable frame.
constexpr uint32_t kCableFrameRecord = TagWord(ReplayRecordTag::kCableFrameRecord);

// Reach and reel rate of a cable fired from a cycle.
constexpr float kCycleCableReach = 24.0f;
constexpr float kCycleCableRetractRate = 50.0f;
// Ticks a flying hook has before it turns back.
constexpr int32_t kCableFlightTicks = 60;
// The spring's force on a rigid end never exceeds this times the body's mass.
constexpr float kCableTensionLimitPerMass = 1500.0f;
// Shortest line after a catch.
constexpr float kCableMinCatchLength = 2.0f;

// The line vertices whose texture coordinate u repeats along the line (u = min(L + 1, 32)),
// with the v each gets; the model generator builds lines with these vertex numbers.
inline constexpr int kBarbedWireUvVertexCount = 8;
inline constexpr int kBarbedWireUvVertices[kBarbedWireUvVertexCount] = {2, 3, 6, 7, 10, 11, 14, 15};
inline constexpr float kBarbedWireUvV[kBarbedWireUvVertexCount] = {0, 1, 1, 0, 0, 1, 1, 0};
inline constexpr int kBungeeUvVertexCount = 5;
inline constexpr int kBungeeUvVertices[kBungeeUvVertexCount] = {4, 5, 6, 9, 10};
inline constexpr float kBungeeUvV[kBungeeUvVertexCount] = {0, 1, 0, 0, 1};

struct CableSpring {
    float stiffness;
    float damping;
    float scale;
};

// The pickup message of each kind (kind 0 has none).
extern const char* const kCableNames[kCableKindCount];
// The launch sound entry of each kind.
extern const int32_t kCableSoundByKind[kCableKindCount];
extern const CableSpring kCableSprings[kCableKindCount];

class Cable : public GameObject {
public:
    // A new attached cable between the two end records; kinds 6-11 use the second model set.
    static Cable* Create(int32_t kind, GameObject* owner, const CableEnd& endA,
                         const CableEnd& endB);
    // Joins first and second into one line between their far objects; returns first.
    static Cable* Splice(Cable* first, Cable* second);

    Cable();
    ~Cable() override;

    void Init(int32_t newKind, GameObject* newOwner, const CableEnd& newEndA,
              const CableEnd& newEndB);
    // Starts the hook's flight out to the reach; a miss reels back at rate per second.
    void BeginFlight(float reach, float rate);
    // Sound entry 0 at end A's object, then killed.
    void Release();
    // Killed without a sound.
    void Remove();
    // The rider of the owner when the owner is a rocket, else null.
    Rider* GetOwnerRider();
    void SetLength(float newLength);
    // The box of the two world points.
    const CollisionBox& GetBounds();
    // The end (A or B of this cable) leaves its object and joins the record's object.
    void ReattachEnd(CableEnd* end, const CableEnd& record);
    // Catch: end B leaves its hook for the hit record's object.
    void Attach(const CableEnd& hit);
    void AttachAt(GameObject* object, const Vec3& worldPoint);
    void PlayHitSound(int32_t hookKind);

    // End B's hook while the hook flies or reels back; null otherwise.
    Hook* GetHook();

    void Update() override;
    void ApplyForces(int first) override;
    void ApplyConstraints() override;
    void RecordFrame() override;
    void PlaceModel() override;

    // Contact tests.
    int FindFlightHit(CableSegment* record, const Vec3& start, const Vec3& direction,
                      float segmentLength);
    int HitObjectList(ListNode* first, CableSegment* record);
    int HitObstacleVolumes(CableSegment* record);
    void SweepAgainstWorld();
    void SweepRiders(const CollisionBox& box, CableWedge* wedge);
    void SweepBombs(const CollisionBox& box, CableWedge* wedge);
    void SweepObstacles(const CollisionBox& box, CableWedge* wedge);

    int32_t kind = 0;
    // The rocket or turret that launched it (also GameObject::owner).
    GameObject* launcher = nullptr;
    int32_t ownerIsEnd = 0;
    CableEnd endA;
    CableEnd endB;
    int32_t taut = 0;
    Vec3 direction{};
    float distance = 0.0f;
    float closingSpeed = 0.0f;
    Vec3 relativeVelocity{};
    float tension = 0.0f;
    Vec3 tensionForce{};
    float length = 0.0f;
    float flightReach = 0.0f;
    int32_t inFlight = 0;
    int32_t flightDeadline = 0;
    int32_t retracting = 0;
    float retractRate = 0.0f;
    float retractRatePerTick = 0.0f;
    int32_t winding = 0;
    float windingRate = 0.0f;
    float windingRatePerTick = 0.0f;
    int32_t attached = 0;
    int32_t shrinking = 0;
    ModelInstance* model = nullptr;
    ModelInstance* shadowModel = nullptr;
    int32_t secondModelSet = 0;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float scale = 0.0f;
    int32_t spliceTick = 0;
    CollisionBox bounds;
    int32_t bombSoundCounter = 0;
    // The point of the obstacle contact being tested (the cylinder's axis at the line),
    // which AllowCableContact compares with the ends.
    Vec3 contactPoint{};

private:
    void ApplyBridle(GameObject* rocketObject, const Vec3& anchor, const Vec3& anchorVelocity,
                     GameObject* anchorObject);
};

// Every live cable.
extern IntrusiveList<ListNode> gCables;

// Playback of a cable frame record: the tag has been read; reads the rest.
void PlayBackCableFrame(ReplayRecorder* recorder);
// Places a line model and its shadow between two world points (live play and playback).
void PlaceCableModels(ModelInstance* model, ModelInstance* shadow, int32_t kind, const Vec3& a,
                      const Vec3& b);
