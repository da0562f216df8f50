/*
 * Runs balls and bombs: creation by kind, motion, contacts, cables, explosion and replay frames.
 * Create sets position and kind before Init, which joins gBombs and the phase lists. An armed bomb
 * waits in CollideWithWorld for its fuse or, for a mine, a near object; a touch or another blast
 * can also call Trigger. Trigger switches on Update, and Explode then shows the explosion, waits
 * 15 ticks, applies the blast and kills the bomb. The credited rider sits in ownerRef, passed on
 * by contacts and cables, while owner is a separate link.
 */
#include "world/bomb.h"

#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "platform/core/twnew.h"
#include "platform/sound/rAudio.h"
#include "world/arena.h"
#include "world/bombDispenser.h"
#include "world/cableEnd.h"
#include "world/cableSegment.h"
#include "world/collision.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/goal.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/vecOps.h"

namespace {
const PooledClassRegistration kBombPool(kPoolBomb, sizeof(Bomb));
} // namespace

IntrusiveList<ListNode> gBombs;
int32_t gBombCount = 0;

// The row index is the kind, so the rows must stay in step with the kind constants below.
const BombKind kBombKinds[kBombKindCount] = {
    {30.0f, 0.5f, 10.0f, 0.66f, 11}, {65.0f, 0.5f, 15.0f, 0.5f, 108},
    {30.0f, 0.5f, 4.0f, 0.9f, 109},  {30.0f, 0.4f, 5.0f, 0.66f, 11},
    {25.0f, 0.75f, 1.5f, 0.66f, 11}, {30.0f, 0.5f, 5.0f, 0.66f, 11},
    {20.0f, 0.5f, 10.0f, 0.66f, 90}, {30.0f, 0.5f, 5.0f, 0.66f, 108},
    {30.0f, 0.5f, 5.0f, 0.66f, 108}, {30.0f, 0.5f, 5.0f, 0.66f, 11},
};
// Ticks a cable may hold a ball, by circuit index. At 60 ticks a second they run from 10 seconds
// down to 4.
const int32_t kBallHoldLimits[7] = {600, 600, 480, 360, 300, 240, 240};

namespace {

constexpr int32_t kFloatingKind = 4;
constexpr int32_t kThreeSphereKind = 3;
constexpr int32_t kLightKind = 6;
constexpr int32_t kTimedKind = 7;
constexpr int32_t kMineKind = 8;
constexpr int32_t kLongTimedKind = 9;
constexpr float kFloatHeight = 1.5f;
constexpr float kBlastStrength = 1600.0f;
constexpr float kBlastRangeSquared = 100.0f;
constexpr float kMineRangeSquared = 9.0f;
constexpr int32_t kBlastDelay = 15;
constexpr int32_t kExplosionModelKind = 20;
constexpr int32_t kDebrisModelKind = 53;
constexpr int32_t kSoundBallLost = 22;
constexpr int32_t kSoundExplosion = 10;

// Accepts a null object and answers false, so callers can pass a missing launcher or owner
// directly. The array size of 5 admits only four-character literals plus the terminator.
bool HasTag(const GameObject* object, const char (&text)[5]) {
    return object && object->tag == FourCharTag(text);
}

// Rockets, bombs and riders set off a bomb of the exploding kinds by touch.
bool SetsOffBombs(const GameObject* object) {
    return HasTag(object, "rock") || HasTag(object, "bomb") || HasTag(object, "ride");
}

Voice* StartLoopingSound(int32_t entry, GameObject* at) {
    return StartPausableSound(PickSoundVariant(GetSoundEntry(entry)), at, 1.0f, 1.0f);
}

// The object at the other end of a cable fixed to `self`.
GameObject* OtherEndObject(Cable* cable, GameObject* self) {
    // Both start as null, and one dummy point serves both calls because only the objects matter
    // here.
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    Vec3 point{};
    GetCableEnd(cable, 0, &first, &point);
    GetCableEnd(cable, 1, &second, &point);
    return first == self ? second : first;
}

} // namespace

