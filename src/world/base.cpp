/*
 * Gives game objects their shared behaviour: turning points between local and world space, holding
 * cable ends, joining phase lists, keeping collision shapes and dying. Many virtual methods here
 * do nothing or return a fixed answer, so a derived class overrides what it needs. Collision data
 * has two states: CommitCollisionShapes copies current over previous, later moves change current,
 * and the BuildSwept methods join the two. Kill puts an object in a global queue and
 * PurgeKilledObjects deletes what is queued; in between the object still exists.
 */
#include "world/base.h"

#include "platform/core/gameAssert.h"
#include "platform/core/stream.h"
#include "world/cableEnd.h"
#include "world/frameLoop.h"
#include "world/matchServices.h"
#include "world/vecOps.h"

#include <vector>

uint32_t gObjectSerial = 0;
GameObject* gKillQueue[kKillQueueCapacity] = {};
int32_t gKillCount = 0;

namespace {

// Kills beyond the queue's 32 places (reported, then kept here so that the object is still
// deleted at the end of the tick like every other).
std::vector<GameObject*>& KillOverflow() {
    static std::vector<GameObject*> overflow;
    return overflow;
}

// Presents the fixed array and the overflow vector as one run of slots: index 31 is the last array
// place, index 33 is overflow place 1. The index must be below gKillCount. Another kill may grow
// the vector and leave the returned reference stale, so look the slot up again instead of keeping
// it.
GameObject*& KillSlot(int32_t index) {
    if (index < kKillQueueCapacity) return gKillQueue[index];
    return KillOverflow()[static_cast<size_t>(index - kKillQueueCapacity)];
}

} // namespace

GameObject::GameObject() : ListNode(0) {
    serial = ++gObjectSerial;
    handle = RegisterObjectHandle(this);
}

// The delegated constructor runs first, so serial and handle are set before the position is read.
GameObject::GameObject(Stream* stream) : GameObject() {
    Stream::ReadFixedVector(stream, &position);
}

GameObject::~GameObject() {
    // A killed object deleted outside the purge (a level unload, a replaced arena) must not
    // stay in the queue, or the purge would delete it a second time.
    if (killed) {
        for (int32_t i = 0; i < gKillCount; ++i) {
            if (KillSlot(i) == this) KillSlot(i) = nullptr;
        }
    }
    // The ends are not deleted here. Clearing their back pointer keeps an end that outlives the
    // object from pointing at freed memory.
    for (CableEnd* end = attachments.head; end; end = end->next) end->object = nullptr;
    // phaseFlags records which lists still hold this object, so it must be accurate for the
    // removal to be complete.
    RemoveFromPhaseLists(this, phaseFlags);
    delete[] previous.points;
    delete[] current.points;
    delete[] sweptSegments;
    delete[] previous.spheres;
    delete[] current.spheres;
    delete[] sweptSpheres;
    ReleaseObjectHandle(handle);
}

int GameObject::GetPosition(Vec3* out) {
    *out = position;
    return 1;
}

int GameObject::GetAngles(Vec3* out) {
    *out = angles;
    return 1;
}

int GameObject::GetVelocity(Vec3* out) {
    *out = velocity;
    return 1;
}

int GameObject::HasOwner() {
    return owner != nullptr;
}
Vec3* GameObject::GetPositionRef() {
    return &position;
}
Vec3* GameObject::GetVelocityRef() {
    return &velocity;
}
Vec3* GameObject::GetAnglesRef() {
    return &angles;
}

// Turns about Y, then X, then Z; the order matters, and WorldToLocal depends on it. Working on a
// copy lets out and in be the same vector.
void GameObject::TurnByAngles(Vec3* out, const Vec3& in) const {
    Vec3 v = in;
    if (angles.y != 0.0f) Vec3RotateAboutY(v, v, angles.y);
    if (angles.x != 0.0f) Vec3RotateAboutX(v, v, angles.x);
    if (angles.z != 0.0f) Vec3RotateAboutZ(v, v, angles.z);
    *out = v;
}

// Local axes are X right, Y forward and Z up, so with zero angles these three methods return the
// world axes themselves.
void GameObject::GetForwardAxis(Vec3* out) {
    TurnByAngles(out, MakeVec3(0.0f, 1.0f, 0.0f));
}
void GameObject::GetUpAxis(Vec3* out) {
    TurnByAngles(out, MakeVec3(0.0f, 0.0f, 1.0f));
}
void GameObject::GetRightAxis(Vec3* out) {
    TurnByAngles(out, MakeVec3(1.0f, 0.0f, 0.0f));
}
void GameObject::GetFocusPoint(Vec3* out) {
    *out = position;
}
void GameObject::ReservedA() {}
void GameObject::ReservedB() {}

