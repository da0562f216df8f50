/*
 * Turns a level record into a spinning hub with weights on cables and drives it through a
 * repeating cycle. Update decides when the spin mode changes and arms, drops or replaces explosive
 * weights; Integrate then changes the rate and angle twice a tick and pulls the cable ends along.
 * The two share spinMode, spinRate and nextChange, and rely on Update running first in the tick.
 * An arm's cable, weight pointer and weight handle belong together: MakeArm fills them and
 * RemoveAttachment clears them. RecordFrame and PlayFrame must agree on the order of the words in
 * a replay.
 */
#include "world/flail.h"

#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "platform/core/vector.h"
#include "platform/shell/main.h"
#include "world/bomb.h"
#include "world/cableEnd.h"
#include "world/collision.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/pillar.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"

namespace {
const PooledClassRegistration kFlailPool(kPoolArenaPiece, sizeof(Flail));

constexpr float kHubRadius = 0.5f;
constexpr float kHubHeight = 6.0f;
constexpr uint32_t kHubFlags =
    kColliderStopsObjects | kColliderStopsCableRays | kColliderStopsCableSegments;
// Bits 0, 2, 3, 8 and 9: Update, the half step, the full step, RecordFrame and PlaceModel.
constexpr uint32_t kFlailPhases = 0x30d;
constexpr int32_t kSoundStart = 107;
constexpr int32_t kExplosionModelKind = 20;
constexpr int32_t kWeightCableKind = 0;
constexpr float kWeightAttachHeight = 0.5f;

void PlaceTurned(ModelInstance* shown, float turn, const Vec3& at) {
    PlaceModelByAngles(shown, at, Vec3{0.0f, 0.0f, turn});
}

// Takes the pointer by reference so that the owner's field is null afterwards and cannot be
// released twice.
void ReleaseShown(ModelInstance*& shown) {
    ReleaseRecorded(shown);
    shown = nullptr;
}
} // namespace

IntrusiveList<ListNode> gFlails;

GameObject* Flail::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

GameObject* Flail::CreateFromRecord(const FlailRecord& record) {
    if (record.refused) return nullptr;
    if (!(gOptionFlags & kOptionFlails)) return Pillar::Create(0, record.position);
    auto* flail = new Flail;
    flail->position = record.position;
    flail->layout = record.layout;
    flail->flags = record.flags;
    flail->weightKind = record.weightKind;
    // ArmCount reads layout, so layout must be set before this loop. Entries past the count keep
    // their zeros.
    for (int32_t i = 0; i < flail->ArmCount(); ++i) {
        flail->armHeights[i] = record.armHeights[i];
        flail->armHangs[i] = record.armHangs[i];
    }
    flail->Init();
    return flail;
}

void Flail::Init() {
    tag = FourCharTag("flai");
    gFlails.Append(this);
    spinRate = 0.0f;
    spinRadians = 0.0f;
    spinAngle = 0.0f;
    spinMode = 0.0f;
    nextChange = 0;

    hub.Set(position, kHubRadius, kHubHeight);
    AddCylinderCollider(&hub, this, kHubFlags);
    hubModel = CreateModelInstance(gModelScene, kFlailHubModelKind, 0);
    for (Arm& arm : arms) arm = Arm{};

    if (gPreloadOnCreate) {
        // This instance is made only to be released at once: while preloading, it asks for the
        // model that an explosion of type 1 shows before play needs it.
        if (flags & 1)
            ReleaseModelInstance(CreateModelInstance(gModelScene, kExplosionModelKind, 1));
        if (!gDemoLevel) Bomb::MarkSounds(weightKind);
    }
    for (int32_t i = 0; i < ArmCount(); ++i) MakeArm(i);
    SetPhaseFlags(kFlailPhases);
}

Flail::~Flail() {
    // The weights' cables go with the flail, and neither they nor the weights are left
    // pointing at it (the game deletes cables first, but a flail may go on its own).
    for (Arm& arm : arms) {
        // A weight that has another owner by now keeps it; only a link back to this flail is cut.
        if (Bomb* weight = LiveWeight(arm); weight && weight->owner == this)
            weight->owner = nullptr;
        if (Cable* cable = arm.cable) {
            // Cleared before the cable is removed, so a RemoveAttachment call made during the
            // removal matches no arm.
            arm.cable = nullptr;
            SetCableOwnerObject(cable, nullptr);
            RemoveCable(cable);
        }
        arm.weight = nullptr;
        arm.weightHandle = kNullObjectHandle;
    }
    RemoveCylinderCollider(&hub);
    gFlails.Remove(this);
    for (int32_t i = kMaxArms - 1; i >= 0; --i) ReleaseShown(arms[i].model);
    ReleaseShown(hubModel);
}