Bomb* Bomb::CreateFromStream(Stream* stream) {
    return CreateFromStreamRecord(stream, &CreateFromRecord);
}

Bomb* Bomb::CreateFromRecord(const BombRecord& record) {
    Bomb* bomb = Create(record.kind, record.position);
    if (bomb) bomb->reserved = record.reserved;
    return bomb;
}

Bomb* Bomb::Create(int32_t kind, const Vec3& at) {
    // Kinds index the tables and the model kinds: others are refused.
    if (kind < 0 || kind >= kBombKindCount) return nullptr;
    auto* bomb = new Bomb;
    // Init reads position and kind, so both must be set before it runs.
    bomb->position = at;
    bomb->kind = kind;
    bomb->ownerRef.Clear();
    bomb->Init();
    return bomb;
}

void Bomb::Init() {
    gBombs.Append(this);
    ++gBombCount;
    tag = FourCharTag("bomb");
    const BombKind& row = kBombKinds[kind];
    radius = row.radius;
    // The light kind falls at 0.66 of normal gravity: 6.4746 is 0.66 times 9.81.
    weight = row.mass * (kind == kLightKind ? 6.4746f : 9.81f);

    model = CreateModelInstance(gModelScene, kBombModelKind + kind, 0);
    shadow = CreateModelInstance(gModelScene, kShadowModelKind, 0);
    // Lifts a bomb placed too low until it rests on the ground at z 0.
    if (position.z < radius) position.z = radius;

    SetMassAndInertia(row.mass, 2.0f * radius, 2.0f * radius, 2.0f * radius);
    // Bit 0x1 is left out on purpose: Trigger adds it, and Update asserts that the bomb is
    // triggered.
    SetPhaseFlags(0x34e);
    // This calls UpdateBounds, which reads position and radius, so both must have their final
    // values by now.
    SetCollisionSizes(0, kind == kThreeSphereKind ? 3 : 1);

    ownerRef.Clear();
    armed = 0;
    triggered = 0;
    fuseDeadline = 0;
    holder = nullptr;
    movedFlag = 1;
    // No tick matches -1, so the first cable query builds the cylinder.
    cylinderTick = -1;

    if (gReplayRecorder) {
        gReplayRecorder->RecordModelShown(model);
        gReplayRecorder->RecordModelShown(shadow);
    }
    PlaceModel();

    if (gPreloadOnCreate) {
        if (IsExplosive()) {
            WarmUpModels(kExplosionModelKind, 1, 1);
            WarmUpModels(kDebrisModelKind, 0, 4);
        }
        MarkSounds(kind);
    }
    humVoice = nullptr;
    if (kind == kFloatingKind && gExtraSounds) humVoice = StartLoopingSound(85, this);
}

Bomb::~Bomb() {
    // The holder must let go first, or it would keep a pointer to a deleted bomb.
    if (holder) holder->ReleaseBomb();
    gBombs.Remove(this);
    --gBombCount;
    GAME_ASSERT_AT(gBombCount >= 0, "bomb", 275);
    // The recorder gives the models up (at once, or when its window no longer needs them).
    ReleaseRecorded(model);
    ReleaseRecorded(shadow);
    if (humVoice) humVoice->Stop();
}

void Bomb::MarkSounds(int32_t bombKind) {
    if (!gPreloadOnCreate || gDemoLevel) return;
    if (bombKind < 0 || bombKind >= kBombKindCount) return;
    MarkSound(kBombKinds[bombKind].impactSound);
    if (bombKind == kFloatingKind) {
        MarkSound(103);
        MarkSound(85);
    } else if (bombKind >= kTimedKind) {
        MarkSound(104);
        MarkSound(10);
        // Gives 86, 87 and 88 for kinds 7, 8 and 9, the same looping sounds that Arm starts; the
        // two places must agree.
        MarkSound(86 + (bombKind - kTimedKind));
    } else {
        MarkSound(103);
    }
}

