/*
 * Moves a small body that hangs on a cable's end, lets it catch on floor or wall, and deals out
 * the blast of a probe. Each tick takes a half step and a full step from the same saved state,
 * then the collision passes and contact handling. Losing an attached cable end kills the hook, and
 * the step methods return at once from then on. Its model is turned along the line between the
 * cable's two ends, either live or from replay records that playback reads in the order they were
 * written.
 */
#include "match/hook.h"

#include "match/cable.h"
#include "platform/core/floatMath.h"
#include "platform/core/twnew.h"
#include "platform/shell/main.h"
#include "world/bomb.h"
#include "world/collision.h"
#include "world/explosion.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"

IntrusiveList<ListNode> gHooks;

const char* const kHookNames[kHookKindCount] = {
    "", "The Probe!", "The Claw!", "BAD HOOK TYPE", "Lawn Anchor!", "Suction Hook!"};
const int32_t kHookUses[kHookKindCount] = {99999, 5, 1, 1, 1, 1};

namespace {

const PooledClassRegistration kHookPool(kPoolCableHook, sizeof(Hook));

constexpr float kGravity = 9.81f;
constexpr float kHookRestitution = 0.05f;
constexpr float kProbeBlastStrength = 200.0f;
constexpr float kProbeBlastRange = 9.0f;
constexpr int32_t kFirstTimedBombKind = 7;

// Only the ratio of the components matters, so the direction need not be a unit vector: (0, 3, 3)
// has a flat length of 3 and gives a pitch of 45 degrees. A null model is skipped.
void PlaceHookModel(ModelInstance* model, const Vec3& at, const Vec3& direction) {
    if (!model) return;
    float flat = FloatSqrt(direction.x * direction.x + direction.y * direction.y);
    PlaceModelByAngles(
        model, at,
        MakeVec3(Atan2Degrees(direction.z, flat), 0.0f, Atan2Degrees(-direction.x, direction.y)));
}

} // namespace

Hook* Hook::Create(int32_t hookKind, const Vec3& at, const Vec3& startVelocity) {
    auto* hook = new Hook(hookKind);
    hook->position = at;
    hook->velocity = startVelocity;
    // Momentum has to agree with the velocity, and both are set before SaveState, because the
    // integration steps start from the saved state.
    hook->linearMomentum = Scale(startVelocity, hook->mass);
    hook->SaveState();
    hook->SetCollisionSizes(1, 0);
    return hook;
}

Hook::Hook(int32_t hookKind) {
    // Kinds index the model and name tables: anything outside them is plain.
    kind = (hookKind >= 0 && hookKind < kHookKindCount) ? hookKind : kHookPlain;
    tag = FourCharTag("hook");
    gHooks.Append(this);
    model = CreateModelInstance(gModelScene, kHookModelBase + kind, 0);
    SetMassAndInertia(1.0f, 1.0f, 1.0f, 1.0f);
    SetPhaseFlags(kHookPhaseFlags);
    if (model) {
        if (gReplayRecorder) {
            gReplayRecorder->RecordModelShown(model);
        } else {
            model->Show();
        }
    }
    // Only the two kinds that hold on to the level have a sound marked here.
    if (gPreloadOnCreate && !gDemoLevel) {
        if (kind == kHookLawnAnchor) MarkSound(101);
        if (kind == kHookSuction) MarkSound(102);
    }
}

Hook::~Hook() {
    gHooks.Remove(this);
    ReleaseRecorded(model);
    model = nullptr;
}

Cable* Hook::GetCable() {
    return attachments.head ? attachments.head->cable : nullptr;
}

// The hook's mass is 1, so the acceleration can be added directly as a force.
void Hook::ApplyForces(int) {
    if (killed) return;
    forceSum.z -= kGravity;
}

void Hook::IntegrateHalfStep() {
    if (killed) return;
    CommitCollisionShapes();
    SaveAndIntegrate(1.0f / 120.0f);
}

// Starts again from the state the half step saved, not from the midpoint. One tick therefore moves
// the hook by 1/60, not by 1/120 + 1/60.
void Hook::IntegrateFullStep() {
    if (killed) return;
    IntegrateFromSaved(1.0f / 60.0f);
    if (movedFlag) UpdateBounds();
}