// The stored pointer alone does not prove that the weight still exists. It counts only while the
// handle resolves to that same object; otherwise the arm is treated as having no weight.
Bomb* Flail::LiveWeight(const Arm& arm) const {
    if (!arm.weight) return nullptr;
    return ResolveObjectHandle(arm.weightHandle) == arm.weight ? arm.weight : nullptr;
}

// Can be called again on a filled arm, as Update does while an explosive flail rests: a cable or a
// live weight prevents a second one. At the bomb limit the arm stays without a weight until a
// later call finds room.
void Flail::MakeArm(int32_t index) {
    if (index < 0 || index >= kMaxArms) return;
    Arm& arm = arms[index];
    if (!arm.cable && !LiveWeight(arm) && gBombCount < kMaxBombs) {
        CableEnd endA;
        endA.localPoint =
            Vec3{kFlailArmPoints[index].x, kFlailArmPoints[index].y, armHeights[index]};
        endA.AttachAtLocalPoint(this);
        // The weight's centre goes below the arm's end by the hang plus the height of its own
        // attachment point. With the arm's end at z 5 and a hang of 3, the centre is at 1.5 and
        // the attachment point at 2, which leaves 3 for the cable.
        const Vec3 hangAt{endA.worldPoint.x, endA.worldPoint.y,
                          endA.worldPoint.z - (armHangs[index] + kWeightAttachHeight)};
        Bomb* weight = Bomb::Create(weightKind, hangAt);
        if (weight) {
            weight->owner = this;
            CableEnd endB;
            endB.localPoint = Vec3{0.0f, 0.0f, kWeightAttachHeight};
            endB.AttachAtLocalPoint(weight);
            arm.weight = weight;
            arm.weightHandle = weight->handle;
            arm.cable = CreateCable(kWeightCableKind, this, endA, endB);
            if (arm.cable) SetCableOwnerObject(arm.cable, this);
        }
    }
    if (!arm.model) arm.model = CreateModelInstance(gModelScene, kFlailArmModelKind, 0);
}

void Flail::Update() {
    const int32_t now = gTickCount;
    // nextChange starts at 0, so a new flail begins to spin up on its first Update. A steady mode
    // with rate 0 means rest, and with any other rate full speed, which is why the rate picks the
    // next mode.
    if (spinMode == 0.0f && nextChange <= now) {
        if (spinRate == 0.0f) {
            PlaySoundEntry(kSoundStart, this);
            spinMode = 1.0f;
        } else {
            spinMode = -1.0f;
        }
    }
    if (!(flags & 1)) return;
    if (spinRate >= kTopRate && spinMode == -1.0f) {
        // The tick it starts to slow down: the weights are armed and fly off.
        for (int32_t i = ArmCount() - 1; i >= 0; --i) {
            // Mode -1 at the top rate lasts for a single Update: the two steps later in that tick
            // lower the rate from 120 to 119.25. The weight is armed before its cable goes,
            // because RemoveAttachment makes the arm forget it.
            Arm& arm = arms[i];
            if (Bomb* weight = LiveWeight(arm)) weight->Arm(kWeightFuse);
            // The arm is not cleared here; that is left to RemoveAttachment. MakeArm hangs nothing
            // new while arm.cable is set.
            if (arm.cable) RemoveCable(arm.cable);
        }
    } else if (spinMode == 0.0f && spinRate == 0.0f) {
        // At rest: lost weights come back.
        for (int32_t i = 0; i < ArmCount(); ++i) MakeArm(i);
    }
}

void Flail::Integrate(bool fullStep) {
    if (spinMode > 0.0f) {
        spinRate += kRateStep;
        if (spinRate >= kTopRate) {
            spinRate = kTopRate;
            if (fullStep) {
                spinMode = 0.0f;
                nextChange = gTickCount + kTurnTicks;
            }
        }
        // Kept for GetPointVelocity. It needs no update in the steady mode, where the rate does
        // not change.
        spinRadians = spinRate * kDegreesToRadians;
    } else if (spinMode < 0.0f) {
        spinRate -= kRateStep;
        // Reaching 0 stops it, as reaching the top rate ends the spin-up: both take 160 ticks.
        if (spinRate <= 0.0f) {
            spinRate = 0.0f;
            if (fullStep) {
                spinMode = 0.0f;
                nextChange = gTickCount + kRestTicks;
            }
        }
        spinRadians = spinRate * kDegreesToRadians;
    }
    // At the top rate this adds 1 degree a step, or 2 a tick. As a step is never larger than that,
    // one subtraction is enough to wrap the angle.
    spinAngle += spinRate / 120.0f;
    if (spinAngle > 360.0f) spinAngle -= 360.0f;
    // Must follow the change of angle, or the cables would hang from where the arms were a step
    // ago.
    UpdateCableEnds();
}

