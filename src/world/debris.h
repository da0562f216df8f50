// Debris: pieces that fly when cycles break or blow up and when bombs explode. Each is a rigid
// body launched with a random impulse and spin; it bounces off the arena and goes when it comes
// to rest on the floor or its lifetime ends. Most pieces are made only near the viewed object
// and while fewer than kMaxDebris exist; parts broken off a cycle always.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "world/rigidBody.h"

#include <cstdint>

struct ModelInstance;

class Debris : public RigidBody {
public:
    // A part broken off a cycle with the part's model; launched when launch is nonzero.
    static Debris* SpawnFromPart(ModelInstance* model, GameObject* source, float launch);
    // Up to count scrap pieces of the source cycle (with the extra scenery detail, near the
    // viewed object); the last piece or null. The speed does not change the launch.
    static Debris* SpawnScrap(GameObject* source, float speed, int32_t count);
    // Up to count pieces of wreckage from a cycle or a bomb (near the viewed object); the last
    // piece or null.
    static Debris* SpawnWreckage(GameObject* source, float speed, int32_t count);
    // A loose piece of kind 43-52, or a random one for a negative kind; null for other kinds.
    static Debris* SpawnPiece(GameObject* source, float launch, int32_t kind);
    ~Debris() override;

    // A random impulse and spin drawn with the salt.
    void Launch(int32_t salt);

    void Update() override;
    void ApplyForces(int first) override;
    void IntegrateHalfStep() override;
    void IntegrateFullStep() override;
    void CollideWithWorld() override;
    void RecordFrame() override;
    void PlaceModel() override;
    int IntersectCableSegment(CableSegment* segment) override;
    void HandleContact(ContactRecord* contact) override;
    void OnHitBy(GameObject* striker, ContactRecord* contact) override;
    void UpdateBounds() override;
    void ComputeWorldBoxes(CollisionState* state) override;

    // Replay playback of records 3 and 4 for the model the dispatch found.
    static void PlayFrame(ModelInstance* model);

    static constexpr int32_t kMaxDebris = 20;
    static constexpr int32_t kShapeCount = 28;
    // Models of this kind or above are the piece's own; lower kinds are parts of another model.
    static constexpr int32_t kOwnModelKind = 27;
    static constexpr uint32_t kPartRecord = 3;
    static constexpr uint32_t kPieceRecord = 4;
    static constexpr uint32_t kReleasedEvent = 14;

    int32_t shape = 0;
    ModelInstance* model = nullptr;
    ModelInstance* shadow = nullptr;
    int32_t expiry = 0; // 0 = none
    float weight = 0.0f;
    float drag = 0.0f;
    float boundSize = 0.0f;
    float sphereRadius = 0.0f;
    Vec3 halfSizes{};

private:
    Debris() = default;
    static Debris* Make(int32_t shape, GameObject* source);
    void SetShape(int32_t newShape, GameObject* source);
};

struct DebrisShape {
    float mass;
    float a, b, c;
    float boundSize;
    float launchFactor;
    float dragFactor;
    int32_t sphereCount;
    float sphereRadius;
    int32_t lifetimeSeconds;
};
extern const DebrisShape kDebrisShapes[Debris::kShapeCount];

// Every debris piece, and how many are alive.
extern IntrusiveList<ListNode> gDebris;
extern int32_t gDebrisCount;
