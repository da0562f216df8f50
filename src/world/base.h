// The root game object: type tag, serial, handle, position and motion, phase-list
// membership, the cable ends fixed to it, its collision shapes over a tick, deferred kill.
#pragma once

#include "platform/core/intrusiveList.h"
#include "platform/core/listNode.h"
#include "port/fourCharTag.h"
#include "world/collisionVolumes.h"
#include "world/objectHandle.h"

#include <cstdint>

class Cable;
class CableEnd;
class RigidBody;
class Stream;
struct CableSegment;
struct ColliderEntry;
struct ContactRecord;

constexpr int kKillQueueCapacity = 32;

// One collision state of an object: at the start of a step, or after its latest move.
struct CollisionState {
    Vec3 position{};
    Mat3 rotation{};
    CollisionBox box;
    int32_t pointsValid = 0;
    Vec3* points = nullptr;
    int32_t spheresValid = 0;
    CollisionSphere* spheres = nullptr;
};

class GameObject : public ListNode {
public:
    GameObject();
    // Reads the position (three 16.16 values) from a level record.
    explicit GameObject(Stream* stream);
    ~GameObject() override;

    int GetPosition(Vec3* out) override;
    int GetAngles(Vec3* out) override;
    int GetVelocity(Vec3* out) override;
    virtual int HasOwner();
    virtual Vec3* GetPositionRef();
    virtual Vec3* GetVelocityRef();
    virtual Vec3* GetAnglesRef();
    virtual void GetForwardAxis(Vec3* out);
    virtual void GetUpAxis(Vec3* out);
    virtual void GetRightAxis(Vec3* out);
    // The point a chase camera aims at.
    virtual void GetFocusPoint(Vec3* out);
    virtual void ReservedA();
    virtual void ReservedB();
    // Deferred: the object stays usable until the end of the tick.
    virtual void Kill() final;
    // The phase operations, one per phase list.
    virtual void Update();
    virtual void ApplyForces(int first);
    virtual void IntegrateHalfStep();
    virtual void IntegrateFullStep();
    virtual void ApplyConstraints();
    virtual void PrepareCollision();
    virtual void CollideWithWorld();
    virtual void FinishCollision();
    virtual void RecordFrame();
    virtual void PlaceModel();
    virtual RigidBody* AsRigidBody();
    virtual void ApplyForceAtPoint(const Vec3& force, const Vec3& point);
    virtual void GetPointVelocity(Vec3* out, const Vec3& point);
    virtual void WorldToLocal(Vec3* out, const Vec3& point);
    virtual void LocalToWorld(Vec3* out, const Vec3& point);
    virtual int IntersectCableSegment(CableSegment* segment);
    virtual int AllowCableContact(Cable* cable, ColliderEntry* entry);
    virtual int AdjustCableContact(CableSegment* hit, ColliderEntry* entry);
    virtual void AddAttachment(CableEnd* end);
    virtual void RemoveAttachment(CableEnd* end);
    // 0 makes a registered volume of this owner transparent for one query.
    virtual int AcceptsCollision(ColliderEntry* entry, int queryKind, GameObject* other);
    virtual void HandleContact(ContactRecord* contact);
    virtual void Translate(const Vec3& offset);
    virtual void OnHitBy(GameObject* striker, ContactRecord* contact);
    virtual void UpdateBounds();
    virtual void ComputeWorldBoxes(CollisionState* state);
    virtual void ComputeWorldPoints(CollisionState* state);

    void SetPhaseFlags(uint32_t mask);
    void ClearPhaseFlags(uint32_t mask);
    int HasCable(const Cable* cable) const;
    // Moves every cable end with the object; called by moving objects after they moved.
    void UpdateCableEnds();
    void SetCollisionSizes(int32_t points, int32_t spheres);
    void CommitCollisionShapes();
    void BuildSweptBoxes();
    void BuildSweptSegments();
    void TranslateBounds(const Vec3& offset);
    // The sweep box of the tick: the previous box grown by the current one.
    void SpanSweepBounds();

    uint32_t tag = 0;
    uint32_t serial = 0;
    GameObject* owner = nullptr;
    Vec3 position{};
    Vec3 velocity{};
    Vec3 angles{};
    int32_t killed = 0;
    uint32_t phaseFlags = 0;
    int32_t attachmentCount = 0;
    IntrusiveList<CableEnd> attachments;
    int32_t pointCount = 0;
    int32_t sphereCount = 0;
    CollisionState previous;
    CollisionState current;
    int32_t segmentsValid = 0;
    SweptSegment* sweptSegments = nullptr;
    int32_t sweptSpheresValid = 0;
    SweptBox* sweptSpheres = nullptr;
    CollisionBox sweepBounds;
    // The object's identity in replays and network messages; resolves to null once gone.
    ObjectHandle handle = kNullObjectHandle;

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

private:
    void TurnByAngles(Vec3* out, const Vec3& in) const;
};

// Program-wide serial counter; the first object gets 1.
extern uint32_t gObjectSerial;
// Objects killed during the current tick.
extern GameObject* gKillQueue[kKillQueueCapacity];
extern int32_t gKillCount;

// Deletes the objects killed during the tick, also those that die while it runs.
void PurgeKilledObjects();