void Flail::IntegrateHalfStep() {
    Integrate(false);
}

void Flail::IntegrateFullStep() {
    Integrate(true);
}

void Flail::LocalToWorld(Vec3* out, const Vec3& local) {
    Vec3 turned;
    Vec3RotateAboutZ(turned, local, HubAngle());
    *out = Add(turned, position);
}

// Undoes LocalToWorld in reverse order: the position is taken off first, then the turn is
// reversed. Both use HubAngle, so the flail's heading counts as well as its spin.
void Flail::WorldToLocal(Vec3* out, const Vec3& point) {
    Vec3 offset = Sub(point, position);
    Vec3RotateAboutZ(*out, offset, -HubAngle());
}

// Turns the offset from the hub by 90 degrees and scales it by the spin in radians. At the top
// rate, about 2.094, a point 3.25 along x moves at about 6.8 along y. Height has no effect.
void Flail::GetPointVelocity(Vec3* out, const Vec3& point) {
    // The points turn counter-clockwise as the spin angle grows (see LocalToWorld).
    const float dx = point.x - position.x;
    const float dy = point.y - position.y;
    *out = Vec3{-spinRadians * dy, spinRadians * dx, 0.0f};
}

// Finds the arm by its cable and clears all three links together, so that MakeArm can fill it
// again. The arm's model stays. A null end, or one without a cable, matches no arm and goes on to
// the base class.
void Flail::RemoveAttachment(CableEnd* end) {
    Cable* gone = end ? end->cable : nullptr;
    for (Arm& arm : arms) {
        if (arm.cable && arm.cable == gone) {
            arm.cable = nullptr;
            arm.weight = nullptr;
            arm.weightHandle = kNullObjectHandle;
        }
    }
    GameObject::RemoveAttachment(end);
}

void Flail::RecordFrame() {
    if (!gReplayRecorder || !gReplayRecorder->RecordsThisTick()) return;
    gReplayRecorder->WriteWord(kFrameRecord);
    gReplayRecorder->WriteWord(ModelInstanceHandle(hubModel));
    gReplayRecorder->WriteVector(position);
    gReplayRecorder->WriteFloat(HubAngle());
    gReplayRecorder->WriteWord(uint32_t(ArmCount()));
    // Arms go out from the highest index down, and PlayFrame counts down the same way, since the
    // index is not written but picks the arm's turn. Two arms are written as 1, then 0.
    for (int32_t i = ArmCount() - 1; i >= 0; --i) {
        gReplayRecorder->WriteWord(ModelInstanceHandle(arms[i].model));
        gReplayRecorder->WriteFloat(armHeights[i]);
    }
}

void Flail::PlayFrame() {
    if (!gReplayRecorder) return;
    ModelInstance* shownHub = ResolveModelInstanceHandle(gReplayRecorder->ReadWord());
    const Vec3 at = gReplayRecorder->ReadVector();
    const float angle = gReplayRecorder->ReadFloat();
    uint32_t count = gReplayRecorder->ReadWord();
    // A recorded count beyond the arms a flail has reads no further than they would.
    if (count > uint32_t(kMaxArms)) count = uint32_t(kMaxArms);
    if (shownHub) PlaceTurned(shownHub, angle, at);
    for (int32_t i = int32_t(count) - 1; i >= 0; --i) {
        ModelInstance* shownArm = ResolveModelInstanceHandle(gReplayRecorder->ReadWord());
        // Read even when the arm's model is gone, to keep the following words in step.
        const float height = gReplayRecorder->ReadFloat();
        if (shownArm)
            PlaceTurned(shownArm, angle + kFlailArmTurns[i], Vec3{at.x, at.y, at.z + height});
    }
}

void Flail::PlaceModel() {
    const float angle = HubAngle();
    if (hubModel) PlaceTurned(hubModel, angle, position);
    for (int32_t i = ArmCount() - 1; i >= 0; --i) {
        Arm& arm = arms[i];
        if (!arm.model) continue;
        PlaceTurned(arm.model, kFlailArmTurns[i] + angle,
                    Vec3{position.x, position.y, position.z + armHeights[i]});
        Vec3 far;
        // A cable gives the arm's far point from its own end 0. Without one, the same arm point is
        // worked out from the hub's turn.
        if (arm.cable) {
            GameObject* object = nullptr;
            GetCableEnd(arm.cable, 0, &object, &far);
        } else {
            LocalToWorld(&far, Vec3{kFlailArmPoints[i].x, kFlailArmPoints[i].y, armHeights[i]});
        }
        arm.model->sortPoints[0] = far;
        // A quarter of the way from the flail's position to the far point: an offset of (0, 3.25,
        // 4) gives (0, 0.8125, 1).
        arm.model->sortPoints[1] = Add(position, Scale(Sub(far, position), 0.25f));
    }
}