namespace {
// now + ticks; a fuse from a level file too long for the tick counter waits for its end.
int32_t DeadlineAfter(int32_t now, int32_t ticks) {
    // Added in 64 bits, because the sum of two 32-bit values could overflow before the clamp sees
    // it.
    int64_t deadline = int64_t(now) + int64_t(ticks);
    return deadline > INT32_MAX ? INT32_MAX : int32_t(deadline);
}
} // namespace

// Starts the hum and sets the fuse, once per bomb. Below 1, fuseTicks means the default: 600 ticks
// for the long timed kind, 300 for others. A mine has no default; its deadline stays 0, which
// CollideWithWorld takes as no fuse, and it waits for something to come near.
void Bomb::Arm(int32_t fuseTicks) {
    if (!IsExplosive() || armed) return;
    const int32_t now = gTickCount;
    if (kind == kMineKind) {
        if (gExtraSounds) humVoice = StartLoopingSound(87, this);
        if (fuseTicks >= 1) fuseDeadline = DeadlineAfter(now, fuseTicks);
    } else {
        const bool longFuse = kind == kLongTimedKind;
        if (gExtraSounds) humVoice = StartLoopingSound(longFuse ? 88 : 86, this);
        fuseDeadline = DeadlineAfter(now, fuseTicks < 1 ? (longFuse ? 600 : 300) : fuseTicks);
    }
    armed = 1;
}

// Does not explode at once: it clears both tick marks, which Explode reads as not yet started, and
// joins the phase that calls Update. Repeated triggers are ignored, so a running explosion does
// not start over.
void Bomb::Trigger() {
    if (triggered) return;
    triggered = 1;
    explosionTick = 0;
    blastTick = 0;
    SetPhaseFlags(0x1);
}

void Bomb::ApplyForces(int) {
    const BombKind& row = kBombKinds[kind];
    forceSum = Add(forceSum, Scale(velocity, -row.drag));
    if (kind == kFloatingKind) {
        // Above the float height the bomb sinks under three quarters of its weight. Below it, the
        // force steers towards a climb speed of 0.025 times the missing height: at rest at z 0.5
        // the gap is 1 and the force is 50 * 0.025 = 1.25.
        if (position.z - kFloatHeight >= 0.0f) {
            forceSum.z += -0.75f * weight;
        } else {
            forceSum.z += 50.0f * (0.025f * (kFloatHeight - position.z) - velocity.z);
        }
        return;
    }
    // Weight is left out while the bomb rests on the ground, at centre height radius or lower.
    if (position.z > radius) forceSum.z -= weight;
    // The factor is 1 - 0.05/60, a slight loss of spin. The angular velocity is then derived again
    // from the reduced momentum, so the two stay in agreement.
    angularMomentum = Scale(angularMomentum, 0.99916667f);
    Vec3MultiplyMat3(angularVelocity, angularMomentum, inverseWorldInertia);
}

void Bomb::IntegrateHalfStep() {
    // Dropping the torque about X and Y leaves the floating kind only its turn about the vertical.
    if (kind == kFloatingKind) {
        torqueSum.x = 0.0f;
        torqueSum.y = 0.0f;
    }
    // Must come before the move: it stores the shapes at the start of the step as the beginning of
    // the sweep.
    CommitCollisionShapes();
    SaveAndIntegrate(1.0f / 120.0f);
}

void Bomb::IntegrateFullStep() {
    if (kind == kFloatingKind) {
        torqueSum.x = 0.0f;
        torqueSum.y = 0.0f;
    }
    IntegrateFromSaved(1.0f / 60.0f);
    if (movedFlag) UpdateBounds();
}