void GameObject::Kill() {
    // A second kill ends here, so an object takes one queue place however often it is killed.
    if (killed == 1) return;
    killed = 1;
    // The count rises past the capacity too, which keeps the overflow size at gKillCount minus 32:
    // the 33rd kill gets index 32 and becomes overflow element 0.
    int32_t index = gKillCount++;
    if (index < kKillQueueCapacity) {
        gKillQueue[index] = this;
    } else {
        GAME_ASSERT_AT(false, "base", 140);
        KillOverflow().push_back(this);
    }
    for (CableEnd* end = attachments.head; end; end = end->next) {
        if (end->cable) CableObject(end->cable)->Kill();
    }
}

void GameObject::Update() {}
void GameObject::ApplyForces(int) {}
void GameObject::IntegrateHalfStep() {}
void GameObject::IntegrateFullStep() {}
void GameObject::ApplyConstraints() {}
void GameObject::PrepareCollision() {}
void GameObject::CollideWithWorld() {}
void GameObject::FinishCollision() {}
void GameObject::RecordFrame() {}
void GameObject::PlaceModel() {}
RigidBody* GameObject::AsRigidBody() {
    return nullptr;
}
void GameObject::ApplyForceAtPoint(const Vec3&, const Vec3&) {}

// Reports no motion whatever the velocity field holds. A moving class must override this, or
// UpdateCableEnds gives its cable ends zero velocity.
void GameObject::GetPointVelocity(Vec3* out, const Vec3&) {
    *out = MakeVec3(0.0f, 0.0f, 0.0f);
}

void GameObject::WorldToLocal(Vec3* out, const Vec3& point) {
    // The exact inverse of LocalToWorld: the turns undone in the opposite order.
    Vec3 v = Sub(point, position);
    if (angles.z != 0.0f) Vec3RotateAboutZ(v, v, -angles.z);
    if (angles.x != 0.0f) Vec3RotateAboutX(v, v, -angles.x);
    if (angles.y != 0.0f) Vec3RotateAboutY(v, v, -angles.y);
    *out = v;
}

void GameObject::LocalToWorld(Vec3* out, const Vec3& point) {
    Vec3 turned;
    TurnByAngles(&turned, point);
    *out = Add(turned, position);
}

int GameObject::IntersectCableSegment(CableSegment*) {
    return 0;
}
int GameObject::AllowCableContact(Cable*, ColliderEntry*) {
    return 0;
}
int GameObject::AdjustCableContact(CableSegment*, ColliderEntry*) {
    return 1;
}

void GameObject::AddAttachment(CableEnd* end) {
    attachments.Append(end);
    ++attachmentCount;
}

void GameObject::RemoveAttachment(CableEnd* end) {
    attachments.Remove(end);
    --attachmentCount;
    GAME_ASSERT_AT(attachmentCount >= 0, "base.h", 152);
}

int GameObject::AcceptsCollision(ColliderEntry*, int, GameObject*) {
    return 1;
}
void GameObject::HandleContact(ContactRecord*) {}

// Position and collision bounds shift together; changing position alone would leave the boxes
// behind.
void GameObject::Translate(const Vec3& offset) {
    position = Add(position, offset);
    TranslateBounds(offset);
}

void GameObject::OnHitBy(GameObject*, ContactRecord*) {}
void GameObject::UpdateBounds() {}
void GameObject::ComputeWorldBoxes(CollisionState*) {}
void GameObject::ComputeWorldPoints(CollisionState*) {}

// Passes on just the bits not yet set, so an object is not added twice to a list. With flags
// 0x34e, a mask of 0x3 adds 0x1 alone, because 0x2 is already there.
void GameObject::SetPhaseFlags(uint32_t mask) {
    AddToPhaseLists(this, mask & ~phaseFlags);
    phaseFlags |= mask;
}

// The mirror of SetPhaseFlags: bits that are not set are ignored.
void GameObject::ClearPhaseFlags(uint32_t mask) {
    RemoveFromPhaseLists(this, mask & phaseFlags);
    phaseFlags &= ~mask;
}

int GameObject::HasCable(const Cable* cable) const {
    for (const CableEnd* end = attachments.head; end; end = end->next) {
        if (end->cable == cable) return 1;
    }
    return 0;
}