void Hook::CollideWithWorld() {
    if (killed || !movedFlag) return;
    CollidePointsWithFloor(this, sweepBounds, kHookRestitution);
    // Killed is tested again because a catch during the floor pass takes the cable end away, which
    // kills the hook.
    if (killed) return;
    CollidePointsWithWalls(this, sweepBounds, kHookRestitution);
    PushPointsOutOfFloor(this, sweepBounds);
    PushPointsOutOfWalls(this, sweepBounds);
}

// With mass 1, the anchor's threshold of 5 means a change of 5 in vertical speed; a softer landing
// just bounces. A catch returns before the impulse is applied.
void Hook::HandleContact(ContactRecord* contact) {
    if (killed) return;
    GameObject* other = contact->other;
    Cable* cable = GetCable();
    if (cable && other) {
        bool anchor = kind == kHookLawnAnchor && other->tag == FourCharTag("aren") &&
                      contact->firstLinear.z >= kLawnAnchorImpulse;
        bool suction = kind == kHookSuction && other->tag == FourCharTag("wall");
        if (anchor || suction) {
            cable->AttachAt(other, contact->point);
            return;
        }
    }
    ApplyImpulse(contact->firstLinear, contact->firstAngular);
    // The impulse changes the motion, so the whole tick is moved again from the saved state and
    // the bounds are renewed to match.
    MoveFromSaved(1.0f / 60.0f);
    UpdateBounds();
}

void Hook::RemoveAttachment(CableEnd* end) {
    GameObject::RemoveAttachment(end);
    // A catch moves the end away: the hook has done its work.
    Kill();
}

// The single collision point is the body's centre, so rotation plays no part.
void Hook::ComputeWorldPoints(CollisionState* state) {
    if (pointCount < 1 || !state->points) return;
    state->points[0] = state->position;
    state->pointsValid = 1;
}

void Hook::UpdateBounds() {
    CollisionBox box;
    box.SetFromPoints(position, position);
    RenewBounds(box, true);
}

void Hook::RecordFrame() {
    ReplayRecorder* recorder = gReplayRecorder;
    if (killed || !model || !attachments.head) return;
    if (!recorder || !recorder->recording || recorder->playing || !recorder->recordParity) return;
    Cable* cable = GetCable();
    Vec3 direction{};
    if (cable) direction = Sub(cable->endB.worldPoint, cable->endA.worldPoint);
    recorder->WriteWord(kHookFrameRecord);
    recorder->WriteWord(ModelInstanceHandle(model));
    recorder->WriteVector(position);
    recorder->WriteVector(direction);
}

// Each read is its own statement because C++ does not fix the order in which arguments are
// evaluated. All the values are read even if the model no longer resolves, which keeps the stream
// aligned.
void PlayBackHookFrame(ReplayRecorder* recorder) {
    ModelInstance* model = ResolveModelInstanceHandle(recorder->ReadWord());
    Vec3 at = recorder->ReadVector();
    Vec3 direction = recorder->ReadVector();
    PlaceHookModel(model, at, direction);
}

void Hook::PlaceModel() {
    if (killed) return;
    Cable* cable = GetCable();
    Vec3 direction = MakeVec3(0.0f, 1.0f, 0.0f);
    if (cable) direction = Sub(cable->endB.worldPoint, cable->endA.worldPoint);
    PlaceHookModel(model, position, direction);
}

void Hook::ProbeStrike(Cable* cable, GameObject* object) {
    if (!object) return;
    // The tag is tested before the cast. A bomb of kind 7 or above is only triggered: no sound,
    // explosion or blast follows from here.
    if (object->tag == FourCharTag("bomb") &&
        static_cast<Bomb*>(object)->kind >= kFirstTimedBombKind) {
        static_cast<Bomb*>(object)->Trigger();
        return;
    }
    PlaySoundEntry(10, nullptr);
    Explosion::Create(object, 1);
    Vec3 centre = cable ? cable->endB.worldPoint : object->position;
    for (ListNode* first : {gRiders.head, gRockets.head, gBombs.head}) {
        ApplyBlastToList(object, centre, first, kProbeBlastStrength, kProbeBlastRange);
    }
}