void Bomb::CollideWithWorld() {
    const int32_t now = gTickCount;
    if (kind == kLightKind) ScaleLinearMomentum(0.9916667f);

    // A rider may hold a ball only so long in the ball game.
    if (gGameMode == 0 && !HasTag(owner, "flai")) {
        // Clamped to 0 to 6, since the table has seven entries.
        int32_t circuit = gCircuitIndex < 0 ? 0 : gCircuitIndex > 6 ? 6 : gCircuitIndex;
        const int32_t limit = kBallHoldLimits[circuit];
        for (CableEnd* end = attachments.head; end; end = end->next) {
            if (!end->cable) continue;
            GameObject* other = OtherEndObject(end->cable, this);
            if (!other || HasTag(other, "bomb")) continue;
            // The hold is timed per cable from the end's tickStamp. With a limit of 240 and a
            // stamp of 1000, the cable stays until tick 1240.
            if (end->tickStamp + limit > now) continue;
            if (HasTag(other, "rock")) {
                if (gTraining) continue;
                PlaySoundEntry(kSoundBallLost, nullptr);
                ReleaseCable(end->cable);
            } else {
                RemoveCable(end->cable);
            }
        }
    }

    // A bomb that moved by itself is no longer carried, so its holder lets go. This stands before
    // the triggered check and so applies to a triggered bomb too.
    if (holder && movedFlag) holder->ReleaseBomb();
    if (triggered) return;

    if ((kind == kTimedKind || kind == kLongTimedKind) && humVoice && now % 4 == 0) {
        // Seconds left on the fuse. Within the last two seconds the pitch is 1 + t/2: 120 ticks
        // left give 2.0, 60 give 1.5. Outside that span it is 1. It is refreshed on every fourth
        // tick.
        float t = float(fuseDeadline - now) / 60.0f;
        float pitch = (t < 0.0f || t > 2.0f) ? 1.0f : 1.0f + t / 2.0f;
        if (humVoice->resource && (humVoice->resource->flags & kSoundPitchControl)) {
            humVoice->pitch = pitch;
        }
    }

    if (armed) {
        // A deadline of 0 means no fuse, which is normal for a mine.
        if (fuseDeadline != 0 && fuseDeadline <= now) {
            Trigger();
            return;
        }
        if (kind == kMineKind) {
            for (IntrusiveList<ListNode>* list : {&gRockets, &gBombs, &gRiders}) {
                for (ListNode* node = list->head; node; node = node->next) {
                    auto* object = static_cast<GameObject*>(node);
                    // The mine is in gBombs itself, at distance 0, and would set itself off
                    // without this check.
                    if (object == this) continue;
                    // Squared distances avoid a root: 9 stands for a range of 3 units.
                    if (Vec3DistanceSquared(object->position, position) <= kMineRangeSquared) {
                        Trigger();
                        return;
                    }
                }
            }
        }
    }

    if (movedFlag) {
        CollideBombWithBombs(this, sweepBounds);
        CollideBombWithRiders(this, sweepBounds);
        CollideBoxesWithWorld(this, sweepBounds, kBombKinds[kind].restitution);
        PushBoxesOutOfWorld(this, sweepBounds);
        // Tested after the collisions because they may have killed the ball already; a killed ball
        // must not score.
        if (gGameMode == 0 && !killed && FindScoringGoal(this)) {
            if (gReplayRecorder) gReplayRecorder->SetViewedObject(model);
            Kill();
        }
    }
}

void Bomb::Update() {
    GAME_ASSERT_AT(triggered, "bomb", 330);
    Explode();
}