void GameObject::UpdateCableEnds() {
    for (CableEnd* end = attachments.head; end; end = end->next) {
        // The world point comes first, because the velocity on the next line is asked for at that
        // point.
        LocalToWorld(&end->worldPoint, end->localPoint);
        GetPointVelocity(&end->worldVelocity, end->worldPoint);
    }
}

// Allocates the arrays of both states and of the sweep, zeroed, for positive counts. It is meant
// to run once per object, as the asserts show.
void GameObject::SetCollisionSizes(int32_t points, int32_t spheres) {
    pointCount = points;
    if (points > 0) {
        GAME_ASSERT_AT(!previous.points && !current.points && !sweptSegments, "base", 313);
        delete[] previous.points;
        delete[] current.points;
        delete[] sweptSegments;
        previous.points = new Vec3[points]{};
        current.points = new Vec3[points]{};
        sweptSegments = new SweptSegment[points]{};
    }
    sphereCount = spheres;
    if (spheres > 0) {
        GAME_ASSERT_AT(!previous.spheres && !current.spheres && !sweptSpheres, "base", 321);
        delete[] previous.spheres;
        delete[] current.spheres;
        delete[] sweptSpheres;
        previous.spheres = new CollisionSphere[spheres]{};
        current.spheres = new CollisionSphere[spheres]{};
        sweptSpheres = new SweptBox[spheres]{};
    }
    // Bounds first, commit second: previous then starts as a copy of current, so the first sweep
    // does not begin at the zeroed default state.
    UpdateBounds();
    CommitCollisionShapes();
}

// Copies element by element because each state owns its arrays and the destructor deletes both
// sets. Shapes that are not valid are not copied; the cleared flag carries over and the BuildSwept
// methods compute them when needed.
void GameObject::CommitCollisionShapes() {
    previous.position = current.position;
    previous.rotation = current.rotation;
    previous.box = current.box;
    previous.pointsValid = current.pointsValid;
    if (current.pointsValid) {
        for (int32_t i = 0; i < pointCount; ++i) previous.points[i] = current.points[i];
    }
    previous.spheresValid = current.spheresValid;
    if (current.spheresValid) {
        for (int32_t i = 0; i < sphereCount; ++i) previous.spheres[i] = current.spheres[i];
    }
}

void GameObject::BuildSweptSegments() {
    // Points are computed late, from the state passed in. An override must therefore use that
    // state's position and rotation, not the object's present ones.
    if (!previous.pointsValid) ComputeWorldPoints(&previous);
    if (!current.pointsValid) ComputeWorldPoints(&current);
    for (int32_t i = 0; i < pointCount; ++i) {
        SweptSegment& segment = sweptSegments[i];
        segment.start = previous.points[i];
        segment.end = current.points[i];
        segment.direction = Sub(segment.end, segment.start);
        segment.box.SetFromPoints(segment.start, segment.end);
    }
    segmentsValid = 1;
}

void GameObject::BuildSweptBoxes() {
    if (!previous.spheresValid) ComputeWorldBoxes(&previous);
    if (!current.spheresValid) ComputeWorldBoxes(&current);
    for (int32_t i = 0; i < sphereCount; ++i) {
        sweptSpheres[i].Set(previous.spheres[i], current.spheres[i]);
    }
    sweptSpheresValid = 1;
}

void GameObject::SpanSweepBounds() {
    sweepBounds = previous.box;
    sweepBounds.AddBox(current.box);
}

// Moves current alone and leaves previous at the start of the step, so the sweep grows. A box from
// 0 to 1 on an axis, moved by 2, gives a sweep from 0 to 3. Points, spheres and swept shapes are
// only marked stale, to be rebuilt on demand.
void GameObject::TranslateBounds(const Vec3& offset) {
    current.position = Add(current.position, offset);
    current.box.Translate(offset);
    SpanSweepBounds();
    current.pointsValid = 0;
    current.spheresValid = 0;
    segmentsValid = 0;
    sweptSpheresValid = 0;
}

void PurgeKilledObjects() {
    if (gKillCount < 1) {
        gKillCount = 0;
        return;
    }
    // The count is read again after every deletion: a destructor may kill more objects.
    for (int32_t i = 0; i < gKillCount; ++i) {
        GameObject* object = KillSlot(i);
        // Emptied before the delete, since the destructor may kill more objects and so move the
        // overflow storage.
        KillSlot(i) = nullptr;
        delete object;
    }
    // Reset only after the loop. Until then new kills keep joining at the end, where the loop
    // still reaches them.
    gKillCount = 0;
    KillOverflow().clear();
}