void Bomb::Explode() {
    GAME_ASSERT_AT(triggered, "bomb", 704);
    const int32_t now = gTickCount;
    // Runs on the first call after Trigger. Even at tick 0 this branch is not entered twice, since
    // blastTick becomes 15.
    if (explosionTick == 0 && blastTick == 0) {
        explosionTick = now;
        blastTick = now + kBlastDelay;
        if (humVoice) {
            humVoice->Stop();
            // Cleared so that the destructor does not stop the same voice again.
            humVoice = nullptr;
        }
        PlaySoundEntry(kSoundExplosion, this);
        Explosion::Create(this, 1);
        Debris::SpawnWreckage(this, 499.0f, 4);
        if (holder) holder->ReleaseBomb();
        for (CableEnd* end = attachments.head; end; end = end->next) {
            if (end->cable) RemoveCable(end->cable);
        }
        for (ModelInstance* shown : {model, shadow}) {
            if (!shown) continue;
            // A recording replay hides them at this point of its playback too.
            if (gReplayRecorder) {
                gReplayRecorder->RecordModelHidden(shown);
            } else {
                shown->Hide();
            }
        }
        return;
    }
    // The blast comes 15 ticks, a quarter of a second, after the explosion is shown.
    if (now < blastTick) return;
    ApplyBlastToList(this, position, gRiders.head, kBlastStrength, kBlastRangeSquared);
    ApplyBlastToList(nullptr, position, gRockets.head, kBlastStrength, kBlastRangeSquared);
    ApplyBlastToList(nullptr, position, gBombs.head, kBlastStrength, kBlastRangeSquared);
    for (ListNode* node = gBombs.head; node; node = node->next) {
        auto* other = static_cast<Bomb*>(node);
        if (other == this || !other->IsExplosive() || other->triggered) continue;
        // Sets off explosive bombs closer than 10 units. Each goes through its own explosion and
        // 15-tick delay, so a row of bombs goes off as a chain rather than all together.
        if (Vec3DistanceSquared(other->position, position) < kBlastRangeSquared) other->Trigger();
    }
    Kill();
}

// Hands on the credit: from another bomb it copies that bomb's ownerRef, even an empty one; from
// anything else it takes the rider RiderOfObject finds. The result is 0, with ownerRef unchanged,
// when there is none.
int Bomb::TakeOwnerFrom(GameObject* other) {
    if (!other) return 0;
    if (HasTag(other, "bomb")) {
        ownerRef = static_cast<Bomb*>(other)->ownerRef;
        return 1;
    }
    if (Rider* rider = RiderOfObject(other)) {
        ownerRef.Set(rider);
        return 1;
    }
    return 0;
}

// Keeps the present credit when the cable is null or has no owning rider.
void Bomb::SetOwnerFromCable(Cable* cable) {
    if (!cable) return;
    if (Rider* rider = GetCableOwnerRider(cable)) ownerRef.Set(rider);
}

void Bomb::HandleContact(ContactRecord* contact) {
    // Impulse over mass is the change of speed, so the thresholds below do not depend on the
    // bomb's mass.
    const float s = contact->impulseMagnitude / mass;
    GameObject* other = contact->other;
    if (other) {
        // Credit is taken before the explosive branch can return early. A ball on a cable keeps
        // its credit, which then follows the cables.
        if (gGameMode == 0 && attachmentCount == 0 && !HasTag(other, "bomb")) {
            TakeOwnerFrom(other);
        }
        other->OnHitBy(this, contact);
    }
    if (IsExplosive() && !triggered && other) {
        if (SetsOffBombs(other)) {
            Trigger();
            return;
        }
        // Its own dispenser or flail neither sets it off nor pushes it.
        if (other == owner) return;
        // A hard hit, above 20, on something that is neither a rigid body nor the arena also sets
        // the bomb off.
        if (s > 20.0f && !other->AsRigidBody() && other != gArena) {
            Trigger();
            return;
        }
    }
    if (other && attachmentCount == 0) TakeOwnerFrom(other);

    const bool floor = other && other == gArena;
    // The floor is audible at softer hits. With mass 30, an impulse of 300 gives s = 10: heard on
    // the arena, silent against anything else.
    if (s > 13.33f || (floor && s > 8.33f && kind != kFloatingKind)) {
        PlaySoundEntry(kBombKinds[kind].impactSound, this);
    }
    if (kind == kFloatingKind) {
        // The floating kind takes no spin about X or Y from a hit either, matching the torque it
        // drops while integrating.
        contact->firstAngular.x = 0.0f;
        contact->firstAngular.y = 0.0f;
    }
    ApplyImpulse(contact->firstLinear, contact->firstAngular);
    if (kind == kThreeSphereKind) ApplySpinFriction(contact, 0.75f);
    MoveFromSaved(1.0f / 60.0f);
    UpdateBounds();
}

// The struck side of a contact: it applies the second half of the record, while HandleContact
// applies the first. Mixing them up would push both bodies the same wrong way.
void Bomb::OnHitBy(GameObject* striker, ContactRecord* contact) {
    if (IsExplosive() && !triggered && SetsOffBombs(striker)) {
        Trigger();
        return;
    }
    if (attachmentCount == 0) TakeOwnerFrom(striker);
    if (HasTag(striker, "rock") && contact->impulseMagnitude / mass > 13.33f) {
        PlaySoundEntry(kBombKinds[kind].impactSound, this);
    }
    if (kind == kFloatingKind) {
        contact->secondAngular.x = 0.0f;
        contact->secondAngular.y = 0.0f;
    }
    ApplyImpulse(contact->secondLinear, contact->secondAngular);
    MoveFromSaved(1.0f / 60.0f);
    UpdateBounds();
}

// Works on the state before the new end joins and appends it last, so attachmentCount 0 means that
// this is the first cable.
void Bomb::AddAttachment(CableEnd* end) {
    Cable* cable = end ? end->cable : nullptr;
    GameObject* launcher = cable ? GetCableLauncher(cable) : nullptr;
    if (attachmentCount > 0 && HasTag(launcher, "rock")) {
        // A ball follows one rocket at a time, except against the heavy cable.
        for (CableEnd* other = attachments.head; other; other = other->next) {
            Cable* held = other->cable;
            if (!held || held == cable) continue;
            // Drops cables that are still held, were launched by a rocket and are not of kind 1.
            if (IsCableHeldByOwner(held) && HasTag(GetCableLauncher(held), "rock") &&
                GetCableKind(held) != 1) {
                ReleaseCable(held);
            }
        }
    }
    if (attachmentCount == 0) SetOwnerFromCable(cable);
    // The timed kinds start their default fuse at the first cable that does not come from a flail.
    if ((kind == kTimedKind || kind == kLongTimedKind) && !armed && !HasTag(launcher, "flai")) {
        Arm(0);
    }
    GameObject::AddAttachment(end);
}

void Bomb::RemoveAttachment(CableEnd* end) {
    // When the last cable goes, its rider keeps the credit, so a ball in free flight still counts
    // for whoever let it go.
    if (attachmentCount == 1 && attachments.head == end && end) SetOwnerFromCable(end->cable);
    // A mine goes live when first let go, without a fuse.
    if (kind == kMineKind && !armed) Arm(0);
    attachments.Remove(end);
    --attachmentCount;
    GAME_ASSERT_AT(attachmentCount >= 0, "base", 152);
    // With one cable left, the credit passes to the rider who still holds on.
    if (attachmentCount == 1 && attachments.head) SetOwnerFromCable(attachments.head->cable);
}

// Tests the ray against an upright cylinder from two radii below the centre to two above, more
// generous than the ball itself. Returns 1 only for a hit nearer than the segment's best so far,
// which it then replaces.
int Bomb::IntersectCableSegment(CableSegment* segment) {
    if (triggered || !segment) return 0;
    const int32_t now = gTickCount;
    // Built at most once per tick and shared by that tick's queries, so it keeps the position of
    // the first one.
    if (cylinderTick != now) {
        cableCylinder.Set(Vec3{position.x, position.y, position.z - 2.0f * radius}, radius,
                          4.0f * radius);
        cylinderTick = now;
    }
    if (!BoxesOverlap(segment->bounds, cableCylinder.box)) return 0;
    float distance = 0.0f;
    if (!cableCylinder.HitByRay(segment->ray, &distance)) return 0;
    if (!(distance < segment->nearestDistance)) return 0;
    segment->nearestDistance = distance;
    segment->hitObject = this;
    Vec3 hit = Add(segment->ray.origin, Scale(segment->ray.direction, distance));
    // The cylinder hit may lie off the visible ball, so the attachment point is moved onto its
    // surface. nearestDistance keeps the cylinder's distance.
    Vec3 offset = Sub(hit, position);
    if (kind == kFloatingKind) {
        // The floating kind is treated as a flat disc: an offset of (0.3, 0.4, 0.9) becomes (0.45,
        // 0.6, 0.25). The length check avoids normalizing a zero vector when the hit is straight
        // above or below.
        Vec2 ground{offset.x, offset.y};
        if (Vec2LengthSquared(ground) > 0.0f) Vec2Normalize(ground);
        float dz = offset.z < -0.25f ? -0.25f : offset.z > 0.25f ? 0.25f : offset.z;
        hit = Vec3{position.x + 0.75f * ground.x, position.y + 0.75f * ground.y, position.z + dz};
    } else if (Vec3LengthSquared(offset) > 0.0f) {
        Vec3Normalize(offset);
        hit = Add(position, Scale(offset, radius));
    }
    segment->hitPoint = hit;
    return 1;
}

void Bomb::ComputeWorldBoxes(CollisionState* state) {
    state->spheres[0].Set(state->position, radius);
    // The count check guards spheres 1 and 2, which exist only if three were allocated.
    if (kind == kThreeSphereKind && sphereCount >= 3) {
        const Mat3& r = state->rotation;
        // The side spheres sit 0.33 either way along the body's own X axis, so they turn with it.
        Vec3 right{0.33f * r.m[0], 0.33f * r.m[1], 0.33f * r.m[2]};
        state->spheres[1].Set(Add(state->position, right), 0.25f);
        state->spheres[2].Set(Sub(state->position, right), 0.25f);
    }
    state->spheresValid = 1;
}

void Bomb::UpdateBounds() {
    CollisionBox box;
    box.SetAroundPoint(position, radius);
    RenewBounds(box, false);
}

void Bomb::RecordFrame() {
    if (!gReplayRecorder || !gReplayRecorder->RecordsThisTick()) return;
    gReplayRecorder->WriteWord(kBombFrameRecord);
    gReplayRecorder->WritePose(ModelInstanceHandle(model), orientation, position);
    gReplayRecorder->WriteWord(ModelInstanceHandle(shadow));
}

void Bomb::PlayFrame() {
    if (!gReplayRecorder) return;
    // A word that names no model (gone, or never one) places nothing.
    ModelInstance* shown = ResolveModelInstanceHandle(gReplayRecorder->ReadWord());
    Quat pose = gReplayRecorder->ReadQuat();
    Vec3 at = gReplayRecorder->ReadVector();
    ModelInstance* shownShadow = ResolveModelInstanceHandle(gReplayRecorder->ReadWord());
    // A held bomb's model rides on its holder's as a sub-model: its offset stays.
    if (shown && !shown->parent) {
        Mat3 turn;
        turn.SetFromQuat(pose);
        PlaceModelByPose(shown, at, pose, turn);
    }
    PlaceModelByAngles(shownShadow, Vec3{at.x, at.y, 0.0f});
}

void Bomb::PlaceModel() {
    // While held, the model is left to the holder; the shadow below still follows the bomb's
    // position on the ground.
    if (!holder) PlaceModelByPose(model, position, orientation, rotation);
    const float s = kind == kFloatingKind ? 1.5f : 1.0f;
    PlaceModelByAngles(shadow, Vec3{position.x, position.y, 0.0f}, Vec3{0.0f, 0.0f, 0.0f},
                       Vec3{s, s, 1.0f});
}
